#include "pc/host/sdl/sdl_host.hpp"

#include <algorithm>
#include <cmath>

#include "pc/exit.hpp"
#include "pc/host/sdl/sdl_keys.hpp"
#include "pc/machine.hpp"
#include "pc/vga/frame.hpp"

namespace pc {

namespace {
// How often the PC hands control to the host: input is read and the clocks
// compared this often.
constexpr Nanoseconds kServiceIntervalNs = 4 * kNsPerMs;
// Behind the wall clock by more than this (a slow host, a debugger), the
// PC does not try to catch up: it goes on from now.
constexpr int64_t kMaxLagNs = 250 * kNsPerMs;
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
}  // namespace

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
  delete audio_;
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlHost::Open(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window (") + SDL_GetError() +
            "); vexil97-record runs the program without a display";
    return false;
  }
  window_ = SDL_CreateWindow("Vexil 97", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                             kDefaultHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0) {
    presentIntervalNs_ = static_cast<uint64_t>(1e9 / mode.refresh_rate);
  }
  SDL_StartTextInput();
  SDL_ShowCursor(SDL_DISABLE);  // the PC draws its own pointer
  audio_ = new SdlAudio();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

uint64_t SdlHost::WallNs() const {
  static const double nsPerCount = 1e9 / static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<uint64_t>(static_cast<double>(SDL_GetPerformanceCounter()) * nsPerCount);
}

void SdlHost::FrameComposed(const FrameBuffer& frame, Nanoseconds) {
  frame_ = &frame;
  if (frame.serial != shownSerial_) needsPresent_ = true;
}

void SdlHost::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsPresent_ = true;
}

void SdlHost::ToggleCapture() {
  captured_ = !captured_;
  SDL_SetRelativeMouseMode(captured_ ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowTitle(window_, captured_ ? "Vexil 97 - mouse captured (Ctrl+F10 releases)" : "Vexil 97");
}

bool SdlHost::WindowToPixel(int wx, int wy, int& px, int& py) const {
  if (!frame_ || picture_.w <= 0 || picture_.h <= 0) return false;
  int winW = 0, winH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window_, &winW, &winH);
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  if (winW <= 0 || winH <= 0) return false;
  const double ox = wx * static_cast<double>(outW) / winW, oy = wy * static_cast<double>(outH) / winH;
  px = static_cast<int>(std::floor((ox - picture_.x) * frame_->width / picture_.w));
  py = static_cast<int>(std::floor((oy - picture_.y) * frame_->height / picture_.h));
  return true;
}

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
      if (uint16_t b = button(e.button.button)) {
        mouse.HostButton(b, e.type == SDL_MOUSEBUTTONDOWN, machine.NowNs());
        machine.NoteInput();
      }
      break;
    case SDL_QUIT: throw HostStop{kWindowClosedStatus};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw HostStop{kWindowClosedStatus};
      needsPresent_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      if ((k.mod & KMOD_ALT) && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
        if (!e.key.repeat) ToggleFullscreen();
        break;
      }
      if ((k.mod & KMOD_CTRL) && k.sym == SDLK_F10) {
        if (!e.key.repeat) ToggleCapture();
        break;
      }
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

void SdlHost::Present() {
  if (!frame_ || frame_->width <= 0 || frame_->height <= 0) return;
  const int w = frame_->width, h = frame_->height;
  if (!texture_ || textureW_ != w || textureH_ != h) {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureW_ = w;
    textureH_ = h;
  }
  if (!texture_) return;
  SDL_UpdateTexture(texture_, nullptr, frame_->pixels.data(), w * 4);

  // The picture fills the largest 4:3 area of the window. It is first
  // enlarged by whole factors (sharp pixels), and only the last, fractional
  // step is smoothed.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  int dstW = outW, dstH = outW * 3 / 4;
  if (dstH > outH) {
    dstH = outH;
    dstW = outH * 4 / 3;
  }
  SDL_Rect dst{(outW - dstW) / 2, (outH - dstH) / 2, dstW, dstH};
  picture_ = dst;
  const int kx = std::max(1, dstW / w), ky = std::max(1, dstH / h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const bool exact = dstW == kx * w && dstH == ky * h;
  if (!exact && (scaledW_ != kx * w || scaledH_ != ky * h || !scaled_)) {
    if (scaled_) SDL_DestroyTexture(scaled_);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kx * w, ky * h);
    scaledW_ = kx * w;
    scaledH_ = ky * h;
  }
  if (!exact && scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &dst);
  } else {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  shownSerial_ = frame_->serial;
  needsPresent_ = false;
  lastPresentWallNs_ = WallNs();
}

Nanoseconds SdlHost::Service(Machine& machine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(machine, e);
  // The program moved the mouse (function 4): the host cursor follows.
  if (int px, py; machine.mouse().TakeWarp(px, py) && !captured_ && frame_ && frame_->width > 0) {
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (outW > 0 && outH > 0 && SDL_GetMouseFocus() == window_) {
      const double sx = static_cast<double>(picture_.w) / frame_->width * winW / outW;
      const double sy = static_cast<double>(picture_.h) / frame_->height * winH / outH;
      SDL_WarpMouseInWindow(window_, static_cast<int>(picture_.x * winW / outW + (px + 0.5) * sx),
                            static_cast<int>(picture_.y * winH / outH + (py + 0.5) * sy));
    }
  }

  const Nanoseconds now = machine.NowNs();
  uint64_t wall = WallNs();
  if (!synced_) {
    synced_ = true;
    wallBaseNs_ = wall;
    virtualBaseNs_ = now;
  }
  int64_t ahead = (now - virtualBaseNs_) - static_cast<int64_t>(wall - wallBaseNs_);
  if (ahead < -kMaxLagNs) {
    wallBaseNs_ = wall;  // fell behind: go on from here rather than rush
    virtualBaseNs_ = now;
    ahead = 0;
  }
  if (needsPresent_ && wall - lastPresentWallNs_ >= presentIntervalNs_) Present();
  // Sleep off the lead, waking for input as it comes.
  while (ahead > kNsPerMs) {
    const int waitMs = static_cast<int>(ahead / kNsPerMs);
    if (SDL_WaitEventTimeout(&e, waitMs)) {
      HandleEvent(machine, e);
      while (SDL_PollEvent(&e)) HandleEvent(machine, e);
    }
    wall = WallNs();
    ahead = (now - virtualBaseNs_) - static_cast<int64_t>(wall - wallBaseNs_);
    if (needsPresent_ && wall - lastPresentWallNs_ >= presentIntervalNs_) Present();
  }
  return now + kServiceIntervalNs;
}

}  // namespace pc
