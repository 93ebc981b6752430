#include "resources/archive.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/exit.hpp"
#include "support/test_machine.hpp"

namespace {

using namespace std::string_literals;
using vexil::DataFile;
using vexil::ResourceArchive;

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Le32(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  std::string s;
  for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
  return s;
}

// Builds an archive file in memory: the count, the directory, then the data
// of each Member in the order added. Raw adds a record whose offset and size
// are given as they are, pointing wherever the test wants.
class ArchiveBuilder {
 public:
  ArchiveBuilder& Member(std::string name, std::string data) {
    records_.push_back({std::move(name), std::move(data), 0, 0, true});
    return *this;
  }
  ArchiveBuilder& Raw(std::string name, int32_t offset, int32_t size) {
    records_.push_back({std::move(name), {}, offset, size, false});
    return *this;
  }
  // Bytes after the members' data, for Raw records to point into.
  ArchiveBuilder& Tail(std::string bytes) {
    tail_ += bytes;
    return *this;
  }
  // The count field, when it should not be the number of records.
  ArchiveBuilder& Count(uint16_t n) {
    count_ = n;
    return *this;
  }

  size_t DirectoryBytes() const {
    size_t n = 2;
    for (const auto& r : records_) n += 1 + r.name.size() + 8;
    return n;
  }

  std::string Bytes() const {
    std::string out = Le16(count_ ? *count_ : static_cast<uint16_t>(records_.size()));
    std::string data;
    for (const auto& r : records_) {
      int32_t offset = r.offset, size = r.size;
      if (r.hasData) {
        offset = static_cast<int32_t>(DirectoryBytes() + data.size());
        size = static_cast<int32_t>(r.data.size());
        data += r.data;
      }
      out += static_cast<char>(r.name.size());
      out += r.name + Le32(offset) + Le32(size);
    }
    return out + data + tail_;
  }

 private:
  struct Record {
    std::string name, data;
    int32_t offset, size;
    bool hasData;
  };
  std::vector<Record> records_;
  std::optional<uint16_t> count_;
  std::string tail_;
};

std::string ReadUpTo(DataFile& file, size_t n) {
  std::vector<uint8_t> buffer(n);
  size_t got = 0;
  EXPECT_EQ(file.Read(buffer, got), 0);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
}

// One machine with the archive module started as the system starts it.
class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() { archive.ArchiveInit(); }

  void Install(const ArchiveBuilder& builder, const std::string& name = "vexil97.dat") {
    machine.WriteFile(name, builder.Bytes());
    ASSERT_TRUE(archive.OpenArchive(name));
  }

  // What opening name through the archive and reading n bytes gives, or
  // nothing when it does not open.
  std::optional<std::string> OpenAndRead(const std::string& name, size_t n) {
    DataFile file;
    if (!archive.ArchiveOpenFile(file, name)) return std::nullopt;
    std::string s = ReadUpTo(file, n);
    archive.ArchiveCloseFile(file);
    return s;
  }

  testing_support::TestMachine machine;
  ResourceArchive archive{machine.machine()};
};

// --- Opening the archive ---------------------------------------------------

TEST_F(ArchiveTest, WithoutAnArchiveEveryNameIsAPlainFile) {
  machine.WriteFile("desk.scr", "plain-desk"s);
  const std::string screenBefore = machine.machine().console().ScreenText();
  EXPECT_FALSE(archive.OpenArchive("vexil97.dat"));
  EXPECT_FALSE(archive.InUse());
  EXPECT_EQ(OpenAndRead("DESK.SCR", 64), "plain-desk");
  EXPECT_EQ(archive.ArchiveFileSize("desk.scr"), 10);
  EXPECT_EQ(OpenAndRead("missing.scr", 1), std::nullopt);
  EXPECT_EQ(archive.ArchiveFileSize("missing.scr"), 0);
  DataFile file;
  ASSERT_TRUE(archive.ArchiveOpenFile(file, "Desk.Scr"));
  EXPECT_EQ(file.Name(), "Desk.Scr");  // spelled as given, not upper-cased
  archive.ArchiveCloseFile(file);
  EXPECT_EQ(machine.machine().console().ScreenText(), screenBefore);  // nothing shown

  // A failed open leaves nothing behind: the archive can still come later.
  Install(ArchiveBuilder().Member("desk.scr", "member"));
  EXPECT_EQ(OpenAndRead("desk.scr", 6), "member");
}

