// The desktop end to end on the headless host: the boot's progress bar, the
// start bar and menu, each window, the gags and every ending.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/recorded_run.hpp"

namespace {

using testing_support::RecordedRun;
using testing_support::RunRecorded;
using testing_support::RunSetup;

constexpr pc::Nanoseconds kSecond = pc::kNsPerSecond;
// With -nosound the desktop is up, pointer and all, by 30 s.
constexpr double kDesktop = 30;

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colours of a built picture's palette as the adapter shows them.
std::array<uint32_t, 256> PictureColours(const char* name) {
  auto scr = ReadFile(std::filesystem::path(VEXIL_DATA_DIR) / name);
  std::array<uint32_t, 256> rgb{};
  if (scr.size() < 773) return rgb;
  auto widen = [](uint8_t c) { return static_cast<uint32_t>((c * 255 + 31) / 63); };
  for (int i = 0; i < 256; ++i) {
    rgb[i] = widen(scr[5 + 3 * i]) << 16 | widen(scr[6 + 3 * i]) << 8 | widen(scr[7 + 3 * i]);
  }
  return rgb;
}

uint32_t Desktop(int index) {
  static const std::array<uint32_t, 256> colours = PictureColours("pulpit.scr");
  return colours[index];
}

uint32_t Pixel(const pc::FrameBuffer& f, int x, int y) {
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return 0xDEADBEEF;
  return f.pixels[static_cast<size_t>(y) * f.width + x];
}

std::string At(double seconds, const std::string& event) { return std::to_string(seconds) + " " + event + "\n"; }

// A run with -nosound, a script and in-memory shots at the given times.
RecordedRun Tour(const std::string& script, std::vector<double> shotTimes, double untilSeconds = 120) {
  RunSetup s;
  s.args = {"-nosound"};
  s.script = script;
  s.untilNs = static_cast<pc::Nanoseconds>(untilSeconds * kSecond);
  for (double t : shotTimes) s.shots.push_back({static_cast<pc::Nanoseconds>(t * kSecond), {}});
  return RunRecorded(s);
}

TEST(Desktop, ProgressBarWalksOneSegmentToTheRightEachCycle) {
  const auto boot = PictureColours("vexl97.scr");
  std::array<uint8_t, 11> colours = {191, 190, 189, 188, 187, 186, 185, 184, 49, 48, 21};
  // Each segment's colour cycle after cycle: colour k moves to segment k + 1.
  std::array<std::vector<uint32_t>, 11> expected;
  for (int cycle = 1; cycle <= 21; ++cycle) {
    std::rotate(colours.rbegin(), colours.rbegin() + 1, colours.rend());
    for (int i = 0; i < 11; ++i) {
      if (expected[i].empty() || expected[i].back() != boot[colours[i]]) expected[i].push_back(boot[colours[i]]);
    }
  }
  std::array<std::vector<uint32_t>, 11> seen;
  bool over = false;  // the palette went black for the desktop picture
  RunSetup s;
  s.args = {"-nosound"};
  s.untilNs = 29 * kSecond;
  s.onFrame = [&](const pc::FrameBuffer& f, pc::Nanoseconds) {
    if (f.width != 376 || over) return;
    bool black = true;
    for (int i = 0; i < 11; ++i) black = black && Pixel(f, 35 * i + 17, 300) == 0;
    if (black) {
      over = !seen[0].empty();
      return;
    }
    for (int i = 0; i < 11; ++i) {
      const uint32_t c = Pixel(f, 35 * i + 17, 300);
      if (c == 0) continue;  // not painted yet
      if (seen[i].empty() || seen[i].back() != c) seen[i].push_back(c);
    }
  };
  RunRecorded(s);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[i], expected[i]) << "segment " << i;
  // The last segment's last colour shows for 5 ms before the palette goes
  // black: no frame may catch it.
  auto last = expected[10];
  if (seen[10].size() + 1 == last.size()) last.pop_back();
  EXPECT_EQ(seen[10], last);
}

