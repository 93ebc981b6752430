// Reading DOS text files: lines, characters and numbers.
#include "pc/dos/text_file.hpp"

#include <gtest/gtest.h>

#include "support/test_machine.hpp"

namespace {

using testing_support::TestMachine;

struct NumberCase {
  const char* name;
  std::string text;
  // In the failing cases the last entry only makes the loop read once more; its value is never
  // compared.
  std::vector<int32_t> numbers;  // read in turn; the last read may fail
  uint16_t lastError;
};

class TextFileNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextFileNumbers, ReadsTokensWithTheirSeparators) {
  const NumberCase& c = GetParam();
  TestMachine tm;
  tm.WriteFile("n.txt", c.text);
  pc::TextFile f(tm.machine().dos());
  ASSERT_EQ(f.Open("n.txt"), 0);
  uint16_t err = 0;
  for (size_t i = 0; i < c.numbers.size(); ++i) {
    // A value no case expects, so a read that succeeds without setting v is noticed.
    int32_t v = -999;
    err = f.ReadNumber(v);
    // For "15 1x6" the 15 is compared, then the second read fails and leaves the loop with its
    // error in err.
    if (err) break;
    EXPECT_EQ(v, c.numbers[i]) << "number " << i;
  }
  EXPECT_EQ(err, c.lastError);
}

// Literals are split after hex escapes because a following digit would become part of the escape.
// The explicit length keeps the embedded zero byte, where a plain C string would end. Byte 26 is
// not skipped: after 13 further reads give 0 without an error and never reach the 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileNumbers,
    ::testing::Values(
        NumberCase{"blanks_tabs_lines", "1 2\t3\r\n4\r5\n6", {1, 2, 3, 4, 5, 6}, 0},
        NumberCase{"signs", "-7 +8 -0", {-7, 8, 0}, 0},
        NumberCase{"control_bytes_separate", std::string("9\x01\x1F" "10\0" "11", 9), {9, 10, 11}, 0},
        NumberCase{"end_reads_zero", "12", {12, 0, 0}, 0},
        NumberCase{"byte_26_ends_a_number", "13\x1A" "14", {13, 0, 0}, 0},
        NumberCase{"bad_token", "15 1x6", {15, 0}, pc::dos_error::kInvalidNumber},
        NumberCase{"lone_sign", "-", {0}, pc::dos_error::kInvalidNumber},
        NumberCase{"too_large", "99999999999", {0}, pc::dos_error::kInvalidNumber}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, LinesEndAtCarriageReturnWithOptionalLineFeed) {
  TestMachine tm;
  tm.WriteFile("l.txt", std::string("one\r\ntwo\rthree\nstill three\r\x1A" "after"));
  pc::TextFile f(tm.machine().dos());
  // The file was written as l.txt; DOS names ignore case.
  ASSERT_EQ(f.Open("L.TXT"), 0);
  std::string line;
  std::vector<std::string> lines;
  // Five reads meet only three lines. A line feed alone does not end a line and stays in the text,
  // and once byte 26 is next, each read gives an empty line without an error.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(f.ReadLine(line), 0);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\nstill three", "", ""}));
  uint8_t c = 0;
  ASSERT_EQ(f.ReadChar(c), 0);
  EXPECT_EQ(c, 26);  // a byte 26 stops line reading without being consumed
  ASSERT_EQ(f.ReadChar(c), 0);
  EXPECT_EQ(c, 'a');
}

TEST(TextFile, CharactersPassEveryByteAndTheEndReads26ForEver) {
  TestMachine tm;
  // The length of 4 keeps the final zero byte. Seven reads then show that the real byte 26 does
  // not stop character reading, since the zero after it still arrives, and that the last three
  // come from beyond the end.
  tm.WriteFile("c.raw", std::string("\r\n\x1A\x00", 4));
  pc::TextFile f(tm.machine().dos());
  ASSERT_EQ(f.Open("c.raw"), 0);
  std::vector<int> got;
  for (int i = 0; i < 7; ++i) {
    uint8_t c = 0;
    ASSERT_EQ(f.ReadChar(c), 0);
    got.push_back(c);
  }
  EXPECT_EQ(got, (std::vector<int>{13, 10, 26, 0, 26, 26, 26}));
  EXPECT_EQ(f.Close(), 0);
}

TEST(TextFile, LongLinesKeepTheirFirst255Bytes) {
  TestMachine tm;
  tm.WriteFile("long.txt", std::string(300, 'x') + "\r\nnext");
  pc::TextFile f(tm.machine().dos());
  ASSERT_EQ(f.Open("long.txt"), 0);
  std::string line;
  ASSERT_EQ(f.ReadLine(line), 0);
  EXPECT_EQ(line.size(), 255u);
  // The 45 bytes beyond the limit are consumed with their line end; otherwise this read would
  // return them instead of "next".
  ASSERT_EQ(f.ReadLine(line), 0);
  EXPECT_EQ(line, "next");
}

}  // namespace
