// Forward-only reader of the 8-bit text of a "DOS PCB 3" file.
// Reads through a buffer; I/O errors are not reported: a file that cannot be
// opened or read reads as empty, missing numbers read 0 and missing strings "".
// The file ends at its physical end or at the first byte 26 (Ctrl-Z) that any
// operation meets, a string read included; nothing after that byte is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "CountedString.h"

class TInputFile {
public:
    TInputFile();
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // Read-only, shared with other readers. False when the file cannot be
    // opened; the reader then reads as an empty file.
    bool Open(const char* fileName);
    // The same reader over a memory block, which must outlive the reading.
    void OpenMemory(const void* data, std::size_t size);
    void Close();

    // True when no byte remains or the next byte is 26.
    bool Eof();

    // Skips blanks (codes 0..32, line ends included), then reads a token of at
    // most 32 non-blank bytes in the integer syntax (IntegerTokenValue).
    // The blank that ends the token stays unread. 0 at the end of the file.
    std::int32_t ReadInteger();
    // The same with tokens of at most 64 bytes in the real syntax (RealTokenValue).
    double ReadReal();

    // From where reading stands up to the line end, at most N characters.
    // The line end is not consumed (call SkipLine); carriage returns are
    // dropped. Empty at the end of the file.
    template <std::size_t N>
    void ReadString(CountedString<N>& s) {
        s.Len = static_cast<std::uint8_t>(ReadLineChars(s.Chars, N));
    }

    // Discards every byte up to and including the next line feed, or to the end.
    void SkipLine();

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    // Next byte without taking it, or -1 at the end of the file.
    int Peek() {
        if (ended_ || (pos_ == end_ && !Refill())) return -1;
        if (*pos_ == 26) { ended_ = true; return -1; }
        return *pos_;
    }
    bool Refill();
    std::size_t ReadToken(char* dst, std::size_t maxLen);
    std::size_t ReadLineChars(char* dst, std::size_t cap);

    std::FILE* file_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    const unsigned char* pos_ = nullptr;
    const unsigned char* end_ = nullptr;
    bool ended_ = true;  // physical end or a byte 26 met; nothing more is read
};
