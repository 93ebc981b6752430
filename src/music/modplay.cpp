#include "music/modplay.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "pc/cost.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {

constexpr size_t kNameWidth = 21;

// The player kit's device list, by number. A "?" stands for the port digit
// that detection fills in.
constexpr std::array<std::string_view, ModulePlayer::kDeviceCount> kDeviceNames = {
    "PC Speaker",
    "D/A converter on LPT1",
    "D/A converter on LPT2",
    "D/A converter on LPT3",
    "D/A on 1&2   (Stereo)",
    "D/A on 1&2     (Mono)",
    "Reserved",
    "Sound Blaster   (2?0)",
    "Mono D/A User Defined",
    "Stereo D/A User Def",
    "\"Stereo-on-1\"  (LPT?)",
    "Disney Snd Src (LPT1)",
    "Disney Snd Src (LPT2)",
    "Disney Snd Src (LPT3)",
    "Quad-on-one    (LPT?)",
    "No sound",
};

// Where a Sound Blaster may answer, and what asking costs: the DSP reset
// pulse, then polling for its ready byte until the timeout on an empty port.
constexpr uint16_t kFirstSoundBlasterPort = 0x210;
constexpr uint16_t kLastSoundBlasterPort = 0x260;
constexpr pc::Nanoseconds kSoundBlasterProbeNs = 4 * pc::cost::kPortAccessNs + 100 * pc::kNsPerUs;

// The mix rates libxmp can mix at; the player plays nothing faster than the
// Sound Blaster's mono limit.
constexpr int kMinMixRate = XMP_MIN_SRATE;
constexpr int kMaxMixRate = 44'100;

// A ProTracker module: a 1084-byte header (title, 31 sample headers, the
// song length, the restart byte, 128 orders, the format tag), the patterns
// of 64 rows by 4 channels by 4 bytes, then the sample data.
constexpr size_t kHeaderBytes = 1084;
constexpr size_t kSampleHeadersAt = 20;
constexpr size_t kSampleHeaderBytes = 30;
constexpr size_t kSampleLengthAt = 22;  // within a sample header: big-endian words
constexpr int kSampleCount = 31;
constexpr size_t kSongLengthAt = 950;
constexpr size_t kOrdersAt = 952;
constexpr int kOrderCount = 128;
constexpr size_t kTagAt = 1080;
constexpr uint32_t kPatternBytes = 64 * 4 * 4;
constexpr std::array<std::string_view, 4> kFourChannelTags = {"M.K.", "M!K!", "FLT4", "4CHN"};

// The mixer's share of the heap: a volume table (65 volumes by 256 sample
// values), the two halves of the DMA buffer and the 16-bit mixing buffer,
// each one 50 Hz tick long.
constexpr uint32_t kVolumeTableBytes = 65 * 256;

constexpr size_t kReadChunk = 32 * 1024;

// The bytes a module of this header holds in all, or nothing when the
// header is not that of a four-channel module.
std::optional<uint32_t> DeclaredModuleBytes(std::span<const uint8_t> header) {
  const std::string_view tag(reinterpret_cast<const char*>(&header[kTagAt]), 4);
  if (std::find(kFourChannelTags.begin(), kFourChannelTags.end(), tag) == kFourChannelTags.end()) {
    return std::nullopt;
  }
  const int songLength = header[kSongLengthAt];
  if (songLength < 1 || songLength > kOrderCount) return std::nullopt;
  int patterns = 0;
  for (int i = 0; i < kOrderCount; ++i) {
    const int pattern = header[kOrdersAt + i];
    if (pattern >= kOrderCount) return std::nullopt;
    patterns = std::max(patterns, pattern + 1);
  }
  uint32_t bytes = kHeaderBytes + static_cast<uint32_t>(patterns) * kPatternBytes;
  for (int i = 0; i < kSampleCount; ++i) {
    const size_t at = kSampleHeadersAt + i * kSampleHeaderBytes + kSampleLengthAt;
    const uint32_t words = (uint32_t{header[at]} << 8) | header[at + 1];
    bytes += 2 * words;
  }
  return bytes;
}

