// Tests for vexil97-modcompose and the boot music it builds (hypn.mod).
//
// The tool is run as a separate process, exactly as the build runs it; the
// modules it writes are checked byte by byte and played through libxmp.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef MODCOMPOSE_EXE
#error "MODCOMPOSE_EXE must name the vexil97-modcompose executable"
#endif
#ifndef HYPN_MOD_PATH
#error "HYPN_MOD_PATH must name the built hypn.mod"
#endif
#ifndef HYPN_SOURCE_PATH
#error "HYPN_SOURCE_PATH must name assets/music/hypn.txt"
#endif

namespace {

namespace fs = std::filesystem;

// The fixed part of a module: a 20-byte title, 31 sample headers of 30 bytes (up to offset 950),
// the order count and one more byte, 128 order entries (952 to 1079) and the four-byte tag at
// 1080. That makes 1084, where pattern 0 begins.
constexpr std::size_t kHeaderBytes = 1084;
// 64 rows of 4 channels with 4 bytes per cell, so 1024 bytes per pattern.
constexpr std::size_t kPatternBytes = 64 * 4 * 4;

// A file that can't be opened gives an empty vector, not an exception, so callers assert the size
// before they index into the result.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Module words are stored high byte first: 0x01 0x2C reads as 300. Lengths and loop points count
// 16-bit words, so callers double them to get bytes. at() throws on an offset past the end instead
// of reading outside the vector.
unsigned word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<unsigned>(b.at(at) << 8 | b.at(at + 1));
}

// Owns one uniquely named temporary directory and deletes it with its contents on leaving scope,
// also when a failed ASSERT returns early. Copying is disabled because two owners would both
// delete the same directory.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the six trailing X characters in place, so it needs a writable
        // string, and the finished name is read back from that same string.
        std::string pattern = (fs::temp_directory_path() / "modcompose_test.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        // The error_code overload keeps remove_all from throwing; an exception leaving a
        // destructor would terminate the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// The defaults describe a run that never started: when popen fails, runTool returns them unchanged
// and the callers' check of exited fails.
struct ToolRun {
    bool exited = false;  // false: killed by a signal (a crash)
    int status = -1;
    std::string output;   // stdout and stderr together
};

// Nothing is special to the shell inside single quotes except the quote itself, which is written
// by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Blocks until the tool ends. The pipe is read to end of file before pclose, so the tool can't
// stall on a full pipe and the whole output is at hand for failure messages.
ToolRun runTool(const fs::path& source, const fs::path& target) {
    const std::string command =
        shellQuote(MODCOMPOSE_EXE) + " " + shellQuote(source.string()) + " " + shellQuote(target.string()) + " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
    const int wait = ::pclose(pipe);
    // /bin/sh reports a child killed by signal N as exit status 128 + N.
    run.exited = WIFEXITED(wait) && WEXITSTATUS(wait) < 128;
    // A segmentation fault (signal 11) reported by the shell gives status 139 with exited false.
    // If the shell replaced itself with the tool, the wait status itself shows the signal and
    // status becomes -1. Tests therefore look at exited before they trust status.
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}

// A small score: one looped and several one-shot instruments, and a
// pattern whose rows can be filled in by the test.
struct Score {
    std::string head =
        "title \"Test tune\"\n"
        "instrument 01 \"One\" tone cycle=8 len=5\n"
        "instrument 05 \"Five\" hat len=5 fine=-1 vol=33\n"
        "instrument 16 \"Sixteen\" tone wave=square cycle=16 loop=4 len=1 vol=20\n"
        "instrument 31 \"Thirty-one\" kick len=10\n";
    // Each row holds the four channel cells, separated by three '|'.
    std::vector<std::string> rows = std::vector<std::string>(64, " | | | ");
    // Kept apart from the pattern so that a test can change the order list, or clear it to append
    // more patterns first and write the order after them.
    std::string tail = "order main\n";

    // Row numbers are padded to two digits, so row 5 starts with "05 | ". The loop follows the
    // size of rows, so dropping an entry yields a genuinely short pattern.
    std::string text() const {
        std::string out = head + "pattern main\n";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            out += (r < 10 ? "0" : "") + std::to_string(r) + " | " + rows[r] + "\n";
        }
        return out + tail;
    }
    // Line of row r in text(): the head, then the pattern line.
    int rowLine(int r) const {
        return static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 2 + r;
    }
};