TEST_F(ArchiveTest, AnEmptyArchiveOpensAndListsNothing) {
  machine.WriteFile("desk.scr", "plain-desk"s);
  Install(ArchiveBuilder());
  EXPECT_TRUE(archive.InUse());
  EXPECT_EQ(archive.EntryCount(), 0);
  ASSERT_TRUE(archive.Directory());
  ASSERT_EQ(archive.Directory()->size(), 1u);
  EXPECT_EQ(archive.Directory()->front().size, 0);
  EXPECT_EQ(OpenAndRead("desk.scr", 64), "plain-desk");
  EXPECT_EQ(archive.ArchiveFileSize("desk.scr"), 10);
  EXPECT_EQ(OpenAndRead("vexil97.dat", 64), ArchiveBuilder().Bytes());  // itself a plain file
  EXPECT_EQ(OpenAndRead("missing.scr", 1), std::nullopt);
}

TEST(ArchiveOpen, OnlyTheFirst1023RecordsAreKnown) {
  // Record 1024 ("last") is in the file but past the limit; for the larger
  // counts the file ends after it, which must not matter: the rest of the
  // directory is never read. Counts of 8000h and more catch a signed compare.
  for (const uint16_t count :
       {uint16_t{1023}, uint16_t{1024}, uint16_t{0x8000}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(count);
    testing_support::TestMachine machine;
    ResourceArchive archive(machine.machine());
    archive.ArchiveInit();
    ArchiveBuilder builder;
    for (int i = 1; i <= 1023; ++i) builder.Raw("m" + std::to_string(i), 0, i);
    builder.Raw("last", 0, 99999).Count(count);
    machine.WriteFile("vexil97.dat", builder.Bytes());
    machine.WriteFile("LAST", "plain"s);

    ASSERT_TRUE(archive.OpenArchive("vexil97.dat"));
    EXPECT_EQ(archive.EntryCount(), 1023);
    ASSERT_EQ(archive.Directory()->size(), 1024u);
    EXPECT_EQ(archive.Directory()->front().size, 1023);
    EXPECT_EQ(archive.Directory()->at(1023).name, "M1023");
    EXPECT_EQ(archive.ArchiveFileSize("m1023"), 1023);
    EXPECT_EQ(archive.ArchiveFileSize("last"), 5);  // the plain file
  }
}

TEST(ArchiveOpen, ADirectoryThatEndsEarlyEndsTheRunWithError100) {
  const ArchiveBuilder builder = ArchiveBuilder().Member("a.scr", "AAAA").Member("bb", "BB");
  const std::string full = builder.Bytes();
  // Every cut inside the directory: in the count, a length, a name, an
  // offset or a size.
  for (size_t cut = 0; cut < builder.DirectoryBytes(); ++cut) {
    SCOPED_TRACE(cut);
    testing_support::TestMachine machine;
    ResourceArchive archive(machine.machine());
    archive.ArchiveInit();
    machine.WriteFile("vexil97.dat", full.substr(0, cut));
    try {
      archive.OpenArchive("vexil97.dat");
      ADD_FAILURE() << "the run went on";
    } catch (const pc::ProgramExit& exit) {
      EXPECT_EQ(exit.code, 100);
    }
    EXPECT_THAT(machine.machine().console().ScreenText(),
                ::testing::ContainsRegex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\."));
    EXPECT_FALSE(archive.InUse());
  }
}

TEST_F(ArchiveTest, ASecondOpenIsRefusedAndTheFirstStaysInUse) {
  machine.WriteFile("two.dat", ArchiveBuilder().Member("x", "2").Member("y", "Y").Bytes());
  Install(ArchiveBuilder().Member("x", "1"), "one.dat");
  const auto handle = archive.SharedArchive().Handle();

  EXPECT_FALSE(archive.OpenArchive("two.dat"));
  EXPECT_FALSE(archive.OpenArchive("one.dat"));
  EXPECT_EQ(archive.EntryCount(), 1);
  EXPECT_EQ(archive.SharedArchive().Handle(), handle);
  EXPECT_EQ(OpenAndRead("x", 1), "1");
  EXPECT_EQ(OpenAndRead("y", 1), std::nullopt);
}

TEST_F(ArchiveTest, TheDirectoryHoldsNamesUpperCasedAndNumbersAsStored) {
  Install(ArchiveBuilder()
              .Raw("Pulpit.Scr", 0x01020304, 0x0A0B0C0D)
              .Raw("", 7, 0)
              .Raw(std::string(255, 'z'), 0x7FFFFFFF, 1));
  const auto& dir = *archive.Directory();
  ASSERT_EQ(dir.size(), 4u);
  EXPECT_EQ(dir[0].size, 3);
  EXPECT_EQ(dir[1].name, "PULPIT.SCR");
  EXPECT_EQ(dir[1].offset, 0x01020304);
  EXPECT_EQ(dir[1].size, 0x0A0B0C0D);
  EXPECT_EQ(dir[2].name, "");
  EXPECT_EQ(dir[2].offset, 7);
  EXPECT_EQ(dir[3].name, std::string(255, 'Z'));
  EXPECT_EQ(dir[3].offset, 0x7FFFFFFF);
}

// --- Lookups ---------------------------------------------------------------

TEST_F(ArchiveTest, LookupsMatchWholeNamesIgnoringTheCaseOfAToZ) {
  machine.WriteFile("desk.scr", "plain-desk"s);
  machine.WriteFile("same.scr", "plain-same"s);
  machine.WriteFile("pulpit", "plain-pulpit"s);
  Install(ArchiveBuilder()
              .Member("Pulpit.Scr", "member-pulpit")
              .Member("PULPIT.scr", "second-pulpit, never read")
              .Member("pics\\desk.scr", "member-desk")
              .Member("\201ber.scr", "member-uber")
              .Member("same.scr", "member-same!"));

  struct Case {
    std::string name;
    std::optional<std::string> content;  // nothing: opens nothing
  };
  const Case cases[] = {
      {"pulpit.scr", "member-pulpit"},  // the first of two records wins
      {"PULPIT.SCR", "member-pulpit"},
      {"Pulpit.Scr", "member-pulpit"},
      {"pulpit", "plain-pulpit"},  // whole names only
      {"pulpit.scr ", std::nullopt},
      {"pics\\desk.scr", "member-desk"},
      {"PICS\\DESK.SCR", "member-desk"},
      {"desk.scr", "plain-desk"},  // no directory part is stripped
      {"pics/desk.scr", std::nullopt},
      {"\201BER.SCR", "member-uber"},
      {"\232BER.SCR", std::nullopt},  // accented letters keep their case
      {"same.scr", "member-same!"},   // a member hides the plain file
      {"SAME.SCR", "member-same!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenAndRead(c.name, c.content ? c.content->size() : 1), c.content);
    EXPECT_EQ(archive.ArchiveFileSize(c.name),
              c.content ? static_cast<int32_t>(c.content->size()) : 0);
  }
}

// --- Open members and plain files ----------------------------------------

TEST_F(ArchiveTest, FileSizeNeverMovesTheSharedPosition) {
  machine.WriteFile("plain.txt", "1234567"s);
  Install(ArchiveBuilder()
              .Member("pad", std::string(300, '.'))  // puts the next offset past one byte
              .Member("a", "ABCDEFGH")
              .Raw("far", 100000, 0x01020304));
  DataFile a;
  ASSERT_TRUE(archive.ArchiveOpenFile(a, "a"));
  EXPECT_EQ(ReadUpTo(a, 3), "ABC");
  EXPECT_EQ(archive.ArchiveFileSize("far"), 0x01020304);  // as listed, past the end
  EXPECT_EQ(archive.ArchiveFileSize("plain.txt"), 7);
  EXPECT_EQ(archive.ArchiveFileSize("nothing"), 0);
  EXPECT_EQ(ReadUpTo(a, 3), "DEF");
  archive.ArchiveCloseFile(a);

  // A member past the end opens; its reads simply find nothing.
  DataFile far;
  ASSERT_TRUE(archive.ArchiveOpenFile(far, "far"));
  EXPECT_EQ(ReadUpTo(far, 4), "");
  archive.ArchiveCloseFile(far);
}

TEST_F(ArchiveTest, OnlyOffsetAndSizeTieDataToAName) {
  // Data in reverse order, with a gap, and two names sharing one range.
  ArchiveBuilder builder;
  builder.Raw("one", 0, 3).Raw("two", 0, 3).Raw("also-one", 0, 3);
  const auto base = static_cast<int32_t>(builder.DirectoryBytes());
  builder = ArchiveBuilder()
                .Raw("one", base + 8, 3)
                .Raw("two", base, 3)
                .Raw("also-one", base + 8, 3)
                .Tail("TWO-gap-ONE");
  Install(builder);
  EXPECT_EQ(OpenAndRead("one", 3), "ONE");
  EXPECT_EQ(OpenAndRead("two", 3), "TWO");
  EXPECT_EQ(OpenAndRead("also-one", 3), "ONE");
}

TEST_F(ArchiveTest, ClosingAMemberLeavesTheArchiveOpen) {
  Install(ArchiveBuilder().Member("a", "AAAA").Member("b", "BBBB").Member("c", "CCCC"));
  DataFile file;
  ASSERT_TRUE(archive.ArchiveOpenFile(file, "a"));
  EXPECT_EQ(file.Handle(), archive.SharedArchive().Handle());
  EXPECT_EQ(ReadUpTo(file, 2), "AA");
  archive.ArchiveCloseFile(file);
  EXPECT_TRUE(archive.SharedArchive().IsOpen());

  ASSERT_TRUE(archive.ArchiveOpenFile(file, "b"));
  // From b's own offset, and nothing stops a reader at a member's end.
  EXPECT_EQ(ReadUpTo(file, 6), "BBBBCC");
  archive.ArchiveCloseFile(file);

  // Opening a member moves the position under one already open.
  DataFile first, second;
  ASSERT_TRUE(archive.ArchiveOpenFile(first, "c"));
  ASSERT_TRUE(archive.ArchiveOpenFile(second, "a"));
  EXPECT_EQ(ReadUpTo(first, 1), "A");
}

TEST(ArchiveClose, ClosingAPlainFileClosesItWithOrWithoutAnArchive) {
  for (const bool withArchive : {false, true}) {
    SCOPED_TRACE(withArchive);
    testing_support::TestMachine machine;
    ResourceArchive archive(machine.machine());
    archive.ArchiveInit();
    machine.WriteFile("plain.txt", "plain"s);
    if (withArchive) {
      machine.WriteFile("vexil97.dat", ArchiveBuilder().Member("m", "MM").Bytes());
      ASSERT_TRUE(archive.OpenArchive("vexil97.dat"));
    }
    DataFile file;
    ASSERT_TRUE(archive.ArchiveOpenFile(file, "plain.txt"));
    DataFile copy = file;
    archive.ArchiveCloseFile(file);
    EXPECT_FALSE(file.IsOpen());
    size_t got = 0;
    uint8_t byte = 0;
    EXPECT_EQ(copy.Read(std::span(&byte, 1), got), pc::dos_error::kInvalidHandle);  // gone in DOS

    if (withArchive) {
      DataFile member;
      ASSERT_TRUE(archive.ArchiveOpenFile(member, "m"));
      EXPECT_EQ(ReadUpTo(member, 2), "MM");
    }
  }
}

// --- Names -----------------------------------------------------------------

TEST(ArchiveNames, UpperNameChangesOnlyAToZ) {
  const std::pair<std::string, std::string> cases[] = {
      {"pulpit.scr", "PULPIT.SCR"},
      {"`az{@AZ[", "`AZ{@AZ["},  // the neighbours of both ranges stay
      {"\x81\x84\xA4\x82", "\x81\x84\xA4\x82"},
      {"a\0b"s, "A\0B"s},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ResourceArchive::UpperName(in), out) << in;
  EXPECT_EQ(ResourceArchive::UpperName(std::string(300, 'q')), std::string(255, 'Q'));
}

TEST(ArchiveNames, ForceExtensionReplacesFromTheFirstFullStop) {
  struct Case {
    std::string name, ext, result;
  };
  const Case cases[] = {
      {"pulpit.scr", "SCR", "PULPIT.SCR"},
      {"pulpit", "SCR", "PULPIT.SCR"},
      {"pulpit.bmp", "SCR", "PULPIT.SCR"},
      {"pulpit.", "SCR", "PULPIT.SCR"},
      {"a.b.c", "SCR", "A.SCR"},
      {".x", "SCR", ".SCR"},
      {"pics.v2\\desk.bmp", "SCR", "PICS.SCR"},  // a full stop in a directory part counts
      {"desk", "scr", "DESK.scr"},               // the extension as given
      {std::string(254, 'a') + ".bmp", "SCR", std::string(254, 'A') + "."},  // cut at 255
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResourceArchive::ForceExtension(c.name, c.ext), c.result) << c.name;
  }
}

// --- DataFile --------------------------------------------------------------

TEST_F(ArchiveTest, DataFileReadsSeeksAndReportsShortReads) {
  machine.WriteFile("data.bin", "0123456789"s);
  DataFile file;
  EXPECT_EQ(file.Open(machine.machine().dos(), "DATA.BIN"), 0);
  EXPECT_EQ(file.Mode(), vexil::FileMode::kReadBytes);
  EXPECT_EQ(file.Name(), "DATA.BIN");
  uint32_t size = 0;
  EXPECT_EQ(file.FileSize(size), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(file.Seek(7), 0);
  std::array<uint8_t, 2> two{};
  EXPECT_EQ(file.ReadExact(two), 0);
  EXPECT_EQ(two, (std::array<uint8_t, 2>{'7', '8'}));
  EXPECT_EQ(file.ReadExact(two), pc::dos_error::kReadPastEnd);  // only "9" was left
  EXPECT_EQ(file.Seek(8), 0);
  size_t got = 0;
  std::array<uint8_t, 5> five{};
  EXPECT_EQ(file.Read(five, got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.Close(), DataFile::kNotOpen);
  EXPECT_EQ(file.Read(five, got), DataFile::kNotOpen);

  DataFile missing;
  EXPECT_EQ(missing.Open(machine.machine().dos(), "missing.bin"), pc::dos_error::kFileNotFound);
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(ArchiveTest, DataFileCopiesShareOneHandle) {
  machine.WriteFile("data.bin", "0123456789"s);
  DataFile file;
  ASSERT_EQ(file.Open(machine.machine().dos(), "data.bin"), 0);
  DataFile copy = file;
  EXPECT_EQ(ReadUpTo(file, 3), "012");
  EXPECT_EQ(ReadUpTo(copy, 3), "345");  // the same position
  EXPECT_EQ(copy.Close(), 0);
  size_t got = 0;
  uint8_t byte = 0;
  EXPECT_EQ(file.Read(std::span(&byte, 1), got), pc::dos_error::kInvalidHandle);
}

}  // namespace
