/*
 * Bytes come either from a file, one buffer at a time, or straight from a caller's memory block,
 * and the same pair of pointers walks both. The reading methods take bytes from that window and
 * refill it when it runs out; once the end flag is set, they return empty results until the next
 * open.
 */
#include "importer/InputFile.h"

#include "importer/IntSyntax.h"

TInputFile::TInputFile() = default;

TInputFile::~TInputFile() { Close(); }

bool TInputFile::Open(const char* fileName) {
    Close();
    // Binary: line ends are the reader's business. The C library opens
    // files shared with other readers.
    file_ = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);  // the reader buffers itself
    // Close keeps this buffer, so a reader that is opened again reuses it.
    if (!buffer_) buffer_.reset(new unsigned char[BufferSize]);
    pos_ = end_ = buffer_.get();
    ended_ = false;
    return true;
}

void TInputFile::OpenMemory(const void* data, std::size_t size) {
    Close();
    pos_ = static_cast<const unsigned char*>(data);
    end_ = pos_ ? pos_ + size : pos_;
    ended_ = false;
}

void TInputFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    pos_ = end_ = nullptr;
    ended_ = true;
}

bool TInputFile::Refill() {
    // A memory block has no file behind it, so running out of it counts as the end.
    std::size_t n = file_ ? std::fread(buffer_.get(), 1, BufferSize, file_) : 0;
    if (n == 0) {  // physical end; a read error ends the file as well
        ended_ = true;
        return false;
    }
    pos_ = buffer_.get();
    end_ = pos_ + n;
    return true;
}

bool TInputFile::Eof() { return Peek() < 0; }

std::size_t TInputFile::ReadToken(char* dst, std::size_t maxLen) {
    int c;
    while ((c = Peek()) >= 0 && c <= 32) ++pos_;
    std::size_t n = 0;
    // The length is tested before peeking, so a run of 40 non-blank bytes read with a limit of 32
    // leaves 8 for the next token.
    while (n < maxLen && (c = Peek()) > 32) {
        dst[n++] = static_cast<char>(c);
        ++pos_;
    }
    return n;
}

std::int32_t TInputFile::ReadInteger() {
    char token[32];
    std::size_t n = ReadToken(token, sizeof token);
    return n ? IntegerTokenValue(std::string_view(token, n)) : 0;
}

double TInputFile::ReadReal() {
    char token[64];
    std::size_t n = ReadToken(token, sizeof token);
    return n ? RealTokenValue(std::string_view(token, n)) : 0.0;
}

std::size_t TInputFile::ReadLineChars(char* dst, std::size_t cap) {
    std::size_t n = 0;
    int c;
    while (n < cap && (c = Peek()) >= 0 && c != 10) {
        ++pos_;
        // A dropped carriage return takes no room, so it does not count towards cap.
        if (c != 13) dst[n++] = static_cast<char>(c);
    }
    return n;
}

void TInputFile::SkipLine() {
    for (;;) {
        if (ended_ || (pos_ == end_ && !Refill())) return;
        const unsigned char* p = pos_;
        while (p != end_ && *p != 10 && *p != 26) ++p;
        pos_ = p;
        // The line runs past the buffered bytes, so the loop refills and goes on searching.
        if (p == end_) continue;
        if (*p == 26) {
            ended_ = true;
            return;
        }
        pos_ = p + 1;
        return;
    }
}
