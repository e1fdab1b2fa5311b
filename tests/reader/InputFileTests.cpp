/*
 * Checks a text reader that hands out integers, reals and strings from memory or from a disk file.
 * Most tests wrap a short text in a local helper, read values in a fixed order and move to the
 * next record with an explicit line skip, because a read leaves the position within a line. That
 * position is the state the calls share, so their order is part of each check. Running out of
 * input is no error: numbers then read as 0 and strings as empty. A temporary-file fixture covers
 * buffer refills and failed opens.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "importer/InputFile.h"

namespace {

// A reader over an in-memory file.
struct Reader {
    std::string data;
    TInputFile in;
    explicit Reader(std::string text) : data(std::move(text)) { in.OpenMemory(data.data(), data.size()); }

    std::vector<std::int32_t> ints(int n) {
        std::vector<std::int32_t> v;
        for (int i = 0; i < n; ++i) v.push_back(in.ReadInteger());
        return v;
    }
    template <std::size_t N = 254>
    std::string line() {
        CountedString<N> s;
        s.Len = 99;  // must be overwritten
        in.ReadString(s);
        return s.str();
    }
};

// Counts lines the way the import's progress total does.
int CountLines(TInputFile& in) {
    int n = 0;
    // Asking before each skip counts a last line that has no line feed, yet adds none for a final
    // line feed: both "0\n0\n0" and "0\n0\n0\n" give 3.
    while (!in.Eof()) {
        in.SkipLine();
        ++n;
    }
    return n;
}

TEST(InputFile, EmptyDesignIsThreeZeroLines) {
    Reader r("0\n0\n0\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(r.in.Eof());
        EXPECT_EQ(r.in.ReadInteger(), 0);
        r.in.SkipLine();
    }
    EXPECT_TRUE(r.in.Eof());
}

TEST(InputFile, LineCount) {
    // Literals are split after \x1a where a hex digit follows, because the escape would otherwise
    // swallow it. The NUL case passes its length, as a plain literal would end at its first byte.
    const struct {
        const char* name;
        std::string text;
        int lines;
    } cases[] = {
        {"empty", "", 0},
        {"three", "0\n0\n0\n", 3},
        {"no final LF", "0\n0\n0", 3},
        {"CRLF", "0\r\n0\r\n0\r\n", 3},
        {"Ctrl-Z after last line", "0\r\n0\r\n0\r\n\x1a", 3},
        {"Ctrl-Z ends a line", "a\nb\x1a" "c\nd\n", 2},
        {"Ctrl-Z first", "\x1a" "0\n0\n", 0},
        {"blank lines", "\n\n", 2},
        {"lone CR is no line end", "a\rb\rc", 1},
        {"NUL bytes are text", std::string("\0\n\0", 3), 2},
    };
    for (const auto& c : cases) {
        Reader r(c.text);
        EXPECT_EQ(CountLines(r.in), c.lines) << c.name;
    }
}

// A number read treats a line end as a blank, so six values come from two lines. The skip then
// drops 7 8, the rest of the line where the last number was found.
TEST(InputFile, RecordSplitOverTwoLinesThenRestSkipped) {
    Reader r("1 2 3\n4 5 6 7 8\n9\n");
    EXPECT_EQ(r.ints(6), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    r.in.SkipLine();
    EXPECT_EQ(r.in.ReadInteger(), 9);
}

TEST(InputFile, LineWithMoreThanSixNumbersReadsFirstSix) {
    Reader r("1 2 3 4 5 6 7 8\n9 10\n");
    EXPECT_EQ(r.ints(6), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    r.in.SkipLine();
    EXPECT_EQ(r.ints(2), (std::vector<std::int32_t>{9, 10}));
}

// The integer read passes three blank lines to reach 5. After the skip the reader stands at an
// empty line, and a string read stops there instead of searching on for Name.
TEST(InputFile, BlankLinesPassedBeforeNumbersButNotBeforeStrings) {
    Reader r("\n \t\n\r\n5\n\nName\n");
    EXPECT_EQ(r.in.ReadInteger(), 5);
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "");  // the empty line is an empty string
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "Name");
}

TEST(InputFile, AllControlBytesAreBlanks) {
    std::string text = std::string("\0\x01\x08\x0b\x0c\x1b\x1f ", 8) + "7" + std::string("\0", 1) + "8\x7f 9\x80";
    Reader r(text);
    // 127 and bytes of 128 and above are not blanks: they end the digits of a token.
    EXPECT_EQ(r.ints(4), (std::vector<std::int32_t>{7, 8, 9, 0}));
}

// A malformed token is used up whole and gives its leading digits without the sign: -7x yields 7
// and the next read starts at 3. In -$1F no digit directly follows the sign, hence 0.
TEST(InputFile, MalformedTokensAndReadingGoesOn) {
    Reader r("12.5 -7x 3 $1F -$1F 0x10\n70000 -70000\n");
    EXPECT_EQ(r.ints(6), (std::vector<std::int32_t>{12, 7, 3, 31, 0, 16}));
    // Keeping 16 bits is the caller's business: the reader gives 32.
    EXPECT_EQ(r.ints(2), (std::vector<std::int32_t>{70000, -70000}));
}

TEST(InputFile, LongTokensSplit) {
    // 30 zeros then 12345: the first token is the first 32 bytes.
    Reader r(std::string(30, '0') + "12345 7\n");
    // The 30 zeros and 12 fill the 32 bytes; the next token starts right there, without a blank
    // between, so 345 counts as a number of its own.
    EXPECT_EQ(r.ints(3), (std::vector<std::int32_t>{12, 345, 7}));

    // Reals take up to 64 bytes.
    Reader q(std::string(63, '0') + "1.5 2\n");
    EXPECT_EQ(q.in.ReadReal(), 1.0);
    EXPECT_EQ(q.in.ReadReal(), 0.5);  // ".5"
    EXPECT_EQ(q.in.ReadReal(), 2.0);
}

TEST(InputFile, BlankEndingTokenStaysUnread) {
    Reader r("5 tail\r\nNext\n");
    EXPECT_EQ(r.in.ReadInteger(), 5);
    EXPECT_EQ(r.line(), " tail");
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "Next");
}

TEST(InputFile, Reals) {
    Reader r("  -2.5e1\n+3 .5 1.5x 2e 1e999 junk\n");
    EXPECT_EQ(r.in.ReadReal(), -25.0);
    EXPECT_EQ(r.in.ReadReal(), 3.0);
    EXPECT_EQ(r.in.ReadReal(), 0.5);
    EXPECT_EQ(r.in.ReadReal(), 1.5);
    EXPECT_EQ(r.in.ReadReal(), 2.0);
    EXPECT_EQ(r.in.ReadReal(), 1.7976931348623157e308);
    EXPECT_EQ(r.in.ReadReal(), 0.0);
    EXPECT_EQ(r.in.ReadReal(), 0.0);  // end of file
}

TEST(InputFile, StringCapacityAndRestOfLineDiscarded) {
    std::string longLine;
    for (int i = 0; i < 300; ++i) longLine += static_cast<char>('A' + i % 26);
    Reader r(longLine + "\r\n" + longLine + "\n" + longLine + "\nafter\n");
    // What exceeds the capacity does not turn up in a later read: one skip leads to the next line
    // whatever the capacity was.
    EXPECT_EQ(r.line<254>(), longLine.substr(0, 254));
    r.in.SkipLine();
    EXPECT_EQ(r.line<250>(), longLine.substr(0, 250));
    r.in.SkipLine();
    EXPECT_EQ(r.line<255>(), longLine.substr(0, 255));
    r.in.SkipLine();
    EXPECT_EQ(r.line<20>(), "after");
}

TEST(InputFile, StringsKeepBlanksAndDropCarriageReturns) {
    Reader r("  two  words\t\r\nab\rcd\r\nx\r\r\n\r\n");
    EXPECT_EQ(r.line(), "  two  words\t");
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "abcd");
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "x");
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "");
    r.in.SkipLine();
    EXPECT_TRUE(r.in.Eof());
}

TEST(InputFile, FirstLineForRecognition) {
    // 255 characters before the first LF; CRs do not count.
    Reader r(std::string(300, '1') + "\n2\n");
    EXPECT_EQ(r.line<255>(), std::string(255, '1'));
    Reader s("1\r2\r\n3");
    EXPECT_EQ(s.line<255>(), "12");
    std::string cr255(255, '7');
    // The CR in front is dropped before it takes up capacity, so all 255 sevens fit and only the 8
    // is cut.
    cr255.insert(cr255.begin(), '\r');
    Reader t(cr255 + "8\n");
    EXPECT_EQ(t.line<255>(), std::string(255, '7'));
}

TEST(InputFile, CrlfAndLfReadAlike) {
    const std::string lf =
        "2\n11 100 5 200 15 1\n20 300 1 400 2 2\n1\nLabel text\n4 10 20 1\n0.0 0 0 0 0\n1\n"
        "U1\nDIP14\nComment\n0 0 0 0 1 2 500 600\n";
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    auto readAll = [](const std::string& text) {
        Reader r(text);
        std::vector<std::string> out;
        auto num = [&](int n) {
            for (int i = 0; i < n; ++i) out.push_back(std::to_string(r.in.ReadInteger()));
            r.in.SkipLine();
        };
        auto str = [&] {
            out.push_back(r.line());
            r.in.SkipLine();
        };
        num(1);
        num(6);
        num(6);
        num(1);
        str();
        num(4);
        out.push_back(std::to_string(r.in.ReadReal()));
        num(4);
        num(1);
        str();
        str();
        str();
        num(8);
        out.push_back(r.in.Eof() ? "eof" : "more");
        return out;
    };
    auto a = readAll(lf);
    EXPECT_EQ(a, readAll(crlf));
    EXPECT_EQ(a, readAll(crlf + "\x1a"));
    EXPECT_EQ(a.back(), "eof");
    // The 1 + 6 + 6 + 1 numbers read first take indexes 0 to 13. A fixed expectation is needed
    // because comparing the runs only with each other would miss an error they share.
    EXPECT_EQ(a[14], "Label text");
}

TEST(InputFile, CtrlZEndsTheFile) {
    {
        Reader r("1 \x1a 2\n3\n");  // met by a number read
        EXPECT_EQ(r.ints(3), (std::vector<std::int32_t>{1, 0, 0}));
        EXPECT_TRUE(r.in.Eof());
        r.in.SkipLine();
        EXPECT_EQ(r.line(), "");
    }
    {
        Reader r("7\x1a" "8\n");  // ends the token and the file
        EXPECT_EQ(r.ints(2), (std::vector<std::int32_t>{7, 0}));
    }
    {
        Reader r("ab\x1a" "cd\nef\n");  // met inside a string's line
        EXPECT_EQ(r.line(), "ab");
        EXPECT_TRUE(r.in.Eof());
        r.in.SkipLine();
        EXPECT_EQ(r.line(), "");
    }
    {
        Reader r("skip\x1a me\n5\n");  // met by a line skip
        r.in.SkipLine();
        EXPECT_TRUE(r.in.Eof());
        EXPECT_EQ(r.in.ReadInteger(), 0);
    }
}

TEST(InputFile, EarlyEndReadsZerosAndEmptyStrings) {
    Reader r("3\n1 2");
    EXPECT_EQ(r.in.ReadInteger(), 3);
    r.in.SkipLine();
    // The text breaks off after 2; the values alone do not tell a written 0 from a missing one.
    EXPECT_EQ(r.ints(6), (std::vector<std::int32_t>{1, 2, 0, 0, 0, 0}));
    r.in.SkipLine();
    EXPECT_EQ(r.line(), "");
    EXPECT_EQ(r.in.ReadReal(), 0.0);
    r.in.SkipLine();
    EXPECT_TRUE(r.in.Eof());
}

TEST(InputFile, ClosedOrUnopenedReadsAsEmpty) {
    TInputFile in;
    EXPECT_TRUE(in.Eof());
    EXPECT_EQ(in.ReadInteger(), 0);
    in.OpenMemory(nullptr, 0);
    EXPECT_TRUE(in.Eof());
    in.Close();
    in.Close();
    // Filled first, to show that a read with no input still clears the string.
    CountedString<20> s("junk");
    in.ReadString(s);
    EXPECT_TRUE(s.empty());
}

// Names the file after the running test, so tests do not share one. Nothing is created until write
// is called, which the missing-file test relies on.
class InputFileOnDisk : public testing::Test {
protected:
    std::filesystem::path path;
    void SetUp() override {
        path = std::filesystem::temp_directory_path() /
               ("corvel_reader_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pcb");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    void write(const std::string& text) {
        // Binary mode keeps line ends as given; the temporary stream closes at the end of the
        // statement, before a reader opens the file.
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(InputFileOnDisk, ReadsAcrossBufferRefills) {
    // Well over one buffer, with tokens and lines straddling refills.
    std::string text;
    const int lines = 30000;
    for (int i = 0; i < lines; ++i) text += std::to_string(i) + " -" + std::to_string(i * 7) + " row" + std::to_string(i) + "\r\n";
    write(text);
    TInputFile in;
    ASSERT_TRUE(in.Open(path.string().c_str()));
    for (int i = 0; i < lines; ++i) {
        ASSERT_EQ(in.ReadInteger(), i);
        ASSERT_EQ(in.ReadInteger(), -i * 7);
        CountedString<254> s;
        in.ReadString(s);
        ASSERT_EQ(s.str(), " row" + std::to_string(i));
        in.SkipLine();
    }
    EXPECT_TRUE(in.Eof());
    in.Close();

    ASSERT_TRUE(in.Open(path.string().c_str()));  // reopened from the start
    EXPECT_EQ(CountLines(in), lines);
}

TEST_F(InputFileOnDisk, LongLineOverManyBuffers) {
    write(std::string(200000, 'z') + "\n42\n");
    TInputFile in;
    ASSERT_TRUE(in.Open(path.string().c_str()));
    // Must go on through refills to the line feed; stopping at a buffer's end would leave the next
    // read among the z's, giving 0.
    in.SkipLine();
    EXPECT_EQ(in.ReadInteger(), 42);
}

TEST_F(InputFileOnDisk, SharedWithAnotherReader) {
    write("12\n");
    TInputFile a, b;
    ASSERT_TRUE(a.Open(path.string().c_str()));
    // Works only if the first Open does not claim the file for itself; each reader then keeps its
    // own position.
    ASSERT_TRUE(b.Open(path.string().c_str()));
    EXPECT_EQ(a.ReadInteger(), 12);
    EXPECT_EQ(b.ReadInteger(), 12);
}

TEST_F(InputFileOnDisk, MissingFileReadsAsEmpty) {
    TInputFile in;
    // A source opened earlier must be dropped when Open fails, or the 5 would still be read.
    in.OpenMemory("5\n", 2);
    EXPECT_FALSE(in.Open(path.string().c_str()));  // never written
    EXPECT_TRUE(in.Eof());
    EXPECT_EQ(in.ReadInteger(), 0);
    EXPECT_EQ(in.ReadReal(), 0.0);
    CountedString<255> s("junk");
    in.ReadString(s);
    EXPECT_TRUE(s.empty());
    in.SkipLine();
    EXPECT_FALSE(in.Open(nullptr));
    EXPECT_TRUE(in.Eof());
}

}  // namespace
