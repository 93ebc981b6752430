/*
 * Joins the program's port and memory accesses to the emulated devices and keeps them in step on
 * one virtual clock. Accesses charge a cost in time, and waiting moves the clock from one due
 * moment to the next. ServiceDue then composes a frame, calls the host and delivers mouse events
 * as each falls due, and works out the next due moment from all three.
 */
#include "pc/machine.hpp"

#include <algorithm>

namespace pc {

namespace {
constexpr uint32_t kDataAreaStart = 0x00400;
constexpr uint32_t kDisplayStart = 0xA0000;
constexpr uint32_t kDisplayEnd = 0xC0000;
constexpr uint32_t kRomStart = uint32_t{Bios::kRomSegment} << 4;

bool IsVgaPort(uint16_t port) { return port >= 0x3B0 && port <= 0x3DF; }

// FFFF:0010 adds up to 100000h and so becomes address 0.
uint32_t Physical(uint16_t segment, uint16_t offset) {
  // Real mode with the A20 gate closed: addresses wrap at 1 MB.
  return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
}
}  // namespace

Machine::Machine(const MachineConfig& config, Host& host)
    : config_(config),
      host_(host),
      bios_(*this),
      mouse_(config.mouse),
      dos_(*this, config.dataDir, config.args),
      console_(*this),
      sound_(host.Audio()) {
  if (config.startTime) dos_.SetStartTime(*config.startTime);
  bios_.Boot();
  console_.Init();
  // Zero makes both moments due at once, so the host gets its first call at the start.
  nextDueNs_ = 0;
  hostDueNs_ = 0;
}

uint8_t Machine::In(uint16_t port) {
  Charge(cost::kPortAccessNs);
  if (IsVgaPort(port)) return vga_.ReadPort(port, clock_.NowNs());
  return 0xFF;  // nothing else answers on this bus
}

void Machine::Out(uint16_t port, uint8_t value) {
  Charge(cost::kPortAccessNs);
  if (!IsVgaPort(port)) return;
  vga_.WritePort(port, value, clock_.NowNs());
  // timingSerial_ is left alone here; ComposeIfRetracePassed sees the difference and finds the new
  // retrace time.
  if (vga_.TimingSerial() != timingSerial_) nextDueNs_ = clock_.NowNs();  // retrace moved
}

// Suits index and data register pairs: 0F02h to port 3C4h selects register 2 and then writes 0Fh
// to 3C5h.
void Machine::OutW(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value & 0xFF));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t Machine::Peek(uint16_t segment, uint16_t offset) {
  uint32_t a = Physical(segment, offset);
  if (a >= kDisplayStart && a < kDisplayEnd) {
    Charge(cost::kDisplayMemoryNs);
    return vga_.ReadMemory(a - kDisplayStart);
  }
  Charge(cost::kRamAccessNs);
  if (a >= kDataAreaStart && a < kDataAreaStart + 256) return bios_.DataArea()[a - kDataAreaStart];
  if (a >= kRomStart && a < kRomStart + Bios::kRomSize) return bios_.Rom()[a - kRomStart];
  return 0xFF;
}

// Writes to ROM or to addresses with nothing behind them cost time but change nothing.
void Machine::Poke(uint16_t segment, uint16_t offset, uint8_t value) {
  uint32_t a = Physical(segment, offset);
  if (a >= kDisplayStart && a < kDisplayEnd) {
    Charge(cost::kDisplayMemoryNs);
    vga_.WriteMemory(a - kDisplayStart, value);
    return;
  }
  Charge(cost::kRamAccessNs);
  if (a >= kDataAreaStart && a < kDataAreaStart + 256) bios_.DataArea()[a - kDataAreaStart] = value;
}

uint16_t Machine::PeekW(uint16_t segment, uint16_t offset) {
  uint8_t lo = Peek(segment, offset);
  // The offset wraps within the segment: a word at FFFFh takes its high byte from offset 0.
  uint8_t hi = Peek(segment, static_cast<uint16_t>(offset + 1));
  return static_cast<uint16_t>(lo | (hi << 8));
}

void Machine::PokeW(uint16_t segment, uint16_t offset, uint16_t value) {
  Poke(segment, offset, static_cast<uint8_t>(value & 0xFF));
  Poke(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// Stops at each due moment on the way. An event routine run by ServiceDue can carry the clock past
// the target, and the wait then simply ends.
void Machine::Wait(Nanoseconds duration) {
  const Nanoseconds target = clock_.NowNs() + duration;
  while (clock_.NowNs() < target) {
    clock_.AdvanceTo(std::min(target, nextDueNs_));
    if (clock_.NowNs() >= nextDueNs_) ServiceDue();
  }
}

// There is no time limit: without input, only an exception such as the host's HostStop gets out.
void Machine::WaitForInput() {
  const uint64_t seen = inputSerial_;
  while (inputSerial_ == seen) {
    clock_.AdvanceTo(nextDueNs_);
    ServiceDue();
  }
}

void Machine::ComposeIfRetracePassed() {
  const Nanoseconds now = clock_.NowNs();
  // After a timing change the old retrace moment means nothing, so this pass only schedules the
  // new one.
  if (vga_.TimingSerial() != timingSerial_) {
    timingSerial_ = vga_.TimingSerial();
    nextRetraceNs_ = vga_.NextRetraceStartNs(now);
    return;
  }
  if (now < nextRetraceNs_) return;
  // Retraces passed while the program ran on show the memory as it is now.
  if (host_.WantsFrame(now)) {
    vga_.ComposeFrame(now);
    host_.FrameComposed(vga_.LastFrame(), now);
  }
  nextRetraceNs_ = vga_.NextRetraceStartNs(now);
}

void Machine::ServiceDue() {
  if (!servicing_) {
    // The host and the frame composer do no work that charges time, so they
    // never nest; the mouse driver's event routine below does.
    servicing_ = true;
    // The flag is cleared even when Service throws HostStop.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{servicing_};
    ComposeIfRetracePassed();
    const Nanoseconds now = clock_.NowNs();
    // At least 1 ns passes between host calls, whatever time the host asks for.
    if (now >= hostDueNs_) hostDueNs_ = std::max(host_.Service(*this), now + 1);
  }
  // The driver's interrupt: the event routine runs here, between two of the
  // program's accesses, and never inside itself.
  mouse_.DeliverDue(clock_.NowNs());
  nextDueNs_ = std::min({hostDueNs_, nextRetraceNs_, mouse_.NextReportNs()});
  // The next moment must lie ahead of the clock, or the waiting loops would stand still.
  if (nextDueNs_ <= clock_.NowNs()) nextDueNs_ = clock_.NowNs() + 1;
}

}  // namespace pc
