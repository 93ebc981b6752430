#pragma once
// The emulated PC: its devices and services on one virtual clock. The
// program talks to it as a DOS program talks to a PC: port reads and writes,
// display-memory reads and writes, and service calls. Every access costs
// virtual time; interrupts (input from the host, the mouse driver's event
// routine, frame composition at each vertical retrace) are delivered at the
// safe points inside these calls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios/bios.hpp"
#include "pc/clock.hpp"
#include "pc/console/console.hpp"
#include "pc/cost.hpp"
#include "pc/dos/dos.hpp"
#include "pc/host/host.hpp"
#include "pc/keyboard/keyboard.hpp"
#include "pc/mouse/mouse_driver.hpp"
#include "pc/sound/sound_devices.hpp"
#include "pc/vga/vga.hpp"

namespace pc {

struct MachineConfig {
  std::filesystem::path dataDir;
  std::vector<std::string> args;        // the command line after the program name
  std::optional<TimeOfDay> startTime;   // default: the host's local time
  bool mouse = true;                    // a mouse driver is loaded
};

class Machine {
 public:
  Machine(const MachineConfig& config, Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Nanoseconds NowNs() const { return clock_.NowNs(); }

  // Ports. A 16-bit OUT to an index port writes index, then data.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  void OutW(uint16_t port, uint16_t value);

  // Real-mode memory, segment:offset. The BIOS data area, the display
  // window A0000h-BFFFFh and the video ROM answer; the rest reads FFh.
  uint8_t Peek(uint16_t segment, uint16_t offset);
  void Poke(uint16_t segment, uint16_t offset, uint8_t value);
  uint16_t PeekW(uint16_t segment, uint16_t offset);
  void PokeW(uint16_t segment, uint16_t offset, uint16_t value);

  // A safe point for wait loops: costs a little time and lets interrupts in.
  void Idle() { Charge(cost::kSafePointNs); }
  // Let virtual time pass, with interrupts delivered on the way.
  void Wait(Nanoseconds duration);
  // Let time pass until the host has something new (a key, a mouse report).
  void WaitForInput();
  // Charges a service call or other work of the given cost.
  void Charge(Nanoseconds costNs) {
    clock_.Advance(costNs);
    if (clock_.NowNs() >= nextDueNs_) ServiceDue();
  }

  Vga& vga() { return vga_; }
  Bios& bios() { return bios_; }
  Dos& dos() { return dos_; }
  Console& console() { return console_; }
  KeyboardBuffer& keyboard() { return keyboard_; }
  MouseDriver& mouse() { return mouse_; }
  SoundDevices& sound() { return sound_; }
  Host& host() { return host_; }
  const MachineConfig& config() const { return config_; }

  // The BIOS reprogrammed the adapter behind the port interface: the next
  // retrace moves.
  void AdapterReprogrammed() { nextDueNs_ = clock_.NowNs(); }

  // Ends a wait for input early: the host calls it when it delivered input.
  void NoteInput() { inputSerial_++; }

 private:
  void ServiceDue();
  void ComposeIfRetracePassed();

  MachineConfig config_;
  Host& host_;
  Clock clock_;
  Vga vga_;
  Bios bios_;
  KeyboardBuffer keyboard_;
  MouseDriver mouse_;
  Dos dos_;
  Console console_;
  SoundDevices sound_;

  Nanoseconds nextDueNs_ = 0;
  Nanoseconds hostDueNs_ = 0;
  Nanoseconds nextRetraceNs_ = 0;
  uint64_t timingSerial_ = ~0ull;
  uint64_t inputSerial_ = 0;
  bool servicing_ = false;
};

}  // namespace pc
