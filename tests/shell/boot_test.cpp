// The text boot end to end: the credits, the spinner, the switch, the sound
// set-up and the music start, on the headless host.
#include <gtest/gtest.h>

#include <fstream>

#include "support/recorded_run.hpp"

namespace {

using testing_support::RecordedRun;
using testing_support::RunRecorded;
using testing_support::RunSetup;

constexpr pc::Nanoseconds kSpinnerNs = 60 * 8 * 30 * pc::kNsPerMs;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// A data folder with every data file but one.
std::filesystem::path DataWithout(const std::string& missing, const std::string& test) {
  auto dir = std::filesystem::temp_directory_path() / ("vexil97-boot-" + test);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"vexil97.dat", "hypn.mod", "OKNO.RAW", "logow.raw", "logow.pal"}) {
    if (name != missing && std::filesystem::exists(std::filesystem::path(VEXIL_DATA_DIR) / name)) {
      std::filesystem::copy_file(std::filesystem::path(VEXIL_DATA_DIR) / name, dir / name);
    }
  }
  return dir;
}

// The text screen at the hand-over, which shows only until the desktop mode
// is set: shots every 5 ms around the end of the spinner, the last one
// still in text mode.
std::string HandOverScreen(RunSetup s) {
  // A folder of the test's own: ctest runs tests side by side.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vexil97-handover-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 40; ++i) {
    s.shots.push_back({kSpinnerNs + i * 5 * pc::kNsPerMs, dir / ("t" + std::to_string(i) + ".txt")});
  }
  s.untilNs = kSpinnerNs + 2 * pc::kNsPerSecond;
  RunRecorded(s);
  std::string last;
  for (const auto& shot : s.shots) {
    std::ifstream in(shot.file);
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty()) last = text.str();
  }
  return last;
}

TEST(TextBoot, NoSoundSkipsTheSetUpAndHandsOverBehindTheTick) {
  RunSetup s;
  s.args = {"-nosound"};
  auto lines = Lines(HandOverScreen(s));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "Enough time wasted:" + std::string(13, ' ') + "√" + "Basic version of Vexil 97 by Trovalux");
}

TEST(TextBoot, CreditsScreenScrollsOnceWhenTheLoaderLineEnds) {
  RunSetup s;
  s.args = {"-nosound"};
  s.shots = {{5 * pc::kNsPerSecond, std::filesystem::temp_directory_path() / "vexil97-credits.txt"}};
  s.untilNs = 6 * pc::kNsPerSecond;
  RunRecorded(s);
  std::ifstream in(s.shots[0].file);
  std::stringstream text;
  text << in.rdbuf();
  auto lines = Lines(text.str());
  // Rows 1 and 2 are blank, the empty line the credits start with scrolled
  // into row 3, the 17 blanks stand in row 4, the logo in rows 5 to 16.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[23], "RTM loader by Borland - setting system into protected mode ;)");
  EXPECT_EQ(lines[24].rfind("Wasting time:       ", 0), 0u);
  EXPECT_EQ(lines[19], "                         `");
  std::string rule = "    ";
  for (int i = 0; i < 61; ++i) rule += "─";
  EXPECT_EQ(lines[20], rule + " ─ ─ ∙ ∙ ·");
  EXPECT_EQ(lines[4].substr(0, 4), "  ·");
  EXPECT_TRUE(lines[3].empty());
}

