#pragma once
// The DOS services the program uses: one current directory (the data
// folder), read-only files by handle, the command line, the time of day,
// Random, exit with exit hooks and the run-time error report.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/error_place.hpp"

namespace pc {

class Machine;

// DOS error codes the services return (0 = success).
namespace dos_error {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kReadFault = 30;
// Run-time library codes used in the error report.
inline constexpr uint16_t kReadPastEnd = 100;
inline constexpr uint16_t kInvalidNumber = 106;
inline constexpr uint16_t kHeapOverflow = 203;
}  // namespace dos_error

struct TimeOfDay {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Dos {
 public:
  using Handle = uint16_t;
  static constexpr int kMaxOpenFiles = 15;  // FILES=20 less the five standard handles

  Dos(Machine& machine, std::filesystem::path dataDir, std::vector<std::string> args);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Byte files. Names are matched without regard to case; a name that would
  // leave the data folder (a ".." part, an absolute path, a drive) is not
  // found. Each returns a DOS error code.
  uint16_t Open(std::string_view name, Handle& handle);
  uint16_t Read(Handle handle, std::span<uint8_t> buffer, size_t& bytesRead);
  uint16_t Seek(Handle handle, uint32_t position);
  uint16_t FileSize(Handle handle, uint32_t& size);
  uint16_t Close(Handle handle);
  // The host path a DOS name resolves to, or empty when it does not exist
  // or would leave the data folder.
  std::filesystem::path Resolve(std::string_view name) const;

  const std::filesystem::path& DataDir() const { return dataDir_; }

  // ParamStr(1): empty when there is none.
  std::string FirstArgument() const;

  // The clock of the BIOS: 18.2 ticks a second since midnight, so the time of
  // day moves in steps of about 55 ms.
  void SetStartTime(TimeOfDay t);
  uint32_t BiosTicks() const;
  TimeOfDay GetTime() const;

  // Randomize and Random(n) of the run-time library.
  void Randomize();
  uint16_t Random(uint16_t n);
  uint32_t RandSeed() const { return randSeed_; }

  // Exit hooks run once, last added first, before the program ends.
  void AddExitHook(std::function<void()> hook);
  [[noreturn]] void Exit(int code);
  // "Runtime error N at SSSS:OOOO." on the text console, then Exit(N).
  [[noreturn]] void RuntimeError(uint16_t code, ErrorPlace place);

 private:
  struct OpenFile;
  OpenFile* Find(Handle h);
  void RunExitHooks();

  Machine& machine_;
  std::filesystem::path dataDir_;
  std::vector<std::string> args_;
  std::map<Handle, OpenFile*> files_;
  double startSecondsOfDay_ = 0;
  uint32_t randSeed_ = 0;
  std::vector<std::function<void()>> exitHooks_;
  bool exiting_ = false;
};

}  // namespace pc
