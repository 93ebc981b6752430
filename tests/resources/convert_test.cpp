// The picture converters of vexil97-pack (scr2png, png2scr, raw2png,
// png2raw), driven as a user runs them: the built tool in the build folder,
// on the built pictures and on small files made here.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The build passes the folder in as a macro. kTool is made from kData, so kData has to stand
// first: constants in one source file are initialised in the order they are written.
const fs::path kData = VEXIL_DATA_DIR;
const fs::path kTool = kData / "vexil97-pack";

// A file that cannot be opened reads as an empty string, not as an error, so the tests check the
// tool's exit code before they compare files.
std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes on return, so the bytes are written out before
// the tool starts.
void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Single quotes keep blanks, backslashes and dollar signs from the shell. The path itself must
// hold no single quote, which would end the quoting.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A PNG written by libpng itself, indexed or RGB.
bool WritePng(const fs::path& path, int width, int height, bool indexed,
              const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& colourMap = {}) {
  // libpng's simplified interface wants the structure zeroed and its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = indexed ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
  // Three bytes make one entry: a map of 768 bytes has 256 entries, one of 6 bytes has 2.
  image.colormap_entries = indexed ? static_cast<png_uint_32>(colourMap.size() / 3) : 0;
  // The first 0 keeps the samples as the 8-bit values they are; the second, the row stride, means
  // rows packed without padding. libpng returns 0 on failure.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                                 indexed ? colourMap.data() : nullptr) != 0;
}

// The palette of an indexed PNG, as 8-bit red, green, blue.
std::vector<uint8_t> PngColourMap(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Has to stand between begin and finish: the two size macros below work from this format, and
  // finish_read converts to it.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> map(PNG_IMAGE_COLORMAP_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, map.data())) return {};
  // The buffer was sized before the pixels were read; finish_read leaves the number of entries it
  // filled in colormap_entries, and the rest is cut off.
  map.resize(image.colormap_entries * 3);
  return map;
}

// Five bytes, low byte first: a width of 256 gives 00 01. The width counts bytes per line in one
// plane, a quarter of the width in pixels. The braces build the string byte by byte, so zero bytes
// stay in it.
std::string ScrHeader(uint16_t w, uint16_t h, uint8_t flag) {
  return {char(w & 0xFF), char(w >> 8), char(h & 0xFF), char(h >> 8), char(flag)};
}

// The header says 256 whatever colours is, so a smaller count makes a file that ends early. Entry
// i is i, 255 - i, 0.
std::string JascPalette(int colours, const char* lineEnd = "\r\n") {
  std::string text = "JASC-PAL"s + lineEnd + "0100" + lineEnd + "256" + lineEnd;
  for (int i = 0; i < colours; ++i) {
    text += std::to_string(i) + " " + std::to_string(255 - i) + " 0" + lineEnd;
  }
  return text;
}

// Gives each test an empty folder of its own. A test puts its input there, calls Run, and then
// compares the files the tool left; err_ holds the last run's error text for the failure messages.
class PictureConverters : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so dir_ is never used while empty.
    if (!fs::exists(kTool)) GTEST_SKIP() << kTool << " is not built";
    scratch_.emplace("vexil97-convert-");
    dir_ = scratch_->path();
  }

  // Runs the tool in the test's folder, so relative paths lie there. Returns
  // the exit code, -1 for a crash.
  int Run(const std::vector<std::string>& arguments) {
    // The cd happens in the shell that system starts, so the test's own current folder stays as it
    // was. The tool's path has to be absolute to be found after it.
    std::string command = "cd " + Quoted(dir_) + " && " + Quoted(kTool);
    for (const auto& a : arguments) command += " " + Quoted(a);
    // Both names are relative to the folder just entered, and each run overwrites them.
    command += " >stdout 2>stderr";
    const int status = std::system(command.c_str());
    err_ = ReadHostFile(dir_ / "stderr");
    // The status is the shell's. A tool killed by a signal gives neither 0 nor 1, the two codes
    // these tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::optional<testing_support::ScratchDir> scratch_;
  fs::path dir_;
  std::string err_;
};

