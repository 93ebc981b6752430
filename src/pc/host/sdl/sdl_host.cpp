/*
 * Runs the PC in a window: Service is called at intervals of virtual time, passes waiting SDL
 * events to the keyboard and mouse, draws a pending frame and sleeps while virtual time leads the
 * wall clock. FrameComposed only notes the frame and gathers its changed rows; Present later
 * scales that band into the window surface and clears the dirty state. Present also records where
 * the picture lies, which the mouse mapping needs in both directions. Open must succeed before a
 * Machine is built on this host, because the Machine asks for Audio() in its constructor.
 */
#include "pc/host/sdl/sdl_host.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "pc/exit.hpp"
#include "pc/host/capture.hpp"
#include "pc/host/sdl/sdl_keys.hpp"
#include "pc/machine.hpp"
#include "pc/vga/frame.hpp"

namespace pc {

namespace {
// How often the PC hands control to the host: input is read, the clocks
// compared and a finished frame shown this often, about once a display
// refresh.
constexpr Nanoseconds kServiceIntervalNs = 16 * kNsPerMs;
// Behind the wall clock by more than this (a slow host, a debugger), the
// PC does not try to catch up: it goes on from now.
constexpr int64_t kMaxLagNs = 250 * kNsPerMs;
// The default size is itself 4:3, so a new window has no black bars.
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
}  // namespace

SdlHost::SdlHost() = default;

// The audio object goes first: closing its device ends the callback thread's work, and that has to
// happen while SDL is still running. After a failed Open the pointer is null and the delete does
// nothing.
SdlHost::~SdlHost() {
  delete audio_;
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// A failure may leave SDL started or the window created; the destructor cleans up both, so the
// early returns release nothing.
bool SdlHost::Open(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window (") + SDL_GetError() +
            "); vexil97-record runs the program without a display";
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; unless
  // the user asked for one of those, say so instead of running unseen.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                                    SDL_strcmp(driver, "evdev") == 0);
  // A driver named in SDL_VIDEODRIVER is accepted even if it shows nothing, since it was asked
  // for.
  if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = "no display to open a window on (is DISPLAY set?); vexil97-record runs the program without one";
    return false;
  }
  window_ = SDL_CreateWindow("Vexil 97", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                             kDefaultHeight, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  // The picture goes straight into the window's own surface: the host scales
  // it itself and sends only the rows that changed, which keeps an idle or
  // slowly changing screen nearly free even without a graphics card.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the system's own blitter, not a GL context
  if (!SDL_GetWindowSurface(window_)) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_DisplayMode mode;
  // A 144 Hz display gives 6,944,444 ns between presents. If the rate is unknown, the default of
  // about 60 Hz stays.
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0) {
    presentIntervalNs_ = static_cast<uint64_t>(1e9 / mode.refresh_rate);
  }
  // Printable keys reach HandleEvent as SDL_TEXTINPUT, which SDL sends only while text input is
  // on.
  SDL_StartTextInput();
  SDL_ShowCursor(SDL_DISABLE);  // the PC draws its own pointer
  audio_ = new SdlAudio();
  return true;
}

// Only differences between two readings mean anything; the counter's zero point is arbitrary.
uint64_t SdlHost::WallNs() const {
  static const double nsPerCount = 1e9 / static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<uint64_t>(static_cast<double>(SDL_GetPerformanceCounter()) * nsPerCount);
}

// A frame's changed rows are relative to the frame just before it, so they can be merged only when
// the serial went up by exactly one: rows 10 to 20 and then 50 to 60 become 10 to 60. After a gap,
// or with another buffer, the whole height counts as changed. The pointer is kept, so the buffer
// must outlive its use here.
void SdlHost::FrameComposed(const FrameBuffer& frame, Nanoseconds) {
  if (frame_ == &frame && frame.serial == seenSerial_) return;
  if (frame_ == &frame && frame.serial == seenSerial_ + 1) {
    if (dirtyFirst_ >= dirtyLast_) {
      dirtyFirst_ = frame.changedFirstRow;
      dirtyLast_ = frame.changedLastRow;
    } else {
      dirtyFirst_ = std::min(dirtyFirst_, frame.changedFirstRow);
      dirtyLast_ = std::max(dirtyLast_, frame.changedLastRow);
    }
  } else {
    dirtyFirst_ = 0;
    dirtyLast_ = frame.height;
  }
  frame_ = &frame;
  seenSerial_ = frame.serial;
  if (frame.serial != shownSerial_) needsPresent_ = true;
}

// The surface changes with the window size, so the next present has to repaint the bars as well as
// the picture.
void SdlHost::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsPresent_ = true;
  fullRedraw_ = true;
}

void SdlHost::SaveScreenshot() {
  if (!frame_) return;
  // vexil97-YYYYMMDD-HHMMSS.png in the current folder, never over an old one.
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path path = std::string("vexil97-") + stamp + ".png";
  // A second shot within the same second gets "-2" before the extension, the next one "-3".
  for (int n = 2; std::filesystem::exists(path); ++n) {
    path = std::string("vexil97-") + stamp + "-" + std::to_string(n) + ".png";
  }
  std::string error;
  if (WritePng(path, *frame_, error)) {
    std::fprintf(stderr, "vexil97: screenshot saved as %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "vexil97: no screenshot: %s\n", error.c_str());
  }
}

// While captured, HandleEvent passes on relative motion instead of positions, and Service leaves
// the host cursor where it is.
void SdlHost::ToggleCapture() {
  captured_ = !captured_;
  SDL_SetRelativeMouseMode(captured_ ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowTitle(window_, captured_ ? "Vexil 97 - mouse captured (Ctrl+F10 releases)" : "Vexil 97");
}

// Nothing can be mapped until a frame has been presented, as picture_ is still empty then.
bool SdlHost::WindowToPixel(int wx, int wy, int& px, int& py) const {
  if (!frame_ || picture_.w <= 0 || picture_.h <= 0) return false;
  px = static_cast<int>(std::floor((wx - picture_.x) * static_cast<double>(frame_->width) / picture_.w));
  py = static_cast<int>(std::floor((wy - picture_.y) * static_cast<double>(frame_->height) / picture_.h));
  return true;
}

// Feeds one event to the PC at the current virtual time. Closing the window throws HostStop, which
// leaves through Service and ends the run from inside whatever the program was waiting for.
void SdlHost::HandleEvent(Machine& machine, const SDL_Event& e) {
  MouseDriver& mouse = machine.mouse();
  auto button = [](uint8_t b) -> uint16_t {
    switch (b) {
      case SDL_BUTTON_LEFT: return MouseDriver::kLeft;
      case SDL_BUTTON_RIGHT: return MouseDriver::kRight;
      case SDL_BUTTON_MIDDLE: return MouseDriver::kMiddle;
      default: return 0;
    }
  };
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (captured_) {
        mouse.HostMotion(e.motion.xrel, e.motion.yrel, machine.NowNs());
      } else if (int px, py; WindowToPixel(e.motion.x, e.motion.y, px, py)) {
        mouse.HostMoveTo(px, py, machine.NowNs());
      }
      machine.NoteInput();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Buttons other than the three known ones map to 0 and are ignored.
      if (uint16_t b = button(e.button.button)) {
        mouse.HostButton(b, e.type == SDL_MOUSEBUTTONDOWN, machine.NowNs());
        machine.NoteInput();
      }
      break;
    case SDL_QUIT: throw HostStop{kWindowClosedStatus};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw HostStop{kWindowClosedStatus};
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED) {
        needsPresent_ = true;
        fullRedraw_ = true;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      // The host's own shortcuts break out before the keyboard push, so the program never sees
      // them. Auto-repeats are swallowed too; otherwise holding the keys would toggle back and
      // forth.
      if ((k.mod & KMOD_ALT) && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
        if (!e.key.repeat) ToggleFullscreen();
        break;
      }
      if ((k.mod & KMOD_CTRL) && k.sym == SDLK_F10) {
        if (!e.key.repeat) ToggleCapture();
        break;
      }
      if ((k.mod & KMOD_CTRL) && k.sym == SDLK_F5) {
        if (!e.key.repeat) SaveScreenshot();
        break;
      }
      // Keys that produce text give no stroke here and arrive through SDL_TEXTINPUT instead, so a
      // letter is not pushed twice.
      if (auto stroke = KeyForSdlKey(k)) {
        machine.keyboard().Push(*stroke);
        machine.NoteInput();
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (auto stroke = KeyForText(e.text.text)) {
        machine.keyboard().Push(*stroke);
        machine.NoteInput();
      }
      break;
    default: break;
  }
}

// Draws the gathered changes, or everything after a change of window, position or mode. If there
// is no usable surface it returns with needsPresent_ still set, and a later Service tries again.
void SdlHost::Present() {
  if (!frame_ || frame_->width <= 0 || frame_->height <= 0) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  const int w = frame_->width, h = frame_->height;

  // The picture fills the largest 4:3 area of the window.
  int dstW = surface->w, dstH = surface->w * 3 / 4;
  // A 1920x1080 window would need 1440 rows at full width, so the height limits it: 1080 rows,
  // 1440 columns, and bars of 240 pixels left and right.
  if (dstH > surface->h) {
    dstH = surface->h;
    dstW = surface->h * 4 / 3;
  }
  const SDL_Rect dst{(surface->w - dstW) / 2, (surface->h - dstH) / 2, dstW, dstH};
  if (dstW <= 0 || dstH <= 0) return;
  // A moved or resized picture leaves old pixels behind in the surface, so the changed band alone
  // is not enough.
  if (!scaler_.ConfiguredFor(w, h, dstW, dstH) || dst.x != picture_.x || dst.y != picture_.y) {
    scaler_.Configure(w, h, dstW, dstH);
    fullRedraw_ = true;
  }
  picture_ = dst;
  if (shownW_ != w || shownH_ != h) fullRedraw_ = true;

  int srcFirst = fullRedraw_ ? 0 : dirtyFirst_;
  int srcLast = fullRedraw_ ? h : dirtyLast_;
  // The dirty range is taken over into srcFirst and srcLast before it is emptied, ready for the
  // next composed frame.
  dirtyFirst_ = dirtyLast_ = 0;
  shownW_ = w;
  shownH_ = h;
  shownSerial_ = frame_->serial;
  needsPresent_ = false;
  lastPresentWallNs_ = WallNs();
  if (srcFirst >= srcLast) return;

  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const bool rgb = surface->format->Rmask == 0x00FF0000 && surface->format->Bmask == 0x000000FF;
  // SDL gives the pitch in bytes; the scaler counts in 4-byte pixels.
  const int pitch = surface->pitch / 4;
  auto* pixels = static_cast<uint32_t*>(surface->pixels);
  // The bars keep their black between partial updates, so only a full redraw fills them.
  if (fullRedraw_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  int first = 0, last = 0;
  scaler_.OutputRowsFor(srcFirst, srcLast, first, last);
  uint32_t* origin = pixels + static_cast<ptrdiff_t>(dst.y) * pitch + dst.x;
  scaler_.Scale(*frame_, first, last, origin, pitch);
  // Converting in place relies on Scale having just rewritten every pixel of this band; a second
  // pass over converted pixels would mix up the channels.
  if (!rgb) {
    // A window whose pixels are not 0x00RRGGBB: convert the band in place.
    for (int y = first; y < last; ++y) {
      uint32_t* row = origin + static_cast<ptrdiff_t>(y) * pitch;
      for (int x = 0; x < dstW; ++x) {
        const uint32_t c = row[x];
        row[x] = SDL_MapRGB(surface->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                            static_cast<Uint8>(c));
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (fullRedraw_) {
    // The bars lie outside the band, so after a full redraw the whole window is sent.
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect band{dst.x, dst.y + first, dstW, last - first};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
  fullRedraw_ = false;
}

Nanoseconds SdlHost::Service(Machine& machine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(machine, e);
  // The program moved the mouse (function 4): the host cursor follows.
  if (int px, py; machine.mouse().TakeWarp(px, py) && !captured_ && frame_ && frame_->width > 0) {
    if (picture_.w > 0 && SDL_GetMouseFocus() == window_) {
      // Adding half a pixel aims at the middle of the enlarged pixel, so the motion event maps
      // back to the same one. With 320 columns shown on 960, column 10 goes to 31, and 31 * 320 /
      // 960 rounds down to 10.
      const double sx = static_cast<double>(picture_.w) / frame_->width;
      const double sy = static_cast<double>(picture_.h) / frame_->height;
      SDL_WarpMouseInWindow(window_, static_cast<int>(picture_.x + (px + 0.5) * sx),
                            static_cast<int>(picture_.y + (py + 0.5) * sy));
    }
  }

  const Nanoseconds now = machine.NowNs();
  uint64_t wall = WallNs();
  // The first call ties the two clocks together; from then on only the time elapsed on each is
  // compared.
  if (!synced_) {
    synced_ = true;
    wallBaseNs_ = wall;
    virtualBaseNs_ = now;
  }
  // With 48 ms of virtual and 40 ms of wall time gone, ahead is 8 ms and the loop below waits that
  // long. A negative value means the PC is late.
  int64_t ahead = (now - virtualBaseNs_) - static_cast<int64_t>(wall - wallBaseNs_);
  if (ahead < -kMaxLagNs) {
    wallBaseNs_ = wall;  // fell behind: go on from here rather than rush
    virtualBaseNs_ = now;
    ahead = 0;
  }
  // A frame that comes too soon after the last present stays pending, and later changes join its
  // dirty range.
  if (needsPresent_ && wall - lastPresentWallNs_ >= presentIntervalNs_) Present();
  // Sleep off the lead, waking for input as it comes.
  while (ahead > kNsPerMs) {
    const int waitMs = static_cast<int>(ahead / kNsPerMs);
    if (SDL_WaitEventTimeout(&e, waitMs)) {
      HandleEvent(machine, e);
      while (SDL_PollEvent(&e)) HandleEvent(machine, e);
    }
    wall = WallNs();
    // The virtual time stays at now throughout the wait, so only the wall clock reduces the lead.
    // An event wakes the loop early, and the rest of the lead is then waited out.
    ahead = (now - virtualBaseNs_) - static_cast<int64_t>(wall - wallBaseNs_);
    if (needsPresent_ && wall - lastPresentWallNs_ >= presentIntervalNs_) Present();
  }
  return now + kServiceIntervalNs;
}

}  // namespace pc