TEST(TextBoot, KeyOneGetsTheTauntAndExitCodeOneAfterThirtySeconds) {
  RunSetup s;
  s.script = "15.5 key 1\n";
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 1);
  auto lines = Lines(run.screen);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Sound Card Steup");
  EXPECT_EQ(lines[1], "           1: Gravis UltraSound (Prefered)");
  EXPECT_EQ(lines[2], "           2: Sound Blaster (Sorry! Only mono output)");
  EXPECT_EQ(lines[3], "This program supports only SOUND BLASTER. It's my revenge!!!!");
  EXPECT_EQ(lines[4], "Don't be Lamer! Go and buy SB");
  EXPECT_EQ(lines[5], "And now how do you feel GUS owner? I feel GREAT!");
  // The key waits in the buffer from 15.5 s; the spinner ends at 14.4 s plus
  // writing time, so the 30 s run from the key's arrival.
  EXPECT_GE(run.endNs, 45'500'000'000);
  EXPECT_LT(run.endNs, 45'600'000'000);
}

TEST(TextBoot, KeyOneTypedEarlyEndsAtAboutFortyFourPointFourSeconds) {
  RunSetup s;
  s.script = "1 key 1\n";
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 1);
  EXPECT_GE(run.endNs, kSpinnerNs + 30 * pc::kNsPerSecond);
  EXPECT_LT(run.endNs, 44'600'000'000);
}

TEST(TextBoot, EscAtThePromptStartsTheMusicAndEndsTheFirstDesktopPass) {
  RunSetup s;
  s.script = "1 key Esc\n";
  auto lines = Lines(HandOverScreen(s));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "Basic version of Vexil 97 by Trovalux");
  // The Esc still in LastKey ends the desktop at once: the closing logo,
  // then exit code 1.
  s.untilNs = 60 * pc::kNsPerSecond;
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.endNs, 45 * pc::kNsPerSecond);
}

TEST(TextBoot, OnlyTheExactSwitchSkipsTheSoundSetUp) {
  for (std::string arg : {"-NOSOUND", "-nosound2", "nosound", "-nosoun", ""}) {
    RunSetup s;
    if (!arg.empty()) s.args = {arg};
    s.untilNs = 20 * pc::kNsPerSecond;  // the prompt waits for a key
    RecordedRun run = RunRecorded(s);
    EXPECT_EQ(run.status, 124) << arg;
    EXPECT_EQ(Lines(run.screen).front(), "Sound Card Steup") << arg;
  }
}

TEST(TextBoot, SetupListsTheDevicesBehindTheTickBeforeTheSoundCardIsFound) {
  RunSetup s;
  s.args = {"-setup"};
  s.untilNs = 16 * pc::kNsPerSecond;
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 124);
  auto lines = Lines(run.screen);
  ASSERT_GE(lines.size(), 4u);
  const size_t n = lines.size();
  EXPECT_EQ(lines[n - 4], "Enough time wasted:" + std::string(13, ' ') + "√a.    PC Speaker");
  EXPECT_EQ(lines[n - 3], "p.    No sound");
  EXPECT_EQ(lines[n - 2], "");
  EXPECT_EQ(lines[n - 1], "Select an output device :");
}

TEST(TextBoot, SetupChoiceOfNoSoundStillRunsTheSetUpScreen) {
  RunSetup s;
  s.args = {"-setup"};
  s.script = "15 key p\n16 key 2\n";
  s.untilNs = 20 * pc::kNsPerSecond;
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 124);  // on the desktop by then
  EXPECT_TRUE(run.screen.empty());
}

TEST(TextBoot, MissingMusicGivesItsMessageBelowTheOptions) {
  RunSetup s;
  s.dataDir = DataWithout("hypn.mod", "nomusic");
  s.script = "1 key 2\n";
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 0);
  auto lines = Lines(run.screen);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "To nie jest mod");
}

TEST(TextBoot, BrokenMusicGivesTheSameMessage) {
  RunSetup s;
  s.dataDir = DataWithout("hypn.mod", "badmusic");
  std::ofstream(s.dataDir / "HYPN.MOD") << "this is not a module at all";
  s.script = "1 key 2\n";
  RecordedRun run = RunRecorded(s);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Lines(run.screen).back(), "To nie jest mod");
}

TEST(TextBoot, WithoutTheArchiveTheBootRunsOn) {
  RunSetup s;
  s.dataDir = DataWithout("vexil97.dat", "noarchive");
  s.args = {"-nosound"};
  s.untilNs = 40 * pc::kNsPerSecond;
  EXPECT_EQ(RunRecorded(s).status, 124);  // on a black desktop by then
}

}  // namespace