TEST(Desktop, ShowsThePointerAndRaisesTheStartBarUnderIt) {
  auto run = Tour(At(kDesktop + 1, "move 100 300") + At(kDesktop + 2, "move 100 200"),
                  {kDesktop, kDesktop + 1.5, kDesktop + 2.5}, kDesktop + 3);
  ASSERT_EQ(run.frames.size(), 3u);
  const auto& first = run.frames[0];
  ASSERT_EQ(first.width, 376);
  ASSERT_EQ(first.height, 308);
  EXPECT_EQ(Pixel(first, 1, 1), Desktop(17));  // the arrow's tip at (1, 1)
  EXPECT_EQ(Pixel(first, 200, 150), Desktop(2));
  // Raised: light top edge, face, and the start button's label panel.
  const auto& raised = run.frames[1];
  EXPECT_EQ(Pixel(raised, 200, 291), Desktop(255));
  EXPECT_EQ(Pixel(raised, 200, 297), Desktop(202));
  EXPECT_EQ(Pixel(raised, 100, 305), Desktop(17));  // the pointer over the bar
  // Elsewhere: the bar is painted over in the desktop colour.
  EXPECT_EQ(Pixel(run.frames[2], 200, 297), Desktop(2));
}

TEST(Desktop, StartMenuOpensAboveTheBarWithItsFirstItemHighlighted) {
  const std::string open = At(kDesktop + 1, "move 10 297") + At(kDesktop + 1.2, "click left");
  auto run = Tour(open + At(kDesktop + 3, "key Esc"), {kDesktop + 2, kDesktop + 4}, kDesktop + 5);
  ASSERT_EQ(run.frames.size(), 2u);
  const auto& menu = run.frames[0];
  // The panel's corner at (0, 243) is left undrawn, its light edge inside.
  EXPECT_EQ(Pixel(menu, 1, 244), Desktop(255));
  EXPECT_EQ(Pixel(menu, 4, 247), Desktop(253));  // the highlight bar on "Dema"
  EXPECT_EQ(Pixel(menu, 4, 257), Desktop(202));  // "Intra" on the face
  // Esc only closes the menu; its area gets the desktop colour again.
  EXPECT_EQ(Pixel(run.frames[1], 4, 247), Desktop(2));
  EXPECT_EQ(run.status, 124);
}

TEST(Desktop, DriveWindowTapeEndsWithExitZero) {
  const std::string script = At(kDesktop + 1, "move 28 20") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 3, "move 90 50") + At(kDesktop + 3.2, "click left");
  auto run = Tour(script, {kDesktop + 2, kDesktop + 4}, kDesktop + 10);
  ASSERT_EQ(run.frames.size(), 2u);
  const auto& window = run.frames[0];
  EXPECT_EQ(Pixel(window, 150, 16), Desktop(5));  // title bar
  EXPECT_EQ(Pixel(window, 70, 60), Desktop(1));   // outline
  EXPECT_EQ(Pixel(window, 72, 20), Desktop(7));   // the pointer, moved into the window, in colour 7
  // The tape's message on a black band, then text mode and exit code 0.
  EXPECT_EQ(Pixel(run.frames[1], 20, 210), 0u);
  EXPECT_EQ(run.status, 0);
  EXPECT_NEAR(static_cast<double>(run.endNs) / kSecond, kDesktop + 5.3, 0.2);
}

TEST(Desktop, CdDrivesEndWithExitOneAndTheirTexts) {
  const std::string openWindow = At(kDesktop + 1, "move 28 20") + At(kDesktop + 1.2, "click left");
  auto first = Tour(openWindow + At(kDesktop + 3, "move 90 100") + At(kDesktop + 3.2, "click left"), {});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.screen, "No MsCdEx version 823.78 found\nor your CD is not compatible with all books\n");
  auto second = Tour(openWindow + At(kDesktop + 3, "move 130 100") + At(kDesktop + 3.2, "click left"), {});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.screen, "This CD is already recorded\n");
}

TEST(Desktop, DriveWindowKeepsThePointerInsideAndClosesWithItsButton) {
  const std::string script = At(kDesktop + 1, "move 28 20") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 2, "move 10 300") +  // clamped to the window's limits
                             At(kDesktop + 3, "move 259 22") + At(kDesktop + 3.2, "click left");
  auto run = Tour(script, {kDesktop + 2.5, kDesktop + 4}, kDesktop + 5);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(Pixel(run.frames[0], 45, 141), Desktop(7));  // the lowest, leftmost hot spot
  EXPECT_EQ(Pixel(run.frames[1], 150, 60), Desktop(2));  // closed: the desktop colour again
  EXPECT_EQ(run.status, 124);
}

