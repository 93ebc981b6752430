// The desktop pointer in the 376 x 308 mode over a patterned screen: what
// the event routine draws and puts back in all four planes, the rows it
// draws at the bottom, the events it takes, the driver's ranges, the hit
// test, the hidden flag, and a pointer that follows the mouse while the
// main flow sits in a delay.
#include "input/mouse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/vidmode.hpp"
#include "pc/machine.hpp"

namespace vexil {
namespace {

using pc::kNsPerMs;
using pc::MouseDriver;
using pc::Nanoseconds;
using Planes = std::array<std::vector<uint8_t>, 4>;

constexpr uint8_t kColour = 17;
constexpr uint16_t kSaveArea = 0xFFD4;  // FFFFh lowered by 43

// Runs the test's steps at their virtual moments, from the machine's safe
// points, as input from a real host would arrive. It looks every 10 us, so a
// step can land inside one of the pointer's own screen copies.
class StepHost : public pc::Host {
 public:
  static constexpr Nanoseconds kPollNs = 10'000;

  void At(Nanoseconds when, std::function<void(pc::Machine&)> step) {
    steps_.emplace(when, std::move(step));
  }

  Nanoseconds Service(pc::Machine& m) override {
    while (!steps_.empty() && steps_.begin()->first <= m.NowNs()) {
      auto step = std::move(steps_.begin()->second);
      steps_.erase(steps_.begin());
      step(m);
    }
    const Nanoseconds soon = m.NowNs() + kPollNs;
    return steps_.empty() ? soon : std::min(soon, steps_.begin()->first);
  }
  bool WantsFrame(Nanoseconds) override { return false; }
  void FrameComposed(const pc::FrameBuffer&, Nanoseconds) override {}
  pc::AudioSink& Audio() override { return audio_; }

 private:
  std::multimap<Nanoseconds, std::function<void(pc::Machine&)>> steps_;
  pc::NoAudio audio_;
};

pc::MachineConfig Config(bool mouse) {
  pc::MachineConfig config;
  config.dataDir = std::filesystem::temp_directory_path();
  config.startTime = pc::TimeOfDay{12, 0, 0, 0};
  config.mouse = mouse;
  return config;
}

// The machine in the desktop mode with every byte of display memory set to
// a pattern that never uses the pointer colour, and the pointer module
// started as the system starts it.
class Desk {
 public:
  explicit Desk(bool mouse = true) : machine(Config(mouse), host) {
    video.DisplayInit();
    mouse_.MouseInit();
    video.SetTweakedMode(kDesktopMode, 376);
    for (int p = 0; p < 4; ++p) {
      auto plane = machine.vga().Plane(p);
      for (size_t i = 0; i < plane.size(); ++i) {
        auto v = static_cast<uint8_t>(i * 131 + p * 37 + (i >> 7));
        plane[i] = v == kColour ? uint8_t{kColour + 1} : v;
      }
    }
    background = Screen();
  }

  Mouse& mouse() { return mouse_; }
  const ScreenMetrics& metrics() const { return video.Metrics; }

  void Install(uint8_t colour = kColour, const PointerBitmap& shape = ArrowPointer) {
    mouse_.InitPointer();
    mouse_.SetPointerShape(shape, colour);
  }
  // The mouse at a pixel, and time for the report to come and be drawn.
  void MoveTo(int x, int y) {
    machine.mouse().HostMoveTo(x, y, machine.NowNs());
    Settle();
  }
  void Button(uint16_t button, bool down) {
    machine.mouse().HostButton(button, down, machine.NowNs());
    Settle();
  }
  void Settle() { machine.Wait(40 * kNsPerMs); }

