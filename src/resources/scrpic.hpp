#pragma once
// ScreenImage: full-screen pictures for the tweaked planar modes. An SCR file
// holds four plane blocks exactly as display memory holds them, with an
// optional palette in front:
//
//   offset 0   W, bytes of one line within one plane, unsigned 16-bit LE
//   offset 2   H, lines, unsigned 16-bit LE
//   offset 4   palette flag: 0 none, 1 a palette follows
//   offset 5   768 palette bytes (red, green, blue 0..63), only when flagged
//   then       four blocks of W * H bytes, planes 0, 1, 2, 3
//
// W and H are used only through their 16-bit product: each block goes to
// display memory as one run from PageOffset, so a picture shows as drawn
// only when W is the mode's BytesPerLine. Nothing clips a block longer than
// the page.
//
// The file is found through the resource archive, its size is checked
// before anything else is read, and the palette is handed back to the
// caller, never written to the adapter: the shell blacks out the palette,
// loads the picture into the invisible screen and then fades it in.
#include <cstdint>
#include <string_view>

#include "display/draw.hpp"
#include "display/palette.hpp"
#include "display/vidmode.hpp"
#include "resources/archive.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class ScreenImage {
 public:
  // What the heap has free in one block when the shell loads its pictures,
  // on a PC with 640 KB and DOS loaded high. A plane block (at most 65,535
  // bytes) always fits; the test stays because the heap may be smaller.
  static constexpr uint32_t kLargestFreeBlockBytes = 560 * 1024;
  // The header: W, H and the palette flag.
  static constexpr uint32_t kHeaderBytes = 5;

  ScreenImage(pc::Machine& machine, ResourceArchive& archive, VideoMode& video, Draw& draw);
  ScreenImage(const ScreenImage&) = delete;
  ScreenImage& operator=(const ScreenImage&) = delete;

  // Loads name with its extension forced to SCR (pulpit, pulpit.bmp ->
  // PULPIT.SCR) into display memory at the current page and returns its
  // palette (all zero when the file has none). False, with display memory
  // and palette untouched, when there is no such file, when its size is
  // not 5 + 768 * flag + 4 * (W * H mod 65536), or when the heap has no
  // block for one plane. A file shorter than its header or a palette that
  // ends early ends the program with error 100; an OS read error with its
  // own code. A plane block that ends early is not reported: the rest of
  // the run shows what the buffer held before. Leaves plane 3 selected.
  bool LoadScreenPicture(std::string_view name, Palette& palette);

 private:
  uint32_t LargestFreeBlock() const { return kLargestFreeBlockBytes; }

  pc::Machine& machine_;
  ResourceArchive& archive_;
  VideoMode& video_;
  Draw& draw_;
};

}  // namespace vexil