// The bytes can only match if narrowing undoes widening: 10 widens to 40 (40.48), and 40 narrows
// to 10 (9.88).
TEST_F(PictureConverters, ScreenPicturesSurviveScrToPngAndBack) {
  for (const char* name : {"vexl97.scr", "pulpit.scr"}) {
    const fs::path built = kData / name;
    if (!fs::exists(built)) GTEST_SKIP() << built << " is not built";
    ASSERT_EQ(Run({"scr2png", built.string(), "picture.png"}), 0) << err_;
    ASSERT_EQ(Run({"png2scr", "picture.png", "again.scr"}), 0) << err_;
    EXPECT_EQ(ReadHostFile(dir_ / "again.scr"), ReadHostFile(built)) << name;
  }
}

// The desktop as a raw picture with a JASC-PAL palette converts to the very
// PNG its SCR gives; the drive window's picture and the logo come back from
// PNG byte for byte, the logo's palette too.
TEST_F(PictureConverters, RawPicturesSurviveRawToPngAndBack) {
  const fs::path desktop = kData / "pulpit.scr";
  if (!fs::exists(desktop)) GTEST_SKIP() << desktop << " is not built";
  ASSERT_EQ(Run({"scr2png", desktop.string(), "desktop.png"}), 0) << err_;
  // desktop.pal serves twice: for the way back below and as the palette of OKNO.RAW in the cases,
  // so this run has to come first.
  ASSERT_EQ(Run({"png2raw", "desktop.png", "desktop.raw", "desktop.pal"}), 0) << err_;
  // A raw picture has no header, so its size is given by hand; the tool refuses one whose length
  // is not width x height.
  ASSERT_EQ(Run({"raw2png", "desktop.raw", "376", "308", "desktop.pal", "fromraw.png"}), 0) << err_;
  EXPECT_EQ(ReadHostFile(dir_ / "fromraw.png"), ReadHostFile(dir_ / "desktop.png"));

  struct Case {
    std::string raw, width, height, palette;
  };
  // Full paths throughout, because the test reads these files too, and its current folder is not
  // dir_.
  const Case cases[] = {
      {(kData / "OKNO.RAW").string(), "199", "110", (dir_ / "desktop.pal").string()},
      {(kData / "logow.raw").string(), "320", "200", (kData / "logow.pal").string()}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"raw2png", c.raw, c.width, c.height, c.palette, "picture.png"}), 0)
        << c.raw << ": " << err_;
    ASSERT_EQ(Run({"png2raw", "picture.png", "again.raw", "again.pal"}), 0) << err_;
    EXPECT_EQ(ReadHostFile(dir_ / "again.raw"), ReadHostFile(c.raw)) << c.raw;
    // The palette must match as text, so header, spacing and line ends count as well as the
    // numbers.
    EXPECT_EQ(ReadHostFile(dir_ / "again.pal"), ReadHostFile(c.palette)) << c.palette;
  }
}

