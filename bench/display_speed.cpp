// Host time of the adapter's hot paths: composing a 376x308 planar frame and
// a text frame, and the drawing primitives' throughput on the emulated PC.
#include <chrono>
#include <cstdio>

#include "display/draw.hpp"
#include "display/vidmode.hpp"
#include "pc/host/quiet_host.hpp"
#include "pc/machine.hpp"

namespace {

template <typename F>
double MicrosecondsPer(int count, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) f(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / count;
}

}  // namespace

int main() {
  pc::QuietHost host(pc::kNsPerSecond);
  pc::MachineConfig config;
  config.dataDir = ".";
  config.startTime = pc::TimeOfDay{12, 0, 0, 0};
  pc::Machine m(config, host);
  vexil::VideoMode video(m);
  vexil::Draw draw(m, video);
  video.DisplayInit();

  // A text frame where one character changes each time, and a full one.
  double textLine = MicrosecondsPer(2000, [&](int i) {
    m.Poke(0xB800, 0, static_cast<uint8_t>('a' + i % 26));
    m.vga().ComposeFrame(m.NowNs());
  });
  double textFull = MicrosecondsPer(500, [&](int i) {
    m.Out(0x3C8, 0);  // a DAC change recomposes every line
    m.Out(0x3C9, static_cast<uint8_t>(i & 63));
    m.Out(0x3C9, 0);
    m.Out(0x3C9, 0);
    m.vga().ComposeFrame(m.NowNs());
  });

  video.SetTweakedMode(10, 376);
  for (int y = 0; y < 308; y += 7) draw.FillBox(0, static_cast<int16_t>(y), 376, static_cast<int16_t>(y + 3), 17);
  double planar = MicrosecondsPer(2000, [&](int i) {
    m.Poke(0xA000, 0, static_cast<uint8_t>(i));  // one byte changes: the whole frame is composed
    m.vga().ComposeFrame(m.NowNs());
  });

  const pc::Nanoseconds v0 = m.NowNs();
  double fillBox = MicrosecondsPer(200, [&](int i) { draw.FillBox(0, 0, 376, 308, static_cast<uint8_t>(i)); });
  const double fillBoxVirtualMs = static_cast<double>(m.NowNs() - v0) / 200 / 1e6;
  const pc::Nanoseconds v1 = m.NowNs();
  double putPixel = MicrosecondsPer(200000, [&](int i) {
    draw.PutPixel(static_cast<int16_t>(i % 376), static_cast<int16_t>(i / 376 % 308), static_cast<uint8_t>(i));
  });
  const double putPixelVirtualUs = static_cast<double>(m.NowNs() - v1) / 200000 / 1e3;

  std::printf("compose text 720x400, one line changed: %7.1f us\n", textLine);
  std::printf("compose text 720x400, every line:       %7.1f us\n", textFull);
  std::printf("compose planar 376x308:                 %7.1f us\n", planar);
  std::printf("FillBox 376x308: %.1f us host, %.2f ms emulated (%.1f Mpixel/s host)\n", fillBox,
              fillBoxVirtualMs, 376.0 * 308 / fillBox);
  std::printf("PutPixel: %.3f us host, %.2f us emulated (%.1f Mpixel/s host)\n", putPixel, putPixelVirtualUs,
              1.0 / putPixel);
  return 0;
}
