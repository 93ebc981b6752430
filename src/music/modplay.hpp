#pragma once
// ModulePlayer: plays a four-channel ProTracker module in the background,
// mixed by libxmp and sent to one of the PC's sound devices.
//
// The shell drives it in this order: ModSelectDevice (only for "-setup"),
// ModInit, ModVolume, ModSetup, and at every exit ModStop. Device numbers
// are those of the period player kit's list, 0 to 15 (letters a to p);
// 255 means no sound.
//
// The music is mixed on the host's audio thread, which pulls Render through
// the sound device. The program's thread and the audio thread share only the
// libxmp context, and only under mutex_: Render, ModVolume while playing and
// the teardown in ModStop take it, and nothing that calls into the machine
// runs while it is held (the headless host pulls Render from inside the
// machine's own service calls).
#include <xmp.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/audio.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class ModulePlayer final : public pc::AudioSource {
 public:
  static constexpr int kDeviceCount = 16;
  static constexpr uint16_t kPcSpeaker = 0;
  static constexpr uint16_t kSoundBlaster = 7;
  static constexpr uint16_t kNoSoundDevice = 15;
  static constexpr uint16_t kNoSound = 255;  // what ModSelectDevice stores for "No sound"

  // ModSetup's statuses.
  static constexpr int16_t kPlaying = 0;
  static constexpr int16_t kNotLoadable = 1;
  static constexpr int16_t kAlreadyPlaying = 2;
  static constexpr int16_t kOutOfMemory = 4;

  // The loop value that restarts the song from its first position forever.
  static constexpr uint16_t kLoopForever = 4;

  // What the program's heap has free for the module when the shell starts
  // it, on a PC with 640 KB and DOS loaded high.
  static constexpr uint32_t kFreeHeapBytes = 560 * 1024;
  // The longest file name the player takes; longer names are cut.
  static constexpr size_t kMaxFileName = 52;

  explicit ModulePlayer(pc::Machine& machine);
  ~ModulePlayer() override;
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Lists the usable devices, waits for the letter of one and stores its
  // number in device (255 for "No sound").
  void ModSelectDevice(uint16_t& device);
  // Detects the sound hardware and marks the usable devices.
  void ModInit();
  // The four channels' volumes, 0..255; kept for the next ModSetup too.
  void ModVolume(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);
  // Loads the module and starts it; returns at once with status 0 playing,
  // 1 not loadable (missing, unreadable, shorter than its header says, not a
  // four-channel module), 2 already playing or 4 out of memory (the file and
  // the mixer do not fit in kFreeHeapBytes, or an allocation failed). The
  // file is loaded whatever the device, so a silent device reports the same
  // statuses. Loop 4 plays the song from its first position again each time
  // it ends; any other loop plays it once, then silence until ModStop. pro 0
  // keeps libxmp's own reading of the effects, any other value asks for
  // ProTracker's quirks. The mix rate is held to 4000..44100 Hz.
  void ModSetup(int16_t& status, uint16_t device, uint16_t mixRate, uint16_t pro, uint16_t loop,
                const std::string& fileName);
  // Stops the music and frees the module; nothing when nothing plays.
  void ModStop();

  // From a successful ModSetup to ModStop.
  bool Playing() const { return playing_; }
  // The device the music goes to while playing (kNoSound when it is silent
  // by choice); kNoSound when nothing plays.
  uint16_t OutputDevice() const { return outputDevice_; }
  bool DeviceUsable(uint16_t device) const { return device < kDeviceCount && usable_[device]; }
  // The device's name as the list shows it: 21 characters.
  std::string DeviceName(uint16_t device) const;
  // The device ModSetup plays on when asked for device: device itself when
  // usable, else the next usable one in number order, wrapping from 15 to 0
  // (numbers past the list start at 0). 255 stays 255.
  uint16_t ResolveDevice(uint16_t device) const;
  // The heap the module takes: the file, plus the mixer's tables and buffers.
  static uint32_t MemoryNeeded(uint32_t fileBytes, uint16_t mixRate);

  // Audio thread: the next samples of the mix, silence when nothing plays.
  void Render(std::span<int16_t> out) override;

 private:
  // How a load went, before it becomes a status.
  enum class Load { kOk, kNotLoadable, kOutOfMemory };

  // Reads the whole file through DOS after checking its header.
  Load ReadModuleFile(std::string_view name, uint16_t mixRate, std::vector<uint8_t>& data);
  // Loads the file's bytes into a new libxmp context and starts its player.
  Load StartLibxmp(const std::vector<uint8_t>& data, int rateHz, uint16_t pro, bool loopForever);
  // mutex_ held: the channel volumes into libxmp.
  void ApplyVolumes();
  // ModStop without the service call's time (also for the destructor).
  void StopPlayback();
  // Audio thread, mutex_ held: mixes the next tick into frame_.
  void MixNextTick();

  pc::Machine& machine_;
  std::array<bool, kDeviceCount> usable_{};
  uint16_t soundBlasterPort_ = 0;
  std::array<uint8_t, 4> volumes_{255, 255, 255, 255};
  bool playing_ = false;
  uint16_t outputDevice_ = kNoSound;
  bool deviceStarted_ = false;

  // Shared with the audio thread: only under mutex_.
  std::mutex mutex_;
  xmp_context context_ = nullptr;  // live from ModSetup to ModStop
  bool loopForever_ = false;
  bool songOver_ = false;
  int loopCount_ = 0;
  std::vector<int16_t> frame_;  // the current tick's samples
  size_t frameUsed_ = 0;
};

}  // namespace vexil
