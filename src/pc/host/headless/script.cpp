/*
 * Turns the text of an input script into a list of timed events, sorted by time. ParseScript cuts
 * the text into lines, reads a time and a verb from each, and hands the rest to small parsers that
 * return nothing on bad input. The first bad line ends the parse with its number and a message.
 * The string views passed around point into the caller's text, so nothing is copied until an event
 * or a message is built.
 */
#include "pc/host/headless/script.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace pc {

namespace {

constexpr Nanoseconds kTypeIntervalNs = 30 * kNsPerMs;   // a quick typist
constexpr Nanoseconds kClickHoldNs = 100 * kNsPerMs;

// The casts to unsigned char matter here and below: the character functions are undefined for
// negative values, which a plain char can hold.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Takes the next word off the front of s and leaves the blank after it in place, which "type"
// relies on. Returns an empty view when no word is left.
std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The whole word must be a number: "-5" passes, while "12x", "+5", an empty word and a value too
// large for int give nothing.
std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<MouseButton> ParseButton(std::string_view s) {
  if (EqualNoCase(s, "left")) return MouseButton::kLeft;
  if (EqualNoCase(s, "right")) return MouseButton::kRight;
  if (EqualNoCase(s, "middle")) return MouseButton::kMiddle;
  return std::nullopt;
}

}  // namespace

// Works in integers, so decimal times are exact: "1.25" gives 1 whole second plus 200,000,000 and
// 50,000,000 ns. ".5" and "5." are accepted, a lone "." or a sign is not.
std::optional<Nanoseconds> ParseSeconds(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  Nanoseconds whole = 0, frac = 0, scale = kNsPerSecond;
  size_t i = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    whole = whole * 10 + (text[i] - '0');
    digits = true;
    // Tested after each digit, so a long row of digits cannot overflow; the result stays near
    // 10^18 ns, which fits in 64 bits.
    if (whole > 1'000'000'000) return std::nullopt;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      digits = true;
      // After nine decimals the scale is down to 1 ns, and further digits are read but dropped.
      if (scale >= 10) {
        scale /= 10;
        frac += (text[i] - '0') * scale;
      }
    }
  }
  if (!digits || i != text.size()) return std::nullopt;
  return whole * kNsPerSecond + frac;
}

std::optional<KeyStroke> KeyByName(std::string_view name) {
  struct Named {
    std::string_view name;
    KeyStroke key;
  };
  static constexpr Named kNames[] = {
      {"Enter", {scan::kEnter, 13}}, {"Esc", {scan::kEsc, 27}},        {"Space", {scan::kSpace, ' '}},
      {"Tab", {scan::kTab, 9}},      {"Backspace", {scan::kBackspace, 8}}, {"Up", {scan::kUp, 0}},
      {"Down", {scan::kDown, 0}},    {"Left", {scan::kLeft, 0}},      {"Right", {scan::kRight, 0}},
      {"F11", {scan::kF11, 0}},      {"F12", {scan::kF12, 0}},
  };
  // Single characters come first, so "f" is the letter and not the start of a function key name.
  if (name.size() == 1) return KeyForCharacter(static_cast<uint8_t>(name[0]));
  for (const auto& n : kNames) {
    if (EqualNoCase(n.name, name)) return n.key;
  }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    auto n = ParseInt(name.substr(1));
    // Counts up from the code of F1, so "F5" is kF1 + 4. This holds for F1 to F10; F11 and F12
    // come from the table.
    if (n && *n >= 1 && *n <= 10) return KeyStroke{static_cast<uint8_t>(scan::kF1 + *n - 1), 0};
  }
  return std::nullopt;
}

std::vector<ScriptEvent> ParseScript(std::string_view text, std::optional<ScriptError>& error) {
  std::vector<ScriptEvent> events;
  error.reset();
  int lineNo = 0;
  // Failure returns an empty list and drops the events read so far. An empty script returns one
  // too, so callers must look at error to tell them apart.
  auto fail = [&](std::string message) {
    error = ScriptError{lineNo, std::move(message)};
    return std::vector<ScriptEvent>{};
  };
  while (!text.empty()) {
    ++lineNo;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop forever.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // A '#' ends the line wherever it stands, even inside the text of "type".
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;

    std::string_view rest = line;
    std::string_view secondsWord = NextWord(rest);
    auto at = ParseSeconds(secondsWord);
    if (!at) return fail("bad time \"" + std::string(secondsWord) + "\"");
    std::string_view verb = NextWord(rest);
    ScriptEvent e;
    e.atNs = *at;
    if (verb == "key") {
      std::string_view name = Trim(rest);
      auto key = KeyByName(name);
      if (!key) return fail("unknown key \"" + std::string(name) + "\"");
      e.key = *key;
      events.push_back(e);
    } else if (verb == "type") {
      // The text after one separating blank, taken as it stands.
      std::string_view typed = rest.empty() ? rest : rest.substr(1);
      if (typed.empty()) return fail("type needs a text");
      for (char c : typed) {
        e.key = KeyForCharacter(static_cast<uint8_t>(c));
        events.push_back(e);
        // Spreads the characters out: "abc" at 1 s gives keys at 1.00, 1.03 and 1.06 s.
        e.atNs += kTypeIntervalNs;
      }
    } else if (verb == "move" || verb == "mickeys") {
      auto x = ParseInt(NextWord(rest));
      auto y = ParseInt(NextWord(rest));
      if (!x || !y || !Trim(rest).empty()) return fail(std::string(verb) + " needs two whole numbers");
      e.kind = verb == "move" ? ScriptEvent::Kind::kMove : ScriptEvent::Kind::kMickeys;
      e.x = *x;
      e.y = *y;
      events.push_back(e);
    } else if (verb == "press" || verb == "release" || verb == "click") {
      std::string_view b = NextWord(rest);
      auto button = ParseButton(b);
      if (!button || !Trim(rest).empty()) return fail("unknown button \"" + std::string(b) + "\"");
      e.button = *button;
      e.kind = verb == "release" ? ScriptEvent::Kind::kRelease : ScriptEvent::Kind::kPress;
      events.push_back(e);
      // A click at 2 s becomes a press at 2.0 s and a release at 2.1 s.
      if (verb == "click") {
        e.kind = ScriptEvent::Kind::kRelease;
        e.atNs += kClickHoldNs;
        events.push_back(e);
      }
    } else {
      return fail("unknown event \"" + std::string(verb) + "\"");
    }
  }
  // Lines may stand in any order, and typed text or a click can reach past the time of the next
  // line. The host delivers events front to back, so they must be in time order; the stable sort
  // keeps script order among equal times.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.atNs < b.atNs; });
  return events;
}

}  // namespace pc
