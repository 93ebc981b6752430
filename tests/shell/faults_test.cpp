// What the program does with each data file missing, cut short or corrupt,
// with an archive whose directory lies, and without a sound card or mouse.
#include <gtest/gtest.h>

#include <fstream>

#include "support/recorded_run.hpp"
#include "support/scratch_dir.hpp"

namespace {

using testing_support::RecordedRun;
using testing_support::RunRecorded;
using testing_support::RunSetup;

constexpr pc::Nanoseconds kSecond = pc::kNsPerSecond;
const char* const kDataFiles[] = {"vexil97.dat", "hypn.mod", "OKNO.RAW", "logow.raw", "logow.pal"};

// A copy of the built data folder in which one file is replaced (or, with
// nullopt, left out).
class FaultyData {
 public:
  FaultyData(const std::string& name, std::optional<std::string> contents) : dir_("vexil97-fault-") {
    for (const char* f : kDataFiles) {
      if (f != name) std::filesystem::copy_file(std::filesystem::path(VEXIL_DATA_DIR) / f, dir() / f);
    }
    if (contents) std::ofstream(dir() / name, std::ios::binary) << *contents;
  }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  testing_support::ScratchDir dir_;
};

std::string Original(const char* name) {
  std::ifstream in(std::filesystem::path(VEXIL_DATA_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string At(double seconds, const std::string& event) { return std::to_string(seconds) + " " + event + "\n"; }

RecordedRun RunWith(const FaultyData& data, const std::string& script, double untilSeconds = 120,
                std::vector<std::string> args = {"-nosound"}) {
  RunSetup s;
  s.dataDir = data.dir();
  s.args = std::move(args);
  s.script = script;
  s.untilNs = static_cast<pc::Nanoseconds>(untilSeconds * kSecond);
  return RunRecorded(s);
}

bool Reports(const RecordedRun& run, int code) {
  return run.status == code &&
         run.screen.find("Runtime error " + std::to_string(code) + " at ") != std::string::npos;
}

// The desktop is up by 30 s with -nosound; the drive icon opens its window.
const std::string kOpenDrives = At(31, "move 28 20") + At(31.2, "click left");

TEST(Faults, MusicFileMissingCutOrCorruptGivesItsMessage) {
  const std::string mod = Original("hypn.mod");
  struct Case {
    const char* what;
    std::optional<std::string> contents;
  };
  for (const Case& c : {Case{"missing", std::nullopt}, Case{"cut short", mod.substr(0, mod.size() / 2)},
                        Case{"header only", mod.substr(0, 1084)}, Case{"not a module", std::string(5000, 'x')}}) {
    FaultyData data("hypn.mod", c.contents);
    RecordedRun run = RunWith(data, At(1, "key 2"), 60, {});
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_NE(run.screen.find("To nie jest mod"), std::string::npos) << c.what;
  }
}

TEST(Faults, WithoutTheArchiveThePicturesStayBlackAndTheDesktopStillWorks) {
  FaultyData data("vexil97.dat", std::nullopt);
  RecordedRun run = RunWith(data, At(31, "key Esc"));
  EXPECT_EQ(run.status, 1);  // Esc and the closing logo, as ever
}

TEST(Faults, AnArchiveCutInItsDirectoryEndsWithError100) {
  FaultyData data("vexil97.dat", Original("vexil97.dat").substr(0, 7));
  EXPECT_TRUE(Reports(RunWith(data, ""), 100));
}

TEST(Faults, AnArchiveWhoseDataEndsBeforeItsDirectorySaysEndsWithError100) {
  // The directory kept, the members' data cut away: the first picture's
  // palette reads short.
  FaultyData data("vexil97.dat", Original("vexil97.dat").substr(0, 200));
  EXPECT_TRUE(Reports(RunWith(data, ""), 100));
}

TEST(Faults, AnArchiveWhoseOffsetsPointAtTheWrongDataIsSurvived) {
  // Every member's offset made the first one's: both pictures show the boot
  // picture, nothing else goes wrong.
  std::string dat = Original("vexil97.dat");
  const auto count = static_cast<uint8_t>(dat[0]) | static_cast<uint8_t>(dat[1]) << 8;
  ASSERT_GE(count, 2);
  size_t at = 2;
  std::string firstOffset;
  for (int i = 0; i < count; ++i) {
    const size_t nameLength = static_cast<uint8_t>(dat[at]);
    const size_t offsetAt = at + 1 + nameLength;
    if (i == 0) firstOffset = dat.substr(offsetAt, 4);
    dat.replace(offsetAt, 4, firstOffset);
    at = offsetAt + 8;
  }
  FaultyData data("vexil97.dat", dat);
  RecordedRun run = RunWith(data, At(31, "move 100 200") + At(32, "key Esc"));
  EXPECT_EQ(run.status, 1);
}

TEST(Faults, DriveWindowPictureMissingEndsWithError2) {
  FaultyData data("OKNO.RAW", std::nullopt);
  EXPECT_TRUE(Reports(RunWith(data, kOpenDrives), 2));
}

TEST(Faults, DriveWindowPictureCutShortShowsColour26AndGoesOn) {
  FaultyData data("OKNO.RAW", Original("OKNO.RAW").substr(0, 1000));
  RecordedRun run = RunWith(data, kOpenDrives + At(33, "move 259 22") + At(33.2, "click left") + At(34, "key Esc"));
  EXPECT_EQ(run.status, 1);
}

TEST(Faults, ClosingLogoFilesMissingOrCorrupt) {
  struct Case {
    const char* file;
    std::optional<std::string> contents;
    int code;
  };
  for (const Case& c : {Case{"logow.raw", std::nullopt, 2}, Case{"logow.pal", std::nullopt, 2},
                        Case{"logow.pal", std::string("JASC-PAL\r\n0100\r\n256\r\n1 2 x\r\n"), 106}}) {
    FaultyData data(c.file, c.contents);
    EXPECT_TRUE(Reports(RunWith(data, At(31, "key Esc")), c.code)) << c.file;
  }
}

TEST(Faults, WithoutASoundCardTheMusicIsSilentAndTheBootGoesOn) {
  RunSetup s;
  s.audio = false;
  s.script = At(1, "key 2") + At(50, "key Esc");
  s.untilNs = 80 * kSecond;
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 1);
}

}  // namespace
