/*
 * Parses the text files that define palettes and sprites, then answers lookups by name. Both
 * loaders read the whole file, skip blank and # lines and take the rest in order, so a name must
 * be defined above the line that uses it. The palette has to be loaded first, because a sprite
 * sheet turns colour names into palette indices while it loads. Bad input and unknown names end in
 * an AssetError that carries the file's path.
 */
#include "assets.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace art {

namespace {

// Trimming the line ends lets files with CRLF endings parse alike and keeps the exact comparison
// with "end" working. Sprite rows lose trailing spaces too, so a space can't be a row's last cell.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw AssetError("cannot open " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool IsBlankOrComment(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

// Both bounds are allowed. The whole word must be consumed, so "12x" fails because stoi stops
// after 2; for non-numbers and int overflow, used = 0 fails the same test.
int Number(const std::string& word, int low, int high, const std::string& where) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || word.empty() || value < low || value > high) {
    throw AssetError(where + ": '" + word + "' is not a number from " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return value;
}

}  // namespace

// Rounds to the nearest entry: with count 5, f = 0.6 gives 2.4 and so entry 2. Values outside 0 to
// 1 stick to the ends.
uint8_t Range::AtFraction(double f) const {
  const double clamped = std::clamp(f, 0.0, 1.0);
  return At(std::min(count - 1, static_cast<int>(std::lround(clamped * (count - 1)))));
}

Palette Palette::Load(const std::string& path) {
  Palette p;
  p.path_ = path;
  const auto lines = ReadLines(path);
  for (size_t n = 0; n < lines.size(); ++n) {
    if (IsBlankOrComment(lines[n])) continue;
    const std::string where = path + ":" + std::to_string(n + 1);
    const auto w = Words(lines[n]);
    // An index may be given only once, by a colour or a ramp. Aliases don't claim, as they add a
    // name and no entry.
    auto claim = [&](int index, const std::string& name) {
      if (p.assigned_[index]) {
        throw AssetError(where + ": entry " + std::to_string(index) + " (" + name +
                         ") is already given");
      }
      p.assigned_[index] = true;
    };
    auto newName = [&](const std::string& name) {
      if (p.names_.count(name) || p.ramps_.count(name)) {
        throw AssetError(where + ": the name '" + name + "' is already used");
      }
    };
    if (w[0] == "colour" && w.size() == 6) {
      newName(w[1]);
      const int index = Number(w[2], 0, 255, where);
      claim(index, w[1]);
      for (int k = 0; k < 3; ++k) p.dac_[3 * index + k] = uint8_t(Number(w[3 + k], 0, 63, where));
      p.names_[w[1]] = static_cast<uint8_t>(index);
    } else if (w[0] == "ramp" && w.size() >= 10 && (w.size() - 4) % 3 == 0) {
      newName(w[1]);
      const int first = Number(w[2], 0, 255, where);
      // The lower bound first + 1 forces at least two entries, which keeps last - first from being
      // zero in the division below.
      const int last = Number(w[3], first + 1, 255, where);
      const int stops = int(w.size() - 4) / 3;
      std::vector<std::array<int, 3>> stop(static_cast<size_t>(stops));
      for (int s = 0; s < stops; ++s) {
        for (int k = 0; k < 3; ++k)
          stop[size_t(s)][size_t(k)] = Number(w[size_t(4 + 3 * s + k)], 0, 63, where);
      }
      for (int index = first; index <= last; ++index) {
        claim(index, w[1]);
        // t is the position counted in stops. For entries 10 to 14 with three stops, index 13
        // gives t = 1.5, so s = 1 and f = 0.5, halfway between the second and third stops. At
        // index 14 t = 2; capping s at 1 makes f = 1, which hits the last stop without reading
        // past it.
        const double t = double(index - first) / (last - first) * (stops - 1);
        const int s = std::min(int(t), stops - 2);
        const double f = t - s;
        for (int k = 0; k < 3; ++k) {
          const double v =
              stop[size_t(s)][size_t(k)] * (1 - f) + stop[size_t(s + 1)][size_t(k)] * f;
          p.dac_[size_t(3 * index + k)] = static_cast<uint8_t>(std::lround(v));
        }
      }
      p.ramps_[w[1]] = Range{first, last - first + 1};
    } else if (w[0] == "alias" && w.size() == 3) {
      newName(w[1]);
      // Index searches colours and earlier aliases, not ramps, so a ramp can't be aliased.
      p.names_[w[1]] = p.Index(w[2]);
    } else {
      throw AssetError(where +
                       ": expected 'colour NAME INDEX R G B', 'ramp NAME FIRST LAST "
                       "R G B R G B ...' or 'alias NAME OTHER'");
    }
  }
  return p;
}

