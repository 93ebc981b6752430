#pragma once
// The SDL host: a resizable window showing the adapter's picture at 4:3,
// keys turned into BIOS key strokes, the speakers, and virtual time kept in
// step with the wall clock by sleeping whenever the PC runs ahead.
#include <SDL.h>

#include <cstdint>
#include <string>

#include <vector>

#include "pc/host/host.hpp"
#include "pc/host/scaler.hpp"
#include "pc/host/sdl/sdl_audio.hpp"

namespace pc {

class SdlHost final : public Host {
 public:
  // The status the process ends with when the user closes the window.
  static constexpr int kWindowClosedStatus = 130;

  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // False (with a message) when no window can be opened, e.g. no display.
  bool Open(std::string& error);

  Nanoseconds Service(Machine& machine) override;
  bool WantsFrame(Nanoseconds) override { return true; }
  void FrameComposed(const FrameBuffer& frame, Nanoseconds now) override;
  AudioSink& Audio() override { return *audio_; }

 private:
  void HandleEvent(Machine& machine, const SDL_Event& e);
  void Present();
  void ToggleFullscreen();
  void ToggleCapture();
  void SaveScreenshot();
  // Window coordinates to pixels of the current mode; false outside the picture.
  bool WindowToPixel(int wx, int wy, int& px, int& py) const;
  uint64_t WallNs() const;

  SDL_Window* window_ = nullptr;
  const FrameBuffer* frame_ = nullptr;
  FrameScaler scaler_;
  // Source rows changed since the last present, gathered over the frames
  // composed in between.
  int dirtyFirst_ = 0, dirtyLast_ = 0;
  uint64_t seenSerial_ = 0;
  int shownW_ = 0, shownH_ = 0;
  bool fullRedraw_ = true;        // the window changed: draw everything
  uint64_t shownSerial_ = ~0ull;
  bool needsPresent_ = false;
  uint64_t lastPresentWallNs_ = 0;
  uint64_t presentIntervalNs_ = 16'666'667;
  bool synced_ = false;
  uint64_t wallBaseNs_ = 0;
  Nanoseconds virtualBaseNs_ = 0;
  SdlAudio* audio_ = nullptr;
  SDL_Rect picture_{0, 0, 0, 0};  // where the last frame went, in window pixels
  bool captured_ = false;          // relative mouse mode (Ctrl+F10)
};

}  // namespace pc
