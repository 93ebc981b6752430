// The fuzz entries (see entries.hpp): shared by the libFuzzer targets in
// fuzz/ and by the stored-case test in tests/resources/fuzzcase_test.cpp.
#include "entries.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "display/draw.hpp"
#include "display/palette.hpp"
#include "display/vidmode.hpp"
#include "music/modplay.hpp"
#include "pc/exit.hpp"
#include "pc/host/headless/script.hpp"
#include "pc/machine.hpp"
#include "resources/arcfmt.hpp"
#include "resources/archive.hpp"
#include "resources/datafile.hpp"
#include "resources/rawpic.hpp"
#include "resources/scrpic.hpp"

namespace vexil::fuzz {

namespace {

namespace fs = std::filesystem;

// The exception thrown here is unrelated to pc::ProgramExit, so the feeders' catch blocks let it
// through and it reaches the caller as a finding. The message argument is built before the test,
// even when the condition holds.
void Require(bool holds, const std::string& what) {
  if (!holds) throw InvariantBroken(what);
}

// A host that never paces, never composes a frame and has no sound.
class QuietHost : public pc::Host {
 public:
  // The time handed back is 10 ms past the machine's own clock, so it follows virtual time and the
  // host's wall clock plays no part.
  pc::Nanoseconds Service(pc::Machine& m) override { return m.NowNs() + 10 * pc::kNsPerMs; }
  bool WantsFrame(pc::Nanoseconds) override { return false; }
  void FrameComposed(const pc::FrameBuffer&, pc::Nanoseconds) override {}
  pc::AudioSink& Audio() override { return audio_; }

 private:
  pc::NoAudio audio_;
};

// This process's data folder: made on first use, emptied before each input,
// removed when the process ends normally.
class DataFolder {
 public:
  // The function-local static is built by the first call and destroyed at normal exit. A process
  // that crashes leaves its folder behind.
  static DataFolder& Get() {
    static DataFolder folder;
    return folder;
  }

  const fs::path& Path() const { return path_; }

  // Empties the folder but keeps the folder itself. Errors go into ec, so a file that cannot be
  // removed raises no filesystem exception here.
  void Clear() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_, ec)) fs::remove_all(entry.path(), ec);
  }

  void Write(const std::string& name, Bytes bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a bad state, so this one test covers both opening
    // and writing.
    Require(static_cast<bool>(out), "cannot write " + (path_ / name).string());
  }

 private:
  DataFolder() {
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's files. Ids are reused,
    // so a folder left by an earlier process is removed before this one is created.
    path_ = base / ("vexil97-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(path_, ec);
    fs::create_directories(path_);
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  fs::path path_;
};

// A fresh emulated PC on the emptied data folder.
struct Rig {
  // Must stay above machine: members are built in declaration order, and the machine's constructor
  // is handed this host.
  QuietHost host;
  pc::Machine machine;

  Rig() : machine(Config(), host) {}

  static pc::MachineConfig Config() {
    // Clearing happens while the machine is being constructed, so input files have to be written
    // after the rig exists. Building a second rig also wipes the files of the first, since both
    // use the same folder.
    DataFolder::Get().Clear();
    pc::MachineConfig config;
    config.dataDir = DataFolder::Get().Path();
    config.startTime = pc::TimeOfDay{12, 0, 0, 0};
    return config;
  }
  void Write(const std::string& name, Bytes bytes) { DataFolder::Get().Write(name, bytes); }
};

// The modules that draw pictures, in the desktop mode.
struct DisplayRig : Rig {
  // The order of these members matters, because draw is constructed from video. The machine they
  // all take belongs to the base class and is therefore ready before them.
  VideoMode video{machine};
  Draw draw{machine, video};
  PaletteControl palette{machine};
  ResourceArchive archive{machine};

  DisplayRig() {
    archive.ArchiveInit();
    video.DisplayInit();
    video.SetTweakedMode(kDesktopMode, 376);
  }

  // Copies the four planes, so that a snapshot taken before a load can be compared with display
  // memory afterwards.
  std::array<std::vector<uint8_t>, 4> Planes() {
    std::array<std::vector<uint8_t>, 4> planes;
    for (int p = 0; p < 4; ++p) {
      const auto plane = std::as_const(machine.vga()).Plane(p);
      planes[p].assign(plane.begin(), plane.end());
    }
    return planes;
  }
};

// Low byte first: 0x1234 is appended as 34 12. PutLe32 relies on this and sends the low word
// before the high one.
void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, static_cast<uint16_t>(v));
  PutLe16(out, static_cast<uint16_t>(v >> 16));
}

// ---------------------------------------------------------------------------
// The archive.