uint8_t Palette::Index(const std::string& name) const {
  const auto it = names_.find(name);
  if (it == names_.end()) throw AssetError(path_ + " names no colour '" + name + "'");
  return it->second;
}

Range Palette::Ramp(const std::string& name) const {
  const auto it = ramps_.find(name);
  if (it == ramps_.end()) throw AssetError(path_ + " names no ramp '" + name + "'");
  return it->second;
}

std::vector<int> Palette::Unassigned() const {
  std::vector<int> free;
  for (int i = 0; i < 256; ++i) {
    if (!assigned_[size_t(i)]) free.push_back(i);
  }
  return free;
}

SpriteSheet SpriteSheet::Load(const std::string& path, const Palette& palette) {
  SpriteSheet sheet;
  sheet.path_ = path;
  std::map<char, int> key;
  const auto lines = ReadLines(path);
  for (size_t n = 0; n < lines.size(); ++n) {
    if (IsBlankOrComment(lines[n])) continue;
    const std::string where = path + ":" + std::to_string(n + 1);
    const auto w = Words(lines[n]);
    if (w[0] == "key" && w.size() == 3 && w[1].size() == 1) {
      // -1 marks a clear cell, outside the palette's 0 to 255. Repeating a key changes it for
      // later sprites only.
      key[w[1][0]] = w[2] == "clear" ? -1 : palette.Index(w[2]);
    } else if (w[0] == "sprite" && w.size() == 2) {
      Sprite s;
      s.name = w[1];
      if (sheet.sprites_.count(s.name)) throw AssetError(where + ": sprite '" + s.name + "' again");
      size_t row = n + 1;
      // Rows skip the blank and comment test, so # can be a cell and an empty row is an error.
      for (; row < lines.size() && lines[row] != "end"; ++row) {
        const std::string& text = lines[row];
        const std::string rowWhere = path + ":" + std::to_string(row + 1);
        if (s.height == 0) s.width = int(text.size());
        if (int(text.size()) != s.width || text.empty()) {
          throw AssetError(rowWhere + ": sprite '" + s.name + "' rows must all be " +
                           std::to_string(s.width) + " characters wide");
        }
        for (char c : text) {
          const auto k = key.find(c);
          if (k == key.end())
            throw AssetError(rowWhere + ": '" + std::string(1, c) + "' has no key");
          s.cells.push_back(static_cast<int16_t>(k->second));
        }
        ++s.height;
      }
      if (row == lines.size()) throw AssetError(where + ": sprite '" + s.name + "' has no 'end'");
      if (s.height == 0) throw AssetError(where + ": sprite '" + s.name + "' is empty");
      sheet.sprites_[s.name] = std::move(s);
      // Leaves n on the "end" line, which the loop's ++n then steps past.
      n = row;
    } else {
      throw AssetError(where + ": expected 'key C NAME' or 'sprite NAME'");
    }
  }
  return sheet;
}

// The reference points into the sheet and must not outlive it.
const Sprite& SpriteSheet::Get(const std::string& name) const {
  const auto it = sprites_.find(name);
  if (it == sprites_.end()) throw AssetError(path_ + " has no sprite '" + name + "'");
  return it->second;
}

}  // namespace art
