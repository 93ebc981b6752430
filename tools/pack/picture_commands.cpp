// scr2png, png2scr, raw2png and png2raw: the picture formats of the system
// to and from indexed PNG files, for drawing and checking the pictures in an
// ordinary paint program.
//
// The system keeps colours as the VGA DAC does, six bits a component. A PNG
// gets them widened to eight bits as round(c x 255 / 63) and gives them back
// narrowed as round(c x 63 / 255), so every six-bit value survives the trip.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands.hpp"
#include "png_file.hpp"

namespace pack {

namespace {

namespace fs = std::filesystem;

using Dac = std::array<uint8_t, 768>;  // 256 x red, green, blue, 0..63

// The SCR header: plane line width (a quarter of the pixel width), line
// count, palette flag; then the palette when the flag is 1, then the planes.
constexpr size_t kScrHeaderBytes = 5;
constexpr size_t kPaletteBytes = 768;
constexpr uint32_t kMaxPlaneBytes = 65535;  // the reader forms W x H in 16 bits
constexpr uintmax_t kMaxScrBytes = kScrHeaderBytes + kPaletteBytes + 4 * kMaxPlaneBytes;
constexpr uintmax_t kMaxPaletteFileBytes = 1u << 20;
constexpr uint8_t kDosEndOfFile = 26;

uint8_t Widen(uint8_t c6) { return static_cast<uint8_t>((c6 * 255 + 31) / 63); }
uint8_t Narrow(uint8_t c8) { return static_cast<uint8_t>((c8 * 63 + 127) / 255); }

void WidenInto(const Dac& dac, IndexedImage& image) {
  for (size_t i = 0; i < 256; ++i) {
    for (size_t k = 0; k < 3; ++k) image.palette[i][k] = Widen(dac[3 * i + k]);
  }
  image.paletteSize = 256;
}

Dac NarrowFrom(const IndexedImage& image) {
  Dac dac{};
  for (int i = 0; i < image.paletteSize; ++i) {
    for (size_t k = 0; k < 3; ++k) dac[3 * size_t(i) + k] = Narrow(image.palette[i][k]);
  }
  return dac;
}

std::vector<uint8_t> ReadFile(const std::string& path, uintmax_t maxBytes, const char* what) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ToolError("'" + path + "' is not a readable file");
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) throw ToolError("cannot get the size of '" + path + "': " + ec.message());
  if (size > maxBytes) {
    throw ToolError("'" + path + "' is " + std::to_string(size) + " bytes long, more than " + what +
                    " can be (" + std::to_string(maxBytes) + " bytes)");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot open '" + path + "'");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<uintmax_t>(in.gcount()) != size) throw ToolError("cannot read '" + path + "'");
  return bytes;
}

// Written beside the target and renamed, so a failure never leaves half a file.
void WriteFile(const std::string& path, std::string_view bytes) {
  const std::string tmpPath = path + ".tmp";
  {
    std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("cannot create '" + tmpPath + "'");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(tmpPath, ec);
      throw ToolError("cannot write '" + tmpPath + "'");
    }
  }
  std::error_code ec;
  fs::rename(tmpPath, path, ec);
  if (ec) {
    fs::remove(tmpPath, ec);
    throw ToolError("cannot rename '" + tmpPath + "' to '" + path + "'");
  }
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A width or height on the command line: 1..65535, decimal digits only.
uint16_t ParseSide(const std::string& text, const char* what) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || next != end || value == 0 || value > 65535) {
    throw ToolError(std::string(what) + " '" + text + "' is not a number from 1 to 65535");
  }
  return static_cast<uint16_t>(value);
}

// ---- SCR ------------------------------------------------------------------

