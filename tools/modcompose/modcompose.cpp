// vexil97-modcompose: turns a readable text score (assets/music/*.txt) into a
// 4-channel ProTracker "M.K." module for the boot-time music player.
//
// Every sample is synthesised here from the parameters in the score; nothing
// is loaded from disk except the score itself.  The score format is
// documented at the top of assets/music/hypn.txt.
//
// Usage: vexil97-modcompose SOURCE.txt OUT.mod
// Exit status: 0 on success, 1 for a bad score, 2 for usage or I/O trouble.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Reads a score line by line into one Song, then checks it as a whole and lays it out as module
// bytes. Parser sends each line to a handler, and an instrument line is synthesised on the spot:
// its settings pass through Params, a renderer produces floating-point sound, and quantise turns
// that into signed bytes. Pattern and order names stay text until build resolves them, so these
// may come in either order, while a mix needs its parts defined above it. Errors in the score
// travel as SourceError, with a line number, up to main, which writes the result through a
// temporary file.
constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kMaxInstruments = 31;
constexpr std::size_t kMaxOrders = 128;
constexpr std::size_t kMaxPatterns = 64;
// The sample header stores its length as a 16-bit count of two-byte words, which gives 65535 * 2 =
// 131070 bytes.
constexpr std::size_t kMaxSampleBytes = 0xFFFFu * 2u;
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kNameBytes = 22;
constexpr double kPaulaClock = 3546895.0;  // PAL colour clock / 2
constexpr double kPi = std::numbers::pi;

