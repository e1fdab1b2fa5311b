// libFuzzer target for the file reader and the number syntax (built natively by
// tools/fuzz.sh). The first byte gives the length of an operation script, the
// rest is the file. The reader is checked against a plain byte-by-byte model.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "importer/InputFile.h"
#include "importer/IntSyntax.h"

namespace {

// Aborting is what makes libFuzzer keep the input as a crash, and unlike assert it also works in
// builds with NDEBUG.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// The reading rules spelled out one byte at a time.
struct Model {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos = 0;
    // Once set it stays set, and pos no longer moves.
    bool ended = false;

    // Byte 26 ends the text just as the last byte does. It is not consumed, so what follows it
    // stays out of reach.
    bool AtEnd() {
        if (ended || pos >= size || data[pos] == 26) ended = true;
        return ended;
    }
    // Leading bytes up to 32 include line ends, so a token may come from a later line. A token
    // longer than maxLen is split: 40 digits read with 32 give 32 now and the other 8 at the next
    // read.
    std::string Token(std::size_t maxLen) {
        while (!AtEnd() && data[pos] <= 32) ++pos;
        std::string t;
        while (t.size() < maxLen && !AtEnd() && data[pos] > 32) t += static_cast<char>(data[pos++]);
        return t;
    }
    // Stops in front of the LF and leaves it unread: after "ab" every further call gives an empty
    // string until Skip moves on. A CR is dropped and does not count towards cap.
    std::string Line(std::size_t cap) {
        std::string s;
        while (s.size() < cap && !AtEnd() && data[pos] != 10) {
            unsigned char c = data[pos++];
            if (c != 13) s += static_cast<char>(c);
        }
        return s;
    }
    void Skip() {
        while (!AtEnd()) {
            if (data[pos++] == 10) return;
        }
    }
};

// Independent checks of the number syntax on one token.
void CheckToken(std::string_view t) {
    std::int32_t v = 0;
    bool whole = ParseInteger(t, v);
    std::int32_t tv = IntegerTokenValue(t);
    std::string s(t);
    std::size_t skip = 0;
    // A prefix is "$", "x" or "X" (one character) or "0x" or "0X" (two).
    bool hex = !s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X');
    if (hex) skip = 1;
    else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) hex = true, skip = 2;
    if (whole) {
        Check(tv == v, "token value of a whole integer");
        if (hex) {
            // strtoull skips blanks and takes a sign, so "$ 1" would pass as 1 below. strchr also
            // finds its terminating zero, which rules out an empty or NUL digit part.
            Check(s.size() > skip && std::strchr("+- \t", s[skip]) == nullptr, "hex digits follow the prefix");
            errno = 0;
            unsigned long long bits = std::strtoull(s.c_str() + skip, nullptr, 16);
            Check(errno == 0 && bits <= 0xFFFFFFFFull, "hex within 32 bits");
            // Compared unsigned, because $FFFFFFFF is a valid token with the value -1.
            Check(static_cast<std::uint32_t>(v) == static_cast<std::uint32_t>(bits), "hex value");
        } else {
            errno = 0;
            long long d = std::strtoll(s.c_str(), nullptr, 10);
            Check(errno == 0 && d == v, "decimal value");
        }
    } else if (!hex) {
        // A rejected decimal token gives its leading digits without the sign, or saturates.
        Check(tv >= 0 || tv == INT32_MIN, "value of a rejected token");
    }

    double r = 0.0;
    bool real = ParseReal(t, r);
    double rv = RealTokenValue(t);
    Check(std::isfinite(rv), "real token value is finite");
    if (real) {
        Check(rv == r, "token value of a whole real");
        double ref = std::strtod(s.c_str(), nullptr);
        // strtod gives infinity for 1e400 where ParseReal must give the largest finite double.
        // Below the smallest normal double the two need not agree exactly.
        if (std::isinf(ref)) Check(std::fabs(r) == 1.7976931348623157e308, "overflow saturates");
        else if (std::fabs(ref) >= 2.2250738585072014e-308) Check(r == ref, "real value");
        else Check(std::fabs(r) < 2.2250738585072014e-308, "tiny stays tiny");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Gives 1 to 32 script bytes: a first byte of 31 means 32, and 32 means 1 again.
    std::size_t scriptLen = data[0] % 32 + 1;
    if (scriptLen > size - 1) scriptLen = size - 1;
    const std::uint8_t* script = data + 1;
    const std::uint8_t* file = data + 1 + scriptLen;
    std::size_t fileSize = size - 1 - scriptLen;

    TInputFile in;
    in.OpenMemory(file, fileSize);
    Model m{file, fileSize};

    // An empty script must run no step, since the index below is taken modulo its length. The
    // limit ends scripts that stop advancing, such as string reads at a line end without a
    // SkipLine.
    std::size_t steps = scriptLen ? 4 * fileSize + 64 : 0;
    for (std::size_t i = 0; i < steps; ++i) {
        switch (script[i % scriptLen] % 8) {
            case 0: {
                std::string t = m.Token(32);
                // The expected value comes from the same number code, so this compares only where
                // the token begins and ends; CheckToken tests the value.
                Check(in.ReadInteger() == (t.empty() ? 0 : IntegerTokenValue(t)), "ReadInteger");
                CheckToken(t);
                break;
            }
            case 1: {
                std::string t = m.Token(64);
                double want = t.empty() ? 0.0 : RealTokenValue(t);
                Check(in.ReadReal() == want, "ReadReal");
                CheckToken(t);
                break;
            }
            case 2: {
                CountedString<20> s;
                in.ReadString(s);
                Check(s.view() == m.Line(20), "ReadString 20");
                break;
            }
            case 3: {
                CountedString<254> s;
                in.ReadString(s);
                Check(s.view() == m.Line(254), "ReadString 254");
                break;
            }
            case 4: {
                String255 s;
                in.ReadString(s);
                Check(s.view() == m.Line(255), "ReadString 255");
                break;
            }
            case 5:
                in.SkipLine();
                m.Skip();
                break;
            case 6:
                Check(in.Eof() == m.AtEnd(), "Eof");
                break;
            default:
                Check(in.Eof() == m.AtEnd(), "Eof");
                // Only this operation stops at the end; the others go on and so test reads past
                // it.
                if (m.AtEnd()) i = steps;  // done
                break;
        }
    }

    // The number syntax on slices of the input.
    for (std::size_t start = 0; start < size && start < 256; start += 7) {
        // Slices may hold blanks, control bytes and NULs, which Token never returns. The first
        // byte of the slice sets its length, 0 to 39.
        std::size_t len = (data[start] % 40);
        if (len > size - start) len = size - start;
        CheckToken(std::string_view(reinterpret_cast<const char*>(data + start), len));
    }
    return 0;
}