  Planes Screen() {
    Planes planes;
    for (int p = 0; p < 4; ++p) {
      auto plane = std::as_const(machine.vga()).Plane(p);
      planes[p].assign(plane.begin(), plane.end());
    }
    return planes;
  }
  // The background with the bitmap drawn at hot spot (x, y) of the page,
  // down to row Height.
  Planes WithPointer(int x, int y, uint8_t colour = kColour,
                     const PointerBitmap& shape = ArrowPointer) const {
    Planes planes = background;
    const ScreenMetrics& m = video.Metrics;
    for (int r = 0; r < kPointerRows && y + r <= m.Height; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!(shape[r] >> c & 1)) continue;
        const int px = x + c;
        planes[px % 4][m.PageOffset + (y + r) * m.BytesPerLine + px / 4] = colour;
      }
    }
    return planes;
  }
  // Where display memory differs from `expected`, outside the save area.
  std::string Differences(const Planes& expected) {
    const Planes now = Screen();
    const ScreenMetrics& m = video.Metrics;
    int count = 0;
    std::ostringstream first;
    for (int p = 0; p < 4; ++p) {
      for (size_t i = 0; i < now[p].size(); ++i) {
        if (i >= kSaveArea && i < kSaveArea + Mouse::kSaveAreaBytes) continue;
        if (now[p][i] == expected[p][i]) continue;
        if (count++ == 0) {
          const auto line = static_cast<int>(i / m.BytesPerLine);
          const auto x = static_cast<int>(i % m.BytesPerLine) * 4 + p;
          first << " first at pixel (" << x << ", " << line << "): " << int{now[p][i]}
                << " instead of " << int{expected[p][i]};
        }
      }
    }
    return count ? std::to_string(count) + " bytes differ;" + first.str() : std::string();
  }
  // After the pointer drew or erased itself: map mask selected, bit mask
  // selected and FFh.
  void ExpectAdapterLeftForDrawing(uint8_t lastMapMask) {
    EXPECT_EQ(machine.vga().ReadPort(0x3C4, machine.NowNs()), 0x02);
    EXPECT_EQ(machine.vga().Sequencer(0x02), lastMapMask);
    EXPECT_EQ(machine.vga().ReadPort(0x3CE, machine.NowNs()), 0x08);
    EXPECT_EQ(machine.vga().GraphicsController(0x08), 0xFF);
  }

  StepHost host;
  pc::Machine machine;
  VideoMode video{machine};
  Planes background;

 private:
  Mouse mouse_{machine, video};
};

class MouseTest : public ::testing::Test {
 protected:
  Mouse& mouse() { return desk.mouse(); }

  Desk desk;
};

TEST_F(MouseTest, InitTakesTheSaveAreaBelowTheOffscreenTop) {
  EXPECT_EQ(desk.video.OffscreenTop, kSaveArea);
  EXPECT_TRUE(mouse().PointerHidden());
}

enum class Act { kMove, kHide, kShow };
struct Step {
  const char* what;
  Act act;
  int x = 0, y = 0;  // the mouse's pixel for a move
};

TEST_F(MouseTest, PointerIsTheArrowWhereShownAndLeavesTheScreenAsItWas) {
  const Step steps[] = {
      {"first show", Act::kShow},
      {"x mod 4 = 0", Act::kMove, 100, 50},
      {"x mod 4 = 1, overlapping", Act::kMove, 101, 52},
      {"x mod 4 = 2", Act::kMove, 106, 53},
      {"x mod 4 = 3", Act::kMove, 103, 60},
      {"top left", Act::kMove, 0, 0},
      {"hide", Act::kHide},
      {"move while hidden", Act::kMove, 7, 9},
      {"hide again", Act::kHide},
      {"one show after two hides", Act::kShow},
      {"show while shown", Act::kShow},
      {"right edge", Act::kMove, 368, 120},
      {"hot spot at Height - 14", Act::kMove, 201, 294},
      {"hot spot at Height - 13", Act::kMove, 202, 295},
      {"hot spot at Height", Act::kMove, 203, 308},
      {"right edge at Height - 1", Act::kMove, 367, 307},
      {"hide at the bottom", Act::kHide},
      {"show at the bottom", Act::kShow},
      {"back to the top", Act::kMove, 5, 2},
      {"hide at the end", Act::kHide},
  };
  desk.Install();
  int x = 1, y = 1;
  bool shown = false;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    switch (s.act) {
      case Act::kMove:
        desk.MoveTo(s.x, s.y);
        x = s.x;
        y = s.y;
        break;
      case Act::kHide:
        mouse().HidePointer();
        shown = false;
        break;
      case Act::kShow:
        mouse().ShowPointer();
        shown = true;
        break;
    }
    EXPECT_EQ(mouse().PointerX, x);
    EXPECT_EQ(mouse().PointerY, y);
    EXPECT_EQ(mouse().PointerHidden(), !shown);
    EXPECT_EQ(desk.Differences(shown ? desk.WithPointer(x, y) : desk.background), "");
    // The arrow's last row enables no plane; erasing ends with all four.
    desk.ExpectAdapterLeftForDrawing(shown ? 0x00 : 0x0F);
  }
}

