// DOS files, the time of day, Random and the run-time error report.
#include "pc/dos/dos.hpp"

#include <gtest/gtest.h>

#include <set>

#include "pc/exit.hpp"
#include "support/test_machine.hpp"

namespace {

using testing_support::TestMachine;

TEST(DosFiles, NamesMatchWithoutRegardToCase) {
  TestMachine tm;
  tm.WriteFile("Hypn.Mod", "abc");
  for (const char* name : {"hypn.mod", "HYPN.MOD", "hYpN.mOd"}) {
    pc::Dos::Handle h = 0;
    ASSERT_EQ(tm.machine().dos().Open(name, h), 0) << name;
    EXPECT_EQ(tm.machine().dos().Close(h), 0);
  }
}

// Names that lead out of the folder, even by way of sub and back, get the same error as a missing
// file, and so do the empty name and a folder.
TEST(DosFiles, NamesThatWouldLeaveTheFolderAreNotFound) {
  TestMachine tm;
  tm.WriteFile("inside.txt", "x");
  std::filesystem::create_directories(tm.dataDir() / "sub");
  tm.WriteFile("sub/deep.txt", "y");
  auto& dos = tm.machine().dos();
  pc::Dos::Handle h = 0;
  for (std::string name :
       {std::string("../inside.txt"), std::string("sub/../inside.txt"), std::string("..\\inside.txt"),
        (tm.dataDir() / "inside.txt").string(), std::string("C:inside.txt"), std::string("\\inside.txt"),
        std::string(""), std::string("sub"), std::string("missing.txt")}) {
    EXPECT_EQ(dos.Open(name, h), pc::dos_error::kFileNotFound) << name;
  }
  // A backslash separates folders, and case is ignored in the folder's name as well as the file's.
  ASSERT_EQ(dos.Open("SUB\\DEEP.TXT", h), 0);
  dos.Close(h);
}

TEST(DosFiles, ReadSeekSizeAndCloseGiveDosErrors) {
  TestMachine tm;
  tm.WriteFile("data.bin", std::string("0123456789"));
  auto& dos = tm.machine().dos();
  pc::Dos::Handle h = 0;
  ASSERT_EQ(dos.Open("data.bin", h), 0);
  uint32_t size = 0;
  ASSERT_EQ(dos.FileSize(h, size), 0);
  EXPECT_EQ(size, 10u);
  uint8_t buf[4];
  size_t got = 0;
  // From position 8 only 2 of the 10 bytes are left for the 4-byte buffer.
  ASSERT_EQ(dos.Seek(h, 8), 0);
  ASSERT_EQ(dos.Read(h, buf, got), 0);
  EXPECT_EQ(got, 2u);  // a short read is no error at this level
  EXPECT_EQ(buf[0], '8');
  // Seeking beyond the end succeeds; the read that follows reports success with 0 bytes.
  ASSERT_EQ(dos.Seek(h, 100), 0);
  ASSERT_EQ(dos.Read(h, buf, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(dos.Close(h), pc::dos_error::kInvalidHandle);
  EXPECT_EQ(dos.Read(h, buf, got), pc::dos_error::kInvalidHandle);
}

TEST(DosFiles, HandlesRunOutAfterFifteenOpenFiles) {
  TestMachine tm;
  tm.WriteFile("f", "x");
  auto& dos = tm.machine().dos();
  std::vector<pc::Dos::Handle> open;
  pc::Dos::Handle h = 0;
  for (int i = 0; i < pc::Dos::kMaxOpenFiles; ++i) {
    // Each Open of the same file takes up a handle of its own, so one file is enough to use them
    // all.
    ASSERT_EQ(dos.Open("f", h), 0);
    open.push_back(h);
  }
  EXPECT_EQ(dos.Open("f", h), pc::dos_error::kTooManyOpenFiles);
  // Closing has to give the handles back, or the Open below would fail as well.
  for (auto x : open) dos.Close(x);
  EXPECT_EQ(dos.Open("f", h), 0);
}

TEST(DosTime, TimeOfDayAdvancesInBiosTicks) {
  TestMachine tm;
  auto& m = tm.machine();
  m.dos().SetStartTime({10, 20, 30, 0});
  const auto before = m.dos().GetTime();
  EXPECT_EQ(before.hour, 10);
  EXPECT_EQ(before.minute, 20);
  // The clock moves only in steps of one tick (about 55 ms).
  std::set<int> seen;
  // Within 100 ms, one or two tick boundaries of about 55 ms are crossed, so two or three
  // different times are seen.
  for (int i = 0; i < 100; ++i) {
    m.Wait(pc::kNsPerMs);
    auto t = m.dos().GetTime();
    seen.insert(t.second * 100 + t.hundredths);
  }
  EXPECT_GE(seen.size(), 2u);
  EXPECT_LE(seen.size(), 3u);
}

TEST(DosRandom, SameTimeSameSequenceAndValuesStayBelowTheBound) {
  // Both machines start at the same time of day and Randomize() takes its seed from the clock, so
  // the two sequences have to match value for value.
  TestMachine a, b;
  a.machine().dos().Randomize();
  b.machine().dos().Randomize();
  std::vector<int> hist(200);
  for (int i = 0; i < 20000; ++i) {
    uint16_t x = a.machine().dos().Random(200);
    ASSERT_EQ(x, b.machine().dos().Random(200));
    ASSERT_LT(x, 200);
    hist[x]++;
  }
  for (int count : hist) EXPECT_GT(count, 40);  // roughly uniform: 100 expected each
  // A bound of 0 leaves no value below it; the result is defined as 0.
  EXPECT_EQ(a.machine().dos().Random(0), 0);
}

TEST(DosExit, HooksRunLastAddedFirstAndOnceBeforeTheErrorReport) {
  TestMachine tm;
  auto& dos = tm.machine().dos();
  std::vector<int> order;
  dos.AddExitHook([&] { order.push_back(1); });
  dos.AddExitHook([&] {
    order.push_back(2);
    // What a hook leaves on the screen comes before the report.
    tm.machine().console().Write("hook");
  });
  // RuntimeError() does not return: it runs the hooks, writes its report and throws ProgramExit
  // with the error number as its code.
  try {
    dos.RuntimeError(100, pc::ErrorPlace{0x1234, 0x00AB});
    FAIL() << "no exit";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.code, 100);
  }
  // The hook added second runs first, and exactly two entries show that neither ran twice.
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  // The hook wrote no line end, so the report follows directly on the same line. Segment and
  // offset appear as four hex digits each, with leading zeros.
  EXPECT_NE(tm.machine().console().ScreenText().find("hookRuntime error 100 at 1234:00AB.\n"), std::string::npos);
}

TEST(DosExit, ErrorPlacesAreStablePerPlaceInTheCode) {
  auto first = pc::ErrorPlace::Here();
  auto second = pc::ErrorPlace::Here();
  EXPECT_EQ(first.segment, second.segment);
  // The two calls stand at different places in one file, so they share a segment but not an
  // offset.
  EXPECT_NE(first.offset, second.offset);
  // Only the file's own name counts, so the folder it is compiled from does not change the
  // reported segment.
  EXPECT_EQ(pc::ErrorPlace::SegmentOf("a/b/archive.cpp"), pc::ErrorPlace::SegmentOf("archive.cpp"));
  EXPECT_NE(pc::ErrorPlace::SegmentOf("archive.cpp"), pc::ErrorPlace::SegmentOf("scrpic.cpp"));
}

}  // namespace