// ---------------------------------------------------------------------------
// The built background music

class HypnModule : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = readBytes(HYPN_MOD_PATH);
        ASSERT_GT(bytes_.size(), kHeaderBytes) << HYPN_MOD_PATH << " is missing or truncated";
        ctx_ = xmp_create_context();
        ASSERT_EQ(xmp_load_module(ctx_, const_cast<char*>(HYPN_MOD_PATH)), 0) << "libxmp refuses hypn.mod";
        // Set only once the load has succeeded, because gtest runs TearDown even after a failed
        // ASSERT in SetUp, and there is then no module to release.
        loaded_ = true;
        xmp_get_module_info(ctx_, &info_);
    }
    // The module is released before the context that holds it. ctx_ is still null when SetUp
    // stopped at the size check.
    void TearDown() override {
        if (loaded_) xmp_release_module(ctx_);
        if (ctx_ != nullptr) xmp_free_context(ctx_);
    }

    std::vector<std::uint8_t> bytes_;
    xmp_context ctx_ = nullptr;
    bool loaded_ = false;
    // Its mod pointer refers to data held by ctx_, so it is usable only until TearDown releases
    // the module.
    xmp_module_info info_{};
};

TEST_F(HypnModule, LoadsAsFourChannelProTrackerModule) {
    EXPECT_EQ(std::string(bytes_.begin() + 1080, bytes_.begin() + 1084), "M.K.");
    EXPECT_EQ(info_.mod->chn, 4);
    EXPECT_GE(info_.mod->len, 8) << "at least eight order positions";
    int sounding = 0;
    for (int i = 0; i < info_.mod->smp; ++i) sounding += info_.mod->xxs[i].len > 0 ? 1 : 0;
    EXPECT_GE(sounding, 4) << "instruments with sample data";
}