struct BottomCase {
  int y;
  int rowsDrawn;
};

TEST_F(MouseTest, DrawsDownToRowHeightButSavesAndRestoresFourteenRows) {
  // A one-pixel column in every row shows how many rows are drawn.
  PointerBitmap column;
  column.fill(0x01);
  const BottomCase cases[] = {{294, 14}, {295, 14}, {300, 9}, {307, 2}, {308, 1}};
  desk.Install(kColour, column);
  mouse().ShowPointer();
  const ScreenMetrics& m = desk.metrics();
  constexpr int kX = 41;
  for (const BottomCase& c : cases) {
    SCOPED_TRACE("hot spot at row " + std::to_string(c.y));
    desk.MoveTo(kX, c.y);
    std::vector<int> drawn;
    for (int row = c.y; row < c.y + 20; ++row) {
      if (desk.Screen()[kX % 4][row * m.BytesPerLine + kX / 4] == kColour) drawn.push_back(row);
    }
    ASSERT_EQ(drawn.size(), static_cast<size_t>(c.rowsDrawn));
    EXPECT_EQ(drawn.front(), c.y);
    EXPECT_EQ(desk.Differences(desk.WithPointer(kX, c.y, kColour, column)), "");
    // The save area holds all 14 rows under the pointer, also those below
    // the screen.
    const Planes screen = desk.Screen();
    for (int p = 0; p < 4; ++p) {
      for (int r = 0; r < kPointerRows; ++r) {
        for (int j = 0; j < kPointerRowBytes; ++j) {
          ASSERT_EQ(screen[p][kSaveArea + 3 * r + j],
                    desk.background[p][(c.y + r) * m.BytesPerLine + kX / 4 + j])
              << "plane " << p << " row " << r << " byte " << j;
        }
      }
    }
  }
  // Putting back writes the 14th row too: a mark in the save area's last row
  // lands 13 rows below the hot spot, five rows under the screen.
  {
    auto plane = desk.machine.vga().Plane(2);
    plane[kSaveArea + 3 * 13 + 1] = 0xA5;
    mouse().HidePointer();
    EXPECT_EQ(desk.Screen()[2][(308 + 13) * m.BytesPerLine + kX / 4 + 1], 0xA5);
  }
}

TEST_F(MouseTest, RightAfterShowThePointerIsAtOneOneUntilTheFirstEvent) {
  desk.Install();
  mouse().ShowPointer();
  EXPECT_EQ(desk.Differences(desk.WithPointer(1, 1)), "");
  EXPECT_EQ(mouse().MouseEventPending, 0);
  // The driver's reset put its own position in the middle of its range.
  desk.Button(MouseDriver::kLeft, true);
  const int x = desk.machine.mouse().X() / 2, y = desk.machine.mouse().Y();
  EXPECT_NE(std::pair(x, y), std::pair(1, 1));
  EXPECT_EQ(mouse().PointerX, x);
  EXPECT_EQ(mouse().PointerY, y);
  EXPECT_EQ(desk.Differences(desk.WithPointer(x, y)), "");
}

