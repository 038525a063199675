#pragma once
// The record's worker: one thread per record that moves journalled entries into their
// workbooks, so that the user-interface thread never waits for the results folder (a network
// folder may hang in a call for as long as it likes).
//
//   the UI thread       Record(entry): appends the entry to the journal (local disk, fsync) and
//                       hands it over; returns at once.
//   the worker          writes the entry's drop file into the results folder, marks it done in
//                       the journal, then folds the workbook (ResultsWorkbook::Fold), waiting
//                       for the lock there as long as it takes. What fails is tried again every
//                       second while anything is held, and at once when the UI thread asks.
//   at start            the journals of copies that ended are adopted and delivered, and every
//                       workbook they name is folded, as is the one the record writes now.
//   at the end          the destructor gives the worker a short while to finish; a worker stuck
//                       in the results folder is left behind (its entries are in the journal).
//
// Every public function is called on the UI thread; Status() and Pending() are cheap.

#include "results/RecordEntry.h"
#include "results/ResultsWorkbook.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordWorker {
public:
    // The name the worker thread carries (at most 15 bytes).
    static constexpr const char* kThreadName = "tirlan-record";
    struct Options {
        std::filesystem::path journalFolder {};
        ResultsWorkbook::FoldOptions fold {};
        // The pause between attempts while anything is held.
        std::chrono::milliseconds retry { 1000 };
        // How long the destructor waits for the worker's last attempt.
        std::chrono::milliseconds stopWait { 1000 };
        // After a fold replaced a workbook, it is folded again this much later: a copy whose
        // locks excluded nobody may have replaced it meanwhile with a version that lacks
        // entries. The last copy to replace the file thus always makes it whole.
        std::chrono::milliseconds settle { 1000 };
        // Called on the worker when Status() changes (e.g. to post a message to the UI thread).
        std::function<void()> onChange {};
    };

    struct Status {
        // Rows recorded but not yet in their workbook.
        size_t heldRows { 0 };
        // Of those, rows that are not in the journal either (only in memory).
        size_t unjournalledRows { 0 };
        // Of those, rows that have not reached the results folder yet (the rest wait there,
        // in drop files, for the workbook).
        size_t undeliveredRows { 0 };
        // Why held rows are not in the workbook yet; empty while nothing failed.
        std::wstring problem {};
        // Something the screen should say although nothing is held (a file kept aside, the
        // workbook replaced by an older copy and the rows written again).
        std::wstring notice {};
        // How many folds have succeeded so far (a problem seen before the last may be gone).
        uint64_t folds { 0 };
    };

    // `workbooks`: the workbooks to fold at start besides those the adopted journals name.
    RecordWorker(Options options, std::vector<std::wstring> workbooks);
    ~RecordWorker();
    RecordWorker(const RecordWorker&) = delete;
    RecordWorker& operator=(const RecordWorker&) = delete;

    // Journals the entry and hands it to the worker. The errno of a failed journal write, else
    // 0; the entry is delivered either way while the program runs.
    int Record(RecordEntry entry);
    // Asks for an attempt now.
    void Wake();
    Status CurrentStatus() const;
    // Clears the notice (a new pupil starts).
    void ClearNotice();
    // The entries for `workbookPath` recorded in this run and not yet in the workbook, in order.
    std::vector<RecordEntry> Pending(const std::wstring& workbookPath) const;
    // Waits until nothing is held or `timeout` passes; whether nothing is held (tests, bench).
    // With `verified`, also until every workbook replaced has been folded again.
    bool WaitUntilSettled(std::chrono::milliseconds timeout, bool verified = false) const;

    // Whether a worker was left behind, stuck in the results folder: the process should then
    // end without running the destructors of what that worker may still touch.
    static bool AnyLeftBehind() { return leftBehind; }

private:
    static std::atomic<bool> leftBehind;
    struct State;
    static void Run(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state;
};
