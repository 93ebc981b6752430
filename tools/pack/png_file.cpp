// Indexed PNG files through libpng's own reader and writer.
//
// libpng reports a fatal error by longjmp back to the setjmp of its caller.
// Every function below that calls setjmp keeps only plain data in its frame,
// and the error handler formats its message into a plain buffer, so a jump
// never skips a destructor. The objects that own memory live in the callers,
// which libpng never jumps across.
#include "png_file.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "commands.hpp"

namespace pack {

namespace {

namespace fs = std::filesystem;

// Turns a PNG held in memory into one palette index per byte, and writes such a picture back to a
// file. The session classes own the libpng structures, and small functions that return false on a
// libpng error make the calls that may jump. The public functions own the buffers and turn false
// into a ToolError, using the message left in the session. Reading must go in order: header,
// checks on type and size, row setup, pixel buffer, rows, then palette.
constexpr uintmax_t kMaxFileBytes = 64u << 20;
// Bounds the pixel buffer, because a small compressed file can declare a huge picture. 65535 x
// 1024 is 67107840 pixels and passes; 65535 x 1025 is 67173375 and is refused.
constexpr uint64_t kMaxPixels = 64u << 20;
constexpr uint32_t kMaxSide = 65535;  // the system's sizes are 16-bit
constexpr size_t kMessageBytes = 256;

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

// What the jumping functions touch of a libpng session: plain data only.
struct Session {
  png_structp png;
  png_infop info;
  char message[kMessageBytes];
};

// The error pointer is the session's message array, so the size passed to snprintf must stay the
// size of that array; longer texts are cut. libpng requires that an error handler does not return,
// hence the jump.
void ReportError(png_structp png, png_const_charp text) {
  auto* message = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(message, kMessageBytes, "%s", text);
  png_longjmp(png, 1);
}

// With a null handler libpng would print warnings to stderr itself; this one drops them and the
// work goes on.
void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // position never exceeds size, so the subtraction cannot wrap, as position + count could.
  // png_error does not return, so the copy below runs only when enough bytes remain.
  if (count > source->size - source->position) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

struct Header {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  int colourType;
};

bool ReadHeader(Session& s, MemorySource& source, Header& header) {
  // setjmp gives 0 when first called and 1 when ReportError jumps back. The jump target is valid
  // only while this function is running, so each function that makes such libpng calls sets its
  // own.
  if (setjmp(png_jmpbuf(s.png))) return false;
  // libpng keeps the address of source and uses it again for the rows, so source must outlive this
  // call.
  png_set_read_fn(s.png, &source, ReadFromMemory);
  // Must come before png_read_info, which checks the declared sides against these limits.
  png_set_user_limits(s.png, kMaxSide, kMaxSide);
  png_read_info(s.png, s.info);
  int interlace = 0, compression = 0, filter = 0;
  png_get_IHDR(s.png, s.info, &header.width, &header.height, &header.bitDepth, &header.colourType,
               &interlace, &compression, &filter);
  return true;
}

bool StartRows(Session& s, int bitDepth, size_t& rowBytes) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  // Unpacks 1, 2 and 4-bit pixels to a byte each without scaling, so index 3 stays 3.
  if (bitDepth < 8) png_set_packing(s.png);
  png_set_interlace_handling(s.png);
  // Applies the settings above, so they must come first. Only then does png_get_rowbytes give the
  // unpacked length: a row of 10 four-bit pixels is 5 bytes in the file and 10 here.
  png_read_update_info(s.png, s.info);
  rowBytes = png_get_rowbytes(s.png, s.info);
  return true;
}

bool ReadRows(Session& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, rows);
  // Reads on to the end chunk, so a file cut off after its pixels still fails.
  png_read_end(s.png, nullptr);
  return true;
}

bool WriteAll(Session& s, std::FILE* file, const IndexedImage& image, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, file);
  png_set_IHDR(s.png, s.info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = {image.palette[i][0], image.palette[i][1], image.palette[i][2]};
  }
  // All 256 entries go out whatever paletteSize says, because a pixel may hold any index from 0 to
  // 255 and PNG does not allow one beyond the palette.
  png_set_PLTE(s.png, s.info, palette, 256);
  png_set_compression_level(s.png, 9);
  png_write_info(s.png, s.info);
  png_write_image(s.png, rows);
  png_write_end(s.png, nullptr);
  return true;
}