TEST(Desktop, MailWindowConnectsTenTimesThenShowsItsMessage) {
  const std::string script = At(kDesktop + 1, "move 25 160") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 2, "move 110 57") + At(kDesktop + 2.2, "click left");
  auto run = Tour(script + At(kDesktop + 16, "move 292 57") + At(kDesktop + 16.2, "click left"),
                  {kDesktop + 1.8, kDesktop + 7.5, kDesktop + 15, kDesktop + 17}, kDesktop + 18);
  ASSERT_EQ(run.frames.size(), 4u);
  EXPECT_EQ(Pixel(run.frames[0], 200, 51), Desktop(255));  // the title bar's light edge
  EXPECT_EQ(Pixel(run.frames[0], 200, 60), Desktop(9));
  auto inkBetween = [](const pc::FrameBuffer& f, int x1, int x2, int y, uint32_t colour) {
    int n = 0;
    for (int x = x1; x < x2; ++x) {
      for (int dy = 0; dy < 8; ++dy) n += Pixel(f, x, y + dy) == colour;
    }
    return n;
  };
  // After 5.x seconds five "»" stand behind "Conecting", after ten all ten.
  EXPECT_GT(inkBetween(run.frames[1], 208, 248, 90, Desktop(8)), 0);
  EXPECT_EQ(inkBetween(run.frames[1], 256, 288, 90, Desktop(8)), 0);
  EXPECT_GT(inkBetween(run.frames[2], 272, 288, 90, Desktop(8)), 0);
  EXPECT_GT(inkBetween(run.frames[2], 105, 260, 170, Desktop(5)), 0);  // "Forget about TP SRA"
  EXPECT_EQ(Pixel(run.frames[3], 200, 120), Desktop(2));               // closed
}

TEST(Desktop, SecretsWindowShowsItsFilesAndCloses) {
  const std::string script = At(kDesktop + 1, "move 25 110") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 3, "move 339 17") + At(kDesktop + 3.2, "click left");
  auto run = Tour(script, {kDesktop + 2, kDesktop + 4}, kDesktop + 5);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(Pixel(run.frames[0], 300, 135), Desktop(4));  // the body, below the text
  EXPECT_EQ(Pixel(run.frames[0], 100, 12), Desktop(5));
  EXPECT_EQ(Pixel(run.frames[1], 200, 100), Desktop(2));
}

TEST(Desktop, RunawayIconJumpsAndIsRepaintedAfterAWindowCloses) {
  const std::string script = At(kDesktop + 1, "move 25 60") +  // touch the icon: no button needed
                             At(kDesktop + 2, "move 25 110") + At(kDesktop + 2.2, "click left") +
                             At(kDesktop + 3, "move 339 17") + At(kDesktop + 3.2, "click left") +
                             At(kDesktop + 3.5, "move 360 280");
  auto run = Tour(script, {kDesktop + 0.5, kDesktop + 1.5, kDesktop + 4}, kDesktop + 5);
  ASSERT_EQ(run.frames.size(), 3u);
  // The icon's old place holds only the desktop colour now.
  auto nonDesktop = [](const pc::FrameBuffer& f, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) n += Pixel(f, x, y) != Desktop(2);
    }
    return n;
  };
  EXPECT_GT(nonDesktop(run.frames[0], 1, 45, 50, 90), 100);
  EXPECT_LE(nonDesktop(run.frames[1], 1, 45, 50, 90), 56);  // only the pointer's 56 pixels are left there
  // Somewhere in x 100..268 and y 0..264 the icon shows, before and after
  // the secrets window, which may have covered it, was closed.
  const int moved = nonDesktop(run.frames[1], 100, 0, 269, 265);
  EXPECT_GT(moved, 100);
  EXPECT_EQ(nonDesktop(run.frames[2], 100, 0, 269, 265), moved);
}

