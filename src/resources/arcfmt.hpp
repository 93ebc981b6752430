#pragma once
// The layout of the resource archive, shared by the archive reader and the
// packer. All numbers are little-endian:
//
//   offset 0   2 bytes   entry count N, unsigned
//   offset 2   N directory records, back to back:
//                1 byte    name length L (0..255)
//                L bytes   name, code page 437, no terminator
//                4 bytes   data offset from the start of the file, signed
//                4 bytes   data size in bytes, signed
//
// Member data may lie anywhere in the file; only a record's offset and size
// tie data to a name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexil::arcfmt {

inline constexpr char kArchiveName[] = "vexil97.dat";

inline constexpr size_t kCountBytes = 2;
inline constexpr size_t kLengthBytes = 1;
inline constexpr size_t kNumberBytes = 4;  // each of offset and size
inline constexpr size_t kMaxNameLength = 255;
// The reader knows at most this many members; records past it are never read.
inline constexpr uint16_t kMaxEntries = 1023;

constexpr size_t RecordBytes(size_t nameLength) {
  return kLengthBytes + nameLength + 2 * kNumberBytes;
}

constexpr uint16_t LoadU16(std::span<const uint8_t, 2> b) {
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

constexpr int32_t LoadI32(std::span<const uint8_t, 4> b) {
  const uint32_t u =
      uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return static_cast<int32_t>(u);  // two's complement, as the file holds it
}

constexpr std::array<uint8_t, 2> StoreU16(uint16_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

constexpr std::array<uint8_t, 4> StoreI32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

}  // namespace vexil::arcfmt
