// The GIF recorder: frames only for changes, cropped, timed on the run's
// clock, every mode filling the 4:3 canvas; read back with giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <set>

#include "pc/host/gif_recorder.hpp"
#include "support/recorded_run.hpp"

namespace {

namespace fs = std::filesystem;
using pc::FrameBuffer;
using pc::GifRecorder;
using pc::kNsPerMs;
using pc::kNsPerSecond;
using pc::Nanoseconds;

constexpr int kCanvasW = 640, kCanvasH = 480;
constexpr Nanoseconds kRetraceNs = 14'268'000;  // 70 Hz

// 256 different colours, as a DAC could hold them.
uint32_t Colour(int i) {
  return (static_cast<uint32_t>(i * 37 & 0xFF) << 16) |
         (static_cast<uint32_t>(i * 101 & 0xFF) << 8) | static_cast<uint32_t>(i & 0xFF);
}

FrameBuffer Picture(int w, int h, uint64_t serial, const std::function<uint32_t(int, int)>& pixel) {
  FrameBuffer f;
  f.width = w;
  f.height = h;
  f.serial = serial;
  f.changedLastRow = h;
  f.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.pixels[static_cast<size_t>(y * w + x)] = pixel(x, y);
  return f;
}

void Fill(FrameBuffer& f, int x0, int y0, int w, int h, uint32_t colour) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) f.pixels[static_cast<size_t>(y * f.width + x)] = colour;
}

// The canvas column (or row) c of a mode n wide, on a canvas of `canvas`.
int SourceOf(int c, int n, int canvas) { return c * n / canvas; }

// What the canvas shows of a frame: the nearest pixel at or before each.
std::vector<uint32_t> Canvas(const FrameBuffer& f) {
  std::vector<uint32_t> out(static_cast<size_t>(kCanvasW * kCanvasH));
  for (int y = 0; y < kCanvasH; ++y)
    for (int x = 0; x < kCanvasW; ++x) {
      out[static_cast<size_t>(y * kCanvasW + x)] = f.pixels[static_cast<size_t>(
          SourceOf(y, f.height, kCanvasH) * f.width + SourceOf(x, f.width, kCanvasW))];
    }
  return out;
}

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delayCs = 0;
  bool ownColours = false;
  std::vector<uint32_t> canvas;  // the whole picture once this frame is drawn, if kept
};

struct Gif {
  int width = 0, height = 0;
  std::vector<GifFrame> frames;
  std::vector<uint32_t> last;  // the picture it ends on
  int TotalCs() const {
    return std::accumulate(frames.begin(), frames.end(), 0,
                           [](int s, const GifFrame& f) { return s + f.delayCs; });
  }
};

Gif ReadGif(const fs::path& path, bool keepEveryCanvas = true) {
  int error = 0;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> file(
      DGifOpenFileName(path.c_str(), &error), [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  if (!file)
    throw std::runtime_error("cannot open " + path.string() + ": " + GifErrorString(error));
  if (DGifSlurp(file.get()) == GIF_ERROR) throw std::runtime_error(GifErrorString(file->Error));
  Gif gif;
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  std::vector<uint32_t> canvas(static_cast<size_t>(gif.width * gif.height), 0);
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(file.get(), i, &gcb);
    EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_LE(d.Left + d.Width, gif.width);
    EXPECT_LE(d.Top + d.Height, gif.height);
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : file->SColorMap;
    if (!map) throw std::runtime_error("a frame without colours");
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int p = image.RasterBits[y * d.Width + x];
        if (p == gcb.TransparentColor) continue;
        EXPECT_LT(p, map->ColorCount);
        const GifColorType c = map->Colors[p];
        canvas[static_cast<size_t>((d.Top + y) * gif.width + d.Left + x)] =
            (static_cast<uint32_t>(c.Red) << 16) | (static_cast<uint32_t>(c.Green) << 8) | c.Blue;
      }
    gif.frames.push_back({d.Left, d.Top, d.Width, d.Height, gcb.DelayTime, d.ColorMap != nullptr,
                          keepEveryCanvas ? canvas : std::vector<uint32_t>{}});
  }
  gif.last = std::move(canvas);
  return gif;
}

class GifRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil97-gif-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
    path_ = dir_ / "run.gif";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Open(int fps = GifRecorder::kDefaultFps) {
    std::string error;
    ASSERT_TRUE(recorder_.Open(path_, GifRecorder::Options{.fps = fps}, error)) << error;
  }
  Gif Finish(const FrameBuffer& last, Nanoseconds endNs) {
    std::string error;
    EXPECT_TRUE(recorder_.Finish(last, endNs, error)) << error;
    return ReadGif(path_);
  }
  // Centiseconds from the first frame, as the file counts them.
  static int Cs(Nanoseconds t, Nanoseconds start) {
    return static_cast<int>((t - start + 5 * kNsPerMs) / (10 * kNsPerMs));
  }

  fs::path dir_, path_;
  GifRecorder recorder_;
};