// The player's volume (0..255) as libxmp's channel volume (0..100).
int ChannelVolume(uint8_t volume) { return (volume * 100 + 127) / 255; }

}  // namespace

ModulePlayer::ModulePlayer(pc::Machine& machine) : machine_(machine) {
  usable_[kPcSpeaker] = true;
  usable_[kNoSoundDevice] = true;
}

ModulePlayer::~ModulePlayer() { StopPlayback(); }

std::string ModulePlayer::DeviceName(uint16_t device) const {
  if (device >= kDeviceCount) return std::string(kNameWidth, ' ');
  std::string name(kDeviceNames[device]);
  if (device == kSoundBlaster && soundBlasterPort_ != 0) {
    name[name.find('?')] = static_cast<char>('0' + ((soundBlasterPort_ >> 4) & 0xF));
  }
  name.resize(kNameWidth, ' ');
  return name;
}

void ModulePlayer::ModSelectDevice(uint16_t& device) {
  machine_.Charge(pc::cost::kServiceCallNs);
  pc::Console& console = machine_.console();
  for (uint16_t d = 0; d < kDeviceCount; ++d) {
    if (!usable_[d]) continue;
    console.DosWrite(std::string(1, static_cast<char>('a' + d)) + ".    " + DeviceName(d) + "\r\n");
  }
  console.DosWrite("\n\rSelect an output device : ");

  uint16_t chosen = 0;
  for (;;) {
    const uint8_t key = console.ReadKey();
    if (key == 0) {
      console.ReadKey();  // the scan code of a key without a character
      continue;
    }
    if (key >= 'a' && key < 'a' + kDeviceCount && usable_[key - 'a']) {
      chosen = static_cast<uint16_t>(key - 'a');
      break;
    }
  }
  if (chosen != kNoSoundDevice) console.DosWrite(std::string(1, static_cast<char>('a' + chosen)));
  console.DosWrite("\r\n");
  device = chosen == kNoSoundDevice ? kNoSound : chosen;
}

void ModulePlayer::ModInit() {
  machine_.Charge(pc::cost::kServiceCallNs);
  usable_.fill(false);
  usable_[kPcSpeaker] = true;
  usable_[kNoSoundDevice] = true;

  const pc::SoundDevices& sound = machine_.sound();
  soundBlasterPort_ = 0;
  for (uint16_t port = kFirstSoundBlasterPort; port <= kLastSoundBlasterPort; port += 0x10) {
    machine_.Charge(kSoundBlasterProbeNs);
    if (sound.SoundBlasterPresent() && sound.SoundBlasterPort() == port) {
      soundBlasterPort_ = port;
      break;
    }
  }
  usable_[kSoundBlaster] = soundBlasterPort_ != 0;
  // The D/A converters, "Stereo-on-1" and the Disney Sound Source hang on
  // printer ports, and this PC has none (nor a way to play through one):
  // devices 1 to 5 and 10 to 13 stay off. 6, 8, 9 and 14 are never usable.
}

uint16_t ModulePlayer::ResolveDevice(uint16_t device) const {
  if (device == kNoSound) return kNoSound;
  uint16_t d = device < kDeviceCount ? device : 0;
  for (int i = 0; i < kDeviceCount; ++i) {
    if (usable_[d]) return d;
    d = static_cast<uint16_t>((d + 1) % kDeviceCount);
  }
  return kNoSoundDevice;
}

uint32_t ModulePlayer::MemoryNeeded(uint32_t fileBytes, uint16_t mixRate) {
  const uint32_t tickSamples = std::clamp<uint32_t>(mixRate, kMinMixRate, kMaxMixRate) / 50;
  const uint32_t dmaBufferBytes = 2 * tickSamples;  // two halves of 8-bit samples
  const uint32_t mixBufferBytes = 2 * tickSamples;  // one tick of 16-bit sums
  return fileBytes + kVolumeTableBytes + dmaBufferBytes + mixBufferBytes;
}

void ModulePlayer::ModVolume(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4) {
  machine_.Charge(pc::cost::kServiceCallNs);
  volumes_ = {v1, v2, v3, v4};
  std::lock_guard lock(mutex_);
  if (context_ != nullptr) ApplyVolumes();
}