// The layout must add up exactly: players disagree about damaged modules,
// and openmpt123 warns about them.
TEST_F(HypnModule, HeadersPatternsAndSamplesAreConsistent) {
    // Three octaves of twelve semitones, from 856 for C-1 down to 113 for B-3; a smaller period is
    // a higher pitch.
    static const std::vector<unsigned> kAllowedPeriods{
        856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
        302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    const unsigned orders = bytes_[950];
    ASSERT_GE(orders, 1u);
    ASSERT_LE(orders, 128u);
    EXPECT_EQ(bytes_[951], 127);
    // The format stores no pattern count, so it is the highest order entry plus one: orders 2, 0,
    // 2, 1 mean three patterns. The whole 128-entry table is scanned, not just the part in use.
    const unsigned patterns = *std::max_element(bytes_.begin() + 952, bytes_.begin() + 1080) + 1u;

    // Slot 0 stays unused, so an instrument number read from a cell, which counts from 1, indexes
    // the array directly.
    std::array<std::size_t, 32> length{};  // bytes, by instrument number
    std::size_t sampleBytes = 0;
    for (std::size_t s = 0; s < 31; ++s) {
        // Within each 30-byte header a 22-byte name is followed by the length at 22, finetune at
        // 24, volume at 25, loop start at 26 and loop length at 28. Sample 2's header starts at
        // byte 50.
        const std::size_t h = 20 + s * 30;
        length[s + 1] = word(bytes_, h + 22) * 2u;
        const std::size_t loopStart = word(bytes_, h + 26) * 2u;
        const std::size_t loopLength = word(bytes_, h + 28) * 2u;
        SCOPED_TRACE("sample " + std::to_string(s + 1));
        EXPECT_LE(bytes_[h + 24], 0x0F) << "finetune";
        EXPECT_LE(bytes_[h + 25], 64) << "volume";
        EXPECT_GE(loopLength, 2u);
        // A loop of one word (2 bytes) is the format's way of saying "no loop", so only longer
        // ones have to fit inside the sample.
        if (loopLength > 2) {
            EXPECT_LE(loopStart + loopLength, length[s + 1]);
        }
        sampleBytes += length[s + 1];
    }
    // An ASSERT, since the loops below index by these sizes. Equality catches trailing bytes as
    // well as missing ones.
    ASSERT_EQ(bytes_.size(), kHeaderBytes + patterns * kPatternBytes + sampleBytes);

    for (std::size_t at = kHeaderBytes; at < kHeaderBytes + patterns * kPatternBytes; at += 4) {
        // The period has 12 bits and the instrument is split around it: bytes 13 58 FE 9F give
        // period 0x358 = 856 and instrument 0x10 | 0x0F = 31.
        const unsigned period = (bytes_[at] & 0x0Fu) << 8 | bytes_[at + 1];
        const unsigned instrument = (bytes_[at] & 0xF0u) | bytes_[at + 2] >> 4;
        // Cells run channel by channel, then row by row, 256 to a pattern: cell 300 is pattern 1,
        // row 11, channel 1.
        const std::size_t cell = (at - kHeaderBytes) / 4;
        SCOPED_TRACE("pattern " + std::to_string(cell / 256) + " row " + std::to_string(cell / 4 % 64) +
                     " channel " + std::to_string(cell % 4 + 1));
        if (period != 0) {
            EXPECT_NE(std::find(kAllowedPeriods.begin(), kAllowedPeriods.end(), period), kAllowedPeriods.end());
        }
        if (instrument != 0) {
            EXPECT_GT(length[instrument], 0u) << "instrument " << instrument << " is empty";
        }
    }

    // Looped voices must wrap without a jump bigger than their own steps,
    // or every sustained note clicks at the loop rate.
    std::size_t data = kHeaderBytes + patterns * kPatternBytes;
    // Sample data follows the patterns in header order without gaps, so data must advance by every
    // sample's length, looped or not, to stay on the right one.
    for (std::size_t s = 0; s < 31; ++s) {
        const std::size_t h = 20 + s * 30;
        const std::size_t loopStart = word(bytes_, h + 26) * 2u;
        const std::size_t loopLength = word(bytes_, h + 28) * 2u;
        if (loopLength > 2) {
            // Samples are signed bytes. Without the cast to int8_t, a step from 0 to -1 would look
            // like a jump of 255.
            const auto pcm = [&](std::size_t i) { return static_cast<int>(static_cast<std::int8_t>(bytes_[data + i])); };
            int largestStep = 0;
            for (std::size_t i = loopStart + 1; i < loopStart + loopLength; ++i)
                largestStep = std::max(largestStep, std::abs(pcm(i) - pcm(i - 1)));
            // The distance from the loop's last sample back to its first, the one step the loop
            // above leaves out.
            const int wrapStep = std::abs(pcm(loopStart) - pcm(loopStart + loopLength - 1));
            EXPECT_LE(wrapStep, largestStep) << "loop seam of sample " << s + 1;
        } else if (length[s + 1] > 0) {
            // ProTracker keeps repeating the one-word loop after a one-shot has ended. With the
            // loop at the sample's start, a zero first word makes that repetition silent.
            EXPECT_EQ(bytes_[data], 0) << "one-shot sample " << s + 1 << " must start with a silent word";
            EXPECT_EQ(bytes_[data + 1], 0) << "one-shot sample " << s + 1 << " must start with a silent word";
        }
        data += length[s + 1];
    }
}

// Plays the whole song through libxmp's mixer once.
TEST_F(HypnModule, PlaysOverAMinuteWithEveryChannelAndNoDropouts) {
    // Format 0 selects libxmp's default output, signed 16-bit stereo, which is why the buffer is
    // read as int16_t below.
    ASSERT_EQ(xmp_start_player(ctx_, 44100, 0), 0);
    xmp_frame_info fi{};
    xmp_get_frame_info(ctx_, &fi);
    const int totalMs = fi.total_time;
    EXPECT_GE(totalMs, 60000) << "the boot loop should last at least a minute";

    std::array<bool, 4> channelSounded{};
    double playedUs = 0.0, silentUs = 0.0, longestSilenceUs = 0.0;
    std::size_t samples = 0, clipped = 0;
    while (xmp_play_frame(ctx_) == 0) {
        xmp_get_frame_info(ctx_, &fi);
        // Checked before anything is counted, so the first frame of the second pass doesn't add to
        // the totals.
        if (fi.loop_count > 0) break;
        // Ten minutes of playing time, so a module that never reports a loop fails here instead of
        // running on.
        ASSERT_LT(playedUs, 600e6) << "song never loops";
        const auto* pcm = static_cast<const std::int16_t*>(fi.buffer);
        const std::size_t n = static_cast<std::size_t>(fi.buffer_size) / sizeof(std::int16_t);
        int peak = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Widened to int first, because the magnitude of -32768 doesn't fit in 16 bits. The
            // clipping test then catches both ends of the range.
            const int v = std::abs(static_cast<int>(pcm[i]));
            peak = std::max(peak, v);
            clipped += v >= 32767 ? 1 : 0;
        }
        samples += n;
        // Silence is judged by whole frames, with peaks below 64 (about 0.2% of full scale)
        // counting as silent. One louder frame resets the run, so only unbroken silence adds up.
        silentUs = peak < 64 ? silentUs + fi.frame_time : 0.0;
        longestSilenceUs = std::max(longestSilenceUs, silentUs);
        for (std::size_t ch = 0; ch < 4; ++ch)
            if (fi.channel_info[ch].volume > 0 && fi.channel_info[ch].period > 0) channelSounded[ch] = true;
        playedUs += fi.frame_time;
    }
    xmp_end_player(ctx_);

    // frame_time is in microseconds and total_time in milliseconds. For a 60-second song the 2%
    // margin allows 1.2 seconds either way.
    EXPECT_NEAR(playedUs / 1000.0, totalMs, totalMs * 0.02) << "libxmp's estimate and the replay disagree";
    for (std::size_t ch = 0; ch < 4; ++ch) EXPECT_TRUE(channelSounded[ch]) << "channel " << ch + 1 << " is unused";
    EXPECT_LT(longestSilenceUs, 1e6) << "a silent stretch inside the song";
    ASSERT_GT(samples, 0u);
    EXPECT_LT(static_cast<double>(clipped) / static_cast<double>(samples), 1e-4) << "the mix clips";
}

