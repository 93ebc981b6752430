// vexil97-pack: the host-side tool that builds and takes apart the data
// files of Vexil 97. Each subcommand is one row of the table below.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"

namespace {

// Looks up the first command-line argument in a constant table, checks the number of remaining
// arguments against the row found, and runs that row's function with them. The function's result
// becomes the exit code, while an exception it throws becomes a message on stderr and exit code 1.
// A missing or unknown command and a wrong argument count give 2. The usage text is printed from
// the same table, so a new row makes a command both callable and listed.
constexpr int kUsageError = 2;
constexpr int kInputError = 1;

// Both limits are inclusive and leave out the command's own name. The picture commands index args
// without checking its size, so minArgs must cover every index the function uses.
struct Subcommand {
  std::string_view name;
  std::string_view arguments;  // shown in the usage text
  std::string_view summary;
  size_t minArgs;
  size_t maxArgs;  // kUnlimited for a list of files
  int (*run)(pack::Args);
};

constexpr size_t kUnlimited = static_cast<size_t>(-1);

constexpr Subcommand kSubcommands[] = {
    {"create", "OUT.dat [FILE...]", "pack the files into a resource archive (names: base names)", 1,
     kUnlimited, pack::CreateArchive},
    {"list", "ARCHIVE", "print each member's name, offset and size", 1, 1, pack::ListArchive},
    {"extract", "ARCHIVE DIR", "write each member into DIR", 2, 2, pack::ExtractArchive},
    {"scr2png", "FILE.scr OUT.png", "a screen picture as an indexed PNG with its palette", 2, 2,
     pack::ScrToPng},
    {"png2scr", "IN.png OUT.scr",
     "an indexed PNG (width a multiple of 4) as a screen picture with its palette", 2, 2,
     pack::PngToScr},
    {"raw2png", "FILE.raw W H FILE.pal OUT.png",
     "a W x H raw picture in the colours of a palette file (JASC-PAL or plain) as a PNG", 5, 5,
     pack::RawToPng},
    {"png2raw", "IN.png OUT.raw OUT.pal",
     "an indexed PNG as a raw picture and a JASC-PAL palette file", 3, 3, pack::PngToRaw},
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: vexil97-pack COMMAND ARGUMENTS...\n\ncommands:\n");
  for (const auto& c : kSubcommands) {
    // A string_view carries a length and promises no terminating zero, so each one is printed with
    // a precision, which printf takes as an int.
    std::fprintf(to, "  %.*s %.*s\n      %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.arguments.size()), c.arguments.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
  }
}

const Subcommand* FindSubcommand(std::string_view name) {
  for (const auto& c : kSubcommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kUsageError;
  }
  const std::string_view name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  const Subcommand* command = FindSubcommand(name);
  if (!command) {
    std::fprintf(stderr, "vexil97-pack: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return kUsageError;
  }
  try {
    // Args is only a view, so this vector must live until run returns. For "list A.dat" argc is 3
    // and args holds one string.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (args.size() < command->minArgs || args.size() > command->maxArgs) {
      std::fprintf(stderr, "usage: vexil97-pack %s %.*s\n", argv[1],
                   static_cast<int>(command->arguments.size()), command->arguments.data());
      return kUsageError;
    }
    return command->run(args);
  } catch (const pack::ToolError& e) {
    // The handlers are tried in order, so the two derived types must stand before std::exception.
    std::fprintf(stderr, "vexil97-pack %s: %s\n", argv[1], e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vexil97-pack %s: out of memory\n", argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexil97-pack %s: %s\n", argv[1], e.what());
  }
  return kInputError;
}