// Six-bit colours widen as round(c x 255 / 63); eight-bit ones narrow as
// round(c x 63 / 255); a JASC-PAL value is divided by 4 as the system does.
TEST_F(PictureConverters, ColoursWidenAndNarrowByRounding) {
  std::string palette;
  // Entry i is the grey i % 64, so the 64 six-bit values come four times over.
  for (int i = 0; i < 256; ++i) palette += std::string(3, char(i % 64));
  // One byte per line in each of four planes makes a picture of 4 x 1 pixels: 5 bytes of header,
  // 768 of palette, 4 of pixels.
  WriteHostFile(dir_ / "all.scr", ScrHeader(1, 1, 1) + palette + "\x01\x02\x03\x04"s);
  ASSERT_EQ(Run({"scr2png", "all.scr", "all.png"}), 0) << err_;
  const auto widened = PngColourMap(dir_ / "all.png");
  // The picture uses four colours, yet all 256 entries must be in the PNG. The check also guards
  // the indexing below.
  ASSERT_EQ(widened.size(), 768u);
  // Entry c holds the value c, so its red is at 3 * c: 32 gives 129.52, so 130. No value falls on
  // an exact half, so the direction lround takes there never matters.
  for (int c = 0; c < 64; ++c)
    EXPECT_EQ(widened[size_t(3 * c)], std::lround(c * 255.0 / 63.0)) << c;
  // Plane k holds the pixels at x = k, k + 4, ...
  ASSERT_EQ(Run({"png2raw", "all.png", "all.raw", "all.pal"}), 0) << err_;
  EXPECT_EQ(ReadHostFile(dir_ / "all.raw"), "\x01\x02\x03\x04"s);

  std::vector<uint8_t> map;
  // Red rises while green falls, so both run through all 256 values, in opposite order.
  for (int c = 0; c < 256; ++c) map.insert(map.end(), {uint8_t(c), uint8_t(255 - c), 7});
  ASSERT_TRUE(WritePng(dir_ / "eight.png", 4, 1, true, {0, 1, 2, 3}, map));
  ASSERT_EQ(Run({"png2scr", "eight.png", "eight.scr"}), 0) << err_;
  const std::string scr = ReadHostFile(dir_ / "eight.scr");
  ASSERT_EQ(scr.size(), 5u + 768u + 4u);
  for (int c = 0; c < 256; ++c) {
    // The palette starts after the 5-byte header. For c = 100 the red is 24.71, so 25. The cast
    // keeps the byte from being read as a signed char.
    EXPECT_EQ(uint8_t(scr[size_t(5 + 3 * c)]), std::lround(c * 63.0 / 255.0)) << c;
    EXPECT_EQ(uint8_t(scr[size_t(5 + 3 * c + 1)]), std::lround((255 - c) * 63.0 / 255.0)) << c;
  }

  // The same colours written as a plain palette (six-bit values, numbers
  // spread over lines and tabs) and as a JASC-PAL one (values up to 3 above
  // four times as much) give the same picture.
  WriteHostFile(dir_ / "four.raw", "\x00\x01\x02\xFF"s);
  // Three header lines, the blank one included, come before the numbers. The first is not
  // JASC-PAL, so the values are taken as six-bit.
  std::string plain = "Trovalux palette\r\nversion 1\r\n\r\n";
  std::string jasc = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int i = 0; i < 256; ++i) {
    // Entry 5 is 5, 35, 58 in the plain file and 21, 140, 235 in the other; dividing by 4 and
    // dropping the rest gives the same three numbers.
    const int r = i % 64, g = (i * 7) % 64, b = 63 - i % 64;
    // In every third entry a line end stands between green and blue, so a reader that took one
    // colour per line would fail.
    plain += std::to_string(r) + "\t" + std::to_string(g) + (i % 3 ? " " : "\r\n") +
             std::to_string(b) + "\r\n";
    jasc += std::to_string(4 * r + i % 4) + " " + std::to_string(4 * g) + " " +
            std::to_string(4 * b + 3) + "\r\n";
  }
  WriteHostFile(dir_ / "plain.pal", plain);
  WriteHostFile(dir_ / "jasc.pal", jasc);
  ASSERT_EQ(Run({"raw2png", "four.raw", "2", "2", "plain.pal", "plain.png"}), 0) << err_;
  ASSERT_EQ(Run({"raw2png", "four.raw", "2", "2", "jasc.pal", "jasc.png"}), 0) << err_;
  EXPECT_EQ(ReadHostFile(dir_ / "plain.png"), ReadHostFile(dir_ / "jasc.png"));
}

