/*
 * Runs a machine on virtual time with scripted input, and captures screenshots, sound and an
 * animated GIF on the way. Each Service call catches up with the machine's clock: it renders the
 * sound due, takes the shots due, delivers the events due, and returns when it next needs to be
 * called. Composed frames arrive through FrameComposed, which feeds the GIF and keeps the copy
 * that picture shots use. Finish comes last and closes the files; failed captures collect as
 * messages in errors_ and do not stop the run.
 */
#include "pc/host/headless/headless_host.hpp"

#include <algorithm>
#include <fstream>

#include "pc/exit.hpp"
#include "pc/machine.hpp"

namespace pc {

namespace {
// Frames are composed only shortly before a screenshot is due.
constexpr Nanoseconds kFrameLeadNs = 60 * kNsPerMs;
constexpr Nanoseconds kAudioPullNs = 10 * kNsPerMs;
constexpr Nanoseconds kIdleServiceNs = 50 * kNsPerMs;
}  // namespace

// Shots are sorted by time because Service walks them with a single index. shotOrder_ remembers
// where each one stood: shots given at 5 s and 2 s yield {1, 0}, so the first one taken fills slot
// 1 of shotFrames_.
HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {
  shotOrder_.resize(options_.shots.size());
  for (size_t i = 0; i < shotOrder_.size(); ++i) shotOrder_[i] = i;
  std::stable_sort(shotOrder_.begin(), shotOrder_.end(),
                   [this](size_t a, size_t b) { return options_.shots[a].atNs < options_.shots[b].atNs; });
  std::vector<Shot> sorted;
  for (size_t i : shotOrder_) sorted.push_back(options_.shots[i]);
  options_.shots = std::move(sorted);
  shotFrames_.resize(options_.shots.size());
  audio_.available = options_.audio;
  audio_.file = options_.audioFile;
  audio_.keep = !options_.audioFile.empty();
  if (!options_.gifFile.empty()) {
    std::string error;
    if (!gif_.Open(options_.gifFile, GifRecorder::Options{.fps = options_.gifFps}, error)) {
      errors_.push_back(error);
    }
  }
}

// Covers a run that ends without Finish.
HeadlessHost::~HeadlessHost() { audio_.wav.Close(); }

// The sink has no clock of its own, so playback starts at the time of the latest PullUntil. The
// first Start that keeps sound fixes the rate of the file; later ones go on in the same file.
bool HeadlessHost::VirtualAudio::Start(int rateHz, AudioSource& source) {
  if (!available) return false;
  source_ = &source;
  rateHz_ = rateHz;
  startNs_ = clockNs_;
  rendered_ = 0;
  if (keep && !wav.IsOpen()) wav.Open(file, rateHz);
  return true;
}

void HeadlessHost::VirtualAudio::Stop() { source_ = nullptr; }

void HeadlessHost::VirtualAudio::PullUntil(Nanoseconds now) {
  // Must come before the early return: Start reads this clock even when nothing was playing.
  clockNs_ = now;
  if (!source_ || !keep || !wav.IsOpen()) return;
  // Counting from the start, not from the previous pull, keeps rounding from adding up. At 22000
  // Hz, 10 ms after the start make 220 samples due. The 128-bit product cannot overflow on long
  // runs.
  const auto due = static_cast<uint64_t>((now - startNs_) * static_cast<__int128>(rateHz_) / kNsPerSecond);
  std::vector<int16_t> buf;
  while (rendered_ < due) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(due - rendered_, 4096));
    buf.resize(n);
    source_->Render(buf);
    // Sound at another rate than the file's is still rendered, so the source advances, but it is
    // left out of the file.
    if (wav.RateHz() == rateHz_) wav.Append(buf.data(), n);
    rendered_ += n;
  }
}

void HeadlessHost::DeliverEvent(Machine& machine, const ScriptEvent& e) {
  MouseDriver& mouse = machine.mouse();
  const Nanoseconds now = machine.NowNs();
  auto buttonBit = [](MouseButton b) {
    switch (b) {
      case MouseButton::kLeft: return MouseDriver::kLeft;
      case MouseButton::kRight: return MouseDriver::kRight;
      case MouseButton::kMiddle: return MouseDriver::kMiddle;
    }
    return MouseDriver::kLeft;
  };
  switch (e.kind) {
    case ScriptEvent::Kind::kKey: machine.keyboard().Push(e.key); break;
    case ScriptEvent::Kind::kMove: mouse.HostMoveTo(e.x, e.y, now); break;
    case ScriptEvent::Kind::kMickeys: mouse.HostMotion(e.x, e.y, now); break;
    case ScriptEvent::Kind::kPress: mouse.HostButton(buttonBit(e.button), true, now); break;
    case ScriptEvent::Kind::kRelease: mouse.HostButton(buttonBit(e.button), false, now); break;
  }
  machine.NoteInput();
}

