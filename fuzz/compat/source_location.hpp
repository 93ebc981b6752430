#pragma once
// Force-included (-include) into every fuzz build source. Debian's clang 14
// lacks __builtin_source_location, so the <source_location> of libstdc++ 12
// declares nothing under it; this gives std::source_location the same
// members, built on the older builtins clang 14 does have. Under a compiler
// with the builtin it does nothing and the library's own type is used.
#include <cstdint>

#if defined(__clang__) && !__has_builtin(__builtin_source_location)
#include <source_location>  // defines nothing here, but keeps later includes quiet

namespace std {

struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location loc;
    loc.file_ = file;
    loc.function_ = function;
    loc.line_ = line;
    loc.column_ = column;
    return loc;
  }
  constexpr source_location() noexcept = default;
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace std
#endif