IndexedImage DecodeScr(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kScrHeaderBytes) {
    throw ToolError("'" + path + "' is " + std::to_string(bytes.size()) +
                    " bytes long, shorter than the 5-byte header of a screen picture");
  }
  const uint32_t w = bytes[0] | uint32_t{bytes[1]} << 8;
  const uint32_t h = bytes[2] | uint32_t{bytes[3]} << 8;
  const uint8_t flag = bytes[4];
  if (flag > 1) {
    throw ToolError("'" + path + "' has palette flag " + std::to_string(flag) +
                    "; only 0 (no palette) and 1 (a palette follows) are known");
  }
  if (w == 0 || h == 0) {
    throw ToolError("'" + path + "' is an empty picture (" + std::to_string(w) + " x " +
                    std::to_string(h) + " plane bytes)");
  }
  const uint32_t plane = w * h;
  if (plane > kMaxPlaneBytes) {
    throw ToolError("'" + path + "': a plane of " + std::to_string(w) + " x " + std::to_string(h) +
                    " = " + std::to_string(plane) + " bytes is larger than 65535 bytes");
  }
  const size_t expected = kScrHeaderBytes + kPaletteBytes * flag + 4 * size_t{plane};
  if (bytes.size() != expected) {
    throw ToolError("'" + path + "' is " + std::to_string(bytes.size()) + " bytes long; a " +
                    std::to_string(4 * w) + " x " + std::to_string(h) + " picture " +
                    (flag ? "with" : "without") + " a palette is " + std::to_string(expected));
  }

  Dac dac{};
  size_t at = kScrHeaderBytes;
  if (flag == 1) {
    int above = 0;
    for (size_t i = 0; i < kPaletteBytes; ++i) {
      if (bytes[at + i] > 63) ++above;
      dac[i] = bytes[at + i] & 63;  // the DAC keeps the low six bits
    }
    if (above) {
      std::fprintf(stderr,
                   "vexil97-pack: warning: '%s' has %d palette values above 63; their low six "
                   "bits are kept, as the VGA does\n",
                   path.c_str(), above);
    }
    at += kPaletteBytes;
  } else {
    std::fprintf(stderr,
                 "vexil97-pack: warning: '%s' has no palette; the system shows it all black, and "
                 "so does the PNG\n",
                 path.c_str());
  }

  IndexedImage image;
  image.width = 4 * w;
  image.height = h;
  image.pixels.resize(size_t{image.width} * h);
  WidenInto(dac, image);
  // Plane k holds the pixels whose x is k, k + 4, k + 8, ...
  for (uint32_t k = 0; k < 4; ++k) {
    const uint8_t* planeBytes = bytes.data() + at + size_t{k} * plane;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t b = 0; b < w; ++b) {
        image.pixels[size_t{y} * image.width + 4 * b + k] = planeBytes[size_t{y} * w + b];
      }
    }
  }
  return image;
}

std::vector<uint8_t> EncodeScr(const std::string& path, const IndexedImage& image) {
  if (image.width % 4 != 0) {
    throw ToolError("'" + path + "' is " + std::to_string(image.width) +
                    " pixels wide; a screen picture's width is a multiple of 4");
  }
  const uint32_t w = image.width / 4;
  const uint32_t h = image.height;
  if (uint64_t{w} * h > kMaxPlaneBytes) {
    throw ToolError("'" + path + "' is " + std::to_string(image.width) + " x " + std::to_string(h) +
                    " pixels; a plane of a screen picture holds at most " +
                    "65535 bytes (376 x 308 is the full desktop screen)");
  }
  const uint32_t plane = w * h;
  std::vector<uint8_t> bytes;
  bytes.reserve(kScrHeaderBytes + kPaletteBytes + 4 * size_t{plane});
  bytes.push_back(static_cast<uint8_t>(w & 0xFF));
  bytes.push_back(static_cast<uint8_t>(w >> 8));
  bytes.push_back(static_cast<uint8_t>(h & 0xFF));
  bytes.push_back(static_cast<uint8_t>(h >> 8));
  bytes.push_back(1);
  const Dac dac = NarrowFrom(image);
  bytes.insert(bytes.end(), dac.begin(), dac.end());
  for (uint32_t k = 0; k < 4; ++k) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t b = 0; b < w; ++b) {
        bytes.push_back(image.pixels[size_t{y} * image.width + 4 * b + k]);
      }
    }
  }
  return bytes;
}

// ---- palette files --------------------------------------------------------