// ---------------------------------------------------------------------------
// The tool on small scores

TEST(ModcomposeTool, NotesBecomeAmigaPeriodsAndCellsPackTheProTrackerWay) {
    struct NoteCase {
        const char* note;
        unsigned period;
    };
    static const NoteCase kNotes[] = {
        {"C-1", 856}, {"C#1", 808}, {"D-1", 762}, {"D#1", 720}, {"E-1", 678}, {"F-1", 640},
        {"F#1", 604}, {"G-1", 570}, {"G#1", 538}, {"A-1", 508}, {"A#1", 480}, {"B-1", 453},
        {"C-2", 428}, {"C#2", 404}, {"D-2", 381}, {"D#2", 360}, {"E-2", 339}, {"F-2", 320},
        {"F#2", 302}, {"G-2", 285}, {"G#2", 269}, {"A-2", 254}, {"A#2", 240}, {"B-2", 226},
        {"C-3", 214}, {"C#3", 202}, {"D-3", 190}, {"D#3", 180}, {"E-3", 170}, {"F-3", 160},
        {"F#3", 151}, {"G-3", 143}, {"G#3", 135}, {"A-3", 127}, {"A#3", 120}, {"B-3", 113},
    };
    struct CellCase {
        const char* cell;
        std::array<std::uint8_t, 4> bytes;
    };
    // "B-3 16 C40" traced: period 113 is 0x071 and instrument 16 is 0x10, so byte 0 is 0x10, byte
    // 1 is 0x71, byte 2 joins the instrument's low nibble 0 with effect C, and byte 3 is 0x40.
    // Missing notes and instruments are stored as zero.
    static const CellCase kCells[] = {
        {"C-1 31 E9F", {0x13, 0x58, 0xFE, 0x9F}},  // instrument high nibble shares byte 0 with the period
        {"B-3 16 C40", {0x10, 0x71, 0x0C, 0x40}},
        {"A#2 .. 310", {0x00, 0xF0, 0x03, 0x10}},
        {"--- 05 ...", {0x00, 0x00, 0x50, 0x00}},
        {"--- .. 037", {0x00, 0x00, 0x00, 0x37}},
        {"", {0x00, 0x00, 0x00, 0x00}},
    };
    Score score;
    // The 36 notes fill rows 0 to 35 of channel 1; the cell cases use rows 40 to 45 of channel 3,
    // so the two sets can't overlap.
    for (std::size_t i = 0; i < std::size(kNotes); ++i)
        score.rows[i] = std::string(kNotes[i].note) + " 01 ... | | |";
    for (std::size_t i = 0; i < std::size(kCells); ++i)
        score.rows[40 + i] = std::string("| | ") + kCells[i].cell + " |";

    ScratchDir dir;
    writeText(dir / "notes.txt", score.text());
    const ToolRun run = runTool(dir / "notes.txt", dir / "notes.mod");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    const auto mod = readBytes(dir / "notes.mod");
    ASSERT_GE(mod.size(), kHeaderBytes + kPatternBytes);

    const auto cellAt = [&](std::size_t row, std::size_t channel) {
        const std::size_t at = kHeaderBytes + row * 16 + channel * 4;
        return std::array<std::uint8_t, 4>{mod[at], mod[at + 1], mod[at + 2], mod[at + 3]};
    };
    for (std::size_t i = 0; i < std::size(kNotes); ++i) {
        const auto c = cellAt(i, 0);
        EXPECT_EQ((c[0] & 0x0Fu) << 8 | c[1], kNotes[i].period) << kNotes[i].note;
        EXPECT_EQ((c[0] & 0xF0u) | c[2] >> 4, 1u) << kNotes[i].note;
    }
    for (std::size_t i = 0; i < std::size(kCells); ++i)
        EXPECT_EQ(cellAt(40 + i, 2), kCells[i].bytes) << "'" << kCells[i].cell << "'";
}