// Bad input: a clear message naming the problem, exit code 1, no output file.
TEST_F(PictureConverters, RefusesBadInputWithAReason) {
  // make puts the input into an empty folder, arguments go to Run, message is a part of the
  // expected error text, and output is the file that must not appear.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> arguments;
    const char* message;
    const char* output;
  };
  // A complete palette, so that the cases using it can fail only through the picture or its size.
  // The lambdas hold it by reference.
  const std::string goodPalette = JascPalette(256);
  const Case cases[] = {
      {"an RGB PNG",
       [](const fs::path& d) { WritePng(d / "rgb.png", 4, 1, false, std::vector<uint8_t>(12, 9)); },
       {"png2scr", "rgb.png", "out.scr"},
       "not an indexed",
       "out.scr"},
      {"an RGB PNG as a raw picture",
       [](const fs::path& d) { WritePng(d / "rgb.png", 4, 1, false, std::vector<uint8_t>(12, 9)); },
       {"png2raw", "rgb.png", "out.raw", "out.pal"},
       "not an indexed",
       "out.raw"},
      {"a width that is not a multiple of 4",
       [](const fs::path& d) {
         // The map has two entries, so index 1 is valid and the width is the only thing wrong.
         WritePng(d / "six.png", 6, 1, true, std::vector<uint8_t>(6, 1),
                  std::vector<uint8_t>(6, 0));
       },
       {"png2scr", "six.png", "out.scr"},
       "multiple of 4",
       "out.scr"},
      {"a PNG cut short",
       [](const fs::path& d) {
         std::vector<uint8_t> pixels(64 * 64);
         // The indices stay within 0..250, inside the map of 256 entries.
         for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 % 251);
         std::vector<uint8_t> map(768, 40);
         WritePng(d / "whole.png", 64, 64, true, pixels, map);
         const std::string bytes = ReadHostFile(d / "whole.png");
         // Half the file still holds the whole PNG signature, so the message must be about the
         // early end, not about the kind of file.
         WriteHostFile(d / "cut.png", bytes.substr(0, bytes.size() / 2));
       },
       {"png2scr", "cut.png", "out.scr"},
       "ends early",
       "out.scr"},
      {"a text file as a PNG",
       [](const fs::path& d) { WriteHostFile(d / "text.png", "hello"); },
       {"png2scr", "text.png", "out.scr"},
       "not a PNG",
       "out.scr"},
      {"a missing PNG",
       [](const fs::path&) {},
       {"png2raw", "none.png", "out.raw", "out.pal"},
       "not a readable file",
       "out.raw"},
      {"an SCR shorter than its header",
       [](const fs::path& d) { WriteHostFile(d / "tiny.scr", "\x5E\x00\x34"s); },
       {"scr2png", "tiny.scr", "out.png"},
       "header",
       "out.png"},
      {"an SCR one byte too long",
       [](const fs::path& d) {
         // 1 x 2 bytes in four planes make 8, and flag 0 means no palette, so the ninth byte is
         // one too many.
         WriteHostFile(d / "long.scr", ScrHeader(1, 2, 0) + std::string(8 + 1, '\0'));
       },
       {"scr2png", "long.scr", "out.png"},
       "bytes long",
       "out.png"},
      {"an SCR with palette flag 2",
       [](const fs::path& d) {
         // 1536 is twice 768: the length would fit a flag that counted palettes, so the flag
         // itself has to be refused.
         WriteHostFile(d / "flag.scr", ScrHeader(1, 1, 2) + std::string(1536 + 4, '\0'));
       },
       {"scr2png", "flag.scr", "out.png"},
       "palette flag 2",
       "out.png"},
      {"an SCR plane over 65535 bytes",
       [](const fs::path& d) { WriteHostFile(d / "huge.scr", ScrHeader(256, 256, 0)); },
       {"scr2png", "huge.scr", "out.png"},
       "larger than 65535",
       "out.png"},
      {"a raw picture of another size",
       [&](const fs::path& d) {
         WriteHostFile(d / "five.raw", "12345");
         WriteHostFile(d / "good.pal", goodPalette);
       },
       {"raw2png", "five.raw", "2", "2", "good.pal", "out.png"},
       "bytes long",
       "out.png"},
      {"a width that is not a number",
       [&](const fs::path& d) {
         WriteHostFile(d / "four.raw", "1234");
         WriteHostFile(d / "good.pal", goodPalette);
       },
       {"raw2png", "four.raw", "2x", "2", "good.pal", "out.png"},
       "not a number",
       "out.png"},
      {"a width of 0",
       [&](const fs::path& d) {
         WriteHostFile(d / "four.raw", "1234");
         WriteHostFile(d / "good.pal", goodPalette);
       },
       {"raw2png", "four.raw", "0", "4", "good.pal", "out.png"},
       "from 1 to 65535",
       "out.png"},
      {"a palette that ends early",
       [](const fs::path& d) {
         WriteHostFile(d / "four.raw", "1234");
         // 100 colours are 300 numbers, the count the message must give.
         WriteHostFile(d / "short.pal", JascPalette(100));
       },
       {"raw2png", "four.raw", "2", "2", "short.pal", "out.png"},
       "ends after 300",
       "out.png"},
      {"a palette token that is not a number",
       [](const fs::path& d) {
         WriteHostFile(d / "four.raw", "1234");
         // The second character is the letter O. A reader that stopped at the first non-digit
         // would take the token as 1.
         WriteHostFile(d / "typo.pal", "JASC-PAL\r\n0100\r\n256\r\n1O 0 0\r\n");
       },
       {"raw2png", "four.raw", "2", "2", "typo.pal", "out.png"},
       "'1O' is not a number",
       "out.png"},
      {"a plain palette value above 63",
       [](const fs::path& d) {
         WriteHostFile(d / "four.raw", "1234");
         // In small letters the first line does not mark a JASC-PAL file, so 64 is not divided by
         // 4 and is one too high.
         WriteHostFile(d / "plain.pal", "jasc-pal\r\n\r\n\r\n64 0 0\r\n");
       },
       {"raw2png", "four.raw", "2", "2", "plain.pal", "out.png"},
       "outside 0..63",
       "out.png"},
      {"a palette with line feeds alone",
       [](const fs::path& d) {
         WriteHostFile(d / "four.raw", "1234");
         WriteHostFile(d / "unix.pal", JascPalette(256, "\n"));
       },
       {"raw2png", "four.raw", "2", "2", "unix.pal", "out.png"},
       "line feed alone",
       "out.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that a file left by one cannot pass for the output of the next. It
    // must exist again before Run, which changes into it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(dir_);
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    EXPECT_EQ(Run(c.arguments), 1);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(dir_ / c.output));
  }
}