// A palette file as the system reads it: lines end at a carriage return
// (a line feed after it belongs to it); a JASC-PAL file has that exact first
// line, three header lines and values 0..255, any other file three header
// lines and values 0..63; then 768 numbers, separated by any bytes up to 32.
// A byte 26 ends the file. Where the system would quietly read black (a
// short file, line feeds alone) or stop with an error (a bad number), the
// converter refuses the file and says why.
Dac ParsePaletteFile(const std::string& path, const std::vector<uint8_t>& file) {
  const size_t end =
      static_cast<size_t>(std::find(file.begin(), file.end(), kDosEndOfFile) - file.begin());
  const std::string_view text(reinterpret_cast<const char*>(file.data()), end);

  const size_t firstEnd = text.find('\r');
  const std::string_view firstLine = text.substr(0, std::min<size_t>(firstEnd, 255));
  const bool jasc = firstEnd != std::string_view::npos && firstLine == "JASC-PAL";
  const int maxValue = jasc ? 255 : 63;

  size_t at = 0;
  for (int line = 1; line <= 3; ++line) {
    const size_t cr = text.find('\r', at);
    if (cr == std::string_view::npos) {
      const bool bareLineFeeds = text.find('\n') != std::string_view::npos;
      throw ToolError("'" + path + "' ends inside header line " + std::to_string(line) +
                      (bareLineFeeds ? ": its lines end with a line feed alone, and the system "
                                       "only ends a line at a carriage return (CR LF)"
                                     : ""));
    }
    at = cr + 1;
    if (at < text.size() && text[at] == '\n') ++at;
  }

  Dac dac{};
  static constexpr const char* kComponent[] = {"red", "green", "blue"};
  for (size_t n = 0; n < dac.size(); ++n) {
    while (at < text.size() && static_cast<uint8_t>(text[at]) <= 32) ++at;
    if (at == text.size()) {
      throw ToolError("'" + path + "' ends after " + std::to_string(n) +
                      " numbers; a palette has 768 (256 colours of red, green, blue)");
    }
    const size_t start = at;
    while (at < text.size() && static_cast<uint8_t>(text[at]) > 32) ++at;
    const std::string_view token = text.substr(start, at - start);
    const std::string where = "colour " + std::to_string(n / 3) + " " + kComponent[n % 3];

    std::string_view digits = token;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    long value = 0;
    const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (!allDigits) {
      throw ToolError("'" + path + "', " + where + ": '" + std::string(token.substr(0, 40)) +
                      "' is not a number");
    }
    for (char c : digits) value = std::min(value * 10 + (c - '0'), 100000L);
    if (negative) value = -value;
    if (value < 0 || value > maxValue) {
      throw ToolError("'" + path + "', " + where + ": " + std::string(token.substr(0, 40)) +
                      " is outside 0.." + std::to_string(maxValue) +
                      (jasc ? " (a JASC-PAL palette)"
                            : " (a plain palette of six-bit values: the first line is not "
                              "exactly JASC-PAL)"));
    }
    // A JASC-PAL value becomes its DAC value as the system turns it: divided by 4.
    dac[n] = static_cast<uint8_t>(jasc ? value / 4 : value);
  }
  return dac;
}

std::string JascPalette(const Dac& dac) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (size_t i = 0; i < 256; ++i) {
    text += std::to_string(Widen(dac[3 * i])) + " " + std::to_string(Widen(dac[3 * i + 1])) + " " +
            std::to_string(Widen(dac[3 * i + 2])) + "\r\n";
  }
  return text;
}

}  // namespace

int ScrToPng(Args args) {
  const std::vector<uint8_t> bytes = ReadFile(args[0], kMaxScrBytes, "a screen picture");
  WriteIndexedPng(args[1], DecodeScr(args[0], bytes));
  return 0;
}

int PngToScr(Args args) {
  const IndexedImage image = ReadIndexedPng(args[0]);
  WriteFile(args[1], EncodeScr(args[0], image));
  return 0;
}

int RawToPng(Args args) {
  const std::string& rawPath = args[0];
  const uint16_t w = ParseSide(args[1], "width");
  const uint16_t h = ParseSide(args[2], "height");
  const size_t pixels = size_t{w} * h;
  std::error_code ec;
  const uintmax_t size = fs::file_size(rawPath, ec);
  if (!ec && size != pixels) {
    throw ToolError("'" + rawPath + "' is " + std::to_string(size) + " bytes long; a " +
                    std::to_string(w) + " x " + std::to_string(h) + " picture is " +
                    std::to_string(pixels));
  }
  const std::vector<uint8_t> raw = ReadFile(rawPath, pixels, "a picture of that size");
  const std::vector<uint8_t> paletteFile =
      ReadFile(args[3], kMaxPaletteFileBytes, "a palette file");
  IndexedImage image;
  image.width = w;
  image.height = h;
  image.pixels = raw;
  WidenInto(ParsePaletteFile(args[3], paletteFile), image);
  WriteIndexedPng(args[4], image);
  return 0;
}

int PngToRaw(Args args) {
  // The reader takes sides up to 65535, the largest the system can be given.
  const IndexedImage image = ReadIndexedPng(args[0]);
  WriteFile(args[1], image.pixels);
  WriteFile(args[2], JascPalette(NarrowFrom(image)));
  return 0;
}

}  // namespace pack
