/*
 * Pins down number syntax through tables of texts and expected values. ParseInteger and ParseReal
 * accept a text only as a whole and leave the caller's variable alone when they refuse it.
 * IntegerTokenValue and RealTokenValue give a number for a malformed token as well: integers fall
 * back to the leading digits without the sign, reals to the longest valid prefix with it. The two
 * kinds must agree where the whole token is valid.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

#include "importer/IntSyntax.h"

namespace {

struct IntCase {
    const char* text;
    std::int32_t value;
};

TEST(IntSyntax, AcceptsWholeIntegers) {
    // Hex digits give a 32-bit pattern, so $80000000 is INT32_MIN and $FFFFFFFF is -1. Leading
    // zeros do not count towards the eight significant hex digits.
    const IntCase cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {"0", 0},
        {"0042", 42},  // leading zeros stay decimal
        {"010", 10},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"+0000000002147483647", INT32_MAX},
        {"$1F", 31},
        {"$1f", 31},
        {"0X1F", 31},
        {"0x1f", 31},
        {"X10", 16},
        {"x10", 16},
        {"$0", 0},
        {"0x0", 0},
        {"$7FFFFFFF", INT32_MAX},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"XfffffffE", -2},
        {"$000000001", 1},        // nine digits, one significant
        {"0x0000000000FF", 255},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so reporting success without storing a value fails.
        std::int32_t v = 12345;
        EXPECT_TRUE(ParseInteger(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(IntSyntax, RejectsAnythingElseAndLeavesValue) {
    const char* cases[] = {
        "", " 42", "42 ", "\t42", "42 17", "4.2", "-$1F", "+$1F", "$", "0X", "0x", "X", "x",
        "+", "-", "--5", "+-5", "2147483648", "-2147483649", "99999999999999999999",
        "$100000000", "0x123456789", "$1G", "1X5", "0x-1", "12a", "a12", "$ 1", "0$1",
    };
    for (const char* c : cases) {
        std::int32_t v = 12345;
        EXPECT_FALSE(ParseInteger(c, v)) << '"' << c << '"';
        EXPECT_EQ(v, 12345) << c;
    }
    // An embedded NUL is a byte like any other, not the end of the string.
    std::int32_t v = 0;
    // With its length of 3 the text is 4, NUL, 2; stopping at the NUL would accept it as 4.
    EXPECT_FALSE(ParseInteger(std::string("4\0" "2", 3), v));
}

TEST(IntSyntax, TokenValueOfNonMatchingTokens) {
    // The sign counts only for a well-formed token: -2147483649 saturates to INT32_MIN, but
    // -99999999999.5 gives INT32_MAX. Hex overflow sets all bits, which is -1.
    const IntCase cases[] = {
        {"42", 42},
        {"-42", -42},
        {"$1F", 31},
        // Digits before the first disallowed byte, without the sign.
        {"12.5", 12},
        {"-12.5", 12},
        {"-7x", 7},
        {"+9;", 9},
        {"5-", 5},
        {"1X5", 1},
        {"$1Fz", 31},
        {"0x1G", 1},
        {"--5", 0},
        {"-$1F", 0},
        {"abc", 0},
        {".5", 0},
        {"+", 0},
        {"-", 0},
        {"$", 0},
        {"0X", 0},
        {"x", 0},
        // Well-formed but out of range: saturated, the sign kept.
        {"2147483648", INT32_MAX},
        {"99999999999999999999999999999999", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"$123456789", -1},
        {"0x1000000000000", -1},
        // Too many digits before a disallowed byte: saturated too.
        {"-99999999999.5", INT32_MAX},
        {"$123456789z", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(IntegerTokenValue(c.text), c.value) << c.text;
}

struct RealCase {
    const char* text;
    double value;
};

TEST(RealSyntax, WholeTokens) {
    const RealCase cases[] = {
        {"0", 0.0},       {"12", 12.0},      {"-3", -3.0},      {"+3", 3.0},
        {"1.5", 1.5},     {"-2.25e2", -225}, {"1E-2", 0.01},    {"1e+3", 1000.0},
        {"5.", 5.0},      {".5", 0.5},       {"-.25", -0.25},   {"0.1", 0.1},
        {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX}, {"1e-999", 0.0},
        {"0.00000000000000000000000000000000000000001e-300", 0.0},
        {"1000000000000000000000000000000e300", DBL_MAX},
    };
    for (const auto& c : cases) {
        double v = 99.0;
        EXPECT_TRUE(ParseReal(c.text, v)) << c.text;
        // Compared exactly, so 0.1 has to come out as the same double the compiler makes of the
        // literal.
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(RealTokenValue(c.text), c.value) << c.text;
    }
}

TEST(RealSyntax, NonMatchingTokensGiveLongestValidPrefix) {
    // An unfinished exponent is cut off, so 2e+ gives 2; a comma is no decimal sign, so 12,5 gives
    // 12.
    const RealCase cases[] = {
        {"1.5x", 1.5}, {"2e", 2.0},  {"2e+", 2.0},  {"3E-x", 3.0}, {"1e5e5", 1e5},
        {"7..5", 7.0}, {"-.x", 0.0}, {".", 0.0},    {"e5", 0.0},   {"x1", 0.0},
        {"+-1", 0.0},  {"$10", 0.0}, {"12,5", 12.0}, {"-4.5.6", -4.5},
    };
    for (const auto& c : cases) {
        double v = 99.0;
        EXPECT_FALSE(ParseReal(c.text, v)) << c.text;
        EXPECT_EQ(v, 99.0) << c.text;
        EXPECT_EQ(RealTokenValue(c.text), c.value) << c.text;
    }
}

}  // namespace