// Amiga periods, finetune 0, C-1 .. B-3.
constexpr std::array<int, 36> kPeriods{
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Carries the score line apart from the message, so main can print path, line and text in the
// usual compiler style.
class SourceError : public std::runtime_error {
public:
    SourceError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// The playback rate is the clock divided by the note's period: index 12 (C-2) has period 428 and
// gives about 8287 Hz, index 24 gives about 16574 Hz. The index must be 0 to 35; parseNote
// guarantees that, and the renderers' default notes keep to it.
double noteRate(int index) { return kPaulaClock / kPeriods[static_cast<std::size_t>(index)]; }

// ---------------------------------------------------------------------------
// Small text helpers

std::string_view trim(std::string_view s) {
    // The carriage return matters because main opens the score in binary mode, so lines with
    // Windows endings arrive with it still attached.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The returned views point into the caller's text and are valid only as long as that text is.
std::vector<std::string_view> splitWhitespace(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // Blanks at the end of the text leave an empty stretch here, which must not count as a
        // token.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Tokens of a directive line; "double quoted" tokens may hold spaces.
std::vector<std::string> tokenize(std::string_view s, int line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        // Without this stop, trailing blanks would add an empty token and upset the handlers that
        // check the token count.
        if (i >= s.size()) break;
        if (s[i] == '"') {
            const std::size_t close = s.find('"', i + 1);
            if (close == std::string_view::npos) throw SourceError(line, "missing closing '\"'");
            // There is no escape character, so a quoted token cannot contain a quote. An empty
            // pair of quotes does give an empty token.
            out.emplace_back(s.substr(i + 1, close - i - 1));
            i = close + 1;
            // Text glued to a closing quote would otherwise quietly become a token of its own.
            if (i < s.size() && s[i] != ' ' && s[i] != '\t')
                throw SourceError(line, "expected a space after the closing '\"'");
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
            out.emplace_back(s.substr(start, i - start));
        }
    }
    return out;
}

// Removes a comment: '#' at the start of the line or after a space, outside
// a quoted string.  A '#' inside a word is a sharp ("C#2").
std::string_view stripComment(std::string_view s) {
    // An unclosed quote keeps this true to the end of the line, so a later '#' stays in the text.
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == '#' && !quoted && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    }
    return s;
}

// Succeeds only if the whole text is a number that fits a long: "12x", "+5" and overflowing values
// all give nullopt. A leading zero does not mean octal, so "08" is 8 in base 10.
std::optional<long> parseInteger(std::string_view s, int base = 10) {
    if (s.empty()) return std::nullopt;
    long value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<double> parseReal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars accepts "inf" and "nan". A NaN would slip through the callers' range checks,
    // since both comparisons with it are false.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Quotes score text for an error message, writing control and non-ASCII bytes as \xNN so that
// stray bytes stay visible and do not disturb the terminal.
std::string inQuotes(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        // A plain char may be negative; without the cast, bytes from 0x80 up would be
        // sign-extended and print as more than two digits.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Empty text passes, so an empty title or instrument name is accepted.
bool isPrintableAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
}

bool isIdentifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

// Note names are tracker style: letter, '-' or '#', octave 1..3 ("C-2", "F#3").
int parseNote(std::string_view token, int line) {
    const std::string hint = " (write notes as C-1, C#1, D-1 ... B-3; '---' for none)";
    // The length check comes first because the code below reads token[0] to token[2] directly.
    if (token.size() != 3) throw SourceError(line, inQuotes(token) + " is not a note" + hint);
    // Octaves start at C, so A and B sit at the top of theirs with 9 and 11.
    static constexpr std::array<int, 7> kLetterSemitone{9, 11, 0, 2, 4, 5, 7};  // A..G
    const char letter = token[0];
    if (letter < 'A' || letter > 'G') throw SourceError(line, inQuotes(token) + " is not a note" + hint);
    int semitone = kLetterSemitone[static_cast<std::size_t>(letter - 'A')];
    if (token[1] == '#') {
        // Besides being unusual spelling, B# would raise 11 to 12 and run into the next octave;
        // B#3 would give index 36, one past the end of kPeriods.
        if (letter == 'E' || letter == 'B')
            throw SourceError(line, inQuotes(token) + " is not a note (there is no E# or B#; write F- or C-)");
        ++semitone;
    } else if (token[1] != '-') {
        throw SourceError(line, inQuotes(token) + " is not a note" + hint);
    }
    const char octave = token[2];
    if (octave < '0' || octave > '9') throw SourceError(line, inQuotes(token) + " is not a note" + hint);
    // A digit outside 1 to 3 is a real note that the format cannot play, so it gets its own
    // message.
    if (octave < '1' || octave > '3')
        throw SourceError(line, "note " + inQuotes(token) + " is outside the ProTracker range C-1 .. B-3");
    // Example: F#3 is 2 * 12 + 6 = 30, which kPeriods maps to 151. The result lies between 0 and
    // 35.
    return (octave - '1') * 12 + semitone;
}

// ---------------------------------------------------------------------------
// Instrument parameters: key=value pairs, each of which must be used.

class Params {
public:
    Params(int line, std::string owner) : line_(line), owner_(std::move(owner)) {}

    // Splits at the first '=', so a value may itself contain one. Key and value must both be
    // non-empty.
    void add(std::string_view token) {
        const std::size_t eq = token.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == token.size())
            throw SourceError(line_, "expected key=value, got " + inQuotes(token));
        std::string key(token.substr(0, eq));
        // Checked by hand because emplace would keep the first value and drop the second without a
        // word.
        if (values_.count(key) != 0) throw SourceError(line_, "parameter '" + key + "' given twice");
        values_.emplace(std::move(key), Entry{std::string(token.substr(eq + 1)), false});
    }

    bool has(const std::string& key) const { return values_.count(key) != 0; }

    // Only a value written in the score is checked against lo and hi. The fallback is returned as
    // it stands, so a computed default, such as the length in renderTone, has to be bounded by the
    // caller in some other way.
    double real(const std::string& key, double fallback, double lo, double hi) {
        const std::string* text = take(key);
        if (text == nullptr) return fallback;
        const auto value = parseReal(*text);
        if (!value) throw SourceError(line_, key + "=" + *text + ": not a number");
        if (*value < lo || *value > hi)
            throw SourceError(line_, key + "=" + *text + " is out of range (" + fmt(lo) + " .. " + fmt(hi) + ")");
        return *value;
    }

    int integer(const std::string& key, int fallback, int lo, int hi) {
        const std::string* text = take(key);
        if (text == nullptr) return fallback;
        const auto value = parseInteger(*text);
        if (!value) throw SourceError(line_, key + "=" + *text + ": not a whole number");
        // The comparison is made on the long, before narrowing to int, so a huge number is
        // rejected and not wrapped into range.
        if (*value < lo || *value > hi)
            throw SourceError(line_, key + "=" + *text + " is out of range (" + std::to_string(lo) + " .. " +
                                         std::to_string(hi) + ")");
        return static_cast<int>(*value);
    }

    // Needs no limits of its own, as parseNote already rejects notes outside the table.
    int note(const std::string& key, int fallback) {
        const std::string* text = take(key);
        return text == nullptr ? fallback : parseNote(*text, line_);
    }

    std::string choice(const std::string& key, const std::string& fallback,
                       const std::vector<std::string>& allowed) {
        const std::string* text = take(key);
        if (text == nullptr) return fallback;
        if (std::find(allowed.begin(), allowed.end(), *text) != allowed.end()) return *text;
        std::string list;
        for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
        throw SourceError(line_, key + "=" + *text + ": expected one of " + list);
    }

    // Hands over the raw text; the caller has to parse and check it.
    std::optional<std::string> text(const std::string& key) {
        const std::string* t = take(key);
        return t == nullptr ? std::nullopt : std::optional<std::string>(*t);
    }

    // Every parameter must have been read by the synthesiser; a typo must
    // not silently fall back to a default.
    void finish() const {
        for (const auto& [key, entry] : values_)
            if (!entry.used) throw SourceError(line_, "unknown parameter '" + key + "' for " + owner_);
    }

    int line() const { return line_; }

private:
    struct Entry {
        std::string value;
        bool used;
    };

    // The typed readers all fetch their text here, which is what marks a key as used for finish().
    // The pointer leads into the map and stays valid while the entry exists, since map nodes do
    // not move.
    const std::string* take(const std::string& key) {
        const auto it = values_.find(key);
        if (it == values_.end()) return nullptr;
        it->second.used = true;
        return &it->second.value;
    }

    // Stream output drops trailing zeros, so a limit reads as 4000 where std::to_string would
    // print 4000.000000.
    static std::string fmt(double v) {
        std::ostringstream os;
        os << v;
        return os.str();
    }

    int line_;
    std::string owner_;
    std::map<std::string, Entry> values_;
};

// ---------------------------------------------------------------------------
// Synthesis.  Everything renders to floats first and is normalised to full
// 8-bit scale at the end; the module's per-sample volume does the mixing.

struct Rendered {
    // One channel at any level; quantise scales it, so the renderers need not keep within -1 to 1.
    std::vector<double> pcm;
    std::size_t loopStart = 0;   // in samples
    std::size_t loopLength = 0;  // 0: one-shot
    double rate = 0.0;           // playback rate at the reference note
};

// Deterministic noise so that every build writes the same module.
class Noise {
public:
    // This generator can never leave state 0, so seed 0 is swapped for a fixed non-zero value.
    explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
    // Three xor-shift steps on 32-bit state. The state is never 0, so the result lies strictly
    // between -1 and 1.
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// Rounds to the nearest sample: 250 ms at 16574 Hz is 4143.6, so 4144.
std::size_t msToSamples(double ms, double rate) {
    return static_cast<std::size_t>(std::llround(ms * rate / 1000.0));
}

// One sample becomes one byte, so the count can be held against the byte limit directly. The
// renderers call this before they size their buffers, so an excessive length is refused before any
// memory is taken for it.
void checkLength(std::size_t samples, int line) {
    // Two leading silent bytes are added on output; keep room for them.
    if (samples + 2 > kMaxSampleBytes)
        throw SourceError(line, "sample would be " + std::to_string(samples) +
                                    " bytes; ProTracker allows at most " + std::to_string(kMaxSampleBytes - 2));
}

// Linear fade over the last few milliseconds so one-shots end without a click.
void fadeTail(std::vector<double>& pcm, double rate, double ms) {
    // The fade covers at most a quarter of the sound. For 4144 samples at 16574 Hz, 4 ms is 66
    // samples: the last is multiplied by 0, the one before by 1/66. Below four samples n is 0, so
    // the loop and its division are skipped.
    const std::size_t n = std::min(pcm.size() / 4, std::max<std::size_t>(1, msToSamples(ms, rate)));
    for (std::size_t i = 0; i < n && i < pcm.size(); ++i)
        pcm[pcm.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
}

// A curve falling from 1 to 0.  One-shots fall exponentially (time constant
// tau); looped sounds are bent so that they land on exactly 0 at `end`,
// which keeps the loop free of a step.
double fall(double t, double tau, double end, bool looped) {
    if (tau <= 0.0) return 1.0;
    // renderTone passes the time since the end of the attack, which is negative during it; the
    // curve holds at 1 until then.
    if (t <= 0.0) return 1.0;
    if (!looped) return std::exp(-t / tau);
    // Also covers an end at or before 0, so below this point end is positive and the divisor is
    // not zero.
    if (t >= end) return 0.0;
    // Subtracts what the exponential would have left at `end` and stretches the rest back to start
    // at 1. With tau 100 and end 400 the floor is 0.018, and at t = 100 the curve gives 0.356
    // where the plain exponential has 0.368.
    const double floor = std::exp(-end / tau);
    return (std::exp(-t / tau) - floor) / (1.0 - floor);
}

// A sine whose pitch drops from start to end, with a burst of noise at the front and optional
// saturation. Times in the score are milliseconds, and the default reference note is C-3.
Rendered renderKick(Params& p) {
    Rendered r;
    r.rate = noteRate(p.note("ref", 24));
    const double start = p.real("start", 160.0, 20.0, 4000.0);
    const double end = p.real("end", 45.0, 10.0, 2000.0);
    const double sweep = p.real("sweep", 30.0, 0.1, 2000.0);
    const double decay = p.real("decay", 90.0, 1.0, 5000.0);
    const double len = p.real("len", 250.0, 5.0, 5000.0);
    const double click = p.real("click", 0.2, 0.0, 1.0);
    const double drive = p.real("drive", 1.0, 1.0, 20.0);
    Noise noise(static_cast<std::uint32_t>(p.integer("seed", 1, 0, 65535)));

    const std::size_t n = msToSamples(len, r.rate);
    checkLength(n, p.line());
    r.pcm.resize(n);
    // A ramp of 0.8 ms, about 13 samples at the default rate, keeps the sine from starting with a
    // step.
    const double attack = r.rate * 0.0008;
    const double clickLen = r.rate * 0.003;
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / r.rate * 1000.0;
        // With the defaults, the pitch starts at 160 Hz and after one sweep time of 30 ms is down
        // to 45 + 115 * 0.368, about 87 Hz.
        const double f = end + (start - end) * std::exp(-t / sweep);
        const double env = std::min(1.0, static_cast<double>(i) / attack) * std::exp(-t / decay);
        double x = std::sin(phase) * env;
        // The click is added outside the envelope, so it has full strength at sample 0 while the
        // sine is still rising, and fades to nothing over 3 ms.
        if (static_cast<double>(i) < clickLen)
            x += click * noise.next() * (1.0 - static_cast<double>(i) / clickLen);
        // Dividing by tanh(drive) keeps an input of 1 at 1, so more drive thickens the quieter
        // parts without raising the top. A drive of 1 leaves the wave untouched.
        if (drive > 1.0) x = std::tanh(drive * x) / std::tanh(drive);
        r.pcm[i] = x;
        // The phase is summed step by step because the pitch changes; computing it as frequency
        // times elapsed time would bend the sweep.
        phase += 2.0 * kPi * f / r.rate;
    }
    fadeTail(r.pcm, r.rate, 4.0);
    return r;
}

// Noise-based drums: snare (noise plus a tone body), hats and cymbals
// (high-passed noise with an optional metallic square cluster).
Rendered renderNoiseDrum(Params& p, bool snare) {
    Rendered r;
    // The snare flag chooses defaults and nothing else: both kinds accept the same keys and run
    // through the same code.
    r.rate = noteRate(p.note("ref", snare ? 24 : 33));
    const double decay = p.real("decay", snare ? 60.0 : 40.0, 1.0, 10000.0);
    const double len = p.real("len", snare ? 200.0 : 120.0, 5.0, 10000.0);
    const double hp = p.real("hp", snare ? 400.0 : 6000.0, 0.0, 20000.0);
    const double lp = p.real("lp", 0.0, 0.0, 20000.0);
    const double tone = p.real("tone", snare ? 180.0 : 0.0, 0.0, 4000.0);
    const double toneMix = p.real("tonemix", snare ? 0.4 : 0.0, 0.0, 1.0);
    const double toneDecay = p.real("tonedecay", 40.0, 1.0, 5000.0);
    const double metal = p.real("metal", 0.0, 0.0, 1.0);
    const double metalFreq = p.real("metalfreq", 410.0, 50.0, 4000.0);
    Noise noise(static_cast<std::uint32_t>(p.integer("seed", snare ? 2 : 3, 0, 65535)));

    const std::size_t n = msToSamples(len, r.rate);
    checkLength(n, p.line());
    r.pcm.resize(n);

    // Square cluster with the classic drum-machine frequency ratios.
    static constexpr std::array<double, 6> kMetalRatios{1.0, 1.483, 1.800, 2.546, 2.630, 3.897};
    // Phases are counted in whole turns, 0 up to 1, not in radians.
    std::array<double, 6> metalPhase{};

    const double dt = 1.0 / r.rate;
    const auto onePoleCoeff = [dt](double fc) { return 1.0 / (1.0 + 1.0 / (2.0 * kPi * fc * dt)); };
    // A coefficient of 1 makes the low-pass output equal its input, which is how lp=0 switches the
    // filter off without a branch in the loop.
    const double lpA = lp > 0.0 ? onePoleCoeff(lp) : 1.0;
    const double hpRc = hp > 0.0 ? 1.0 / (2.0 * kPi * hp) : 0.0;
    // For a hat at its defaults, 6000 Hz at a rate of about 27928 Hz gives a coefficient near
    // 0.43.
    const double hpA = hp > 0.0 ? hpRc / (hpRc + dt) : 1.0;
    double lpY = 0.0;
    std::array<double, 2> hpX{}, hpY{};
    double tonePhase = 0.0;
    const double attack = r.rate * 0.0005;

    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt * 1000.0;
        // metal crossfades from noise to the square cluster: 0 is noise alone, 1 the cluster
        // alone.
        double src = noise.next() * (1.0 - metal);
        if (metal > 0.0) {
            double sq = 0.0;
            for (std::size_t k = 0; k < kMetalRatios.size(); ++k) {
                metalPhase[k] += metalFreq * kMetalRatios[k] * dt;
                // Keeping only the fraction holds the phase below 1, which the half-turn test on
                // the next line relies on.
                metalPhase[k] -= std::floor(metalPhase[k]);
                sq += metalPhase[k] < 0.5 ? 1.0 : -1.0;
            }
            // Six squares of +1 or -1 add up to at most 6, so this term peaks at twice metal. Only
            // its balance against the noise matters, since quantise sets the overall level.
            src += metal * sq / 3.0;
        }
        lpY += lpA * (src - lpY);
        double x = lpY;
        if (hp > 0.0) {  // two cascaded one-pole high-passes
            // Each stage keeps its own last input and output. The old input must be used before it
            // is overwritten, and x then carries the result into the second stage.
            for (std::size_t s = 0; s < 2; ++s) {
                const double y = hpA * (hpY[s] + x - hpX[s]);
                hpX[s] = x;
                hpY[s] = y;
                x = y;
            }
        }
        const double env = std::min(1.0, static_cast<double>(i) / attack);
        // The noise fades with decay and the tone with tonedecay, so either part can outlast the
        // other.
        double out = (1.0 - toneMix) * x * std::exp(-t / decay);
        if (tone > 0.0 && toneMix > 0.0) {
            // Starts at one and a half times the tone, 270 Hz for the default 180, and settles
            // with a time constant of 8 ms.
            const double f = tone * (1.0 + 0.5 * std::exp(-t / 8.0));  // quick downward blip
            tonePhase += 2.0 * kPi * f * dt;
            out += toneMix * std::sin(tonePhase) * std::exp(-t / toneDecay);
        }
        r.pcm[i] = out * env;
    }
    fadeTail(r.pcm, r.rate, 5.0);
    return r;
}

// Pitched voices, built additively from band-limited harmonics so that a
// single cycle of `cycle` samples can be looped cleanly.  At note C-2 the
// sample plays at 8287 Hz, so the pitch there is 8287 / cycle Hz.
Rendered renderTone(Params& p) {
    Rendered r;
    enum class Wave { Sine, Triangle, Saw, Square, Pulse };
    // choice rejects other names, so the final Saw branch below is reached by "saw" alone.
    const std::string waveName = p.choice("wave", "saw", {"sine", "triangle", "saw", "square", "pulse"});
    const Wave wave = waveName == "sine"       ? Wave::Sine
                      : waveName == "triangle" ? Wave::Triangle
                      : waveName == "square"   ? Wave::Square
                      : waveName == "pulse"    ? Wave::Pulse
                                               : Wave::Saw;
    const int cycle = p.integer("cycle", 64, 8, 2048);
    // Loop lengths are stored in two-byte words. An even cycle makes any number of cycles fill
    // whole words, so quantise never has to pad a loop.
    if (cycle % 2 != 0) throw SourceError(p.line(), "cycle=" + std::to_string(cycle) + " must be even");
    const int loopCycles = p.integer("loop", 0, 0, 8192);
    const bool looped = loopCycles > 0;
    r.rate = noteRate(p.note("ref", 12));
    const double duty = p.real("duty", 0.5, 0.05, 0.95);
    const double pwm = p.real("pwm", 0.0, 0.0, 0.45);
    const double chorus = p.real("chorus", 0.0, 0.0, 1.0);
    const double sub = p.real("sub", 0.0, 0.0, 1.0);
    const double attackMs = p.real("attack", 1.0, 0.0, 5000.0);
    const double decayMs = p.real("decay", 0.0, 0.0, 20000.0);
    const double sustain = p.real("sustain", 0.0, 0.0, 1.0);
    // Four decay times bring an exponential below 2 percent of its start. A looped sound without
    // decay needs just its attack before the loop, and a plain one-shot gets half a second.
    const double defaultLen = attackMs + (decayMs > 0.0 ? 4.0 * decayMs : (looped ? 0.0 : 500.0));
    const double lenMs = p.real("len", defaultLen, 0.0, 20000.0);
    // The cutoff is counted in harmonics of the note, not in Hz, and 0 turns the filter off.
    const double bright = p.real("bright", 0.0, 0.0, 1024.0);
    const double bright0 = p.real("bright0", bright, 0.0, 1024.0);
    const double brightDecayMs = p.real("brightdecay", decayMs > 0.0 ? decayMs : 100.0, 0.1, 20000.0);
    const double res = p.real("res", 0.0, 0.0, 8.0);

    const int line = p.line();
    // The loop is the same stretch repeated, so a slow movement can exist only if it completes
    // within one pass.
    if (!looped && (pwm > 0.0 || chorus > 0.0))
        throw SourceError(line, "pwm and chorus need a loop (loop=CYCLES); their motion repeats once per loop");
    // The sub takes two cycles for one turn. An odd count would end the loop halfway through a
    // turn and jump at the seam.
    if (looped && sub > 0.0 && loopCycles % 2 != 0)
        throw SourceError(line, "sub needs an even loop= cycle count");
    // By the time the loop starts, the decay has reached 0 and the envelope equals sustain, so
    // sustain is the loop's volume.
    if (looped && decayMs > 0.0 && sustain <= 0.0)
        throw SourceError(line, "a looped sound that decays needs sustain > 0, or its loop is silent");
    // A sweep to or from 0 would bring the cutoff to 0, which the gain formula divides by.
    if ((bright > 0.0) != (bright0 > 0.0))
        throw SourceError(line, "bright and bright0 must both be set (or both left open)");
    // The loop plays without the attack ramp, so a ramp cut short would jump in level where the
    // loop begins.
    if (attackMs > lenMs) throw SourceError(line, "attack is longer than len");

    std::size_t head = msToSamples(lenMs, r.rate);
    head += head % 2;  // the loop must start on a word boundary
    const std::size_t loopLen = static_cast<std::size_t>(loopCycles) * static_cast<std::size_t>(cycle);
    // A looped sound may have no head at all; its loop then starts at the first sample.
    if (!looped && head == 0) throw SourceError(line, "len must be longer than 0 for a one-shot sound");
    checkLength(head + loopLen, line);
    const std::size_t total = head + loopLen;
    r.pcm.resize(total);
    r.loopStart = head;
    r.loopLength = loopLen;

    const double attack = attackMs * r.rate / 1000.0;
    const double decay = decayMs * r.rate / 1000.0;
    const double brightDecay = brightDecayMs * r.rate / 1000.0;
    const double headEnd = static_cast<double>(head);
    const double n0 = static_cast<double>(cycle);
    const double m = static_cast<double>(loopCycles);
    // Keep every partial below the sample-domain Nyquist limit.
    const int maxHarmonic = cycle / 2 - 1;
    // The chorus copy fits exactly one more cycle into the loop than the main voice, so both are
    // back in step at the seam. With loop=32 it plays 33 cycles, a ratio of 1.03125.
    const double chorusRatio = looped ? (m + 1.0) / m : 1.0;
    // The higher copy reaches the limit sooner and gets fewer harmonics: cycle 64 with loop 32
    // allows 31.5 / 1.03125, so 30 against 31 for the main voice.
    const int maxHarmonic2 =
        std::max(1, static_cast<int>(std::floor((n0 / 2.0 - 0.5) / chorusRatio)));
    // Indexed by harmonic number, with slot 0 unused. The gains stay at 1 when bright is off.
    std::vector<double> gains(static_cast<std::size_t>(maxHarmonic) + 1, 1.0);

    // Band-limited oscillator at phase theta (radians), harmonics 1..kmax.
    const auto oscillator = [&](double theta, double d, int kmax) {
        double sum = 0.0;
        // A sine has no overtones to filter, so it skips the gains; bright and res do not change
        // it.
        if (wave == Wave::Sine) return std::sin(theta);
        for (int k = 1; k <= kmax; ++k) {
            const double kk = static_cast<double>(k);
            const double g = gains[static_cast<std::size_t>(k)];
            if (g < 1e-5) continue;
            if (wave == Wave::Saw) {
                sum += g * std::sin(kk * theta) / kk;
            } else if (wave == Wave::Square) {
                if (k % 2 == 1) sum += g * 2.0 * std::sin(kk * theta) / kk;
            } else if (wave == Wave::Triangle) {
                // Odd harmonics fall off with the square of their number and alternate in sign: k
                // = 1 is positive, 3 negative, 5 positive. With equal signs the peaks would not
                // form a triangle.
                if (k % 2 == 1) sum += g * ((k / 2) % 2 == 0 ? 2.0 : -2.0) * std::sin(kk * theta) / (kk * kk);
            } else {  // pulse: difference of two saws, offset by the duty cycle
                sum += g * (std::sin(kk * theta) - std::sin(kk * (theta - 2.0 * kPi * d))) / kk;
            }
        }
        return sum * 2.0 / kPi;
    };

    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i);
        // Inside the loop the envelope and the filter stand still, so its end joins its start
        // without a step.
        const bool inLoop = looped && i >= head;
        double env = 1.0;
        if (decay > 0.0) {
            // The decay starts when the attack is over. For a looped sound it lands on 0 at the
            // end of the head, which is where the loop takes over at the sustain level.
            const double g = inLoop ? 0.0 : fall(t - attack, decay, headEnd - attack, looped);
            env = sustain + (1.0 - sustain) * g;
        }
        if (!inLoop && attack > 0.0 && t < attack) env *= t / attack;

        if (bright > 0.0) {
            const double g = inLoop ? 0.0 : fall(t, brightDecay, headEnd, looped);
            // Moves from bright0 at the start to bright as g falls from 1 to 0.
            const double cutoff = bright + (bright0 - bright) * g;
            const double width = std::max(1.0, 0.25 * cutoff);
            for (int k = 1; k <= maxHarmonic; ++k) {
                const double ratio = static_cast<double>(k) / cutoff;
                const double peak = (static_cast<double>(k) - cutoff) / width;
                // Without resonance a harmonic at the cutoff keeps about 0.71 of its level and one
                // at twice the cutoff about 0.24. res adds a bump around the cutoff, at least one
                // harmonic wide.
                gains[static_cast<std::size_t>(k)] =
                    (1.0 + res * std::exp(-peak * peak)) / std::sqrt(1.0 + ratio * ratio * ratio * ratio);
            }
        }

        // The head need not hold whole cycles: the loop does, so the phase at its end matches the
        // phase at its start whatever that is.
        const double theta = 2.0 * kPi * t / n0;
        // The pulse width swings exactly once per loop length and so returns to its starting value
        // at the seam.
        const double d = looped && pwm > 0.0 ? duty + pwm * std::sin(2.0 * kPi * t / static_cast<double>(loopLen))
                                             : duty;
        double x = oscillator(theta, d, maxHarmonic);
        if (chorus > 0.0) x += chorus * oscillator(theta * chorusRatio, d, std::min(maxHarmonic, maxHarmonic2));
        if (sub > 0.0) x += sub * std::sin(theta / 2.0);
        r.pcm[i] = x * env / (1.0 + chorus + sub);
    }
    // Fading a looped sound would put a dip into each pass of the loop.
    if (!looped) fadeTail(r.pcm, r.rate, 3.0);
    return r;
}

