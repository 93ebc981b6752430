#pragma once
// The subcommands of vexil97-pack. Each takes the arguments after its name
// and returns the process exit code; a failure it cannot go on from is
// thrown as a ToolError, which main reports.
#include <span>
#include <stdexcept>
#include <string>

namespace pack {

struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::span<const std::string>;

// The resource archive (archive_commands.cpp).
int CreateArchive(Args args);
int ListArchive(Args args);
int ExtractArchive(Args args);

// Pictures to and from indexed PNG (picture_commands.cpp).
int ScrToPng(Args args);
int PngToScr(Args args);
int RawToPng(Args args);
int PngToRaw(Args args);

}  // namespace pack
