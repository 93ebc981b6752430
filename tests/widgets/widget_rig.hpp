#pragma once
// The desktop as the widgets see it: the 376 x 308 mode painted in the
// desktop colour, the ROM fonts, the pointer installed and shown, and a host
// that delivers input at chosen moments of virtual time, so that a test can
// press, move and type while a widget's own loop is running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "display/draw.hpp"
#include "display/vidmode.hpp"
#include "input/keyboard.hpp"
#include "input/mouse.hpp"
#include "pc/machine.hpp"
#include "text/textrend.hpp"

namespace widgets_test {

inline constexpr pc::Nanoseconds Ms(int64_t ms) { return ms * pc::kNsPerMs; }

// Runs each action when virtual time reaches its moment. A widget loop that
// misses the input meant to end it meets the time limit instead: an
// exception that ends the test.
class ScriptedHost final : public pc::Host {
 public:
  static constexpr pc::Nanoseconds kTimeLimitNs = 60 * pc::kNsPerSecond;

  void At(pc::Nanoseconds when, std::function<void(pc::Machine&)> action) {
    actions_.emplace(when, std::move(action));
  }

  pc::Nanoseconds Service(pc::Machine& m) override {
    if (m.NowNs() > kTimeLimitNs)
      throw std::runtime_error("still waiting after 60 s of virtual time");
    while (!actions_.empty() && actions_.begin()->first <= m.NowNs()) {
      auto action = std::move(actions_.begin()->second);
      actions_.erase(actions_.begin());
      action(m);
      m.NoteInput();
    }
    const pc::Nanoseconds idle = m.NowNs() + Ms(10);
    return actions_.empty() ? idle : std::min(idle, actions_.begin()->first);
  }
  bool WantsFrame(pc::Nanoseconds) override { return false; }
  void FrameComposed(const pc::FrameBuffer&, pc::Nanoseconds) override {}
  pc::AudioSink& Audio() override { return audio_; }

 private:
  std::multimap<pc::Nanoseconds, std::function<void(pc::Machine&)>> actions_;
  pc::NoAudio audio_;
};

class WidgetRig : public ::testing::Test {
 protected:
  static constexpr uint8_t kDesktop = 2;
  static constexpr uint8_t kPointerColour = 17;
  static constexpr uint16_t kLeft = pc::MouseDriver::kLeft;
  static constexpr uint16_t kRight = pc::MouseDriver::kRight;
  static constexpr uint16_t kMiddle = pc::MouseDriver::kMiddle;

  WidgetRig() {
    video.DisplayInit();
    mouse.MouseInit();
    text.TextInit();
    video.SetTweakedMode(vexil::kDesktopMode, 376);
    draw.FillBox(0, 0, 376, 308, kDesktop);
    text.LoadRomFont();
    mouse.InitPointer();
    mouse.SetPointerShape(vexil::ArrowPointer, kPointerColour);
    mouse.SetPointerLimits(0, 0, 375, 308);
    MoveTo(300, 20);  // out of the way of what the tests draw
    mouse.ShowPointer();
  }

  static pc::MachineConfig Config() {
    pc::MachineConfig config;
    config.dataDir = std::filesystem::temp_directory_path();
    config.startTime = pc::TimeOfDay{12, 0, 0, 0};
    return config;
  }

  pc::Nanoseconds Now() const { return machine.NowNs(); }
  // Lets the driver's next report come and the event routine run.
  void Settle() { machine.Wait(Ms(20)); }

  // Input at once, the event routine run before returning.
  void MoveTo(int x, int y) {
    machine.mouse().HostMoveTo(x, y, Now());
    Settle();
  }
  void Hold(uint16_t button, bool down) {
    machine.mouse().HostButton(button, down, Now());
    Settle();
  }

  // The mouse button goes down with the pointer arriving at (x, y), in one
  // report (the driver reports a middle button only along with a movement).
  void HoldAt(int x, int y, uint16_t button) {
    MoveTo(x == 0 ? 1 : x - 1, y);
    machine.mouse().HostButton(button, true, Now());
    MoveTo(x, y);
  }

  // Input `afterMs` from now, for a widget loop to meet.
  void MoveLater(int64_t afterMs, int x, int y) {
    host.At(Now() + Ms(afterMs), [x, y](pc::Machine& m) { m.mouse().HostMoveTo(x, y, m.NowNs()); });
  }
  void HoldLater(int64_t afterMs, uint16_t button, bool down) {
    host.At(Now() + Ms(afterMs),
            [button, down](pc::Machine& m) { m.mouse().HostButton(button, down, m.NowNs()); });
  }
  void KeyLater(int64_t afterMs, pc::KeyStroke key) {
    host.At(Now() + Ms(afterMs), [key](pc::Machine& m) { m.keyboard().Push(key); });
  }
  void AtLater(int64_t afterMs, std::function<void(pc::Machine&)> action) {
    host.At(Now() + Ms(afterMs), std::move(action));
  }

  // A pixel of the page, read from its plane.
  uint8_t Pixel(int x, int y) {
    const vexil::ScreenMetrics& m = video.Metrics;
    const auto offset = static_cast<uint16_t>(m.PageOffset + y * m.BytesPerLine + x / 4);
    return std::as_const(machine.vga()).Plane(x % 4)[offset];
  }
  // Whether the drawn arrow may cover (x, y): its 8 x 14 cell at the hot spot.
  bool UnderPointer(int x, int y) const {
    return !mouse.PointerHidden() && x >= mouse.PointerX && x < mouse.PointerX + 8 &&
           y >= mouse.PointerY && y < mouse.PointerY + vexil::kPointerRows;
  }

  ScriptedHost host;
  pc::Machine machine{Config(), host};
  vexil::VideoMode video{machine};
  vexil::Draw draw{machine, video};
  vexil::TextRender text{machine, video, draw};
  vexil::Mouse mouse{machine, video};
  vexil::Keyboard keyboard{machine};
};

}  // namespace widgets_test