// ---------------------------------------------------------------------------
// Score model

struct Cell {
    int note = -1;  // index into kPeriods, -1 for none
    // 0 means that no instrument is named in this cell.
    int instrument = 0;
    int effect = 0;
    int param = 0;
};

struct Pattern {
    std::string name;
    int line = 0;
    // Rows read so far, which is also the index where the next row goes.
    int rowCount = 0;
    std::array<std::array<Cell, kChannels>, kRows> rows{};
    // Source line of each row, kept because build finds some errors long after the row was parsed.
    std::array<int, kRows> rowLines{};
};

struct Instrument {
    int number = 0;
    int line = 0;
    std::string name;
    int volume = 64;
    int finetune = 0;
    // Kept after quantising, because a later mix adds the unrounded sound and not the bytes.
    Rendered sound;
    std::vector<std::int8_t> data;  // final PCM, with the two silent lead-in bytes
    std::size_t loopStart = 0;      // bytes, in `data`
    std::size_t loopLength = 0;     // bytes, 0 for one-shot
};

struct Song {
    std::string title;
    // The line is kept to report a second setting, or a setting that finds no room in the first
    // pattern.
    std::optional<std::pair<int, int>> speed;  // value, line
    std::optional<std::pair<int, int>> tempo;
    // Indexed directly by instrument number; slot 0 stays empty, because numbers start at 1.
    std::array<std::optional<Instrument>, kMaxInstruments + 1> instruments{};
    std::vector<Pattern> patterns;
    // Names are resolved in build, so an order line may come before the patterns it lists.
    std::vector<std::pair<std::string, int>> order;  // pattern name, line
};

