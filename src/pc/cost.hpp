#pragma once
// What each kind of access costs in virtual time: a 486DX2-66 with a 16-bit
// ISA VGA card. The ISA bus dominates: an I/O or display-memory cycle with the
// card's wait states takes about a microsecond, while the instructions around
// it take a few tens of nanoseconds. Every figure the emulated PC charges is
// here, so the whole period machine is tuned in one place.
#include "pc/clock.hpp"

namespace pc::cost {

// One IN or OUT to an adapter register (8 bits; a 16-bit OUT to an index
// port is two bus cycles).
inline constexpr Nanoseconds kPortAccessNs = 1'000;
// One byte read or written in the display window at A000h/B800h.
inline constexpr Nanoseconds kDisplayMemoryNs = 1'000;
// One byte of ordinary RAM (the BIOS data area) or of the video ROM.
inline constexpr Nanoseconds kRamAccessNs = 60;
// Entering and leaving a BIOS or DOS service (INT, dispatch, IRET).
inline constexpr Nanoseconds kServiceCallNs = 5'000;
// A BIOS mode set: register loads, the font upload in text mode and the
// clearing of display memory, as a period BIOS takes it.
inline constexpr Nanoseconds kModeSetNs = 30 * kNsPerMs;
// DOS file reads: the call itself plus the copy out of the disk cache.
inline constexpr Nanoseconds kFileServiceNs = 50'000;
inline constexpr Nanoseconds kFileByteNs = 100;
// The cheap idle call that wait loops make on every turn.
inline constexpr Nanoseconds kSafePointNs = 200;
// The instructions of one turn of a keyboard test in a polling loop.
inline constexpr Nanoseconds kKeyTestNs = 2'000;

}  // namespace pc::cost