// The shot must be an element of options_.shots, since its index is computed from its address.
void HeadlessHost::TakeShot(Machine& machine, const Shot& shot) {
  const std::string ext = shot.file.extension().string();
  if (ext == ".txt") {
    std::ofstream out(shot.file, std::ios::binary | std::ios::trunc);
    out << machine.console().ScreenText();
    if (!out) errors_.push_back("cannot write " + shot.file.string());
  } else {
    shotFrames_[shotOrder_[static_cast<size_t>(&shot - options_.shots.data())]] = lastFrame_;
    if (shot.file.empty()) return;  // kept in memory only
    std::string error;
    if (!WritePng(shot.file, lastFrame_, error)) errors_.push_back(shot.file.string() + ": " + error);
  }
}

Nanoseconds HeadlessHost::Service(Machine& machine) {
  const Nanoseconds now = machine.NowNs();
  audio_.PullUntil(now);
  // Shots go before events, so a shot due at the same instant as an event shows the screen before
  // that input.
  while (nextShot_ < options_.shots.size() && options_.shots[nextShot_].atNs <= now) {
    TakeShot(machine, options_.shots[nextShot_++]);
  }
  while (nextEvent_ < options_.events.size() && options_.events[nextEvent_].atNs <= now) {
    DeliverEvent(machine, options_.events[nextEvent_++]);
  }
  // Checked after the deliveries, so shots and events due exactly at the limit still happen.
  if (now >= options_.untilNs) throw HostStop{kTimeLimitStatus};

  // The earliest of the time limit, the next event, the next shot and the idle interval wins;
  // while kept sound is playing, the wait is at most 10 ms.
  Nanoseconds next = std::min(options_.untilNs, now + kIdleServiceNs);
  if (nextEvent_ < options_.events.size()) next = std::min(next, options_.events[nextEvent_].atNs);
  if (nextShot_ < options_.shots.size()) next = std::min(next, options_.shots[nextShot_].atNs);
  if (audio_.source_ && audio_.keep) next = std::min(next, now + kAudioPullNs);
  return next;
}

bool HeadlessHost::WantsFrame(Nanoseconds now) {
  if (options_.onFrame || gif_.IsOpen()) return true;
  // With a shot due at 1000 ms, frames are wanted from 940 ms on. An overdue shot gives a negative
  // difference and also counts.
  return nextShot_ < options_.shots.size() && options_.shots[nextShot_].atNs - now <= kFrameLeadNs;
}

void HeadlessHost::FrameComposed(const FrameBuffer& frame, Nanoseconds now) {
  if (options_.onFrame) options_.onFrame(frame, now);
  if (gif_.IsOpen()) gif_.AddFrame(frame, now);
  // Only a shot needs the copy.
  if (nextShot_ < options_.shots.size()) lastFrame_ = frame;
}

void HeadlessHost::Finish(Machine& machine) {
  const Nanoseconds now = machine.NowNs();
  audio_.PullUntil(now);
  // Shots due after the end show the screen the run left behind, and the
  // GIF ends on it.
  if (nextShot_ < options_.shots.size() || gif_.IsOpen()) {
    // Composed afresh because lastFrame_ may be old or empty: frames are not composed while no
    // capture is near.
    machine.vga().ComposeFrame(now);
    lastFrame_ = machine.vga().LastFrame();
  }
  if (gif_.IsOpen()) {
    std::string error;
    if (!gif_.Finish(lastFrame_, now, error)) {
      errors_.push_back(options_.gifFile.string() + ": " + error);
    }
  }
  while (nextShot_ < options_.shots.size()) TakeShot(machine, options_.shots[nextShot_++]);
  // A run that never played still leaves a (silent) file behind.
  if (audio_.keep && !audio_.wav.IsOpen()) audio_.wav.Open(audio_.file, 22000);
  if (audio_.wav.IsOpen() && !audio_.wav.Close()) errors_.push_back("cannot write " + audio_.file.string());
}

}  // namespace pc