TEST_F(MouseTest, OddHorizontalCoordinateChangesOnlyTheButtons) {
  desk.Install();
  mouse().ShowPointer();
  desk.MoveTo(100, 50);
  mouse().MouseEventPending = 0;
  desk.machine.mouse().SetPosition(2 * 150 + 1, 70);
  desk.Button(MouseDriver::kLeft, true);
  EXPECT_EQ(mouse().MouseButtons, MouseDriver::kLeft);
  EXPECT_EQ(mouse().PointerX, 100);
  EXPECT_EQ(mouse().PointerY, 50);
  EXPECT_EQ(mouse().MouseEventPending, 0);
  EXPECT_EQ(desk.Differences(desk.WithPointer(100, 50)), "");
  // An even coordinate again is a whole event.
  desk.machine.mouse().SetPosition(2 * 150, 70);
  desk.Button(MouseDriver::kLeft, false);
  EXPECT_EQ(mouse().MouseButtons, 0);
  EXPECT_EQ(mouse().PointerX, 150);
  EXPECT_EQ(mouse().MouseEventPending, 1);
  EXPECT_EQ(desk.Differences(desk.WithPointer(150, 70)), "");
}

TEST_F(MouseTest, MiddleButtonAloneIsNoEventButShowsInTheNextOne) {
  desk.Install();
  mouse().ShowPointer();
  desk.Button(MouseDriver::kMiddle, true);
  EXPECT_EQ(mouse().MouseEventPending, 0);
  EXPECT_EQ(mouse().MouseButtons, 0);
  EXPECT_EQ(desk.Differences(desk.WithPointer(1, 1)), "");
  desk.Button(MouseDriver::kLeft, true);
  EXPECT_EQ(mouse().MouseEventPending, 1);
  EXPECT_EQ(mouse().MouseButtons, MouseDriver::kLeft | MouseDriver::kMiddle);
}

TEST_F(MouseTest, MovePointerTakesEffectAtTheNextEvent) {
  desk.Install();
  mouse().ShowPointer();
  desk.MoveTo(30, 40);
  mouse().MovePointer(72, 20);
  desk.Settle();
  EXPECT_EQ(mouse().PointerX, 30);
  EXPECT_FALSE(mouse().PointerIn(72, 20, 72, 20));
  EXPECT_TRUE(mouse().PointerIn(30, 40, 30, 40));
  EXPECT_EQ(desk.Differences(desk.WithPointer(30, 40)), "");
  desk.Button(MouseDriver::kRight, true);
  EXPECT_TRUE(mouse().PointerIn(72, 20, 72, 20));
  EXPECT_EQ(mouse().MouseButtons, MouseDriver::kRight);
  EXPECT_EQ(desk.Differences(desk.WithPointer(72, 20)), "");
}

struct RangeCase {
  int mouseX, mouseY;  // where the host puts the mouse, in pixels
  int hotX, hotY;      // where the hot spot ends up
};

TEST_F(MouseTest, DriverRangesBoundTheHotSpot) {
  desk.Install();
  {
    SCOPED_TRACE("the desktop mode's own ranges");
    const RangeCase cases[] = {{-20, -20, 0, 0}, {500, 400, 368, 308}, {200, 100, 200, 100}};
    for (const RangeCase& c : cases) {
      desk.MoveTo(c.mouseX, c.mouseY);
      EXPECT_EQ(std::pair(int{mouse().PointerX}, int{mouse().PointerY}), std::pair(c.hotX, c.hotY));
    }
  }
  {
    SCOPED_TRACE("the drive window's limits (90, 15, 270, 141)");
    mouse().SetPointerLimits(90, 15, 270, 141);
    const RangeCase cases[] = {
        {0, 0, 45, 15}, {375, 307, 263, 141}, {100, 100, 100, 100}, {44, 142, 45, 141}};
    for (const RangeCase& c : cases) {
      desk.MoveTo(c.mouseX, c.mouseY);
      EXPECT_EQ(std::pair(int{mouse().PointerX}, int{mouse().PointerY}), std::pair(c.hotX, c.hotY));
    }
  }
}

