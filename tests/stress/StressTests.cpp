// Generated and mutated files through the whole import: nothing crashes or
// hangs, the editor sees no bad call, the progress display is ended exactly
// once per recognised file, and the result is False exactly when the file is
// not recognised or the user aborted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BoxAnswerer.h"
#include "ImportHarness.h"

using namespace importharness;

namespace {

[[maybe_unused]] auto* const TheEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// A huge count that ran on past the end of the file would end here: Escape, answered Yes.
constexpr int EscapeAtUpdate = 20000;

// All contents come from one seeded engine, so equal seeds repeat the same files. Adding or
// removing a draw anywhere changes what every later draw gives.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::uint32_t Next() { return static_cast<std::uint32_t>(rng_()); }
    // 0..n-1
    std::uint32_t Below(std::uint32_t n) { return n ? Next() % n : 0; }
    // Below(100) gives 0 to 99, so Chance(5) holds for the five values 0 to 4 and Chance(0) never
    // holds.
    bool Chance(int percent) { return Below(100) < static_cast<std::uint32_t>(percent); }

    std::string Number() {
        static const char* const odd[] = {"2147483647", "-2147483648", "2147483648", "-2147483649",
                                          "$7FFFFFFF", "$FFFFFFFF", "0x80000000", "X1F", "$123456789",
                                          "12.5", "-7x", "+", "-", "00012", "99999999999999999999",
                                          "32768", "-32769", "65535", "1e5"};
        // Half of the draws fall to the default and stay small, so that many files remain
        // plausible. The rest split evenly between odd spellings, the full 32-bit range and the
        // signed 16-bit range.
        switch (Below(6)) {
            case 0: return odd[Below(std::size(odd))];
            case 1: return std::to_string(static_cast<std::int32_t>(Next()));
            case 2: return std::to_string(static_cast<int>(Below(65536)) - 32768);
            default: return std::to_string(Below(200));
        }
    }
    std::string Real() {
        // 4294967313 is 2^32 + 17, so a reader that cut it to 32 bits would take it for the 17
        // that is also in the list.
        static const char* const odd[] = {"1.5", "2.5", "-0.5", "1e308", "1e999", "-1e999", "nan",
                                          "inf", "4294967313", "1e-400", ".", "17", "48", "3.000000001"};
        return Below(3) == 0 ? odd[Below(std::size(odd))] : std::to_string(Below(64));
    }
    std::string Text() {
        std::string s;
        // One text in twenty has 300 characters, more than a one-byte length can count; the others
        // have 0 to 19, so empty texts occur too.
        const std::uint32_t n = Chance(5) ? 300 : Below(20);
        for (std::uint32_t i = 0; i < n; ++i) {
            char c = static_cast<char>(Chance(10) ? Below(256) : 'A' + Below(26));
            // A line feed would split the text over two lines and shift everything after it. Such
            // damage is left to Mutate; other control characters stay in.
            if (c == '\n') c = ' ';
            s += c;
        }
        return s;
    }
    std::string Count(std::uint32_t small) {
        // About three counts in a hundred are huge or negative, to test loops that trust the
        // count; the rest lie between 0 and small inclusive.
        if (Chance(3)) return Chance(50) ? "2000000000" : "-2147483648";
        return std::to_string(Below(small + 1));
    }

    std::string Primitive() {
        // 50, 20 and 15 are listed twice, which makes them twice as likely as the other types.
        static const int types[] = {11, 15, 20, 30, 31, 32, 33, 50, 0, 99, 50, 20, 15};
        std::string t = Chance(10) ? Number() : std::to_string(types[Below(std::size(types))]);
        std::string attr;
        switch (Below(4)) {
            case 0: attr = Number(); break;
            // The shift binds tighter than the or, so the first draw fills the second byte: 3, 5
            // and the 128 bit give 768 + 5 + 128 = 901.
            case 1: attr = std::to_string(Below(256) << 8 | Below(16) | (Chance(50) ? 128 : 0)); break;
            default: attr = std::to_string(Below(16) | (Chance(40) ? 128 : 0)); break;
        }
        return t + " " + Number() + " " + (Chance(50) ? std::to_string(Below(4) << 8 | Below(45)) : Number()) +
               " " + Number() + " " + Number() + " " + attr;
    }

    // A file laid out as the format says, with random contents.
    std::string File() {
        std::vector<std::string> l;
        const std::uint32_t n = Below(40);
        // Now and then the stated count does not come from n, so the reader may stop early or run
        // on into the next section's lines.
        l.push_back(Chance(5) ? Count(40) : std::to_string(n));
        for (std::uint32_t i = 0; i < n; ++i) l.push_back(Primitive());
        const std::uint32_t t = Below(5);
        l.push_back(Chance(5) ? Count(5) : std::to_string(t));
        for (std::uint32_t i = 0; i < t; ++i) {
            l.push_back(Text());
            l.push_back(Number() + " " + Number() + " " + Number() + " " + Number());
            l.push_back(Real() + " 0 0 0 0");
        }
        const std::uint32_t c = Below(4);
        l.push_back(Chance(5) ? Count(4) : std::to_string(c));
        for (std::uint32_t i = 0; i < c; ++i) {
            l.push_back(Text());
            l.push_back(Text());
            l.push_back(Text());
            // The range is 1 to n + 2, so a few references point just past the primitives: with n
            // = 10, the values 11 and 12.
            const std::string first = Chance(70) ? std::to_string(1 + Below(n + 2)) : Number();
            const std::string count = Chance(70) ? std::to_string(Below(8)) : Number();
            l.push_back("0 0 0 0 " + first + " " + count + " " + Number() + " " + Number());
        }
        std::string s = Lines(l);
        if (Chance(30)) Mutate(s);
        return s;
    }