// Scales the loudest sample to 127 and rounds to signed bytes. With a peak of 0.5 the scale is
// 254, so 0.25 becomes 63.5 and is stored as 64.
void quantise(Instrument& ins) {
    const Rendered& s = ins.sound;
    double peak = 0.0;
    for (double v : s.pcm) peak = std::max(peak, std::fabs(v));
    // Also protects the division below, which would blow rounding noise up to full volume.
    if (peak < 1e-9) throw SourceError(ins.line, "instrument " + std::to_string(ins.number) + " renders silence");
    const double scale = 127.0 / peak;
    ins.data.assign(2, 0);  // ProTracker replays the first word after a one-shot ends
    // Room for the two lead-in bytes and one possible padding byte.
    ins.data.reserve(s.pcm.size() + 3);
    for (double v : s.pcm)
        ins.data.push_back(static_cast<std::int8_t>(std::clamp(std::lround(v * scale), -127L, 127L)));
    // The header counts words, so an odd sample gets one more silent byte.
    if (ins.data.size() % 2 != 0) ins.data.push_back(0);
    if (s.loopLength > 0) {
        // The lead-in moves the whole sound along by two bytes, and the loop start with it.
        ins.loopStart = s.loopStart + 2;
        ins.loopLength = s.loopLength;
    }
    if (ins.data.size() > kMaxSampleBytes)
        throw SourceError(ins.line, "instrument " + std::to_string(ins.number) + " is too long for ProTracker");
}