// A text screen fed at every retrace; only three of its states are frames.
TEST_F(GifRecorderTest, WritesCroppedFramesOnlyForChangesTheCanvasShows) {
  Open();
  const FrameBuffer a =
      Picture(720, 400, 1, [](int x, int y) { return Colour((x / 9 + y / 16) % 16); });
  FrameBuffer b = a;  // a cell (10, 5) in a colour the first frame lacked
  b.serial = 2;
  Fill(b, 10 * 9, 5 * 16, 9, 16, 0x123456);
  FrameBuffer c = b;  // only the ninth column of cell (20, 7): the canvas leaves it out
  c.serial = 3;
  Fill(c, 20 * 9 + 8, 7 * 16, 1, 16, 0xABCDEF);
  FrameBuffer d = c;  // a newer serial but the same picture
  d.serial = 4;
  FrameBuffer e = d;  // cell (30, 10) in a colour of the first frame
  e.serial = 5;
  Fill(e, 30 * 9, 10 * 16, 9, 16, Colour(3));

  const Nanoseconds start = 40 * kNsPerMs, end = start + 2 * kNsPerSecond;
  struct Step {
    Nanoseconds fromNs;
    const FrameBuffer* picture;
  };
  const Step steps[] = {{0, &a},
                        {500 * kNsPerMs, &b},
                        {800 * kNsPerMs, &c},
                        {1000 * kNsPerMs, &d},
                        {1200 * kNsPerMs, &e}};
  std::vector<Nanoseconds> firstShown(std::size(steps), -1);
  for (Nanoseconds t = start; t < end; t += kRetraceNs) {
    size_t step = 0;
    while (step + 1 < std::size(steps) && t - start >= steps[step + 1].fromNs) ++step;
    if (firstShown[step] < 0) firstShown[step] = t;
    recorder_.AddFrame(*steps[step].picture, t);
  }
  EXPECT_EQ(recorder_.FrameCount(), 3);
  const Gif gif = Finish(e, end);

  EXPECT_EQ(gif.width, kCanvasW);
  EXPECT_EQ(gif.height, kCanvasH);
  ASSERT_EQ(gif.frames.size(), 3u);
  struct Expected {
    int left, top, width, height;
    bool ownColours;
    Nanoseconds fromNs, untilNs;
    const FrameBuffer* picture;
  };
  const Expected expected[] = {
      {0, 0, kCanvasW, kCanvasH, false, firstShown[0], firstShown[1], &a},
      // source columns 90..98 are canvas 80..87 (98 is left out), rows 80..95 canvas 96..115
      {80, 96, 8, 20, true, firstShown[1], firstShown[4], &b},
      {240, 192, 8, 20, false, firstShown[4], end, &e},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const GifFrame& f = gif.frames[i];
    const Expected& x = expected[i];
    EXPECT_EQ(f.left, x.left);
    EXPECT_EQ(f.top, x.top);
    EXPECT_EQ(f.width, x.width);
    EXPECT_EQ(f.height, x.height);
    EXPECT_EQ(f.ownColours, x.ownColours);
    EXPECT_EQ(f.delayCs, Cs(x.untilNs, start) - Cs(x.fromNs, start));
    EXPECT_TRUE(f.canvas == Canvas(*x.picture));
  }
  EXPECT_EQ(gif.TotalCs(), 200);
}

// Each mode fills the whole canvas, every pixel the nearest one of the
// mode: text mode drops exactly the ninth column of each cell, the smaller
// modes lose neither a column nor a row.
TEST_F(GifRecorderTest, EveryModeFillsTheFourThreeCanvas) {
  struct Mode {
    int width, height;
    bool ninthColumnDropped;
  };
  const Mode modes[] = {{720, 400, true}, {376, 308, false}, {320, 400, false}, {640, 480, false}};
  Open();
  std::vector<FrameBuffer> pictures;
  Nanoseconds t = 0;
  for (const Mode& m : modes) {
    const int seed = static_cast<int>(pictures.size()) * 50;
    pictures.push_back(Picture(m.width, m.height, pictures.size() + 1, [seed](int x, int y) {
      return Colour((x * 7 + y * 13 + seed) & 0xFF);
    }));
    recorder_.AddFrame(pictures.back(), t);
    t += kNsPerSecond;
  }
  const Gif gif = Finish(pictures.back(), t);
  EXPECT_EQ(gif.width * 3, gif.height * 4);
  ASSERT_EQ(gif.frames.size(), std::size(modes));
  for (size_t i = 0; i < std::size(modes); ++i) {
    const Mode& m = modes[i];
    SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
    const GifFrame& f = gif.frames[i];
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.width, kCanvasW);
    EXPECT_EQ(f.height, kCanvasH);
    EXPECT_EQ(f.delayCs, 100);
    EXPECT_TRUE(f.canvas == Canvas(pictures[i]));
    // The columns and rows the canvas shows, of those the mode has.
    std::set<int> columns, rows;
    for (int x = 0; x < kCanvasW; ++x) columns.insert(SourceOf(x, m.width, kCanvasW));
    for (int y = 0; y < kCanvasH; ++y) rows.insert(SourceOf(y, m.height, kCanvasH));
    for (int x = 0; x < m.width; ++x)
      EXPECT_EQ(columns.count(x) == 0, m.ninthColumnDropped && x % 9 == 8) << x;
    EXPECT_EQ(static_cast<int>(rows.size()), m.height);
  }
}