void CheckDirectory(const ResourceArchive& archive) {
  // This has to come first, since the next line dereferences the optional directory.
  Require(archive.InUse() && archive.Directory().has_value(), "opened, yet no directory");
  const auto& dir = *archive.Directory();
  Require(archive.EntryCount() <= arcfmt::kMaxEntries, "more entries than the reader knows");
  // Slot 0 is not a file. Its size field carries the entry count and the files start at index 1,
  // so an archive of three entries has a directory of four.
  Require(dir.size() == size_t{archive.EntryCount()} + 1, "directory size is not count + 1");
  Require(dir.front().size == archive.EntryCount(), "entry 0 does not hold the count");
  for (size_t i = 1; i < dir.size(); ++i) {
    Require(dir[i].name.size() <= arcfmt::kMaxNameLength, "a name longer than 255 bytes");
    Require(std::none_of(dir[i].name.begin(), dir[i].name.end(),
                         [](char c) { return c >= 'a' && c <= 'z'; }),
            "a listed name is not upper-cased");
  }
}

// The size the first entry of that name records.
std::optional<int32_t> ListedSize(const ResourceArchive& archive, const std::string& upperName) {
  // The directory is dereferenced without a test, so the archive must already be open. FeedArchive
  // makes sure of that by running CheckDirectory first.
  const auto& dir = *archive.Directory();
  // The search starts past the count slot and stops at the first match, so with duplicate names
  // the earliest entry decides.
  for (size_t i = 1; i < dir.size(); ++i) {
    if (dir[i].name == upperName) return dir[i].size;
  }
  return std::nullopt;
}

void ReadMember(ResourceArchive& archive, const std::string& name) {
  const int32_t size = archive.ArchiveFileSize(name);
  // Listed names are upper-case, so the name is converted before the comparison. A name that is
  // not listed skips the check.
  if (const auto listed = ListedSize(archive, ResourceArchive::UpperName(name))) {
    Require(size == *listed, "ArchiveFileSize of " + name + " is not the first entry's size");
  }
  DataFile file;
  if (!archive.ArchiveOpenFile(file, name)) return;
  // The size comes from the input and may be negative or huge. The clamp turns -1 into an empty
  // buffer and 1000000 into 4096 bytes, which bounds the memory one input can claim.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int32_t>(size, 0, 4096)));
  size_t got = 0;
  (void)file.Read(buffer, got);
  // The result of the read is ignored, because a failed read is acceptable. Only the reported
  // count has to stay within the buffer.
  Require(got <= buffer.size(), "a read gave more bytes than asked for");
  archive.ArchiveCloseFile(file);
}

// ---------------------------------------------------------------------------
// SCR pictures.

constexpr char kPictureFile[] = "PULPIT.SCR";

