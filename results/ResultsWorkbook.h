#pragma once
// The pupils' results as an XML Spreadsheet 2003 workbook (UTF-8, saved as ".xls"): one
// worksheet per pupil, each a table of two columns (label, value) and one row per record line.
// One ResultsWorkbook is one pupil's part of the file: the rows this copy of the program added
// for that pupil, held until a save has put them on the disk.
//
// Several copies of the program (on one computer or on several sharing the folder) may write
// one file. A save therefore takes the workbook's lock, reads the file as it is on the disk at
// that moment (a built-in template when there is none), appends the held rows to the pupil's
// worksheet (adding it when missing), replaces the file whole and gives the lock back. Rows are
// written once and never dropped: a save that fails keeps them for the next one.
//
// A file that exists but cannot be read, is not well-formed XML or is not a workbook is moved
// aside under a dated name before a fresh workbook takes its place; if it cannot be moved, the
// workbook refuses to save over it. The pupil's name keeps every letter it was typed with; its
// worksheet name follows the spreadsheet rules (results/WorksheetName.h). Labels, values and
// types pass through NarrowText. Nothing here throws to the caller except the constructor, and
// that only when the workbook module cannot be loaded (results/WorkbookModule.h), the XML
// library cannot start or memory runs out.

#include "results/RecordEntry.h"
#include "results/ResultsStatus.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class IMPrinterDC;

// The lines above the rows of a printout, label to value, printed in label order.
using PrintHeader = std::map<std::wstring, std::wstring>;

class ResultsWorkbook {
public:
    // How long a save waits for another copy's save of the same file.
    static constexpr std::chrono::milliseconds kLockWait { 5000 };

    // Opens the workbook at `path` for the pupil `pupilName` and selects their worksheet,
    // adding it (with its table and two columns) when the workbook has none. Waits at most
    // `lockWait` for the lock; without it an unusable file is protected, not moved aside.
    ResultsWorkbook(const std::wstring& path, const std::wstring& pupilName,
        std::chrono::milliseconds lockWait = kLockWait);
    ~ResultsWorkbook();
    ResultsWorkbook(const ResultsWorkbook&) = delete;
    ResultsWorkbook& operator=(const ResultsWorkbook&) = delete;

    // What the screen should be told about the file (an unusable one kept aside or protected,
    // the latest such event); empty if nothing.
    const std::wstring& OpenMessage() const { return openMessage; }

    // Appends a two-cell row: the label as a String cell, the value as a cell of `type`. The
    // row is held until a save of the own file writes it.
    void AddRow(const std::wstring& label, const std::wstring& value, const std::wstring& type);
    // Appends a row without cells.
    void AddEmptyRow();
    // How many rows wait for a save of the own file.
    size_t HeldRows() const { return held.size(); }

    // Empty `path` (or the own path): merges the held rows into the own file under its lock;
    // the file is replaced whole or not at all. Another `path`: writes a copy of the workbook
    // as the own file holds it, with the held rows, there (merging into the own file first,
    // when it can). The workbook's own path never changes.
    ResultsStatus Save(const std::wstring& path);

    // Whether Save to another path and Print write the held rows into the own file first
    // (they do unless told otherwise; the record folds its rows itself).
    void SetWritesOwnFile(bool writes) { writesOwnFile = writes; }

    // ---- Folding drop files (results/README.md) ----
    struct FoldOptions {
        // How long the fold waits for the workbook's lock.
        std::chrono::milliseconds lockWait { kLockWait };
        // A fold that took longer than this from reading the workbook to replacing it gives
        // up instead: a copy may have removed a drop file it did not see meanwhile.
        std::chrono::milliseconds bound { std::chrono::seconds(60) };
        // A drop file goes once the workbook has held its entry this long (much longer than
        // `bound`, and than any difference between the computers' clocks).
        std::chrono::seconds retention { std::chrono::hours(12) };
        // The wall clock, seconds since 1970 (tests move it).
        int64_t (*now)() { nullptr };
    };
    struct FoldResult {
        ResultsStatus status {};
        // Ids of the drop files and own entries that the workbook holds now.
        std::set<std::string> held {};
        // Own entries the workbook no longer held (an older copy was saved over it); they were
        // written again.
        bool replaced { false };
        // What the screen should be told about the file (kept aside or protected).
        std::wstring notice {};
        // Whether the fold replaced the file.
        bool wrote { false };
    };
    // Under the workbook's lock: reads the workbook at `path`, appends the entries of every
    // drop file and of `own` (this copy's earlier entries) that it does not hold yet, each
    // pupil's in id order, replaces the file whole and removes drop files held longer than
    // the retention. Idempotent: a workbook that holds an entry never takes it twice.
    static FoldResult Fold(const std::wstring& path, const std::vector<RecordEntry>& own, const FoldOptions& options);
    // The custom document property that lists the entries a workbook holds.
    static constexpr const wchar_t* kFoldedProperty = L"TirlanFoldedRows";

    // The workbook's own file path, as given.
    std::wstring FilePath() const;
    // The name of the pupil's worksheet.
    std::wstring WorksheetName() const;

    // Prints the header and then every row of the current worksheet, one line per row, two
    // columns, starting a new page when the next line would not fit. A null printer, or a
    // worksheet without a table, prints nothing and starts no job.
    ResultsStatus Print(IMPrinterDC* printer, const PrintHeader& header);

private:
    struct HeldRow {
        bool empty { false };
        std::wstring label, value, type;
    };
    struct Document;

    // Brings the document up to the own file on the disk with the held rows appended. With
    // `write`, under the lock, and the result replaces the file (the rows are then no longer
    // held); without, the document only serves a copy or a printout.
    ResultsStatus Merge(bool write);

    std::unique_ptr<Document> document;
    std::vector<HeldRow> held {};
    std::wstring openMessage {};
    bool writesOwnFile { true };
};
