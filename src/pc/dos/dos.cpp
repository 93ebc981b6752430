/*
 * Serves file, clock, random number and exit requests from host facilities while charging virtual
 * time to the machine. Open turns a name into a host path through Resolve and stores an OpenFile
 * under a handle, which Read, Seek, FileSize and Close look up in files_. The clock adds the
 * machine's virtual time to a starting time of day, and GetTime and Randomize both derive from
 * BiosTicks. Exit and RuntimeError run the hooks and then leave by throwing ProgramExit, so
 * callers must let that exception through.
 */
#include "pc/dos/dos.hpp"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "pc/exit.hpp"
#include "pc/machine.hpp"

namespace pc {

// Owned by files_ through a raw pointer and deleted by Close or the destructor. The size is taken
// once at opening; position is the DOS file pointer, kept apart from the stream's own.
struct Dos::OpenFile {
  std::ifstream stream;
  uint32_t size = 0;
  uint32_t position = 0;
};

namespace {

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // 18.2065 Hz
// The ticks in 24 hours, 1,573,040, after which the count starts again at 0.
constexpr uint32_t kTicksPerDay = 0x1800B0;

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // casts.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

Dos::Dos(Machine& machine, std::filesystem::path dataDir, std::vector<std::string> args)
    : machine_(machine), dataDir_(std::move(dataDir)), args_(std::move(args)) {
  // The time of day starts from the host's local time unless a run fixes it.
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  startSecondsOfDay_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

Dos::~Dos() {
  for (auto& [h, f] : files_) delete f;
}

// Walks the name one part at a time and takes the spelling of the directory entry that matches, so
// DATA\A.TXT can find data/a.txt on a case-sensitive host. Should two entries differ only in case,
// the first one listed wins.
std::filesystem::path Dos::Resolve(std::string_view name) const {
  if (name.empty()) return {};
  if (name.size() >= 2 && name[1] == ':') return {};               // a drive
  if (name.front() == '\\' || name.front() == '/') return {};      // absolute
  std::filesystem::path dir = dataDir_;
  size_t start = 0;
  // The <= lets a trailing separator produce one more, empty part, which is then refused: "A\" is
  // not found.
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    const bool last = end == name.size();
    if (part.empty() || part == "." || part == "..") return {};
    std::error_code ec;
    std::filesystem::path found;
    // With ec given, a directory that cannot be opened yields no entries and ends as not found.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (EqualNoCase(entry.path().filename().string(), part)) {
        found = entry.path();
        break;
      }
    }
    if (found.empty()) return {};
    if (!last && !std::filesystem::is_directory(found, ec)) return {};
    if (last && !std::filesystem::is_regular_file(found, ec)) return {};
    dir = found;
    if (last) return found;
    start = end + 1;
  }
  return {};
}

uint16_t Dos::Open(std::string_view name, Handle& handle) {
  machine_.Charge(cost::kFileServiceNs);
  std::filesystem::path path = Resolve(name);
  if (path.empty()) return dos_error::kFileNotFound;
  // Checked after the name, so a missing file reports not found even when all handles are taken.
  if (static_cast<int>(files_.size()) >= kMaxOpenFiles) return dos_error::kTooManyOpenFiles;
  auto* f = new OpenFile;
  f->stream.open(path, std::ios::binary);
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (!f->stream || ec) {
    delete f;
    return dos_error::kAccessDenied;
  }
  // Positions are 32 bits wide, so a larger host file appears to end at 0xFFFFFFFF bytes.
  f->size = static_cast<uint32_t>(std::min<uintmax_t>(size, 0xFFFFFFFFu));
  // The lowest free number is used, so a closed handle's number can soon refer to another file.
  Handle h = 5;  // 0-4 are the standard handles
  while (files_.count(h)) ++h;
  files_[h] = f;
  handle = h;
  return dos_error::kNone;
}

Dos::OpenFile* Dos::Find(Handle h) {
  auto it = files_.find(h);
  return it == files_.end() ? nullptr : it->second;
}

uint16_t Dos::Read(Handle handle, std::span<uint8_t> buffer, size_t& bytesRead) {
  bytesRead = 0;
  OpenFile* f = Find(handle);
  machine_.Charge(cost::kFileServiceNs);
  if (!f) return dos_error::kInvalidHandle;
  // Reading at or past the end succeeds with bytesRead 0; callers must test the count to notice
  // the end.
  if (f->position >= f->size || buffer.empty()) return dos_error::kNone;
  size_t want = std::min<size_t>(buffer.size(), f->size - f->position);
  // An earlier short read leaves the stream's end and fail flags set, and the read would then
  // fail. The seek is needed because Seek changes only position.
  f->stream.clear();
  f->stream.seekg(f->position);
  f->stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
  bytesRead = static_cast<size_t>(f->stream.gcount());
  f->position += static_cast<uint32_t>(bytesRead);
  machine_.Charge(cost::kFileByteNs * static_cast<Nanoseconds>(bytesRead));
  // A short count by itself is no error; only a stream gone bad is.
  if (bytesRead < want && f->stream.bad()) return dos_error::kReadFault;
  return dos_error::kNone;
}