// Loads PULPIT.SCR, whose bytes are input wherever they are kept, and checks
// the promises of LoadScreenPicture: a refusal changes nothing, a load puts
// the palette and the four blocks where they belong.
void LoadPicture(DisplayRig& rig, Bytes input) {
  ScreenImage screen(rig.machine, rig.archive, rig.video, rig.draw);
  const auto before = rig.Planes();
  Palette palette;
  // A filler value in every byte makes a change by a refused load visible. The refusal branch
  // compares against a second palette filled the same way.
  palette.fill(0x2A);
  const bool loaded = screen.LoadScreenPicture("pulpit.bmp", palette);
  if (!loaded) {
    Palette untouched;
    untouched.fill(0x2A);
    Require(palette == untouched, "a refused picture changed the palette");
    Require(rig.Planes() == before, "a refused picture changed display memory");
    return;
  }
  // The size test passed: the file holds the header, flag palettes and four blocks.
  Require(input.size() >= ScreenImage::kHeaderBytes, "loaded a file shorter than its header");
  const uint8_t flag = input[4];
  // The two header words are multiplied as unsigned 32-bit values and cut to 16 bits, so 300 x 300
  // = 90000 gives a block of 24464. Without the widening, large words would be promoted to int and
  // could overflow it.
  const uint16_t block = static_cast<uint16_t>(uint32_t{uint16_t(input[0] | input[1] << 8)} *
                                               uint16_t(input[2] | input[3] << 8));
  // Starts as all zeros, so when the flag is 0 the loader must hand back a zeroed palette, not the
  // filler.
  Palette expected{};
  size_t at = ScreenImage::kHeaderBytes;
  if (flag != 0) {
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), kPaletteBytes, expected.begin());
    at += kPaletteBytes;  // one palette is read, whatever the flag
  }
  Require(palette == expected, "the palette handed back is not the file's");
  const uint16_t page = rig.video.Metrics.PageOffset;
  for (int k = 0; k < 4; ++k) {
    const auto plane = std::as_const(rig.machine.vga()).Plane(k);
    for (uint32_t i = 0; i < block; ++i) {
      // The four blocks lie back to back, one per plane. With a block of 100 bytes, byte 5 of
      // plane 2 is found 205 bytes after the start of the first block.
      const size_t from = at + static_cast<size_t>(k) * block + i;
      Require(from < input.size(), "a block lies past the end of a file of the right size");
      // The display offset wraps at 16 bits: page 0xFFF0 plus 0x20 lands at 0x0010. The exception
      // is thrown directly instead of through Require, so the message is built for a mismatch and
      // not for every byte compared.
      if (plane[static_cast<uint16_t>(page + i)] != input[from]) {
        throw InvariantBroken("plane " + std::to_string(k) + " byte " + std::to_string(i) +
                              " is not the file's");
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Scripts.

size_t LineCount(std::string_view text) {
  // Counts the text after the last newline as a line, even when it is empty: "a\n" has 2 lines and
  // an empty text has 1. An error reported at the very end of a script is therefore in range.
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

constexpr std::array kEntries = {
    Entry{"archive", FeedArchive},   Entry{"scrpic", FeedScreenPicture},
    Entry{"rawpic", FeedRawPicture}, Entry{"palette", FeedPalette},
    Entry{"modplay", FeedModule},    Entry{"script", FeedScript},
};

}  // namespace

void FeedArchive(Bytes input) {
  Rig rig;
  rig.Write(arcfmt::kArchiveName, input);
  ResourceArchive archive(rig.machine);
  archive.ArchiveInit();
  try {
    // Malformed content may end in pc::ProgramExit, but a plain false from this first open counts
    // as a broken promise.
    Require(archive.OpenArchive(arcfmt::kArchiveName), "the archive file did not open");
    CheckDirectory(archive);
    std::vector<std::string> names;
    const auto& dir = *archive.Directory();
    // At most four listed names are tried, which bounds the work for a large directory. They are
    // copied as strings, and the two fixed names are then added in lower and mixed case to
    // exercise the lookup.
    for (size_t i = 1; i < dir.size() && names.size() < 4; ++i) names.push_back(dir[i].name);
    names.insert(names.end(), {"pulpit.scr", "Missing.Bin"});
    for (const auto& name : names) ReadMember(archive, name);
    // The archive itself, when not listed, is the plain file of the input.
    if (!ListedSize(archive, "VEXIL97.DAT")) {
      Require(archive.ArchiveFileSize("vexil97.dat") == static_cast<int32_t>(input.size()),
              "the plain size of the archive file is not its length");
    }
    // With an archive already in use, another open has to return false.
    Require(!archive.OpenArchive(arcfmt::kArchiveName), "a second archive replaced the first");
  } catch (const pc::ProgramExit&) {
  }
}

void FeedScreenPicture(Bytes input) {
  {
    // Each half has its own scope, so this rig is gone before the second one empties the folder
    // they share.
    DisplayRig rig;
    rig.Write(kPictureFile, input);
    try {
      LoadPicture(rig, input);
    } catch (const pc::ProgramExit&) {
    }
  }
  {
    // The same bytes as the one member of an archive, listed with their size.
    std::vector<uint8_t> archive;
    const std::string_view name = kPictureFile;
    PutLe16(archive, 1);
    archive.push_back(static_cast<uint8_t>(name.size()));
    archive.insert(archive.end(), name.begin(), name.end());
    // The offset is worked out before its own bytes are appended. The count, name length and name
    // take 2 + 1 + 10 = 13 bytes, and the offset and size fields add 8, so the picture starts at
    // byte 21.
    PutLe32(archive, static_cast<uint32_t>(archive.size() + 2 * arcfmt::kNumberBytes));
    PutLe32(archive, static_cast<uint32_t>(input.size()));
    archive.insert(archive.end(), input.begin(), input.end());
    DisplayRig rig;
    rig.Write(arcfmt::kArchiveName, archive);
    try {
      // The new rig emptied the folder, so no plain PULPIT.SCR is left and a successful load has
      // to come from the archive.
      Require(rig.archive.OpenArchive(arcfmt::kArchiveName), "a one-member archive did not open");
      LoadPicture(rig, input);
    } catch (const pc::ProgramExit&) {
    }
  }
}

void FeedRawPicture(Bytes input) {
  // Zero-filled, so an input shorter than six bytes still gives valid parameters. An empty one
  // becomes a 1 x 1 picture at 0,0 with an empty file.
  std::array<uint8_t, 6> head{};
  std::copy_n(input.begin(), std::min(input.size(), head.size()), head.begin());
  const Bytes pixels = input.size() > head.size() ? input.subspan(head.size()) : Bytes{};
  // Masking and adding one keeps the side within 1 to 32: 0x00 gives 1 and 0xFF gives 32. The file
  // length is left independent of these sizes, so pictures that are too short or too long are
  // tried too.
  const auto width = static_cast<uint16_t>((head[0] & 31) + 1);
  const auto height = static_cast<uint16_t>((head[1] & 31) + 1);
  // The cast makes the position signed, so the bytes FF FF mean -1 and positions off the screen
  // are reached.
  const auto x = static_cast<int16_t>(head[2] | head[3] << 8);
  const auto y = static_cast<int16_t>(head[4] | head[5] << 8);

  DisplayRig rig;
  rig.Write("PIC.RAW", pixels);
  RawPicture raw(rig.machine, rig.draw, rig.palette);
  try {
    // Nothing is checked after drawing. For this entry a finding is a crash, a hang or a foreign
    // exception.
    raw.DrawRawPicture("pic.raw", width, height, x, y);
  } catch (const pc::ProgramExit&) {
  }
}

void FeedPalette(Bytes input) {
  DisplayRig rig;
  rig.Write("fuzz.pal", input);
  std::array<uint8_t, 16> picture{};
  // The 16 pixels take the values 0, 17, 34 up to 255, which spreads them from the first palette
  // index to the last.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 17);
  rig.Write("fuzz.raw", picture);
  RawPicture raw(rig.machine, rig.draw, rig.palette);
  try {
    raw.ShowRawPicture("fuzz", 4, 4);
  } catch (const pc::ProgramExit&) {
  }
}

void FeedModule(Bytes input) {
  Rig rig;
  rig.Write("hypn.mod", input);
  ModulePlayer player(rig.machine);
  // The two options are read from bytes that also remain part of the module, so the fuzzer can
  // vary them without a separate header. A first byte of 0x41 is odd and gives 1.
  const uint16_t pro = !input.empty() && (input[0] & 1) != 0;
  const uint16_t loop = input.size() > 1 && (input[1] & 1) != 0 ? ModulePlayer::kLoopForever : 0;
  try {
    player.ModInit();
    player.ModVolume(255, 192, 128, 64);
    int16_t status = -1;
    player.ModSetup(status, ModulePlayer::kNoSound, 22000, pro, loop, "hypn.mod");
    Require(status == ModulePlayer::kPlaying || status == ModulePlayer::kNotLoadable ||
                status == ModulePlayer::kOutOfMemory,
            "ModSetup gave status " + std::to_string(status));
    Require(player.Playing() == (status == ModulePlayer::kPlaying),
            "Playing() disagrees with the status");
    // For such a short input kNotLoadable is the one accepted answer, and even kOutOfMemory fails
    // here.
    if (input.size() < 1084)
      Require(status == ModulePlayer::kNotLoadable, "a file shorter than a header loaded");
    std::array<int16_t, 1000> samples{};
    // Six rounds of 1000 make 6000 samples. They are rendered whatever the status was, so Render
    // and ModStop are also exercised after a module that did not load.
    for (int chunk = 0; chunk < 6; ++chunk) player.Render(samples);
    player.ModStop();
    Require(!player.Playing(), "still playing after ModStop");
    // Ones are put in beforehand so that a Render that leaves the buffer untouched is caught.
    // After ModStop it has to write zeros.
    samples.fill(1);
    player.Render(samples);
    Require(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }),
            "sound after ModStop");
  } catch (const pc::ProgramExit&) {
  }
}

// Needs no emulated PC. There is no catch here either, so a pc::ProgramExit from the parser would
// escape, unlike in the other feeders.
void FeedScript(Bytes input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::optional<pc::ScriptError> error;
  const std::vector<pc::ScriptEvent> events = pc::ParseScript(text, error);
  if (error) {
    Require(events.empty(), "events beside an error");
    Require(error->line >= 1 && static_cast<size_t>(error->line) <= LineCount(text),
            "error on line " + std::to_string(error->line));
  } else {
    // The comparison is strict, so events that share a time pass as sorted.
    Require(std::is_sorted(events.begin(), events.end(),
                           [](const auto& a, const auto& b) { return a.atNs < b.atNs; }),
            "events out of order");
    Require(std::all_of(events.begin(), events.end(), [](const auto& e) { return e.atNs >= 0; }),
            "an event before time 0");
  }
}

std::span<const Entry> Entries() { return kEntries; }

// Compares the whole name, case included. The pointer refers to the constant table, so it stays
// valid and the caller does not own it.
const Entry* FindEntry(std::string_view name) {
  for (const Entry& e : kEntries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

}  // namespace vexil::fuzz
