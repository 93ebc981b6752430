// The pictures the build draws (tools/artwork), read back from the build
// folder as the system would find them: their formats, where each piece
// lies, and whether what the program draws on them can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kData = VEXIL_DATA_DIR;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

using Dac = std::array<uint8_t, 768>;

// An SCR picture with its planes put back together.
struct Picture {
  int width = 0;
  int height = 0;
  Dac dac{};
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

std::optional<Picture> LoadScr(const std::string& name) {
  const auto bytes = ReadBytes(kData / name);
  if (bytes.size() < 5 + 768 || bytes[4] != 1) return std::nullopt;
  const int w = bytes[0] | bytes[1] << 8, h = bytes[2] | bytes[3] << 8;
  if (bytes.size() != size_t(5 + 768 + 4 * w * h)) return std::nullopt;
  Picture p;
  p.width = 4 * w;
  p.height = h;
  std::copy_n(bytes.begin() + 5, 768, p.dac.begin());
  p.pixels.resize(size_t(p.width) * size_t(h));
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < h; ++y) {
      for (int b = 0; b < w; ++b) {
        p.pixels[size_t(y * p.width + 4 * b + k)] = bytes[size_t(5 + 768 + k * w * h + y * w + b)];
      }
    }
  }
  return p;
}

// Relative luminance of a palette entry, its six-bit values widened to eight
// bits as round(c x 255 / 63).
double Luminance(const Dac& dac, int index) {
  double linear[3];
  for (int k = 0; k < 3; ++k) {
    const double c = std::round(dac[size_t(3 * index + k)] * 255.0 / 63.0) / 255.0;
    linear[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
}

double Contrast(const Dac& dac, int a, int b) {
  const double la = Luminance(dac, a), lb = Luminance(dac, b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsBlack(const Dac& dac, int index) {
  return dac[size_t(3 * index)] == 0 && dac[size_t(3 * index + 1)] == 0 &&
         dac[size_t(3 * index + 2)] == 0;
}

constexpr int kDesktopColour = 2;
constexpr uint8_t kUiText = 0x00, kUiShadow = 0xFD, kUiDark = 0x99, kUiFace = 0xCA, kUiLight = 0xFF;

class BuiltPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_ = LoadScr("vexl97.scr");
    desktop_ = LoadScr("pulpit.scr");
    if (!boot_ || !desktop_) GTEST_SKIP() << "the pictures are not built in " << kData;
    drives_ = ReadBytes(kData / "OKNO.RAW");
    logo_ = ReadBytes(kData / "logow.raw");
  }
  std::optional<Picture> boot_, desktop_;
  std::vector<uint8_t> drives_, logo_;
};

TEST_F(BuiltPictures, FilesHaveTheSizesAndHeadersTheSystemChecks) {
  struct Case {
    const char* name;
    uintmax_t size;
  };
  for (const Case& c : {Case{"vexl97.scr", 116581}, Case{"pulpit.scr", 116581},
                        Case{"OKNO.RAW", 199 * 110}, Case{"logow.raw", 320 * 200}}) {
    EXPECT_EQ(fs::file_size(kData / c.name), c.size) << c.name;
  }
  for (const char* name : {"vexl97.scr", "pulpit.scr"}) {
    const auto bytes = ReadBytes(kData / name);
    ASSERT_GE(bytes.size(), 5u + 768u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 94) << name;
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 308) << name;
    EXPECT_EQ(bytes[4], 1) << name << ": the palette flag";
    EXPECT_TRUE(
        std::all_of(bytes.begin() + 5, bytes.begin() + 5 + 768, [](uint8_t v) { return v <= 63; }))
        << name << ": palette values are six-bit";
  }
}

TEST_F(BuiltPictures, LogoPaletteIsJascPalWithCrLfLines) {
  const auto bytes = ReadBytes(kData / "logow.pal");
  const std::string text(bytes.begin(), bytes.end());
  const std::string header = "JASC-PAL\r\n0100\r\n256\r\n";
  ASSERT_EQ(text.rfind(header, 0), 0u) << "the header";
  std::istringstream body(text.substr(header.size()));
  std::string line;
  int lines = 0;
  while (std::getline(body, line, '\n')) {
    ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << lines + 4 << " ends in CR LF";
    line.pop_back();
    std::istringstream numbers(line);
    int r = -1, g = -1, b = -1;
    std::string rest;
    ASSERT_TRUE(numbers >> r >> g >> b) << "line " << lines + 4 << ": '" << line << "'";
    EXPECT_FALSE(numbers >> rest) << "line " << lines + 4;
    for (int v : {r, g, b}) EXPECT_TRUE(v >= 0 && v <= 255) << "line " << lines + 4;
    ++lines;
  }
  EXPECT_EQ(lines, 256);
  EXPECT_EQ(text.back(), '\n');
}

// The pairs the windows and menus draw, text on ground.
TEST_F(BuiltPictures, DesktopPaletteKeepsEveryWindowTextLegible) {
  struct Pair {
    int text, ground;
    const char* where;
  };
  const Pair pairs[] = {
      {kUiText, kUiFace, "menu and button text on the face"},
      {kUiText, kUiShadow, "menu text on the highlight bar"},
      {255, 5, "drive and secrets window titles"},
      {17, 0, "exit messages on their black band"},
      {4, 0, "the halt text on its black band"},
      {17, 2, "the pointer on the desktop"},
      {18, 2, "the fault text on the desktop"},
      {7, 9, "the mail window's title"},
      {7, kUiFace, "the mail window's text"},
      {8, kUiFace, "the mail window's connection text"},
      {5, kUiFace, "the mail window's last line"},
      {17, 4, "the secrets window's text"},
  };
  for (const Pair& p : pairs) {
    EXPECT_GE(Contrast(desktop_->dac, p.text, p.ground), 3.0)
        << p.where << ": colour " << p.text << " on " << p.ground;
  }
  // Panels look raised: light over face over shadow, the button's dark edge darkest.
  EXPECT_GT(Luminance(desktop_->dac, kUiLight), Luminance(desktop_->dac, kUiFace));
  EXPECT_GT(Luminance(desktop_->dac, kUiFace), Luminance(desktop_->dac, kUiShadow));
  EXPECT_GT(Luminance(desktop_->dac, kUiShadow), Luminance(desktop_->dac, kUiDark));
}

TEST_F(BuiltPictures, DriveWindowPointerStandsOutOnEveryColourOfItsPicture) {
  const std::set<uint8_t> used(drives_.begin(), drives_.end());
  ASSERT_GT(used.size(), 4u);
  for (uint8_t c : used) {
    EXPECT_GE(Contrast(desktop_->dac, 7, c), 3.0) << "the pointer (7) over colour " << int(c);
  }
}

// Each icon must lie where its hotspot is tested. The runaway icon is carried
// off as columns 1..52 of rows 45..89 and its place cleared as columns 1..49,
// so its box is tighter than its hotspot.
TEST_F(BuiltPictures, DesktopIconsLieInsideTheirHotspots) {
  struct Box {
    const char* icon;
    int x1, y1, x2, y2;
  };
  const Box boxes[] = {{"drive", 7, 7, 50, 40},
                       {"runaway", 1, 45, 49, 89},
                       {"secrets", 1, 91, 50, 130},
                       {"mail", 1, 136, 50, 180}};
  std::vector<int> inside(std::size(boxes), 0);
  int strays = 0;
  for (int y = 0; y < 291; ++y) {
    for (int x = 0; x < desktop_->width; ++x) {
      if (desktop_->At(x, y) == kDesktopColour) continue;
      bool placed = false;
      for (size_t i = 0; i < std::size(boxes); ++i) {
        const Box& b = boxes[i];
        if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) {
          ++inside[i];
          placed = true;
        }
      }
      if (!placed && strays++ < 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") strays";
    }
  }
  EXPECT_EQ(strays, 0);
  for (size_t i = 0; i < std::size(boxes); ++i) {
    EXPECT_GT(inside[i], 300) << boxes[i].icon << " hotspot holds its icon";
  }
}

// The desktop loop paints the raised bar itself (rows 291..304) whenever the
// pointer is over it; the picture must look the same, or the bar jumps.
TEST_F(BuiltPictures, StartBarIsThePanelTheDesktopLoopPaints) {
  Picture expected = *desktop_;
  auto panel = [&](int x1, int y1, int x2, int y2, uint8_t light, uint8_t face, uint8_t shadow) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        uint8_t c = face;
        if (y == y2 && x > x1) c = shadow;
        if (x == x2 && y > y1) c = shadow;
        if (y == y1 || x == x1) c = light;
        expected.pixels[size_t(y * expected.width + x)] = c;
      }
    }
  };
  panel(0, 291, 375, 304, kUiLight, kUiFace, kUiShadow);
  panel(1, 292, 75, 302, kUiLight, kUiFace, kUiDark);  // "Jadlospis": 9 glyphs + 2, 9 rows + 1
  int differences = 0;
  for (int y = 291; y <= 304; ++y) {
    for (int x = 0; x < 376; ++x) {
      const bool label = x >= 2 && x <= 74 && y >= 293 && y <= 301;
      if (label) {
        const uint8_t c = desktop_->At(x, y);
        EXPECT_TRUE(c == kUiFace || c == kUiText || c == kUiShadow) << x << ", " << y;
      } else if (desktop_->At(x, y) != expected.At(x, y)) {
        ++differences;
      }
    }
  }
  EXPECT_EQ(differences, 0);
  // Below the panel, where the loop never paints: no desktop colour, so the
  // bar never shows a hole.
  for (int y = 305; y < 308; ++y) {
    for (int x = 0; x < 376; ++x) ASSERT_NE(desktop_->At(x, y), kDesktopColour) << x << ", " << y;
  }
}

