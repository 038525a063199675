#pragma once
// The application's results record: which file it lives in, which rows a run writes and in
// which words, and when it reaches the disk. The application object holds one ResultsRecord
// and calls it at these moments:
//
//   OpenResultsWorkbook(name)   the pupil confirms a name on the start screen (start button or
//                               Enter). The pupil before is saved first; an empty name then
//                               leaves no workbook (nothing is recorded, print and save-as
//                               are off). A name opens the file for that pupil (the same name
//                               in any letter case continues its worksheet).
//   RecordExerciseStart(start)  the exercise begins; `start` is the calendar time just read
//                               into exerciseStartTime (row 1). Reset instructionRepeats after.
//   RecordGameStatistics(d, c)  the next button after the third puzzle (rows 2 and 3).
//   RecordExerciseEnd(r, s, n)  the exercise screen has closed and no exercise follows:
//                               instruction repeats, start and now (rows 4, 5 and the empty 6).
//   SaveResultsOnClose()        the main window closes (and any end of the program).
//
// Each of these moments hands its rows to the record's worker (results/RecordWorker.h): they
// are in the account's journal at once (local disk, fsync) and reach the workbook in the
// background, so a program that is killed, or a results folder that hangs or refuses writes,
// loses nothing recorded and never holds the screen. Problem() says what the screen should
// show while rows wait.
//   SaveResultsAs(path)         the save-as dialog's button, with the typed path.
//   PrintDestinations(), DefaultDestination(), CreateSelectedPrinterDC(name) and
//   PrintResults(printer, MakePrintHeader(...))  the printer dialog's list and print button.
//   Workbook()                  null until a name is confirmed: the results screen then
//                               disables print and save-as.
//
// Every operation that can fail returns a ResultsStatus whose message the screen may show;
// nothing throws. Call on the user-interface thread only.

#include "platform/Printer.h"
#include "results/RecordWorker.h"
#include "results/ResultsStatus.h"
#include "results/ResultsWorkbook.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>


// The start time as "05-March-2008 14:07" (local time, English month names).
std::wstring StartTimeText(int64_t calendarTime);
// A plain decimal integer: no grouping, no leading zeros, "-" for a negative value.
std::wstring NumberText(int64_t value);

class ResultsRecord {
public:
    // `windowTitle` names the results file: <data folder>/TUVO/<windowTitle>.xls.
    // `onChange` is called, on the record's worker thread, when Problem() or HeldRows() may
    // have changed.
    explicit ResultsRecord(std::wstring windowTitle = L"00734 Игра «Тирлан»", std::function<void()> onChange = {});
    // With the worker's options given (tests: the journal folder, the fold's times).
    ResultsRecord(std::wstring windowTitle, RecordWorker::Options options);
    ~ResultsRecord();
    ResultsRecord(const ResultsRecord&) = delete;
    ResultsRecord& operator=(const ResultsRecord&) = delete;

    // `typedName` as the start screen has it; PupilNameFromTyped makes it the pupil's name.
    ResultsStatus OpenResultsWorkbook(const std::wstring& typedName);
    // Adds a row to the current workbook; without one, nothing happens.
    void AddResultRow(std::wstring label, std::wstring value, std::wstring type);

    void RecordExerciseStart(int64_t startTime);
    void RecordGameStatistics(int32_t dragCount, int32_t extraClickCount);
    void RecordExerciseEnd(int32_t instructionRepeats, int64_t startTime, int64_t now);

    ResultsStatus SaveResultsOnClose();
    ResultsStatus SaveResultsAs(const std::wstring& path);

    // Asks the worker to try the held rows now; the status as it stands (never waits).
    ResultsStatus Flush();
    // Rows recorded but not yet in their workbook, of every pupil of this run.
    size_t HeldRows() const;
    // Of those, rows the journal could not take either: closing the program would lose them.
    size_t UnjournalledRows() const;
    // Waits until every recorded row is in its workbook or `timeout` passes (tests; never on
    // the UI thread of the program).
    // With `verified`, also until the workbooks this copy replaced have been folded again.
    bool WaitForRecord(std::chrono::milliseconds timeout = std::chrono::seconds(10), bool verified = false) const;
    // Whether the results folder takes a save now (a start screen with nothing held asks).
    ResultsStatus CheckFolder();
    // The message the screens show: why held rows are not on the disk yet, that an unusable
    // file was kept aside, and on the start screen the kept files still in the folder; empty
    // when all is well.
    std::wstring Problem() const;
    // Looks for workbooks kept aside in the results folder (by any copy of the program), for
    // the start screen: Problem() names them until the next pupil's workbook opens.
    void ReadKeptAside();
    // Why the last save failed; empty when it did not.
    std::wstring SaveProblem() const;

    // Prints the current worksheet on `printer`, which is released afterwards.
    ResultsStatus PrintResults(std::unique_ptr<IMPrinterDC> printer, const PrintHeader& header);
    static PrintHeader MakePrintHeader(
        const std::wstring& resourceNumber, const std::wstring& title, const std::wstring& pupilName);
    // The printer named `printerName`; null for an empty name or an unknown printer.
    static std::unique_ptr<IMPrinterDC> CreateSelectedPrinterDC(const std::wstring& printerName);
    static std::vector<std::wstring> PrintDestinations();
    static std::wstring DefaultDestination();

    // The full path of the results file as the next OpenResultsWorkbook will use it:
    // $TIRLAN_RESULTS_DIR/<title>.xls when that is set, else <data folder>/TUVO/<title>.xls.
    // Creates the folder when missing; `problem` gets a message when TUVO is not a folder.
    std::wstring ResultsFilePath(std::wstring* problem = nullptr) const;

    ResultsWorkbook* Workbook() const { return workbook.get(); }

private:
    // Hands the rows of one recording moment to the worker.
    void Record(std::vector<RecordRow> rows);
    // A workbook of the pupil's file with this run's rows that are not in it yet: what print
    // and save-as show.
    std::unique_ptr<ResultsWorkbook> CurrentView() const;

    std::wstring windowTitle;
    std::unique_ptr<ResultsWorkbook> workbook {};
    std::wstring pupilName {};
    std::unique_ptr<RecordWorker> worker;
    // A problem of the results folder itself (TUVO a file) or the start screen's check, and
    // how many folds the worker had done then: a later fold shows the folder works again.
    ResultsStatus saveStatus {};
    uint64_t saveStatusFolds { 0 };
    // The folder problem unless a fold has worked since it was seen.
    std::wstring FolderProblem(const RecordWorker::Status& status) const;
    // What Problem() says of the rows and the workbook, without the kept-aside files.
    std::wstring RecordProblem() const;
    // Why the current pupil has no workbook (their file could not be opened), until the next
    // pupil's opens: the screen keeps saying so while nothing of theirs can be recorded.
    std::wstring openFailure {};
    // An unusable file kept aside or protected: said until the next pupil starts.
    std::wstring notice {};
    // The kept files in the results folder, as ReadKeptAside found them.
    std::wstring keptAside {};
};