// A mix sums earlier one-shot instruments: of=01+03*0.7
Rendered renderMix(Params& p, const Song& song) {
    const auto recipe = p.text("of");
    if (!recipe) throw SourceError(p.line(), "a mix needs of=NN+NN (instruments to add, e.g. of=01+03*0.7)");
    Rendered r;
    // The views below point into recipe, which lives until the function returns.
    std::string_view rest = *recipe;
    while (!rest.empty()) {
        const std::size_t plus = rest.find('+');
        const std::string_view term = rest.substr(0, plus);
        rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus + 1);
        const std::size_t star = term.find('*');
        const auto number = parseInteger(term.substr(0, star));
        double gain = 1.0;
        if (star != std::string_view::npos) {
            const auto g = parseReal(term.substr(star + 1));
            if (!g || *g <= 0.0 || *g > 16.0)
                throw SourceError(p.line(), "of=: bad gain in " + inQuotes(term) + " (0 .. 16)");
            gain = *g;
        }
        // An empty term, as in "01++03", has no number and ends here too.
        if (!number || *number < 1 || *number > kMaxInstruments)
            throw SourceError(p.line(), "of=: " + inQuotes(term) + " is not an instrument number 01 .. 31");
        // A slot is filled after its instrument is completely rendered, so a mix cannot refer to
        // itself. An earlier mix is a valid part, as it is a one-shot with a rate.
        const auto& component = song.instruments[static_cast<std::size_t>(*number)];
        if (!component)
            throw SourceError(p.line(), "of=: instrument " + std::to_string(*number) +
                                            " must be defined above the mix that uses it");
        if (component->sound.loopLength > 0)
            throw SourceError(p.line(), "of=: instrument " + std::to_string(*number) + " is looped; only one-shots mix");
        // A rate of 0 marks the first term, whose rate the mix takes over. Samples are added one
        // to one, so a part made for another rate would sound at the wrong pitch.
        if (r.rate == 0.0) {
            r.rate = component->sound.rate;
        } else if (std::fabs(r.rate - component->sound.rate) > 0.5) {
            throw SourceError(p.line(), "of=: instrument " + std::to_string(*number) +
                                            " was made for a different ref= note than the others");
        }
        // Each part is brought to a peak of 1 before its gain, so the gains compare loudness
        // directly: in 01+03*0.7 the second peaks at 0.7 of the first, however loud each was
        // rendered.
        double peak = 0.0;
        for (double v : component->sound.pcm) peak = std::max(peak, std::fabs(v));
        // The mix grows to its longest part, and the shorter ones simply stop adding.
        if (component->sound.pcm.size() > r.pcm.size()) r.pcm.resize(component->sound.pcm.size(), 0.0);
        for (std::size_t i = 0; i < component->sound.pcm.size(); ++i)
            r.pcm[i] += gain * component->sound.pcm[i] / std::max(peak, 1e-9);
    }
    if (r.pcm.empty()) throw SourceError(p.line(), "of=: nothing to mix");
    return r;
}

