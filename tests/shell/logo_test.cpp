// The credits art keeps to its line lengths and its character set.
#include "shell/logo.hpp"

#include <gtest/gtest.h>

#include "pc/console/console.hpp"

namespace {

TEST(CreditsArt, LogoLinesHaveTheirLengthsInTheAllowedCharacters) {
  const size_t lengths[12] = {68, 69, 73, 74, 74, 75, 75, 75, 75, 75, 75, 61};
  // Both sides are converted to code page 437, where a character is one byte, so size() counts
  // characters and the search compares whole characters, not pieces of UTF-8 sequences.
  const std::string allowed = pc::Utf8ToCp437(" ░▒▓│─┘┌█▄▀∙·.,");
  for (size_t i = 0; i < 12; ++i) {
    const std::string line = pc::Utf8ToCp437(shell_art::kLogoLines[i]);
    EXPECT_EQ(line.size(), lengths[i]) << "line " << i;
    EXPECT_EQ(line.find_first_not_of(allowed), std::string::npos) << "line " << i;
  }
}

TEST(CreditsArt, CreditLinesFitBehindTheirIndent) {
  for (auto line : shell_art::kCreditLines) {
    // The 16 columns of indent leave at most 64 for the text in an 80-column row.
    EXPECT_LE(16 + pc::Utf8ToCp437(line).size(), 80u);
    EXPECT_EQ(pc::Utf8ToCp437(line).find('?'), std::string::npos);
  }
}

}  // namespace