// Session{} zeroes the pointers first, so info is null when png could not be created. libpng holds
// a pointer to message inside this object, and the destructor frees both structures, so a copy
// must not exist.
struct ReadSession : Session {
  ReadSession() : Session{} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, ReportError, IgnoreWarning);
    if (png) info = png_create_info_struct(png);
    if (!png || !info) throw ToolError("libpng cannot start (out of memory)");
  }
  ~ReadSession() { png_destroy_read_struct(&png, &info, nullptr); }
  ReadSession(const ReadSession&) = delete;
  ReadSession& operator=(const ReadSession&) = delete;
};

struct WriteSession : Session {
  WriteSession() : Session{} {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, ReportError, IgnoreWarning);
    if (png) info = png_create_info_struct(png);
    if (!png || !info) throw ToolError("libpng cannot start (out of memory)");
  }
  ~WriteSession() { png_destroy_write_struct(&png, &info); }
  WriteSession(const WriteSession&) = delete;
  WriteSession& operator=(const WriteSession&) = delete;
};

std::vector<uint8_t> ReadPngBytes(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ToolError("'" + path + "' is not a readable file");
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) throw ToolError("cannot get the size of '" + path + "': " + ec.message());
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFileBytes) {
    throw ToolError("'" + path + "' is " + std::to_string(size) + " bytes long; at most " +
                    std::to_string(kMaxFileBytes) + " are taken");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot open '" + path + "'");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<uintmax_t>(in.gcount()) != size) throw ToolError("cannot read '" + path + "'");
  return bytes;
}

// The palette type has no case because the caller asks only after ruling it out.
const char* ColourTypeName(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY:
      return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB:
      return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return "RGB with alpha";
    default:
      return "of an unknown colour type";
  }
}

}  // namespace

IndexedImage ReadIndexedPng(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadPngBytes(path);
  // The length is tested first because png_sig_cmp reads eight bytes.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    throw ToolError("'" + path + "' is not a PNG file");
  }
  ReadSession s;
  MemorySource source{bytes.data(), bytes.size(), 0};
  auto fail = [&](const char* when) {
    return ToolError("'" + path + "': " + when + ": " + s.message);
  };
  Header header{};
  if (!ReadHeader(s, source, header)) throw fail("bad PNG header");
  if (header.colourType != PNG_COLOR_TYPE_PALETTE) {
    throw ToolError("'" + path + "' is " + ColourTypeName(header.colourType) +
                    ", not an indexed (palette) PNG; save it with a 256-colour palette");
  }
  if (uint64_t{header.width} * header.height > kMaxPixels) {
    throw ToolError("'" + path + "' is " + std::to_string(header.width) + " x " +
                    std::to_string(header.height) +
                    " pixels, too large for a picture of the "
                    "system");
  }
  size_t rowBytes = 0;
  if (!StartRows(s, header.bitDepth, rowBytes)) throw fail("bad PNG data");
  // The buffer is sized by width but the row pointers step by rowBytes, so the two must agree or
  // rows would be written outside it.
  if (rowBytes != header.width) throw ToolError("'" + path + "': unexpected PNG row layout");

  IndexedImage image;
  image.width = header.width;
  image.height = header.height;
  image.pixels.resize(size_t{header.width} * header.height);
  // These pointers lead into image.pixels, which must not be resized until the rows are read.
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y)
    rows[y] = image.pixels.data() + size_t{y} * rowBytes;
  if (!ReadRows(s, rows.data())) throw fail("bad PNG data");

  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(s.png, s.info, &palette, &count) != PNG_INFO_PLTE || !palette) {
    throw ToolError("'" + path + "' has no palette");
  }
  // The palette pointer refers to storage owned by the session, so the colours are copied out
  // before s is destroyed. Entries past count keep their initial black.
  image.paletteSize = std::min(count, 256);
  for (int i = 0; i < image.paletteSize; ++i) {
    image.palette[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  return image;
}

void WriteIndexedPng(const std::string& path, const IndexedImage& image) {
  // The row pointers below cover exactly width x height bytes, so the buffer must have that size.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != size_t{image.width} * image.height) {
    throw ToolError("cannot write an empty picture to '" + path + "'");
  }
  // The session and row table are made before the file is opened, so a throw from either leaves no
  // handle open and the target untouched.
  WriteSession s;
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    // libpng takes non-const rows but only reads them while writing.
    rows[y] = const_cast<png_bytep>(image.pixels.data() + size_t{y} * image.width);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw ToolError("cannot create '" + path + "'");
  const bool written = WriteAll(s, file, image, rows.data());
  // Closing flushes the last buffered bytes, so a full disk may show only here. It runs whether or
  // not WriteAll succeeded.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(path, ec);
    throw ToolError("cannot write '" + path + "'" + (written ? "" : std::string(": ") + s.message));
  }
}

}  // namespace pack
