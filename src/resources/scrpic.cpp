#include "resources/scrpic.hpp"

#include <array>
#include <new>
#include <span>
#include <vector>

#include "display/vgaregs.hpp"
#include "pc/machine.hpp"
#include "resources/iocheck.hpp"

namespace vexil {

namespace {

constexpr std::string_view kExtension = "SCR";
constexpr int kPlanes = 4;

uint16_t LoadU16(const std::array<uint8_t, 2>& b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

}  // namespace

ScreenImage::ScreenImage(pc::Machine& machine, ResourceArchive& archive, VideoMode& video,
                         Draw& draw)
    : machine_(machine), archive_(archive), video_(video), draw_(draw) {}

bool ScreenImage::LoadScreenPicture(std::string_view name, Palette& palette) {
  pc::Dos& dos = machine_.dos();
  const std::string fileName = ResourceArchive::ForceExtension(name, kExtension);

  DataFile file;
  if (!archive_.ArchiveOpenFile(file, fileName)) return false;

  std::array<uint8_t, 2> widthBytes{}, heightBytes{};
  uint8_t flag = 0;
  IoCheck(dos, file.ReadExact(widthBytes));
  IoCheck(dos, file.ReadExact(heightBytes));
  IoCheck(dos, file.ReadExact(std::span(&flag, 1)));

  // One plane block: W * H in 16 bits, for the size test and the buffer alike.
  const uint16_t blockBytes =
      static_cast<uint16_t>(uint32_t{LoadU16(widthBytes)} * LoadU16(heightBytes));
  const int32_t expectedBytes =
      static_cast<int32_t>(kHeaderBytes + kPaletteBytes * flag + kPlanes * uint32_t{blockBytes});
  if (archive_.ArchiveFileSize(fileName) != expectedBytes) {
    archive_.ArchiveCloseFile(file);
    return false;
  }

  // At most one palette is read, whatever the flag's value.
  Palette loaded{};
  if (flag != 0) IoCheck(dos, file.ReadExact(loaded));

  if (LargestFreeBlock() < blockBytes) {
    archive_.ArchiveCloseFile(file);
    return false;
  }
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(blockBytes, 0);
  } catch (const std::bad_alloc&) {
    dos.RuntimeError(pc::dos_error::kHeapOverflow, pc::ErrorPlace::Here());
  }

  // One read and one block move a plane, every plane from the page's start.
  // A short read leaves the rest of the buffer as the last plane left it.
  const uint16_t pageOffset = video_.Metrics.PageOffset;
  for (int plane = 0; plane < kPlanes; ++plane) {
    size_t bytesRead = 0;
    IoCheck(dos, file.Read(buffer, bytesRead));
    draw_.SelectPlane(static_cast<int16_t>(plane));
    for (uint32_t i = 0; i < blockBytes; ++i) {
      machine_.Poke(vga::kWindowSegment, static_cast<uint16_t>(pageOffset + i), buffer[i]);
    }
  }

  archive_.ArchiveCloseFile(file);
  palette = loaded;
  return true;
}

}  // namespace vexil