void ModulePlayer::ApplyVolumes() {
  for (int channel = 0; channel < 4; ++channel) {
    xmp_channel_vol(context_, channel, ChannelVolume(volumes_[channel]));
  }
}

void ModulePlayer::ModSetup(int16_t& status, uint16_t device, uint16_t mixRate, uint16_t pro,
                            uint16_t loop, const std::string& fileName) {
  machine_.Charge(pc::cost::kServiceCallNs);
  if (playing_) {
    status = kAlreadyPlaying;
    return;
  }
  const int rateHz = std::clamp<int>(mixRate, kMinMixRate, kMaxMixRate);
  const std::string_view name = std::string_view(fileName).substr(0, kMaxFileName);

  Load result = Load::kOk;
  try {
    std::vector<uint8_t> data;
    result = ReadModuleFile(name, static_cast<uint16_t>(rateHz), data);
    if (result == Load::kOk) result = StartLibxmp(data, rateHz, pro, loop == kLoopForever);
  } catch (const std::bad_alloc&) {
    result = Load::kOutOfMemory;
  }
  if (result != Load::kOk) {
    status = result == Load::kOutOfMemory ? kOutOfMemory : kNotLoadable;
    return;
  }

  playing_ = true;
  outputDevice_ = ResolveDevice(device);
  if (outputDevice_ == kPcSpeaker) {
    deviceStarted_ = machine_.sound().Play(pc::SoundOutput::kPcSpeaker, rateHz, *this);
  } else if (outputDevice_ == kSoundBlaster) {
    deviceStarted_ = machine_.sound().Play(pc::SoundOutput::kSoundBlaster, rateHz, *this);
  }
  status = kPlaying;
}

ModulePlayer::Load ModulePlayer::ReadModuleFile(std::string_view name, uint16_t mixRate,
                                                std::vector<uint8_t>& data) {
  pc::Dos& dos = machine_.dos();
  pc::Dos::Handle handle = 0;
  if (dos.Open(name, handle) != pc::dos_error::kNone) return Load::kNotLoadable;

  // Closes the file on every way out but an exception from the machine,
  // which ends the program anyway.
  auto done = [&](Load result) {
    dos.Close(handle);
    return result;
  };

  uint32_t fileBytes = 0;
  if (dos.FileSize(handle, fileBytes) != pc::dos_error::kNone || fileBytes < kHeaderBytes) {
    return done(Load::kNotLoadable);
  }
  std::array<uint8_t, kHeaderBytes> header{};
  size_t got = 0;
  if (dos.Read(handle, header, got) != pc::dos_error::kNone || got != header.size()) {
    return done(Load::kNotLoadable);
  }
  const std::optional<uint32_t> moduleBytes = DeclaredModuleBytes(header);
  if (!moduleBytes || fileBytes < *moduleBytes) return done(Load::kNotLoadable);
  if (MemoryNeeded(fileBytes, mixRate) > kFreeHeapBytes) return done(Load::kOutOfMemory);

  try {
    data.resize(fileBytes);
  } catch (const std::bad_alloc&) {
    return done(Load::kOutOfMemory);
  }
  std::copy(header.begin(), header.end(), data.begin());
  for (size_t at = header.size(); at < data.size(); at += got) {
    const size_t want = std::min(kReadChunk, data.size() - at);
    if (dos.Read(handle, std::span(data).subspan(at, want), got) != pc::dos_error::kNone ||
        got == 0) {
      return done(Load::kNotLoadable);
    }
  }
  return done(Load::kOk);
}