TEST_F(BuiltPictures, BootPictureLeavesTheProgressBarRowsFree) {
  for (int y = 295; y < 308; ++y) {
    for (int x = 0; x < 376; ++x) ASSERT_EQ(boot_->At(x, y), 0) << x << ", " << y;
  }
  EXPECT_TRUE(IsBlack(boot_->dac, 0));
  // The splash itself is there above the bar.
  std::set<uint8_t> colours(boot_->pixels.begin(), boot_->pixels.begin() + 295 * 376);
  EXPECT_GT(colours.size(), 64u);
}

// The bar walks to the right in the order 191, 190, ..., 184, 49, 48, 21:
// each a colour of its own, brighter and brighter towards the head.
TEST_F(BuiltPictures, BootPaletteGivesTheProgressBarAGradient) {
  const int order[] = {191, 190, 189, 188, 187, 186, 185, 184, 49, 48, 21};
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_FALSE(IsBlack(boot_->dac, order[i])) << order[i];
    if (i > 0) {
      EXPECT_GT(Luminance(boot_->dac, order[i]), Luminance(boot_->dac, order[i - 1]))
          << order[i] << " after " << order[i - 1];
    }
  }
}

// Every piece of the drive picture (a run of pixels off the background that
// touch) lies inside one drive's rectangle or outside all of them, so no
// drive spills into its neighbour; and each rectangle holds a drive.
TEST_F(BuiltPictures, DrivePictureHasEachDriveInItsRectangle) {
  constexpr int kW = 199, kH = 110;
  ASSERT_EQ(drives_.size(), size_t(kW * kH));
  std::array<int, 256> counts{};
  for (uint8_t c : drives_) ++counts[c];
  const auto background = uint8_t(std::max_element(counts.begin(), counts.end()) - counts.begin());

  struct Rect {
    const char* drive;
    int x1, y1, x2, y2;  // on screen; the picture's pixel (i, j) lands at (71 + i, 31 + j)
  };
  const Rect rects[] = {{"A", 70, 31, 114, 71},  {"B", 115, 31, 159, 71}, {"C", 160, 31, 204, 71},
                        {"D", 205, 31, 250, 71}, {"E", 70, 81, 114, 121}, {"F", 115, 81, 159, 121}};
  auto rectOf = [&](int i, int j) {
    for (int r = 0; r < int(std::size(rects)); ++r) {
      const int x = 71 + i, y = 31 + j;
      if (x >= rects[r].x1 && x <= rects[r].x2 && y >= rects[r].y1 && y <= rects[r].y2) return r;
    }
    return -1;
  };

  std::vector<int> seen(drives_.size(), 0);
  std::vector<int> widest(std::size(rects), 0), tallest(std::size(rects), 0);
  for (int start = 0; start < kW * kH; ++start) {
    if (seen[size_t(start)] || drives_[size_t(start)] == background) continue;
    std::vector<int> stack{start};
    seen[size_t(start)] = 1;
    std::set<int> rectsTouched;
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int i = at % kW, j = at / kW;
      rectsTouched.insert(rectOf(i, j));
      minX = std::min(minX, i), maxX = std::max(maxX, i);
      minY = std::min(minY, j), maxY = std::max(maxY, j);
      const int next[4][2] = {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= kW || n[1] >= kH) continue;
        const int k = n[1] * kW + n[0];
        if (!seen[size_t(k)] && drives_[size_t(k)] != background) {
          seen[size_t(k)] = 1;
          stack.push_back(k);
        }
      }
    }
    EXPECT_EQ(rectsTouched.size(), 1u) << "the piece at (" << minX << ", " << minY << ")-(" << maxX
                                       << ", " << maxY << ") crosses a drive rectangle's edge";
    const int r = *rectsTouched.begin();
    if (rectsTouched.size() == 1 && r >= 0) {
      widest[size_t(r)] = std::max(widest[size_t(r)], maxX - minX + 1);
      tallest[size_t(r)] = std::max(tallest[size_t(r)], maxY - minY + 1);
    }
  }
  for (size_t r = 0; r < std::size(rects); ++r) {
    EXPECT_GE(widest[r], 30) << "drive " << rects[r].drive;
    EXPECT_GE(tallest[r], 10) << "drive " << rects[r].drive;
  }
}

// The logo's pixel (i, j) lands at byte j x 320 + i of mode 13h (counted
// from 1): its last column wraps to the next line's left edge and its last
// row falls below the screen, so both stay black.
TEST_F(BuiltPictures, ClosingLogoKeepsABlackMarginForItsOffset) {
  ASSERT_EQ(logo_.size(), 64000u);
  const Dac dac = [] {
    Dac d{};
    const auto bytes = ReadBytes(kData / "logow.pal");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(in, line);
    for (auto& v : d) {
      int value = 0;
      in >> value;
      v = uint8_t(value / 4);  // as the system reads a JASC-PAL file
    }
    return d;
  }();
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t c = logo_[size_t(y * 320 + x)];
      if (x == 319 || y == 199) {
        ASSERT_TRUE(IsBlack(dac, c)) << "(" << x << ", " << y << ") is colour " << int(c);
      }
      if (!IsBlack(dac, c)) ++lit;
    }
  }
  EXPECT_GT(lit, 3000) << "the logo shows something";
}

}  // namespace