uint16_t Dos::Seek(Handle handle, uint32_t position) {
  OpenFile* f = Find(handle);
  machine_.Charge(cost::kServiceCallNs);
  if (!f) return dos_error::kInvalidHandle;
  f->position = position;  // past the end is allowed; reads there give nothing
  return dos_error::kNone;
}

uint16_t Dos::FileSize(Handle handle, uint32_t& size) {
  OpenFile* f = Find(handle);
  machine_.Charge(cost::kServiceCallNs);
  if (!f) return dos_error::kInvalidHandle;
  size = f->size;
  return dos_error::kNone;
}

uint16_t Dos::Close(Handle handle) {
  machine_.Charge(cost::kServiceCallNs);
  auto it = files_.find(handle);
  if (it == files_.end()) return dos_error::kInvalidHandle;
  delete it->second;
  files_.erase(it);
  return dos_error::kNone;
}

std::string Dos::FirstArgument() const { return args_.empty() ? std::string() : args_.front(); }

// Sets the time at virtual time zero, not at the moment of the call: time already run is added on
// top.
void Dos::SetStartTime(TimeOfDay t) {
  startSecondsOfDay_ = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

uint32_t Dos::BiosTicks() const {
  double seconds = startSecondsOfDay_ + static_cast<double>(machine_.NowNs()) / kNsPerSecond;
  // Noon is 43200 seconds, which gives 786520 ticks after the fraction is dropped.
  auto ticks = static_cast<uint64_t>(seconds * kTicksPerSecond);
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

TimeOfDay Dos::GetTime() const {
  // DOS turns the tick count into a time with a resolution of one tick.
  uint32_t ticks = BiosTicks();
  // Truncation here and in BiosTicks can show a time just before the exact one: 786520 ticks give
  // 4319999 hundredths, so noon reads as 11:59:59.99.
  auto centis = static_cast<uint64_t>(ticks * 100.0 / kTicksPerSecond);
  TimeOfDay t;
  t.hour = static_cast<uint8_t>(centis / 360000 % 24);
  t.minute = static_cast<uint8_t>(centis / 6000 % 60);
  t.second = static_cast<uint8_t>(centis / 100 % 60);
  t.hundredths = static_cast<uint8_t>(centis % 100);
  return t;
}

void Dos::Randomize() {
  machine_.Charge(cost::kServiceCallNs);
  TimeOfDay t = GetTime();
  // One byte per field: 11:59:59.99 gives 0x0B3B3B63. Equal clock readings give equal random
  // sequences.
  randSeed_ = (uint32_t{t.hour} << 24) | (uint32_t{t.minute} << 16) | (uint32_t{t.second} << 8) | t.hundredths;
}

uint16_t Dos::Random(uint16_t n) {
  // The run-time library's linear congruential generator; the high half of
  // the product picks a value in 0..n-1 uniformly.
  randSeed_ = randSeed_ * 134775813u + 1u;
  if (n == 0) return 0;
  return static_cast<uint16_t>((uint64_t{randSeed_} * n) >> 32);
}

void Dos::AddExitHook(std::function<void()> hook) { exitHooks_.push_back(std::move(hook)); }

void Dos::RunExitHooks() {
  // A hook that ends the program itself comes back here and must not start the hooks again.
  if (exiting_) return;
  exiting_ = true;
  while (!exitHooks_.empty()) {
    auto hook = std::move(exitHooks_.back());
    // Removed before it is called, so no hook runs twice and one added by a running hook is next.
    exitHooks_.pop_back();
    hook();
  }
}

void Dos::Exit(int code) {
  RunExitHooks();
  throw ProgramExit{code};
}

void Dos::RuntimeError(uint16_t code, ErrorPlace place) {
  RunExitHooks();  // the music stops and the pointer routine goes before the report
  char text[64];
  // The longest report has 33 characters and fits the buffer.
  std::snprintf(text, sizeof text, "Runtime error %u at %04X:%04X.", code, place.segment, place.offset);
  machine_.console().WriteLn(text);
  throw ProgramExit{code};
}

}  // namespace pc