ModulePlayer::Load ModulePlayer::StartLibxmp(const std::vector<uint8_t>& data, int rateHz,
                                             uint16_t pro, bool loopForever) {
  std::vector<int16_t> frame;
  frame.reserve(XMP_MAX_FRAMESIZE);  // the longest tick libxmp mixes, so Render never allocates

  // The new context is this thread's alone until it is handed to Render
  // under the lock at the end.
  xmp_context context = xmp_create_context();
  if (context == nullptr) return Load::kOutOfMemory;
  auto fail = [&](Load result) {
    xmp_free_context(context);  // also releases a loaded module
    return result;
  };

  errno = 0;
  const int loaded =
      xmp_load_module_from_memory(context, data.data(), static_cast<long>(data.size()));
  if (loaded != 0) {
    // libxmp has no code of its own for a failed allocation: a system error
    // with ENOMEM is one, anything else is a file it cannot read.
    const bool noMemory = loaded == -XMP_ERROR_SYSTEM && xmp_syserrno() == ENOMEM;
    return fail(noMemory ? Load::kOutOfMemory : Load::kNotLoadable);
  }
  xmp_module_info info{};
  xmp_get_module_info(context, &info);
  if (info.mod == nullptr || info.mod->chn != 4 || info.mod->len < 1) {
    return fail(Load::kNotLoadable);
  }
  const int started = xmp_start_player(context, rateHz, XMP_FORMAT_MONO);
  if (started != 0) {
    // With a valid rate and a loaded module, what is left is allocation.
    return fail(started == -XMP_ERROR_INVALID || started == -XMP_ERROR_STATE ? Load::kNotLoadable
                                                                             : Load::kOutOfMemory);
  }
  // A period software mixer: no interpolation between sample points.
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  // pro 0 keeps libxmp's own reading of the module's effects; any other
  // value asks for ProTracker's quirks to the letter.
  if (pro != 0) xmp_set_player(context, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);

  std::lock_guard lock(mutex_);
  context_ = context;
  ApplyVolumes();
  loopForever_ = loopForever;
  songOver_ = false;
  loopCount_ = 0;
  frame_ = std::move(frame);
  frameUsed_ = 0;
  return Load::kOk;
}

void ModulePlayer::ModStop() {
  machine_.Charge(pc::cost::kServiceCallNs);
  StopPlayback();
}

void ModulePlayer::StopPlayback() {
  if (!playing_) return;
  // First the device, outside the lock: the audio thread may be waiting for
  // it inside Render, and the sink's Stop waits for Render to return.
  if (deviceStarted_) machine_.sound().Stop();
  deviceStarted_ = false;
  {
    std::lock_guard lock(mutex_);
    if (context_ != nullptr) {
      xmp_end_player(context_);
      xmp_release_module(context_);
      xmp_free_context(context_);
      context_ = nullptr;
    }
    frame_.clear();
    frameUsed_ = 0;
  }
  playing_ = false;
  outputDevice_ = kNoSound;
}

void ModulePlayer::Render(std::span<int16_t> out) {
  std::lock_guard lock(mutex_);
  size_t done = 0;
  while (done < out.size()) {
    if (frameUsed_ == frame_.size()) {
      if (context_ == nullptr || songOver_) break;
      MixNextTick();
      continue;
    }
    const size_t n = std::min(out.size() - done, frame_.size() - frameUsed_);
    std::copy_n(frame_.begin() + static_cast<std::ptrdiff_t>(frameUsed_), n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    frameUsed_ += n;
    done += n;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), int16_t{0});
}

void ModulePlayer::MixNextTick() {
  frame_.clear();
  frameUsed_ = 0;
  // libxmp counts a loop when playback comes back to where its scan saw the
  // song repeat: the tick it has just mixed is already the first one of the
  // repetition, which may start anywhere (a restart byte, a backward jump).
  // The song starts again from its first position instead: that tick is
  // dropped, and the next one is order 0, row 0, with the channels reset. A
  // second loop right after a restart is a one-tick song, and is kept.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int played = xmp_play_frame(context_);
    xmp_frame_info info{};
    xmp_get_frame_info(context_, &info);
    const bool looped = info.loop_count != loopCount_;
    loopCount_ = info.loop_count;
    if (played != 0 || (looped && attempt == 0)) {
      if (!loopForever_ || attempt > 0) {
        songOver_ = true;
        return;
      }
      xmp_set_position(context_, 0);
      continue;
    }
    const auto* samples = static_cast<const int16_t*>(info.buffer);
    const size_t count = info.buffer_size > 0 ? static_cast<size_t>(info.buffer_size) / 2 : 0;
    if (samples == nullptr || count == 0) {
      songOver_ = true;
      return;
    }
    frame_.assign(samples, samples + count);
    return;
  }
}

}  // namespace vexil
