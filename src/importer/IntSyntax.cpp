#include "importer/IntSyntax.h"

#include <cfloat>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace {

constexpr std::uint32_t kMaxPositive = 2147483647u;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix ("$", "X", "x", "0X", "0x"), 0 when none.
std::size_t HexPrefix(std::string_view s) {
    if (s.empty()) return 0;
    if (s[0] == '$' || s[0] == 'X' || s[0] == 'x') return 1;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'X' || s[1] == 'x')) return 2;
    return 0;
}

// How far an integer token follows the syntax, and what its digits are worth.
struct IntScan {
    bool whole = false;      // every byte allowed and at least one digit
    bool overflow = false;   // the digits exceed what the form can hold
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;  // capped just above the limit, never wraps
};

IntScan ScanInteger(std::string_view s) {
    IntScan r;
    std::size_t i = HexPrefix(s);
    std::size_t digits = 0;
    if (i) {
        r.hex = true;
        std::size_t significant = 0;
        for (; i < s.size(); ++i) {
            int d = HexDigit(s[i]);
            if (d < 0) return r;  // a disallowed byte: the digits so far count
            ++digits;
            if (significant || d) ++significant;
            if (significant > 8) r.overflow = true;
            else r.magnitude = r.magnitude * 16 + static_cast<unsigned>(d);
        }
    } else {
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
            r.negative = s[0] == '-';
            i = 1;
        }
        for (; i < s.size(); ++i) {
            if (!IsDigit(s[i])) return r;
            ++digits;
            if (r.magnitude <= kMaxPositive + 1u)
                r.magnitude = r.magnitude * 10 + static_cast<unsigned>(s[i] - '0');
        }
        std::uint64_t limit = r.negative ? kMaxPositive + 1u : kMaxPositive;
        if (r.magnitude > limit) r.overflow = true;
    }
    r.whole = digits > 0;
    return r;
}

std::int32_t FromBits(std::uint32_t bits) {
    // Two's complement without relying on an implementation-defined cast.
    return bits <= kMaxPositive ? static_cast<std::int32_t>(bits)
                                : static_cast<std::int32_t>(bits - kMaxPositive - 1u) + INT32_MIN;
}

}  // namespace

bool ParseInteger(std::string_view s, std::int32_t& value) {
    IntScan r = ScanInteger(s);
    if (!r.whole || r.overflow) return false;
    if (r.hex) value = FromBits(static_cast<std::uint32_t>(r.magnitude));
    else if (r.negative)
        value = r.magnitude == kMaxPositive + 1u ? INT32_MIN : -static_cast<std::int32_t>(r.magnitude);
    else value = static_cast<std::int32_t>(r.magnitude);
    return true;
}

std::int32_t IntegerTokenValue(std::string_view token) {
    std::int32_t value = 0;
    if (ParseInteger(token, value)) return value;
    IntScan r = ScanInteger(token);
    if (r.whole) {
        // Well-formed but too large: saturate.
        if (r.hex) return -1;
        return r.negative ? INT32_MIN : INT32_MAX;
    }
    // Stopped at a disallowed byte (or the token ended early): the digits
    // before it, without the sign.
    if (r.hex) return r.overflow ? -1 : FromBits(static_cast<std::uint32_t>(r.magnitude));
    return r.magnitude > kMaxPositive ? INT32_MAX : static_cast<std::int32_t>(r.magnitude);
}

namespace {

// Length of the longest prefix of s in the real syntax (0 when none), and
// whether the decimal exponent of its leading significant digit is positive
// (tells an overflow from an underflow when the value is out of range).
std::size_t ScanReal(std::string_view s, bool& large) {
    std::size_t i = 0, best = 0;
    long lead = 0;          // position of the first significant digit relative to the point
    bool significant = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t intDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++intDigits) {
        if (significant) ++lead;
        else if (s[i] != '0') { significant = true; lead = 1; }
    }
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++fracDigits) {
            if (significant) continue;
            if (s[i] != '0') significant = true;
            else --lead;
        }
    }
    if (intDigits + fracDigits == 0) { large = false; return 0; }
    best = i;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
        std::size_t expDigits = 0;
        for (; j < s.size() && IsDigit(s[j]); ++j, ++expDigits)
            if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        if (expDigits) {
            best = j;
            if (negative) exponent = -exponent;
        } else {
            exponent = 0;
        }
    }
    large = lead + exponent > 0;
    return best;
}

double RealOfPrefix(std::string_view s, std::size_t len, bool large) {
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') { negative = s[0] == '-'; i = 1; }
    double v = 0.0;
    const char* first = s.data() + i;
    const char* last = s.data() + len;
    auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) v = large ? DBL_MAX : 0.0;
    else if (res.ec != std::errc()) v = 0.0;
    return negative ? -v : v;
}

}  // namespace

bool ParseReal(std::string_view s, double& value) {
    bool large = false;
    std::size_t len = ScanReal(s, large);
    if (len == 0 || len != s.size()) return false;
    value = RealOfPrefix(s, len, large);
    return true;
}

double RealTokenValue(std::string_view token) {
    bool large = false;
    std::size_t len = ScanReal(token, large);
    return len ? RealOfPrefix(token, len, large) : 0.0;
}
