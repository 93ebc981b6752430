// vexil97-pack driven as the build drives it: a separate program in the
// build folder, run through the shell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "resources/archive.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_machine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The two literals are joined by the compiler, so the macro has to be a quoted string.
const fs::path kTool = VEXIL_DATA_DIR "/vexil97-pack";

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Built by shifts, so the low byte comes first on any host: 0x80000000 gives 00 00 00 80.
std::string Le32(uint32_t v) {
  std::string s;
  for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
  return s;
}

// An archive of one record, whatever its name and numbers.
std::string OneRecordArchive(const std::string& name, uint32_t offset, uint32_t size,
                             const std::string& data) {
  // A two-byte count, then the name's length, the name, offset, size and data. For the name "m"
  // the directory takes 2 + 1 + 1 + 8 = 12 bytes. Offset and size go in unchecked, so a test can
  // make them wrong.
  return "\x01\x00"s + static_cast<char>(name.size()) + name + Le32(offset) + Le32(size) + data;
}

// Unlike a run from inside the folder, the tool keeps the test's current folder here, so the tests
// hand it full paths.
class ArchivePackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTool)) GTEST_SKIP() << kTool << " is not built";
    scratch_.emplace("vexil97-pack-");
    dir_ = scratch_->path();
  }

  // Runs the tool; its standard output and error are kept in out_ and err_.
  int Run(const std::string& arguments) {
    // arguments is shell text as it stands: the caller quotes each path in it.
    const std::string command = Quoted(kTool) + " " + arguments + " >" + Quoted(dir_ / "stdout") +
                                " 2>" + Quoted(dir_ / "stderr");
    const int status = std::system(command.c_str());
    out_ = ReadHostFile(dir_ / "stdout");
    err_ = ReadHostFile(dir_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::optional<testing_support::ScratchDir> scratch_;
  fs::path dir_;
  std::string out_, err_;
};

TEST_F(ArchivePackTool, CreateListExtractRoundTrip) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  // The contents cover every byte value, plain text and a file of no bytes; the mixed case in one
  // name matters for the lookup further down.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"pulpit.scr", everyByte}, {"Vexl97.scr", "boot picture"}, {"empty.bin", ""}};
  fs::create_directories(dir_ / "in" / "sub");
  std::string paths;
  for (const auto& [name, data] : files) {
    WriteHostFile(dir_ / "in" / "sub" / name, data);
    paths += " " + Quoted(dir_ / "in" / "sub" / name);
  }

  ASSERT_EQ(Run("create " + Quoted(dir_ / "t.dat") + paths), 0) << err_;
  ASSERT_EQ(Run("list " + Quoted(dir_ / "t.dat")), 0) << err_;
  // Base names in order; the data back to back after the directory.
  size_t offset = 2;
  // The directory ends at 2 + 19 + 19 + 18 = 58, where the first data starts. The next two start
  // at 58 + 256 = 314 and 314 + 12 = 326.
  for (const auto& f : files) offset += 1 + f.first.size() + 8;
  std::string expected;
  for (const auto& [name, data] : files) {
    expected += name + "\t" + std::to_string(offset) + "\t" + std::to_string(data.size()) + "\n";
    offset += data.size();
  }
  EXPECT_EQ(out_, expected);
  // The loop has left offset at the end of the last member, 326, so nothing may follow the data.
  EXPECT_EQ(fs::file_size(dir_ / "t.dat"), offset);

  ASSERT_EQ(Run("extract " + Quoted(dir_ / "t.dat") + " " + Quoted(dir_ / "out")), 0) << err_;
  for (const auto& [name, data] : files) EXPECT_EQ(ReadHostFile(dir_ / "out" / name), data) << name;

  // The system reads what the tool packs.
  testing_support::TestMachine machine;
  machine.WriteFile("vexil97.dat", ReadHostFile(dir_ / "t.dat"));
  vexil::ResourceArchive archive(machine.machine());
  archive.ArchiveInit();
  ASSERT_TRUE(archive.OpenArchive("vexil97.dat"));
  EXPECT_EQ(archive.EntryCount(), 3);
  // Asked for in capitals though packed as Vexl97.scr: the lookup ignores case.
  EXPECT_EQ(archive.ArchiveFileSize("VEXL97.SCR"), 12);
  vexil::DataFile file;
  ASSERT_TRUE(archive.ArchiveOpenFile(file, "PULPIT.SCR"));
  std::vector<uint8_t> bytes(256);
  EXPECT_EQ(file.ReadExact(bytes), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), everyByte);
}

