#pragma once
// The headless host: runs on virtual time alone, never sleeps, feeds a
// script of timed input and takes the captures asked for.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/capture.hpp"
#include "pc/host/gif_recorder.hpp"
#include "pc/host/headless/script.hpp"
#include "pc/host/host.hpp"

namespace pc {

struct Shot {
  Nanoseconds atNs = 0;
  std::filesystem::path file;  // .txt: the text screen; .png: the last frame
};

struct HeadlessOptions {
  std::vector<ScriptEvent> events;
  std::vector<Shot> shots;
  Nanoseconds untilNs = 600 * kNsPerSecond;
  std::filesystem::path audioFile;  // empty: the sound is not kept
  bool audio = true;                // the host has a sound device
  std::filesystem::path gifFile;    // empty: no animation is kept
  int gifFps = GifRecorder::kDefaultFps;
  // Called with every frame the adapter composes (for tests that follow an
  // animation); when set, every retrace composes a frame.
  std::function<void(const FrameBuffer&, Nanoseconds)> onFrame;
};

class HeadlessHost final : public Host {
 public:
  static constexpr int kTimeLimitStatus = 124;

  explicit HeadlessHost(HeadlessOptions options);
  ~HeadlessHost() override;

  Nanoseconds Service(Machine& machine) override;
  bool WantsFrame(Nanoseconds now) override;
  void FrameComposed(const FrameBuffer& frame, Nanoseconds now) override;
  AudioSink& Audio() override { return audio_; }

  // Captures that failed (their messages), for the recorder to report; a
  // GIF that cannot be created is reported here from the start.
  const std::vector<std::string>& Errors() const { return errors_; }
  // Takes the shots due by now and ends the audio and GIF files; call at
  // the end.
  void Finish(Machine& machine);
  const FrameBuffer& LastFrame() const { return lastFrame_; }
  // The frame each shot showed, in the order of the shots as given (empty
  // for text shots and for shots not taken).
  const std::vector<FrameBuffer>& ShotFrames() const { return shotFrames_; }

 private:
  class VirtualAudio final : public AudioSink {
   public:
    bool Available() const override { return available; }
    bool Start(int rateHz, AudioSource& source) override;
    void Stop() override;
    void PullUntil(Nanoseconds now);

    bool available = true;
    bool keep = false;  // render at all: only when the sound is written out
    WavWriter wav;
    std::filesystem::path file;

   private:
    AudioSource* source_ = nullptr;
    int rateHz_ = 0;
    Nanoseconds startNs_ = 0;
    uint64_t rendered_ = 0;
    Nanoseconds clockNs_ = 0;
    friend class HeadlessHost;
  };

  void DeliverEvent(Machine& machine, const ScriptEvent& e);
  void TakeShot(Machine& machine, const Shot& shot);

  HeadlessOptions options_;
  size_t nextEvent_ = 0;
  size_t nextShot_ = 0;
  FrameBuffer lastFrame_;
  std::vector<FrameBuffer> shotFrames_;
  std::vector<size_t> shotOrder_;  // index in the options' order of each sorted shot
  VirtualAudio audio_;
  GifRecorder gif_;
  std::vector<std::string> errors_;
};

}  // namespace pc