    void Mutate(std::string& s) {
        const std::uint32_t rounds = 1 + Below(4);
        for (std::uint32_t k = 0; k < rounds && !s.empty(); ++k) {
            // The loop condition keeps s from being empty here, so at is a valid index. Cutting
            // short at position 0 empties s and ends the rounds.
            const std::size_t at = Below(static_cast<std::uint32_t>(s.size()));
            const std::string head = s.substr(0, at), tail = s.substr(at);
            switch (Below(6)) {
                case 0: s = head; break;                                              // cut short
                case 1: s[at] = static_cast<char>(Below(256)); break;                 // flip a byte
                case 2: s = head + (Chance(50) ? "\x1a" : "\r") + tail; break;        // end of file, stray CR
                case 3: s = head + " " + Number() + "\n" + tail; break;               // shift the layout
                // The offset is capped at the tail's length because substr throws when its start
                // lies beyond the end.
                case 4: s = head + tail.substr(std::min<std::size_t>(tail.size(), Below(40))); break;  // lose a piece
                default: s = head + tail.substr(0, Below(80)) + tail; break;          // repeat a piece
            }
        }
    }

    std::string Noise() {
        std::string s;
        const std::uint32_t n = Below(400);
        for (std::uint32_t i = 0; i < n; ++i) s += static_cast<char>(Below(256));
        // Half of the noise starts with a small number on a line of its own, the way a generated
        // file does, so that it is not all turned away for its first line.
        if (Chance(50)) s.insert(0, std::to_string(Below(50)) + "\n");
        return s;
    }

private:
    std::mt19937 rng_;
};

class StressTest : public ImportTest {};

TEST_F(StressTest, GeneratedAndMutatedFiles) {
    hostsupport::BoxAnswerer box(true);
    // The seed is fixed, so a file number reported by a failure leads to the same content on the
    // next run.
    Generator g(20261218);
    const int Files = 300;
    int recognisedCount = 0, abortedCount = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < Files; ++i) {
        // Files 9, 19, 29 and so on are noise, 30 of the 300; the others follow the layout.
        const std::string content = i % 10 == 9 ? g.Noise() : g.File();
        SCOPED_TRACE("file " + std::to_string(i));
        Tamsek().Reset();
        Tamsek().SetLogging(0);
        Tamsek().SetUpdateHook(PostEscapeHook);
        EscapeAfter() = {EscapeAtUpdate};
        // Some files are aborted by the user: at a progress step, or at a poll of the
        // Escape check, which also reaches the free pass.
        EscapeAtPoll().clear();
        // The differing factors and remainders spread the abort point over the import: file 9
        // stops at update 1 + 63 % 50 = 14, and file 5 at poll 1 + 65 % 60 = 6.
        if (i % 8 == 1) EscapeAfter().insert(1 + (i * 7) % 50);
        if (i % 8 == 5) EscapeAtPoll() = {1 + (i * 13) % 60};
        if (i % 7 == 3) Tamsek().SetComponentTexts(1);
        if (i % 11 == 5) Tamsek().SetFailure("PcbApi_CreateObject", 0);
        box.clear();
        // Messages left over from the previous file, such as an Escape not yet read, must not
        // abort this one.
        DrainMessages();

        const std::string path = WriteFixture("stress.pcb", content);
        // The recogniser is asked separately before the import, and its answer sets what the
        // import is expected to do.
        const bool recognised = Load::RecognisedPCBFile(String255(path));
        const Result r = ImportFile(path);
        // The box records were cleared for this file, so any entry means that the import asked a
        // question, which counts as the user's abort.
        const bool aborted = !box.records().empty();

        EXPECT_TRUE(r.state["violations"].empty()) << r.state["violations"].dump(1);
        EXPECT_EQ(r.Calls("PcbApi_Percent_Init"), recognised ? 1 : 0);
        EXPECT_EQ(r.Calls("PcbApi_Percent_Finish"), recognised ? 1 : 0);
        EXPECT_EQ(r.ok, recognised && !aborted);
        if (!recognised) {
            // A file that is not recognised must leave the editor untouched, without a single
            // call.
            EXPECT_TRUE(r.state["calls"].empty());
        }
        recognisedCount += recognised;
        abortedCount += aborted;
        if (HasFailure()) {
            // The content is printed as a list of byte values because it may hold unprintable
            // characters; the loop then stops, so the first failing file is the one reported.
            ADD_FAILURE() << "content: " << json(std::vector<std::uint8_t>(content.begin(), content.end())).dump();
            break;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The mix must exercise both sides of every check.
    EXPECT_GT(recognisedCount, Files / 2);
    // Without a single rejected file, the checks for unrecognised input would have passed
    // untested.
    EXPECT_LT(recognisedCount, Files);
    EXPECT_GT(abortedCount, 0);
    EXPECT_LT(seconds, 60.0);
    std::printf("%d files, %d recognised, %d aborted, %.1f s\n", Files, recognisedCount, abortedCount, seconds);
}

}  // namespace