// ---------------------------------------------------------------------------
// Parsing

class Parser {
public:
    // Keeps a reference, so the song must outlive the parser.
    explicit Parser(Song& song) : song_(song) {}

    void line(std::string_view raw, int number) {
        const std::string_view text = trim(stripComment(raw));
        if (text.empty()) return;
        const std::string_view first = text.substr(0, text.find_first_of(" \t"));
        // Directive words are tested before the '|', so that a title or instrument name containing
        // a bar is not mistaken for a row.
        const bool directive = first == "title" || first == "speed" || first == "tempo" ||
                               first == "instrument" || first == "pattern" || first == "order";
        if (!directive && text.find('|') != std::string_view::npos) {
            row(text, number);
            return;
        }
        // Any line that is not a row ends the current pattern, and this is where missing rows are
        // noticed.
        closePattern(number);
        const std::vector<std::string> tokens = tokenize(text, number);
        // The text is not blank at this point, so there is at least one token.
        const std::string& word = tokens.front();
        if (word == "title") {
            title(tokens, number);
        } else if (word == "speed" || word == "tempo") {
            speedOrTempo(tokens, number);
        } else if (word == "instrument") {
            instrument(tokens, number);
        } else if (word == "pattern") {
            pattern(tokens, number);
        } else if (word == "order") {
            order(tokens, number);
        } else {
            throw SourceError(number, "unknown directive " + inQuotes(word) +
                                          " (expected title, speed, tempo, instrument, pattern, order or a row)");
        }
    }

    // Reports a last pattern that the end of the score cuts short, placing the error just after
    // the final line.
    void finish(int lastLine) { closePattern(lastLine + 1); }

private:
    void title(const std::vector<std::string>& tokens, int line) {
        if (tokens.size() != 2) throw SourceError(line, "write the title as: title \"Song name\"");
        if (tokens[1].size() > kTitleBytes || !isPrintableAscii(tokens[1]))
            throw SourceError(line, "title must be at most 20 plain ASCII characters");
        song_.title = tokens[1];
    }

    void speedOrTempo(const std::vector<std::string>& tokens, int line) {
        const bool speed = tokens[0] == "speed";
        const auto value = tokens.size() == 2 ? parseInteger(tokens[1]) : std::nullopt;
        // ProTracker uses effect F for both settings and tells them apart by value: below 32 is
        // speed, from 32 up is tempo. These ranges do not overlap, so build can write either one
        // as the same effect.
        const long lo = speed ? 1 : 32;
        const long hi = speed ? 31 : 255;
        if (!value || *value < lo || *value > hi)
            throw SourceError(line, tokens[0] + " takes one number, " + std::to_string(lo) + " .. " +
                                        std::to_string(hi) + (speed ? " (ticks per row)" : " (BPM)"));
        auto& slot = speed ? song_.speed : song_.tempo;
        if (slot) throw SourceError(line, tokens[0] + " already set on line " + std::to_string(slot->second));
        slot = std::make_pair(static_cast<int>(*value), line);
    }

    void instrument(const std::vector<std::string>& tokens, int line) {
        if (tokens.size() < 4)
            throw SourceError(line, "write instruments as: instrument NN \"Name\" TYPE key=value ...");
        const auto number = parseInteger(tokens[1]);
        if (!number || *number < 1 || *number > kMaxInstruments)
            throw SourceError(line, "instrument number " + inQuotes(tokens[1]) + " must be 01 .. 31");
        auto& slot = song_.instruments[static_cast<std::size_t>(*number)];
        if (slot)
            throw SourceError(line, "instrument " + std::to_string(*number) + " already defined on line " +
                                        std::to_string(slot->line));
        Instrument ins;
        ins.number = static_cast<int>(*number);
        ins.line = line;
        ins.name = tokens[2];
        if (ins.name.size() > kNameBytes || !isPrintableAscii(ins.name))
            throw SourceError(line, "instrument name must be at most 22 plain ASCII characters");
        const std::string& type = tokens[3];
        // Holds the remaining tokens. The volume and finetune are read here and the rest by the
        // renderer chosen from the type.
        Params params(line, type + " instrument");
        for (std::size_t i = 4; i < tokens.size(); ++i) params.add(tokens[i]);
        ins.volume = params.integer("vol", 64, 0, 64);
        ins.finetune = params.integer("fine", 0, -8, 7);
        if (type == "kick") {
            ins.sound = renderKick(params);
        } else if (type == "snare") {
            ins.sound = renderNoiseDrum(params, true);
        } else if (type == "hat") {
            ins.sound = renderNoiseDrum(params, false);
        } else if (type == "tone") {
            ins.sound = renderTone(params);
        } else if (type == "mix") {
            ins.sound = renderMix(params, song_);
        } else {
            throw SourceError(line, "unknown instrument type " + inQuotes(type) +
                                        " (expected kick, snare, hat, tone or mix)");
        }
        // Has to follow the renderer, since reading a key is what marks it as known.
        params.finish();
        quantise(ins);
        // Stored last, so an instrument that fails to render or quantise does not occupy its slot.
        slot = std::move(ins);
    }

    void pattern(const std::vector<std::string>& tokens, int line) {
        if (tokens.size() != 2 || !isIdentifier(tokens[1]))
            throw SourceError(line, "write patterns as: pattern NAME (letters, digits, '_', '-', '.')");
        for (const auto& p : song_.patterns)
            if (p.name == tokens[1])
                throw SourceError(line, "pattern '" + p.name + "' already defined on line " + std::to_string(p.line));
        Pattern p;
        p.name = tokens[1];
        p.line = line;
        song_.patterns.push_back(std::move(p));
        open_ = true;
    }

