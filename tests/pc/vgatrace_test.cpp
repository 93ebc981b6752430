// Traces of adapter accesses replayed on a fresh PC, with their results.
#include "trace.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_machine.hpp"

namespace {

// Replays recorded adapter accesses on a new machine for each test and checks the results at two
// levels. Trace text goes through RunTrace, whose printed output is compared whole, so the order
// of its lines counts. Where the picture matters, a frame is then composed at the machine's
// current time and its size or pixels are read.
std::string ReadTrace(const std::string& name) {
  std::ifstream in(std::string(VEXIL_SOURCE_DIR) + "/tests/pc/traces/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Replay(pc::Machine& m, const std::string& trace) {
  std::ostringstream out;
  vgatrace::TraceError error;
  // A failed run does not stop here: the output so far is still returned, for the caller to
  // compare.
  EXPECT_TRUE(vgatrace::RunTrace(m, trace, out, error)) << "line " << error.line << ": " << error.message;
  return out.str();
}

uint32_t PixelAt(pc::Machine& m, int x, int y) {
  m.vga().ComposeFrame(m.NowNs());
  const pc::FrameBuffer& f = m.vga().LastFrame();
  // Rows lie end to end: in a frame 376 wide, (5, 2) is index 2 x 376 + 5 = 757.
  return f.pixels.at(static_cast<size_t>(y) * f.width + x);
}

TEST(VgaTrace, TheDesktopModeRunsAt86HzWith94BytesALine) {
  testing_support::TestMachine tm;
  auto& m = tm.machine();
  EXPECT_EQ(Replay(m, ReadTrace("mode10.trace")), "86.474 Hz, 356 lines, 308 visible\n");
  m.vga().ComposeFrame(m.NowNs());
  // 94 bytes of four pixels each.
  EXPECT_EQ(m.vga().LastFrame().width, 376);
  EXPECT_EQ(m.vga().LastFrame().height, 308);
  const uint32_t colour42 = PixelAt(m, 5, 2);
  EXPECT_NE(colour42, PixelAt(m, 4, 2));
  // Equal neighbours on both sides pin the odd pixel to column 5, so a shift by one fails.
  EXPECT_EQ(PixelAt(m, 4, 2), PixelAt(m, 6, 2));
}

TEST(VgaTrace, MaxScanLineStretchesRowsAndShowsFewer) {
  testing_support::TestMachine tm;
  auto& m = tm.machine();
  EXPECT_EQ(Replay(m, ReadTrace("stretch.trace")), "70.086 Hz, 449 lines, 400 visible\n");
  // Row 0 covers scan lines 0-3, row 1 lines 4-7; 400 lines show 100 rows.
  for (int line : {0, 3}) EXPECT_EQ(PixelAt(m, 10, line), 0xAAAAAAu) << line;
  for (int line : {4, 7}) EXPECT_EQ(PixelAt(m, 10, line), 0xFF5555u) << line;
  EXPECT_EQ(PixelAt(m, 10, 8), 0u);
}

TEST(VgaTrace, LatchCopyMovesFourPlanesAtOnce) {
  testing_support::TestMachine tm;
  auto& m = tm.machine();
  EXPECT_EQ(Replay(m, ReadTrace("latch.trace")), "rd 0010 = 11\nrd 0020 = 44\nrd 0020 = 22\n");
}

TEST(VgaTrace, BadLinesAreReportedWithTheirNumber) {
  testing_support::TestMachine tm;
  std::ostringstream out;
  vgatrace::TraceError error;
  EXPECT_FALSE(vgatrace::RunTrace(tm.machine(), "mode 3\n\nout 3C4\n", out, error));
  // The blank second line counts.
  EXPECT_EQ(error.line, 3);
  EXPECT_FALSE(vgatrace::RunTrace(tm.machine(), "# fine\njump 1\n", out, error));
  // Comment lines count too.
  EXPECT_EQ(error.line, 2);
  EXPECT_FALSE(vgatrace::RunTrace(tm.machine(), "wr 10000 1\n", out, error));
  EXPECT_FALSE(vgatrace::RunTrace(tm.machine(), "wait 1A\n", out, error));
}

}  // namespace
