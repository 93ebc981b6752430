#pragma once
// Where a run-time error happened, shown as SSSS:OOOO in the error report:
// the segment names the source file (a stable number made from its name),
// the offset is the line.
#include <cstdint>
#include <source_location>
#include <string_view>

namespace pc {

struct ErrorPlace {
  uint16_t segment = 0;
  uint16_t offset = 0;

  static constexpr ErrorPlace Here(std::source_location loc = std::source_location::current()) {
    return ErrorPlace{SegmentOf(loc.file_name()), static_cast<uint16_t>(loc.line())};
  }

  // FNV-1a of the file's base name, folded into the segments a DOS program
  // of this size would occupy (1000h..8FFFh).
  static constexpr uint16_t SegmentOf(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    uint32_t h = 2166136261u;
    for (char c : path) {
      h ^= static_cast<uint8_t>(c);
      h *= 16777619u;
    }
    return static_cast<uint16_t>(0x1000 + (h % 0x8000));
  }
};

}  // namespace pc