TEST(Desktop, DemaStretchesTheDesktopThenComesBack) {
  const std::string script = At(kDesktop + 1, "move 10 297") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 2, "key Enter");  // "Dema" is highlighted
  auto run = Tour(script, {kDesktop + 1, kDesktop + 2.3, kDesktop + 9}, kDesktop + 10);
  ASSERT_EQ(run.frames.size(), 3u);
  const auto& normal = run.frames[0];
  const auto& wobble = run.frames[1];
  // Rows repeat: a stretched frame shows the same line many times over.
  int same = 0;
  for (int y = 1; y < 308; ++y) {
    same += std::equal(wobble.pixels.begin() + (y - 1) * 376, wobble.pixels.begin() + y * 376,
                       wobble.pixels.begin() + y * 376);
  }
  EXPECT_GT(same, 250);
  EXPECT_NE(Pixel(wobble, 20, 30), Pixel(normal, 20, 30));
  // Back to normal height afterwards, the fault text gone.
  EXPECT_EQ(Pixel(run.frames[2], 20, 30), Pixel(normal, 20, 30));
  EXPECT_EQ(Pixel(run.frames[2], 150, 180), Desktop(2));
  EXPECT_EQ(run.status, 124);
}

TEST(Desktop, IntraHaltsAndBurnsThenExitsWithTwo) {
  const std::string script = At(kDesktop + 1, "move 10 297") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 2, "key i") + At(kDesktop + 2.1, "key Enter");
  auto run = Tour(script, {kDesktop + 3, kDesktop + 8}, kDesktop + 30);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(Pixel(run.frames[0], 200, 90), 0u);  // the black band
  const auto& fire = run.frames[1];
  EXPECT_EQ(fire.width, 320);
  EXPECT_EQ(fire.height, 400);
  // Hot colours near the bottom of the flames.
  const uint32_t c = Pixel(fire, 160, 370);
  EXPECT_GT((c >> 16) & 0xFF, 0x80u);
  EXPECT_EQ(run.status, 2);
  EXPECT_GT(run.endNs, (kDesktop + 2 + 2 + 4) * kSecond);
}

TEST(Desktop, ZakonczShowsTheLogoForFiveSecondsThenExitsWithOne) {
  const std::string script = At(kDesktop + 1, "move 10 297") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 2, "key z") + At(kDesktop + 2.1, "key Enter");
  auto run = Tour(script, {kDesktop + 4}, kDesktop + 30);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(run.frames[0].width, 320);
  EXPECT_EQ(run.frames[0].height, 400);
  EXPECT_EQ(run.status, 1);
  EXPECT_NEAR(static_cast<double>(run.endNs) / kSecond, kDesktop + 2.1 + 5, 0.3);
}

TEST(Desktop, EscShowsTheLogoForTenSecondsThenExitsWithOne) {
  auto run = Tour(At(kDesktop + 1, "key Esc"), {}, kDesktop + 30);
  EXPECT_EQ(run.status, 1);
  EXPECT_NEAR(static_cast<double>(run.endNs) / kSecond, kDesktop + 11, 0.3);
  EXPECT_EQ(run.screen, "");
}

TEST(Desktop, WithoutAMouseOnlyEscWorks) {
  RunSetup s;
  s.args = {"-nosound"};
  s.mouse = false;
  s.script = At(kDesktop + 1, "move 28 20") + At(kDesktop + 1.2, "click left") + At(kDesktop + 3, "key Esc");
  s.shots = {{static_cast<pc::Nanoseconds>((kDesktop + 2) * kSecond), {}}};
  RecordedRun run = RunRecorded(s);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(Pixel(run.frames[0], 150, 16), Desktop(2));  // no window opened
  EXPECT_EQ(run.status, 1);
}

TEST(Desktop, EscTypedInAWindowEndsTheDesktopOnceItCloses) {
  const std::string script = At(kDesktop + 1, "move 25 110") + At(kDesktop + 1.2, "click left") +
                             At(kDesktop + 2, "key Esc") + At(kDesktop + 5, "move 339 17") +
                             At(kDesktop + 5.2, "click left");
  auto run = Tour(script, {kDesktop + 4}, kDesktop + 30);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(Pixel(run.frames[0], 100, 12), Desktop(5));  // still open with Esc waiting
  EXPECT_EQ(run.status, 1);
  EXPECT_NEAR(static_cast<double>(run.endNs) / kSecond, kDesktop + 5.3 + 10, 0.5);
}

TEST(Desktop, ARightClickOnAnIconOpensNothing) {
  auto run = Tour(At(kDesktop + 1, "move 28 20") + At(kDesktop + 1.2, "click right"), {kDesktop + 2}, kDesktop + 3);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(Pixel(run.frames[0], 150, 16), Desktop(2));
  EXPECT_EQ(run.status, 124);
}

}  // namespace
