// State that the import driver, the builders and the record readers share
// while one import runs: the primitive records, the abort flag and the open
// input file. One import at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CountedString.h"
#include "importer/InputFile.h"

namespace Load {

// One primitive record, each field the low 16 bits of the value read.
struct TPrimitiveRecord {
    std::int16_t Type = 0;
    std::int16_t X1 = 0;
    std::int16_t Y1 = 0;
    std::int16_t X2 = 0;
    std::int16_t Y2 = 0;
    std::uint16_t Attr = 0;
};
static_assert(sizeof(TPrimitiveRecord) == 12);

// The records of the file, numbered from 1 in file order. The table grows as
// records are actually read, so a count in the file that promises more than
// the file holds costs nothing.
class TPrimitiveTable {
public:
    // Room reserved up front at most; beyond it the table grows as it fills.
    static constexpr std::size_t MaxReserve = 65536;

    void Reset(std::int32_t ExpectedCount) {
        Records_.clear();
        if (ExpectedCount > 0)
            Records_.reserve(static_cast<std::size_t>(ExpectedCount) < MaxReserve
                                 ? static_cast<std::size_t>(ExpectedCount)
                                 : MaxReserve);
    }
    void Release() { std::vector<TPrimitiveRecord>().swap(Records_); }
    void Append(const TPrimitiveRecord& R) { Records_.push_back(R); }

    std::int32_t Count() const { return static_cast<std::int32_t>(Records_.size()); }
    bool Has(std::int64_t r) const { return r >= 1 && r <= static_cast<std::int64_t>(Records_.size()); }
    // r must satisfy Has(r).
    const TPrimitiveRecord& At(std::int64_t r) const { return Records_[static_cast<std::size_t>(r - 1)]; }

private:
    std::vector<TPrimitiveRecord> Records_;
};

extern TPrimitiveTable PrimitiveTable;
extern bool AbortFlag;
extern TInputFile InputFile;

// Lines of the file as the progress display counts them, read by a reader of
// its own: the line feeds, plus one when bytes other than a final byte 26
// follow the last of them. 0 for an empty or unreadable file.
std::int32_t CountFileLines(const String255& FileName);

}  // namespace Load
