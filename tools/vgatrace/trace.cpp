/*
 * Runs a text script against the machine, one command a line: mode sets, port and memory accesses,
 * waits and screenshots. Each line loses its comment, is split into words and has its arguments
 * checked before the command acts. Values read back go to out as text. The first bad line ends the
 * run with its number and a message in error, while the effects of earlier lines remain in the
 * machine and in out.
 */
#include "trace.hpp"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <vector>

#include "pc/host/capture.hpp"
#include "pc/machine.hpp"

namespace vgatrace {

namespace {

// The words are views into the line, so the script text must outlive them. Carriage return counts
// as a blank, which lets CR LF scripts work.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave an empty stretch at the end, which is not a word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// In base 16 the forms 3C4, 0x3C4 and 3C4h all give the same number. On failure value is left
// unchanged.
bool Number(std::string_view word, int base, uint32_t max, uint32_t& value) {
  if (base == 16 && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
  if (base == 16 && !word.empty() && (word.back() == 'h' || word.back() == 'H')) word.remove_suffix(1);
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
  // The whole word must be used up, so 12G is refused and not read as 12. The comparison is made
  // in 64 bits, before the value is narrowed.
  if (ec != std::errc() || p != word.data() + word.size() || v > max) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool RunTrace(pc::Machine& machine, std::string_view text, std::ostream& out, TraceError& error) {
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may lack a newline; then all that is left is removed and the loop ends.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = Words(line);
    // Blank and comment lines have already been counted, so error numbers match the script.
    if (w.empty()) continue;

    auto fail = [&](const std::string& message) {
      error = {lineNo, message};
      return false;
    };
    // The arguments after the command, as hexadecimal numbers up to max.
    std::vector<uint32_t> args;
    // The word count must match exactly, so extra words are an error too. maxima needs at least
    // count entries, as its iterator advances with each argument.
    auto numbers = [&](size_t count, std::initializer_list<uint32_t> maxima) {
      if (w.size() != count + 1) return false;
      args.clear();
      auto max = maxima.begin();
      for (size_t i = 1; i <= count; ++i, ++max) {
        uint32_t v = 0;
        if (!Number(w[i], 16, *max, v)) return false;
        args.push_back(v);
      }
      return true;
    };
    const std::string_view cmd = w[0];
    if (cmd == "mode") {
      if (!numbers(1, {0xFF})) return fail("mode needs a mode number");
      machine.bios().SetMode(static_cast<uint8_t>(args[0]));
    } else if (cmd == "out") {
      if (!numbers(2, {0xFFFF, 0xFF})) return fail("out needs a port and a byte");
      machine.Out(static_cast<uint16_t>(args[0]), static_cast<uint8_t>(args[1]));
    } else if (cmd == "outw") {
      if (!numbers(2, {0xFFFF, 0xFFFF})) return fail("outw needs a port and a word");
      machine.OutW(static_cast<uint16_t>(args[0]), static_cast<uint16_t>(args[1]));
    } else if (cmd == "in") {
      if (!numbers(1, {0xFFFF})) return fail("in needs a port");
      char buf[32];
      std::snprintf(buf, sizeof buf, "in %04X = %02X\n", args[0], machine.In(static_cast<uint16_t>(args[0])));
      out << buf;
    } else if (cmd == "wr") {
      if (!numbers(2, {0xFFFF, 0xFF})) return fail("wr needs an offset and a byte");
      machine.Poke(0xA000, static_cast<uint16_t>(args[0]), static_cast<uint8_t>(args[1]));
    } else if (cmd == "rd") {
      if (!numbers(1, {0xFFFF})) return fail("rd needs an offset");
      char buf[32];
      std::snprintf(buf, sizeof buf, "rd %04X = %02X\n", args[0], machine.Peek(0xA000, static_cast<uint16_t>(args[0])));
      out << buf;
    } else if (cmd == "fill") {
      // The count may be 10000 hexadecimal, one more than the other 16-bit limits, so that one
      // line can fill all 64 KB.
      if (!numbers(3, {0xFFFF, 0x10000, 0xFF})) return fail("fill needs an offset, a count and a byte");
      for (uint32_t i = 0; i < args[1]; ++i) {
        // The offset wraps at 16 bits: "fill FFF0 20 AA" writes FFF0 to FFFF and then 0000 to
        // 000F.
        machine.Poke(0xA000, static_cast<uint16_t>(args[0] + i), static_cast<uint8_t>(args[2]));
      }
    } else if (cmd == "dac") {
      if (!numbers(4, {0xFF, 0xFF, 0xFF, 0xFF})) return fail("dac needs an index and three values");
      machine.bios().SetDacEntry(static_cast<uint16_t>(args[0]), static_cast<uint8_t>(args[1]),
                                 static_cast<uint8_t>(args[2]), static_cast<uint8_t>(args[3]));
    } else if (cmd == "wait") {
      uint32_t ms = 0;
      // Unlike the other numbers this one is decimal, so "wait 10" is ten milliseconds; the limit
      // is one hour.
      if (w.size() != 2 || !Number(w[1], 10, 3'600'000, ms)) return fail("wait needs decimal milliseconds");
      machine.Wait(static_cast<pc::Nanoseconds>(ms) * pc::kNsPerMs);
    } else if (cmd == "shot") {
      if (w.size() != 2) return fail("shot needs a file name");
      // The frame is composed for the machine's present time before LastFrame is taken, so the
      // picture reflects the commands above it. The file name cannot contain blanks or #, since
      // the line is already split.
      machine.vga().ComposeFrame(machine.NowNs());
      std::string message;
      if (!pc::WritePng(std::string(w[1]), machine.vga().LastFrame(), message)) return fail(message);
    } else if (cmd == "refresh") {
      if (w.size() != 1) return fail("refresh takes nothing");
      const pc::VgaTiming t = machine.vga().Timing();
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.3f Hz, %d lines, %d visible\n", t.refreshHz, t.verticalTotalLines,
                    t.verticalDisplayLines);
      out << buf;
    } else {
      return fail("unknown command \"" + std::string(cmd) + "\"");
    }
  }
  return true;
}

}  // namespace vgatrace
