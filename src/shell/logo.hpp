#pragma once
// The credits screen's art: the block-letter logo and the credit lines.
#include <array>
#include <string_view>

namespace shell_art {

// Twelve lines of block letters, as UTF-8; the shell writes them in code
// page 437.
extern const std::array<std::string_view, 12> kLogoLines;
// Three credit lines, each written after 16 spaces.
extern const std::array<std::string_view, 3> kCreditLines;

}  // namespace shell_art