TEST_F(ArchivePackTool, ExtractRefusesNamesThatLeaveTheFolder) {
  const fs::path outside = dir_ / "outside";
  // They climb out, name the folder itself, give a full path or a drive, hold a separator of
  // either kind or a line end, or are empty.
  const std::string names[] = {
      "../outside",  "..",   ".", outside.string(), "C:outside", "sub\\outside",
      "sub/outside", "a\nb", "",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // Offset and size fit the four data bytes exactly, so only the name can be the reason to
    // refuse.
    WriteHostFile(dir_ / "evil.dat", OneRecordArchive(name, 2 + 1 + name.size() + 8, 4, "EVIL"));
    EXPECT_EQ(Run("extract " + Quoted(dir_ / "evil.dat") + " " + Quoted(dir_ / "out")), 1);
    EXPECT_NE(err_.find("refusing"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(outside));
    // The folder itself must not appear, so names have to be checked before it is created.
    EXPECT_FALSE(fs::exists(dir_ / "out")) << "written before checking";
  }
}

TEST_F(ArchivePackTool, ExtractRefusesDataPastTheEnd) {
  // The file has 16 bytes, and 13 + 4 ends at 17. 12 + 0xFFFFFFFF wraps to 11 in 32 bits and would
  // seem to fit; the last two go wrong where an offset or a sum is taken as signed.
  const struct {
    uint32_t offset, size;
  } cases[] = {{13, 4}, {12, 0xFFFFFFFFu}, {0x80000000u, 1}, {0x7FFFFFFFu, 0x7FFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
    WriteHostFile(dir_ / "bad.dat", OneRecordArchive("m", c.offset, c.size, "DATA"));  // 16 bytes
    EXPECT_EQ(Run("extract " + Quoted(dir_ / "bad.dat") + " " + Quoted(dir_ / "out")), 1);
    EXPECT_NE(err_.find("'m'"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "m"));
  }
  // The count promises two records, but the file stops after the first one's name, before its
  // offset. Records are counted from 1 in the message.
  WriteHostFile(dir_ / "short.dat", "\x02\x00\x01m"s);
  EXPECT_EQ(Run("list " + Quoted(dir_ / "short.dat")), 1);
  EXPECT_NE(err_.find("ends inside record 1"), std::string::npos) << err_;
}

TEST_F(ArchivePackTool, CreateRefusesWhatTheArchiveCannotHold) {
  // One more than the length byte can hold. No such file is made, so the name must be checked
  // before the file is opened.
  const std::string longName(256, 'n');
  EXPECT_EQ(Run("create " + Quoted(dir_ / "t.dat") + " " + Quoted(dir_ / longName)), 1);
  EXPECT_NE(err_.find("at most 255"), std::string::npos) << err_;

  std::ostringstream many;
  // One name over the limit, and again none of the files exists.
  for (int i = 0; i < 1024; ++i) many << " f" << i;
  EXPECT_EQ(Run("create " + Quoted(dir_ / "t.dat") + many.str()), 1);
  EXPECT_NE(err_.find("at most 1023"), std::string::npos) << err_;

  WriteHostFile(dir_ / "a.scr", "a");
  fs::create_directories(dir_ / "sub");
  // Two files in different folders, but members are stored by base name and found without regard
  // to case, so the two would clash.
  WriteHostFile(dir_ / "sub" / "A.SCR", "A");
  EXPECT_EQ(Run("create " + Quoted(dir_ / "t.dat") + " " + Quoted(dir_ / "a.scr") + " " +
                Quoted(dir_ / "sub" / "A.SCR")),
            1);
  EXPECT_NE(err_.find("same member name"), std::string::npos) << err_;
  // Holds for all three refusals above, since each was to write the same t.dat.
  EXPECT_FALSE(fs::exists(dir_ / "t.dat"));

  // An unknown command or a missing argument gives 2, apart from the 1 for input that is refused.
  EXPECT_EQ(Run("frobnicate"), 2);
  EXPECT_EQ(Run("list"), 2);
}

}  // namespace