struct HitCase {
  int16_t x1, y1, x2, y2;
  uint16_t x, y;
  bool in;
};

TEST_F(MouseTest, PointerInComparesAsWiderSignedIntegers) {
  const HitCase cases[] = {
      {0, 291, 375, 308, 0, 291, true},
      {0, 291, 375, 308, 375, 308, true},
      {0, 291, 375, 308, 0, 290, false},
      {0, 291, 375, 308, 376, 300, false},
      {-5, 0, 10, 10, 0, 0, true},
      {-5, 0, 10, 10, 65535, 0, false},
      {-32768, -32768, 32767, 32767, 40000, 0, false},
      {0, 0, -1, -1, 0, 0, false},
  };
  for (const HitCase& c : cases) {
    mouse().PointerX = c.x;
    mouse().PointerY = c.y;
    EXPECT_EQ(mouse().PointerIn(c.x1, c.y1, c.x2, c.y2), c.in)
        << "(" << c.x << ", " << c.y << ") in (" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", "
        << c.y2 << ")";
  }
}

TEST_F(MouseTest, ShapeNeedsAnInstalledPointer) {
  PointerBitmap block;
  block.fill(0xFF);
  mouse().SetPointerShape(ArrowPointer, 99);  // before InitPointer: ignored
  mouse().InitPointer();
  mouse().ShowPointer();
  EXPECT_EQ(desk.Differences(desk.background), "");

  mouse().HidePointer();
  mouse().SetPointerShape(ArrowPointer, kColour);
  mouse().MouseDone();
  EXPECT_TRUE(mouse().PointerHidden());
  mouse().SetPointerShape(block, 99);  // after MouseDone: ignored as well
  desk.MoveTo(60, 60);
  EXPECT_EQ(mouse().PointerX, 1);  // no routine in the driver any more
  mouse().InitPointer();
  mouse().ShowPointer();
  EXPECT_EQ(desk.Differences(desk.WithPointer(1, 1)), "");
}

TEST_F(MouseTest, MouseDoneRestoresTheScreenAndStopsTheEvents) {
  desk.Install();
  mouse().ShowPointer();
  desk.MoveTo(80, 90);
  mouse().MouseDone();
  EXPECT_TRUE(mouse().PointerHidden());
  EXPECT_EQ(desk.Differences(desk.background), "");
  mouse().MouseEventPending = 0;
  desk.MoveTo(10, 20);
  desk.Button(MouseDriver::kLeft, true);
  EXPECT_EQ(mouse().MouseEventPending, 0);
  EXPECT_EQ(mouse().PointerX, 80);
  EXPECT_EQ(mouse().MouseButtons, 0);
  mouse().ShowPointer();
  EXPECT_EQ(desk.Differences(desk.background), "");
}

TEST(MouseWithoutDriverTest, NothingIsInstalledOrDrawn) {
  Desk desk(false);
  Mouse& mouse = desk.mouse();
  mouse.InitPointer();
  mouse.SetPointerShape(ArrowPointer, kColour);
  mouse.SetPointerLimits(0, 0, 375, 308);
  mouse.MovePointer(72, 20);
  mouse.ShowPointer();
  EXPECT_TRUE(mouse.PointerHidden());
  desk.MoveTo(100, 100);
  desk.Button(MouseDriver::kLeft, true);
  EXPECT_EQ(mouse.MouseButtons, 0);
  EXPECT_EQ(mouse.MouseEventPending, 0);
  EXPECT_TRUE(mouse.PointerIn(0, 0, 0, 0));
  mouse.HidePointer();
  mouse.MouseDone();
  EXPECT_EQ(desk.Differences(desk.background), "");
}