    // Several order lines add up to one list, and the limit applies to the total.
    void order(const std::vector<std::string>& tokens, int line) {
        if (tokens.size() < 2) throw SourceError(line, "order needs at least one pattern name");
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            if (song_.order.size() >= kMaxOrders)
                throw SourceError(line, "the order list holds at most 128 entries");
            song_.order.emplace_back(tokens[i], line);
        }
    }

    // row() closes a pattern at its 64th row, so one that is still open here is too short. Calling
    // this with nothing open has no effect.
    void closePattern(int line) {
        if (!open_) return;
        open_ = false;
        const Pattern& p = song_.patterns.back();
        if (p.rowCount != kRows)
            throw SourceError(line, "pattern '" + p.name + "' (line " + std::to_string(p.line) + ") has " +
                                        std::to_string(p.rowCount) + (p.rowCount == 1 ? " row" : " rows") +
                                        "; a pattern needs exactly 64");
    }

    void row(std::string_view text, int line) {
        if (!open_) {
            // Distinguishes one row too many from a row with no pattern before it, since the cure
            // differs.
            if (!song_.patterns.empty() && song_.patterns.back().rowCount == kRows)
                throw SourceError(line, "pattern '" + song_.patterns.back().name +
                                            "' already has 64 rows; start a new one with: pattern NAME");
            throw SourceError(line, "row outside a pattern; start one with: pattern NAME");
        }
        Pattern& p = song_.patterns.back();
        std::vector<std::string_view> columns;
        std::size_t start = 0;
        while (true) {
            const std::size_t bar = text.find('|', start);
            // Empty columns are kept, because a column's position decides its channel.
            columns.push_back(trim(text.substr(start, bar == std::string_view::npos ? bar : bar - start)));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        // A bar at the end of the row leaves one empty piece: "00 | a | b | c | d |" splits into
        // six, and the last is dropped.
        if (columns.size() == kChannels + 2 && columns.back().empty()) columns.pop_back();  // trailing '|'
        if (columns.size() != kChannels + 1)
            throw SourceError(line, "a row needs 4 channel columns separated by '|', found " +
                                        std::to_string(columns.size() - 1));
        // The row number may be left out. If written, it must match the count, which exposes a row
        // that was lost or pasted twice.
        if (!columns[0].empty()) {
            const auto n = parseInteger(columns[0]);
            if (!n || *n < 0 || *n >= kRows)
                throw SourceError(line, "row number " + inQuotes(columns[0]) + " must be 00 .. 63");
            if (*n != p.rowCount)
                throw SourceError(line, "row number " + inQuotes(columns[0]) + " out of sequence; expected row " +
                                            std::to_string(p.rowCount));
        }
        for (int ch = 0; ch < kChannels; ++ch)
            p.rows[static_cast<std::size_t>(p.rowCount)][static_cast<std::size_t>(ch)] =
                cell(columns[static_cast<std::size_t>(ch) + 1], ch, line);
        p.rowLines[static_cast<std::size_t>(p.rowCount)] = line;
        if (++p.rowCount == kRows) open_ = false;
    }

    static Cell cell(std::string_view text, int channel, int line) {
        Cell c;
        const std::string where = "channel " + std::to_string(channel + 1) + ": ";
        const auto tokens = splitWhitespace(text);
        // A blank column is an empty cell, so silent channels need no dashes.
        if (tokens.empty()) return c;
        if (tokens.size() != 3)
            throw SourceError(line, where + "expected NOTE INS EFFECT like 'C-2 01 C40' or '--- .. ...', got " +
                                        inQuotes(text));
        if (tokens[0] != "---" && tokens[0] != "...") {
            // parseNote knows nothing of channels, so its message is caught and thrown again with
            // the channel in front.
            try {
                c.note = parseNote(tokens[0], line);
            } catch (const SourceError& e) {
                throw SourceError(line, where + e.what());
            }
        }
        if (tokens[1] != ".." && tokens[1] != "--") {
            const auto n = tokens[1].size() == 2 ? parseInteger(tokens[1]) : std::nullopt;
            if (!n || *n < 1 || *n > kMaxInstruments)
                throw SourceError(line, where + "instrument " + inQuotes(tokens[1]) +
                                            " must be two decimal digits 01 .. 31, or '..'");
            c.instrument = static_cast<int>(*n);
        }
        if (tokens[2] != "..." && tokens[2] != "---") {
            const auto e = tokens[2].size() == 3 ? parseInteger(tokens[2], 16) : std::nullopt;
            // The parser accepts a minus sign, so three characters such as "-12" would get this
            // far as a negative number.
            if (!e || *e < 0)
                throw SourceError(line, where + "effect " + inQuotes(tokens[2]) +
                                            " must be three hex digits (e.g. 037, C20, F06) or '...'");
            // The first digit is the effect and the other two its parameter: C20 splits into 0xC
            // and 0x20.
            c.effect = static_cast<int>(*e >> 8);
            c.param = static_cast<int>(*e & 0xFF);
            checkEffect(c, where, line);
        }
        return c;
    }

    static void checkEffect(const Cell& c, const std::string& where, int line) {
        char text[4];
        std::snprintf(text, sizeof text, "%X%02X", static_cast<unsigned>(c.effect), static_cast<unsigned>(c.param));
        const std::string name = where + "effect " + text;
        // Full volume is 64, which is 40 in hex.
        if (c.effect == 0xC && c.param > 0x40) throw SourceError(line, name + ": volume is at most 40 (hex)");
        // The two hex digits of a pattern break are read as a decimal row. D32 means row 32, D3A
        // is refused for its second digit, and D64 because rows end at 63.
        if (c.effect == 0xD && ((c.param >> 4) > 9 || (c.param & 0xF) > 9 || ((c.param >> 4) * 10 + (c.param & 0xF)) >= kRows))
            throw SourceError(line, name + ": pattern break takes a decimal row 00 .. 63");
        if (c.effect == 0xF && c.param == 0) throw SourceError(line, name + ": F00 would stop the song");
    }

    Song& song_;
    // True while the last pattern in the song still accepts rows.
    bool open_ = false;
};

// ---------------------------------------------------------------------------
// Checking the whole score and writing the module

struct Module {
    std::vector<std::uint8_t> bytes;
    // Both counts serve the summary that main prints.
    std::size_t patternCount = 0;
    std::size_t instrumentCount = 0;
};