TEST(ModcomposeTool, WritesTheProTrackerHeaderLayout) {
    Score score;
    // The default order line would come before the patterns added below; the order is appended
    // after them instead.
    score.tail.clear();
    std::string text = score.text();
    for (const char* name : {"second", "unused", "third"}) {
        text += "pattern " + std::string(name) + "\n";
        // These rows leave the number before the first bar empty, so the successful run also shows
        // that row numbers are optional.
        for (int r = 0; r < 64; ++r) text += "| C-2 01 ... | | |\n";
    }
    // The two lines join into one list of four positions. With "unused" left out, main is 0,
    // second is 1 and third is 2, hence the expected 2, 0, 2, 1.
    text += "order third main\norder third second\n";

    ScratchDir dir;
    writeText(dir / "layout.txt", text);
    const ToolRun run = runTool(dir / "layout.txt", dir / "layout.mod");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    EXPECT_FALSE(fs::exists(dir / "layout.mod.tmp")) << "the temporary file must be renamed into place";
    const auto mod = readBytes(dir / "layout.mod");
    ASSERT_GE(mod.size(), kHeaderBytes);

    EXPECT_EQ(std::string(mod.begin(), mod.begin() + 20), std::string("Test tune") + std::string(11, '\0'));
    // Takes the instrument number counted from 1: instrument 5 starts at byte 20 + 4 * 30 = 140.
    const auto header = [&](std::size_t number) { return mod.begin() + 20 + static_cast<long>(number - 1) * 30; };
    EXPECT_EQ(std::string(header(5), header(5) + 22), std::string("Five") + std::string(18, '\0'));
    EXPECT_EQ(header(5)[24], 0x0F) << "finetune -1 as a signed nibble";
    EXPECT_EQ(header(5)[25], 33) << "volume";
    EXPECT_EQ(header(1)[25], 64) << "default volume";
    // Instrument 16 loops 4 cycles of 16 samples = 32 words.
    const std::size_t loopStart16 = word(mod, 20 + 15 * 30 + 26), loopWords16 = word(mod, 20 + 15 * 30 + 28);
    EXPECT_EQ(loopWords16, 32u);
    EXPECT_EQ(word(mod, 20 + 15 * 30 + 22), loopStart16 + loopWords16) << "the loop runs to the sample's end";
    // Slot 2 is not defined by the score, yet its header must still hold the one-word loop beside
    // its zero length.
    EXPECT_EQ(word(mod, 20 + 30 + 28), 1u) << "one-shots carry the 1-word loop";
    EXPECT_EQ(word(mod, 20 + 1 * 30 + 22), 0u) << "undefined slots are empty";

    // Patterns are numbered in file order, leaving out the unused one.
    EXPECT_EQ(mod[950], 4);
    EXPECT_EQ(mod[951], 127);
    EXPECT_EQ(std::vector<int>(mod.begin() + 952, mod.begin() + 956), (std::vector<int>{2, 0, 2, 1}));
    EXPECT_TRUE(std::all_of(mod.begin() + 956, mod.begin() + 1080, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::string(mod.begin() + 1080, mod.begin() + 1084), "M.K.");
    std::size_t samples = 0;
    for (std::size_t s = 0; s < 31; ++s) samples += word(mod, 20 + s * 30 + 22) * 2u;
    EXPECT_EQ(mod.size(), kHeaderBytes + 3 * kPatternBytes + samples);
}

TEST(ModcomposeTool, SpeedAndTempoReachThePlayer) {
    Score score;
    score.head = "speed 3\ntempo 150\n" + score.head;
    // Channels 1 and 4 already carry an effect in row 0, so the speed and tempo commands have to
    // land in channels 2 and 3.
    score.rows[0] = "C-2 01 C20 | C-2 01 ... | | C-2 01 C20";  // channels 2 and 3 have free effect columns
    score.tail = "order main main\n";
    ScratchDir dir;
    writeText(dir / "tempo.txt", score.text());
    const ToolRun run = runTool(dir / "tempo.txt", dir / "tempo.mod");
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    const auto mod = readBytes(dir / "tempo.mod");
    ASSERT_GE(mod.size(), kHeaderBytes + kPatternBytes);
    // Offsets 6 and 7 are the effect bytes of channel 2, 10 and 11 those of channel 3. Both use
    // effect F: ProTracker takes a value below 32 as ticks per row and a higher one as the tempo.
    EXPECT_EQ((std::vector<int>{mod[kHeaderBytes + 6] & 0x0F, mod[kHeaderBytes + 7]}), (std::vector<int>{0xF, 3}));
    EXPECT_EQ((std::vector<int>{mod[kHeaderBytes + 10] & 0x0F, mod[kHeaderBytes + 11]}), (std::vector<int>{0xF, 150}));

    xmp_context ctx = xmp_create_context();
    const std::string path = (dir / "tempo.mod").string();
    ASSERT_EQ(xmp_load_module(ctx, const_cast<char*>(path.c_str())), 0);
    ASSERT_EQ(xmp_start_player(ctx, 44100, 0), 0);
    xmp_frame_info fi{};
    xmp_get_frame_info(ctx, &fi);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    // 2 patterns x 64 rows x 3 ticks x 2.5/150 s; the defaults would give 15360 ms.
    EXPECT_NEAR(fi.total_time, 6400, 40);
}

TEST(ModcomposeTool, RefusesABadScoreNamingTheLine) {
    struct Case {
        const char* what;
        int row;  // row to replace, or -1
        const char* replacement;
        const char* fragment;
    };
    // Each replacement stands after the row's number and first bar. Some sit just past a limit:
    // C41 is 65 against a maximum volume of 64, D64 names a row after the last one, 63, and B05
    // jumps beyond a one-entry order list.
    static const Case kRowCases[] = {
        {"unknown note letter", 5, "H-2 01 ... | | |", "not a note"},
        {"octave above ProTracker", 6, "C-4 01 ... | | |", "outside the ProTracker range"},
        {"E sharp", 7, "E#2 01 ... | | |", "not a note"},
        {"undefined instrument", 10, "| C-2 07 ... | |", "instrument 7 is not defined"},
        {"instrument out of range", 11, "C-2 32 ... | | |", "01 .. 31"},
        {"three columns", 20, "C-2 01 ... | | ", "4 channel columns"},
        {"cell missing its effect", 30, "C-2 01 | | |", "expected NOTE INS EFFECT"},
        {"two-digit effect", 29, "C-2 01 C4 | | |", "three hex digits"},
        {"non-hex effect", 31, "C-2 01 CXY | | |", "three hex digits"},
        {"volume above 40", 32, "C-2 01 C41 | | |", "at most 40"},
        {"pattern break to row 64", 33, "| | | --- .. D64", "decimal row"},
        {"position jump past the end", 34, "| | | --- .. B05", "past the end"},
    };
    // Shared by all cases: since none may write a module, one left by an earlier case would also
    // trip the later checks.
    ScratchDir dir;
    const auto expectRefused = [&](const std::string& what, const std::string& text, int line,
                                   const std::string& fragment) {
        SCOPED_TRACE(what);
        const fs::path source = dir / "bad.txt", target = dir / "bad.mod";
        writeText(source, text);
        const ToolRun run = runTool(source, target);
        // A failed ASSERT leaves just this lambda, so the remaining cases still run.
        ASSERT_TRUE(run.exited) << "the tool crashed: " << run.output;
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(source.string() + ":" + std::to_string(line) + ": error: "), std::string::npos)
            << "expected line " << line << " in: " << run.output;
        EXPECT_NE(run.output.find(fragment), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(target)) << "no module may be written";
        EXPECT_FALSE(fs::exists(dir / "bad.mod.tmp")) << "no partial module may be left";
    };

    for (const Case& c : kRowCases) {
        Score score;
        score.rows[static_cast<std::size_t>(c.row)] = c.replacement;
        expectRefused(c.what, score.text(), score.rowLine(c.row), c.fragment);
    }

    {
        Score score;  // row numbers are checked
        std::string text = score.text();
        // The newline in the search text ties the match to the start of a line, so "instrument 05"
        // in the head isn't hit. Row 07 then follows row 04.
        text.replace(text.find("\n05 "), 4, "\n07 ");
        expectRefused("row number out of sequence", text, score.rowLine(5), "out of sequence");
    }
    {
        Score score;
        score.rows.pop_back();
        expectRefused("63-row pattern", score.text(), score.rowLine(63), "has 63 rows");
    }
    struct HeadCase {
        const char* what;
        const char* line2;  // replaces the first instrument line
        const char* fragment;
    };
    static const HeadCase kHeadCases[] = {
        {"misspelt parameter", "instrument 01 \"One\" tone cycle=8 len=5 lenght=9", "unknown parameter 'lenght'"},
        {"parameter out of range", "instrument 01 \"One\" tone cycle=8 len=5 vol=65", "out of range"},
        {"odd cycle", "instrument 01 \"One\" tone cycle=9 len=5", "must be even"},
        {"unknown type", "instrument 01 \"One\" organ", "unknown instrument type"},
        {"mix of a later instrument", "instrument 01 \"One\" mix of=05", "must be defined above"},
        {"unterminated name", "instrument 01 \"One tone cycle=8", "missing closing"},
        {"name too long", "instrument 01 \"A name far too long for ProTracker\" tone", "at most 22"},
        {"unknown directive", "instument 01 \"One\" tone", "unknown directive"},
        {"oversized sample", "instrument 01 \"One\" tone cycle=8 len=20000 ref=B-3", "at most"},
    };
    for (const HeadCase& c : kHeadCases) {
        Score score;
        score.head.replace(score.head.find("instrument 01"), score.head.find('\n', score.head.find("instrument 01")) -
                                                                 score.head.find("instrument 01"),
                           c.line2);
        expectRefused(c.what, score.text(), 2, c.fragment);
    }
    {
        Score score;
        score.tail = "order main nowhere\n";
        expectRefused("unknown pattern in the order", score.text(), score.rowLine(64), "no pattern named 'nowhere'");
    }
}

// Cutting the real score anywhere must give either a module or a clean
// error with a line number, never a crash.
TEST(ModcomposeTool, SurvivesTheRealScoreCutAnywhere) {
    const std::string full = readText(HYPN_SOURCE_PATH);
    ASSERT_FALSE(full.empty());
    ScratchDir dir;
    std::size_t errors = 0;
    // The step is always more than a 97th of the file, which caps the test at 97 runs, and the
    // added 1 keeps it from being zero for a very short score. The first cut, at 0, tries an empty
    // file.
    for (std::size_t cut = 0; cut < full.size(); cut += full.size() / 97 + 1) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        writeText(dir / "cut.txt", full.substr(0, cut));
        const ToolRun run = runTool(dir / "cut.txt", dir / "cut.mod");
        ASSERT_TRUE(run.exited) << run.output;
        // Success is allowed too, since a cut can fall where the remaining text is still a
        // complete score.
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.output;
        if (run.status == 1) {
            ++errors;
            EXPECT_NE(run.output.find((dir / "cut.txt").string() + ":"), std::string::npos) << run.output;
        }
    }
    // Makes sure the error branch was really taken; otherwise its message check could pass without
    // having run.
    EXPECT_GT(errors, 0u);
}

}  // namespace