// Wherever a PNG ends, it is refused, never a crash.
TEST_F(PictureConverters, RefusesAPngCutAnywhere) {
  const fs::path desktop = kData / "pulpit.scr";
  if (!fs::exists(desktop)) GTEST_SKIP() << desktop << " is not built";
  ASSERT_EQ(Run({"scr2png", desktop.string(), "whole.png"}), 0) << err_;
  const std::string bytes = ReadHostFile(dir_ / "whole.png");
  // Nothing, a signature one byte short, the signature alone, the first chunk's length and type,
  // the end of that chunk (8 + 25), a few bytes into the next, the file without its 12-byte IEND
  // chunk, and all but the last byte.
  std::vector<size_t> cuts = {0, 7, 8, 16, 33, 40, bytes.size() - 12, bytes.size() - 1};
  // Steps of about a ninth of the file spread further cuts over it; at stays below the size, so at
  // least one byte is missing.
  for (size_t at = 57; at < bytes.size(); at += bytes.size() / 9) cuts.push_back(at);
  for (size_t cut : cuts) {
    WriteHostFile(dir_ / "cut.png", bytes.substr(0, cut));
    EXPECT_EQ(Run({"png2scr", "cut.png", "out.scr"}), 1) << "cut at " << cut << ": " << err_;
    EXPECT_EQ(Run({"png2raw", "cut.png", "out.raw", "out.pal"}), 1) << "cut at " << cut;
  }
}

}  // namespace