// Makes the checks that need the whole score, puts speed and tempo into the first pattern played,
// and then writes the parts in the order the format fixes. It changes the song. The checks come
// before the first byte is written.
Module build(Song& song, int lastLine) {
    if (song.order.empty()) throw SourceError(lastLine, "no order list; add e.g.: order intro groove groove");
    bool anyInstrument = false;
    for (const auto& ins : song.instruments) anyInstrument = anyInstrument || ins.has_value();
    if (!anyInstrument) throw SourceError(lastLine, "no instruments defined");

    // Patterns are numbered in the order they appear in the file; ones the
    // order list never plays are left out of the module.
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < song.patterns.size(); ++i) byName[song.patterns[i].name] = i;
    // Starts at -1 for patterns not played. The order list marks the ones it uses with 0, and the
    // loop after it replaces that mark with the final number. With intro, spare and groove in the
    // file and "order groove intro", the numbers are 0, -1 and 1, and the order table reads 1, 0.
    std::vector<int> slotOf(song.patterns.size(), -1);
    for (const auto& [name, line] : song.order) {
        const auto it = byName.find(name);
        if (it == byName.end()) throw SourceError(line, "order: no pattern named " + inQuotes(name));
        slotOf[it->second] = 0;
    }
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        if (slotOf[i] < 0) {
            std::cerr << "note: pattern '" << song.patterns[i].name << "' (line " << song.patterns[i].line
                      << ") is not in the order list and is left out\n";
            continue;
        }
        slotOf[i] = static_cast<int>(written.size());
        written.push_back(i);
    }
    if (written.size() > kMaxPatterns)
        throw SourceError(song.order.back().second, "the order list uses " + std::to_string(written.size()) +
                                                        " patterns; an M.K. module holds at most 64");

    for (const auto& p : song.patterns)
        for (int r = 0; r < kRows; ++r)
            for (int ch = 0; ch < kChannels; ++ch) {
                const Cell& c = p.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(ch)];
                const int line = p.rowLines[static_cast<std::size_t>(r)];
                // Patterns that are left out of the module go through these checks too, so a
                // mistake in an unused one still stops the build.
                if (c.instrument != 0 && !song.instruments[static_cast<std::size_t>(c.instrument)])
                    throw SourceError(line, "channel " + std::to_string(ch + 1) + ": instrument " +
                                                std::to_string(c.instrument) + " is not defined");
                if (c.effect == 0xB && static_cast<std::size_t>(c.param) >= song.order.size())
                    throw SourceError(line, "channel " + std::to_string(ch + 1) + ": position jump B" +
                                                std::to_string(c.param) + " is past the end of the order list");
            }

    // speed / tempo go into row 00 of the first pattern played, in the first
    // channels whose effect column is free there.
    Pattern& first = song.patterns[byName[song.order.front().first]];
    for (const auto* setting : {&song.speed, &song.tempo}) {
        if (!*setting) continue;
        auto& row0 = first.rows[0];
        // Effect 0 with parameter 0 does nothing, so such a cell can be overwritten. Once speed
        // has taken a cell it no longer counts as free, and tempo goes to a later channel.
        const auto freeCell = std::find_if(row0.begin(), row0.end(),
                                           [](const Cell& c) { return c.effect == 0 && c.param == 0; });
        if (freeCell == row0.end())
            throw SourceError((*setting)->second, "no free effect column in row 00 of pattern '" + first.name +
                                                      "' to put this setting in");
        // Speed 6 becomes F06 and tempo 125 becomes F7D.
        freeCell->effect = 0xF;
        freeCell->param = (*setting)->first;
    }

    Module mod;
    auto& out = mod.bytes;
    // The header takes 20 + 31 * 30 + 2 + 128 + 4 = 1084 bytes, and a pattern 64 rows of 4 cells
    // of 4 bytes, or 1024. Sample data comes on top.
    out.reserve(1084 + written.size() * 1024);
    // Fills the field with zeros up to its width; text that uses the full width has no terminator.
    const auto putText = [&out](const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    };
    // Words are stored high byte first, as on the Amiga.
    const auto putWord = [&out](std::size_t v) {
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    };

    putText(song.title, kTitleBytes);
    // Unused slots are written as well, because a sample is known by its position among the 31
    // headers.
    for (int n = 1; n <= kMaxInstruments; ++n) {
        const auto& ins = song.instruments[static_cast<std::size_t>(n)];
        if (!ins) {
            putText("", kNameBytes);
            putWord(0);
            out.push_back(0);
            out.push_back(0);
            putWord(0);
            // A loop length of one word is the format's way of saying that there is no loop.
            putWord(1);
            continue;
        }
        ++mod.instrumentCount;
        putText(ins->name, kNameBytes);
        putWord(ins->data.size() / 2);
        // Finetune is a signed four-bit value: -1 is stored as 15 and -8 as 8.
        out.push_back(static_cast<std::uint8_t>(ins->finetune & 0x0F));
        out.push_back(static_cast<std::uint8_t>(ins->volume));
        // Positions are in words. quantise and renderTone keep the loop's start and length even,
        // so halving loses nothing.
        putWord(ins->loopLength > 0 ? ins->loopStart / 2 : 0);
        putWord(ins->loopLength > 0 ? ins->loopLength / 2 : 1);
    }
    out.push_back(static_cast<std::uint8_t>(song.order.size()));
    out.push_back(127);
    // The table has a fixed size of 128 entries, and the song length before it tells how many are
    // played.
    for (std::size_t i = 0; i < kMaxOrders; ++i)
        out.push_back(i < song.order.size()
                          ? static_cast<std::uint8_t>(slotOf[byName[song.order[i].first]])
                          : 0);
    putText("M.K.", 4);

    // Must follow the same sequence as the numbers in slotOf, because the order table refers to
    // patterns by position.
    for (const std::size_t index : written)
        for (const auto& row : song.patterns[index].rows)
            for (const Cell& c : row) {
                const int period = c.note >= 0 ? kPeriods[static_cast<std::size_t>(c.note)] : 0;
                // The instrument number is split between two bytes. C-2 with instrument 17 and
                // effect C20 has period 0x1AC and gives 0x11, 0xAC, 0x1C, 0x20.
                out.push_back(static_cast<std::uint8_t>((c.instrument & 0xF0) | (period >> 8)));
                out.push_back(static_cast<std::uint8_t>(period & 0xFF));
                out.push_back(static_cast<std::uint8_t>(((c.instrument & 0x0F) << 4) | c.effect));
                out.push_back(static_cast<std::uint8_t>(c.param));
            }
    // Sample data has no markers of its own; a player finds each sample by adding up the header
    // lengths, so the order must match the headers.
    for (const auto& ins : song.instruments)
        if (ins)
            for (const std::int8_t v : ins->data) out.push_back(static_cast<std::uint8_t>(v));

    mod.patternCount = written.size();
    return mod;
}

Module compose(std::istream& in) {
    Song song;
    Parser parser(song);
    std::string text;
    // Raised before each line is parsed, so lines count from 1 and the final value is the last
    // line's number.
    int number = 0;
    while (std::getline(in, text)) parser.line(text, ++number);
    parser.finish(number);
    return build(song, number);
}

std::string displayPath(const std::filesystem::path& p) { return p.string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vexil97-modcompose SOURCE.txt OUT.mod\n";
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path target = argv[2];
    try {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            std::cerr << displayPath(source) << ": error: cannot open the score\n";
            return 2;
        }
        Module mod;
        // Score errors are caught here to return 1. The outer handlers would take them as ordinary
        // exceptions and return 2.
        try {
            mod = compose(in);
        } catch (const SourceError& e) {
            std::cerr << displayPath(source) << ":" << e.line() << ": error: " << e.what() << "\n";
            return 1;
        }
        // Reading stops the same way at the end of the file and at a read failure, so this
        // separates a whole score from one that was cut off yet still parsed.
        if (in.bad()) {
            std::cerr << displayPath(source) << ": error: read failed\n";
            return 2;
        }

        // Write beside the target and rename, so a failed run never leaves a
        // half-written module for the build to pick up.
        std::filesystem::path temporary = target;
        // Being in the target's own directory, the file can be renamed into place without a copy
        // between file systems.
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(mod.bytes.data()), static_cast<std::streamsize>(mod.bytes.size()));
            // Closed before the test because buffered data may be written out only now, and a full
            // disk would show up at this point.
            out.close();
            if (!out) {
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
                std::cerr << displayPath(target) << ": error: cannot write the module\n";
                return 2;
            }
        }
        std::error_code ec;
        // Replaces an existing module; until then the previous one is still in place.
        std::filesystem::rename(temporary, target, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            std::cerr << displayPath(target) << ": error: cannot write the module\n";
            return 2;
        }
        std::cout << displayPath(target) << ": " << mod.patternCount << " patterns, " << mod.instrumentCount
                  << " instruments, " << mod.bytes.size() << " bytes\n";
        return 0;
    } catch (const std::bad_alloc&) {
        std::cerr << "vexil97-modcompose: error: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "vexil97-modcompose: error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "vexil97-modcompose: error: unexpected failure\n";
    }
    // Reached from the outer handlers alone, as each path through the try block returns by itself.
    return 2;
}