// A picture that changes at every retrace makes at most fps frames a
// second; the last change, come too soon, still ends the file.
TEST_F(GifRecorderTest, KeepsToTheFrameRate) {
  for (int fps : {10, 25, 50}) {
    SCOPED_TRACE("fps " + std::to_string(fps));
    GifRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path_, GifRecorder::Options{.fps = fps}, error)) << error;
    FrameBuffer f = Picture(320, 400, 1, [](int, int) { return Colour(0); });
    const int retraces = 71;  // one second
    for (int k = 0; k < retraces; ++k) {
      f.serial = static_cast<uint64_t>(k + 1);
      Fill(f, 0, k * 5, 320, 5, Colour(k + 1));
      recorder.AddFrame(f, k * kRetraceNs);
    }
    const Nanoseconds end = (retraces - 1) * kRetraceNs + kNsPerMs;
    ASSERT_TRUE(recorder.Finish(f, end, error)) << error;
    const Gif gif = ReadGif(path_);
    EXPECT_LE(static_cast<int>(gif.frames.size()), fps + 2);
    EXPECT_GE(static_cast<int>(gif.frames.size()), fps / 2);
    for (const GifFrame& frame : gif.frames) EXPECT_GE(frame.delayCs, 100 / fps);
    EXPECT_GE(gif.TotalCs(), Cs(end, 0));
    EXPECT_LE(gif.TotalCs(), Cs(end, 0) + 2 * 100 / fps);
    EXPECT_TRUE(gif.frames.back().canvas == Canvas(f));
  }
}

// A delay says at most 655.35 s; a picture that stays longer is carried
// on by a frame that changes nothing.
TEST_F(GifRecorderTest, APictureLongerThanOneDelayIsCarriedOn) {
  Open();
  const FrameBuffer still =
      Picture(376, 308, 1, [](int x, int y) { return Colour((x ^ y) & 0xFF); });
  recorder_.AddFrame(still, 0);
  const Gif gif = Finish(still, 700 * kNsPerSecond);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].delayCs, 65535);
  EXPECT_EQ(gif.TotalCs(), 70000);
  EXPECT_TRUE(gif.frames[1].canvas == Canvas(still));
}

// The real program, booted without sound to the desktop: a valid GIF of
// both modes that ends on the screen the run left.
TEST(GifRecording, TheBootToTheDesktopMakesAGifThatEndsOnTheLastScreen) {
  const fs::path dir = fs::temp_directory_path() / "vexil97-gif-boot";
  fs::create_directories(dir);
  testing_support::RunSetup s;
  s.args = {"-nosound"};
  s.untilNs = 32 * kNsPerSecond;
  s.gifFile = dir / "boot.gif";
  s.shots = {{s.untilNs + kNsPerSecond, ""}};  // after the end: the screen left behind
  const testing_support::RecordedRun run = testing_support::RunRecorded(s);
  EXPECT_EQ(run.status, pc::HeadlessHost::kTimeLimitStatus);
  EXPECT_TRUE(run.errors.empty()) << run.errors.front();
  const Gif gif = ReadGif(s.gifFile, /*keepEveryCanvas=*/false);
  fs::remove_all(dir);

  EXPECT_EQ(gif.width, kCanvasW);
  EXPECT_EQ(gif.height, kCanvasH);
  // The spinner and the text change many times, the desktop comes up; not
  // one frame for each of the ~2,200 retraces.
  EXPECT_GT(gif.frames.size(), 20u);
  EXPECT_LT(gif.frames.size(), 32u * GifRecorder::kDefaultFps);
  // From the first retrace (a few tens of ms in) to the end, or a frame
  // interval beyond for a change right at the end.
  EXPECT_LE(gif.TotalCs(), 3200 + 100 / GifRecorder::kDefaultFps);
  EXPECT_GE(gif.TotalCs(), 3190);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(run.frames[0].width, 376);  // the desktop
  EXPECT_TRUE(gif.last == Canvas(run.frames[0]));
}

TEST(GifRecording, AFileThatCannotBeCreatedIsReportedBeforeTheRun) {
  pc::HeadlessOptions options;
  options.gifFile = "/nonexistent-folder/run.gif";
  pc::HeadlessHost host(std::move(options));
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_NE(host.Errors()[0].find("/nonexistent-folder/run.gif"), std::string::npos);
}

}  // namespace
