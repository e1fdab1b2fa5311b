// The import driver: from recognition to the result, with progress and Escape abort.
#include "importer/Load.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "client/ConfirmBox.h"
#include "importer/LoadBuilders.h"
#include "importer/LoadState.h"
#include "importer/LoadTexts.h"
#include "pcb/PCBProcs.h"
#include "pcb/PcbBoard.h"

namespace Load {

TPrimitiveTable PrimitiveTable;
bool AbortFlag = false;
TInputFile InputFile;

namespace {

constexpr std::uint16_t ComponentRecordBit = 0x80;

// Runs the clean-up on every way out of an import once the progress display
// has started, a run-time error passing through included: the input file is
// closed, the table and the board mirror released, and the display ended.
class TImportCleanup {
public:
    explicit TImportCleanup(std::unique_ptr<TPcbBoard>& Board) : Board_(Board) {}
    TImportCleanup(const TImportCleanup&) = delete;
    TImportCleanup& operator=(const TImportCleanup&) = delete;
    ~TImportCleanup() {
        InputFile.Close();
        PrimitiveTable.Release();
        Board_.reset();
        PCBProcs::Percent_Finish();
    }

private:
    std::unique_ptr<TPcbBoard>& Board_;
};

// Reads the records the file holds, at most Count of them. A count that
// promises more records than the file has ends at the end of the file: the
// missing records would read as zeros and build nothing.
void ReadPrimitiveTable(std::int32_t Count) {
    PrimitiveTable.Reset(Count);
    for (std::int32_t r = 0; r < Count && !AbortFlag && !InputFile.Eof();) {
        ++r;
        CheckEscapeAbort(AbortFlag);
        if (AbortFlag) break;
        PCBProcs::Percent_Update();
        TPrimitiveRecord R;
        // File order: Type, X1, X2, Y1, Y2, Attr; each keeps its low 16 bits.
        R.Type = static_cast<std::int16_t>(InputFile.ReadInteger());
        R.X1 = static_cast<std::int16_t>(InputFile.ReadInteger());
        R.X2 = static_cast<std::int16_t>(InputFile.ReadInteger());
        R.Y1 = static_cast<std::int16_t>(InputFile.ReadInteger());
        R.Y2 = static_cast<std::int16_t>(InputFile.ReadInteger());
        R.Attr = static_cast<std::uint16_t>(InputFile.ReadInteger());
        InputFile.SkipLine();
        PrimitiveTable.Append(R);
    }
}

std::int32_t ReadCount() {
    PCBProcs::Percent_Update();
    const std::int32_t Count = InputFile.ReadInteger();
    InputFile.SkipLine();
    return Count;
}

// Reads and builds Count records with Reader, each added to the board, until the
// user aborts. Like the primitive table, a count that promises more records than
// the file holds ends at the end of the file: a record that would start there
// builds nothing, so an absurd count cannot make the host create objects for ever.
void ReadRecords(std::int32_t Count, PcbHandle (*Reader)(), TPcbBoard& Board) {
    for (std::int32_t i = 0; i < Count && !AbortFlag && !InputFile.Eof(); ++i) {
        Board.AddObject(Reader());
        CheckEscapeAbort(AbortFlag);
    }
}

// Builds the records that belong to no component and adds them to the board.
void PlaceFreePrimitives(TPcbBoard& Board) {
    for (std::int64_t r = 1; r <= PrimitiveTable.Count() && !AbortFlag; ++r) {
        if ((PrimitiveTable.At(r).Attr & ComponentRecordBit) == 0) Board.AddObject(BuildPrimitive(r));
        CheckEscapeAbort(AbortFlag);
    }
}

// True while an import runs. The Escape check hands messages to the host's
// windows, and one of them may start another import: that one is refused, since
// its clean-up would free the table and close the file under the running one.
bool ImportRunning = false;

class TImportGuard {
public:
    TImportGuard() { ImportRunning = true; }
    ~TImportGuard() { ImportRunning = false; }
    TImportGuard(const TImportGuard&) = delete;
    TImportGuard& operator=(const TImportGuard&) = delete;
};

}  // namespace

std::int32_t CountFileLines(const String255& FileName) {
    TInputFile File;
    const std::string Path = FileName.str();
    File.Open(Path.c_str());
    std::int32_t Count = 0;
    while (!File.Eof()) {
        File.SkipLine();
        if (Count < std::numeric_limits<std::int32_t>::max()) ++Count;
    }
    File.Close();
    return Count;
}

bool ImportFileIntoPcb(const String255& FileName, const String255& Reserved) {
    // A nested call touches nothing, the running import's abort flag included.
    if (ImportRunning) return false;
    const TImportGuard Guard;

    const String255 Name = FileName;
    [[maybe_unused]] const String255 Unused = Reserved;
    AbortFlag = false;

    if (!RecognisedPCBFile(Name)) return false;

    std::unique_ptr<TPcbBoard> ImportBoard =
        std::make_unique<TPcbBoard>(PCBProcs::GetBoardHandleFromFullFileName(Name));
    ImportBoard->Sync(Read);

    const std::int32_t LineCount = CountFileLines(Name);
    PCBProcs::Percent_Init(String255("Loading " + Name.str() + " (PCB 3.12)"), LineCount);
    TImportCleanup Cleanup(ImportBoard);

    const std::string Path = Name.str();
    InputFile.Open(Path.c_str());

    ReadPrimitiveTable(ReadCount());
    // The two counts are read even after an abort, with their progress steps.
    const std::int32_t TextCount = ReadCount();
    ReadRecords(TextCount, ReadFreeText, *ImportBoard);
    const std::int32_t ComponentCount = ReadCount();
    ReadRecords(ComponentCount, ReadComponent, *ImportBoard);
    PlaceFreePrimitives(*ImportBoard);

    return !AbortFlag;
}

void InitializeLoad() {}
void FinalizeLoad() {}

}  // namespace Load