// The host moves the mouse while HidePointer puts back the save area and
// while ShowPointer draws (it saves for about 90 us first): the event
// records the position and leaves the screen to the call under way.
TEST_F(MouseTest, AnEventDuringHideOrShowOnlyRecordsThePosition) {
  desk.Install();
  mouse().ShowPointer();
  desk.MoveTo(40, 40);
  auto moveSoon = [this](Nanoseconds afterNs, int x, int y) {
    desk.host.At(desk.machine.NowNs() + afterNs,
                 [x, y](pc::Machine& m) { m.mouse().HostMoveTo(x, y, m.NowNs()); });
  };
  moveSoon(30'000, 120, 80);
  mouse().HidePointer();
  EXPECT_EQ(mouse().PointerX, 120);
  EXPECT_EQ(desk.Differences(desk.background), "");
  desk.Settle();
  moveSoon(130'000, 200, 90);
  mouse().ShowPointer();
  EXPECT_EQ(mouse().PointerX, 200);
  desk.Settle();
  EXPECT_EQ(desk.Differences(desk.WithPointer(120, 80)), "");  // drawn where the show began
  desk.MoveTo(210, 100);
  EXPECT_EQ(desk.Differences(desk.WithPointer(210, 100)), "");
}

TEST_F(MouseTest, PageOffsetOfTheSaveGoesWithIt) {
  desk.Install();
  mouse().ShowPointer();
  desk.MoveTo(20, 30);
  desk.video.Metrics.PageOffset =
      10 * desk.metrics().BytesPerLine;  // the pointer was saved on page 0
  desk.MoveTo(50, 30);
  EXPECT_EQ(desk.Differences(desk.WithPointer(50, 30)),
            "");  // drawn 10 rows lower, nothing left above
  mouse().HidePointer();
  EXPECT_EQ(desk.Differences(desk.background), "");
}

// The main flow sits in one delay while the mouse moves twice; the host
// looks at the screen between and after the moves.
TEST_F(MouseTest, PointerFollowsTheMouseDuringADelay) {
  desk.Install();
  mouse().ShowPointer();
  const Nanoseconds start = desk.machine.NowNs();
  std::vector<std::string> seen;
  auto moveTo = [](int x, int y) {
    return [x, y](pc::Machine& m) { m.mouse().HostMoveTo(x, y, m.NowNs()); };
  };
  auto look = [&](int x, int y) {
    return [&, x, y](pc::Machine&) { seen.push_back(desk.Differences(desk.WithPointer(x, y))); };
  };
  desk.host.At(start + 20 * kNsPerMs, moveTo(50, 60));
  desk.host.At(start + 45 * kNsPerMs, look(50, 60));
  desk.host.At(start + 50 * kNsPerMs, moveTo(150, 160));
  desk.host.At(start + 80 * kNsPerMs, look(150, 160));
  desk.machine.console().Delay(100);
  EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
}

// The handler redraws at the start of the next vertical retrace after the
// event, not at once.
TEST_F(MouseTest, RedrawWaitsForTheStartOfARetrace) {
  desk.Install();
  mouse().ShowPointer();
  pc::Vga& vga = desk.machine.vga();
  const Nanoseconds event = vga.NextRetraceStartNs(desk.machine.NowNs() + 20 * kNsPerMs) + kNsPerMs;
  const Nanoseconds retrace = vga.NextRetraceStartNs(event);
  ASSERT_GT(retrace - event, 5 * kNsPerMs);
  std::vector<std::string> seen;
  desk.host.At(event, [](pc::Machine& m) { m.mouse().HostMoveTo(200, 100, m.NowNs()); });
  desk.host.At(retrace - kNsPerMs,
               [&](pc::Machine&) { seen.push_back(desk.Differences(desk.WithPointer(1, 1))); });
  desk.host.At(retrace + kNsPerMs,
               [&](pc::Machine&) { seen.push_back(desk.Differences(desk.WithPointer(200, 100))); });
  desk.machine.Wait(retrace + 5 * kNsPerMs - desk.machine.NowNs());
  EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(mouse().PointerX, 200);
}

}  // namespace
}  // namespace vexil
