/*
 * Keeps a pupil's exercise results. Rows go through a background RecordWorker, which journals them
 * and folds them into one workbook per window title. The UI thread only opens the workbook, wakes
 * the worker and turns its status into sentences for the screen. OpenResultsWorkbook must come
 * first, because Record drops rows while there is no workbook or no worker. saveStatus and
 * saveStatusFolds keep a folder problem found on the UI thread until the worker has folded again.
 * Save-as and printing read the file afresh and add the worker's pending rows for the current
 * pupil.
 */
#include "results/ResultsRecord.h"

#include "platform/DataFolder.h"
#include "platform/Debug.h"
#include "platform/Printer.h"
#include "platform/Text.h"
#include "results/KeptAside.h"
#include "results/RecordJournal.h"
#include "results/ResultsFile.h"
#include "results/WorksheetName.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Subfolder of the common data folder; it is used only when no shared folder is named in the
// environment.
constexpr const wchar_t* folderName = L"TUVO";
// How long the UI thread waits for another copy's lock of the workbook.
constexpr std::chrono::milliseconds kOpenLockWait { 50 };
constexpr const wchar_t* extension = L".xls";

constexpr const wchar_t* rowStartTime = L"Время начала работы с упражнением";
constexpr const wchar_t* rowDrags = L"Количество перетаскиваний предметов";
constexpr const wchar_t* rowExtraClicks = L"Количество лишних кликов";
constexpr const wchar_t* rowInstructionRepeats = L"Количество дополнительных вызовов инструкций";
constexpr const wchar_t* rowTotalTime = L"Общее время работы с упражнением. с.";
constexpr const wchar_t* typeString = L"String";
constexpr const wchar_t* typeNumber = L"Number";

// Joins with one space and skips an empty side: ("", "b") gives "b", and ("a", "") gives "a".
std::wstring Join(std::wstring a, const std::wstring& b)
{
    if (a.empty())
        return b;
    if (!b.empty())
        a += L" " + b;
    return a;
}

// Runs a save or a print so that nothing escapes to the screen code but its status.
template<typename Operation>
ResultsStatus Guarded(Operation&& operation)
{
    // Only the status reaches the caller. Any std::exception is logged and turned into a failed
    // status.
    try {
        return operation();
    } catch (const std::exception& e) {
        DebugOutput(std::string("results: ") + e.what());
        return ResultsStatus::Failure(L"Не хватило памяти.");
    }
}

} // namespace

// Formats the time as a two-digit day, an English month name, a four-digit year, then hours and
// minutes. Local time is tried first, then UTC, and the bare number is used when both conversions
// fail.
std::wstring StartTimeText(int64_t calendarTime)
{
    static constexpr const wchar_t* months[12] = { L"January", L"February", L"March", L"April", L"May", L"June",
        L"July", L"August", L"September", L"October", L"November", L"December" };
    const auto time = static_cast<time_t>(calendarTime);
    struct tm local {};
    if (::localtime_r(&time, &local) == nullptr && ::gmtime_r(&time, &local) == nullptr)
        return NumberText(calendarTime);
    wchar_t text[128];
    std::swprintf(text, 128, L"%02d-%ls-%d %02d:%02d", local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
        local.tm_hour, local.tm_min);
    return text;
}

std::wstring NumberText(int64_t value)
{
    // By hand rather than through a stream, so that no locale can add grouping.
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic, so even the most negative int64 has a
    // magnitude. For -305 the digits are prepended as "5", "05", "305", giving "-305". The
    // do-while loop makes 0 come out as "0".
    auto magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? L"-" + digits : digits;
}

namespace {

// The worker gets the default journal folder and a 500 ms lock wait per attempt, longer than the
// 50 ms the UI thread allows itself.
RecordWorker::Options DefaultWorkerOptions(std::function<void()> onChange)
{
    RecordWorker::Options options;
    options.journalFolder = RecordJournal::DefaultFolder();
    // The worker waits for the lock in short steps, so that it notices the end of the program.
    options.fold.lockWait = std::chrono::milliseconds(500);
    options.onChange = std::move(onChange);
    return options;
}

} // namespace

ResultsRecord::ResultsRecord(std::wstring title, std::function<void()> onChange)
    : ResultsRecord(std::move(title), DefaultWorkerOptions(std::move(onChange)))
{
}

// Works out the workbook path with the same environment and data-folder rules as ResultsFilePath,
// but creates no folder. When neither rule gives a folder, the worker starts with no workbook to
// catch up on. If building the worker throws, the error is only logged. Record then drops rows,
// and the status accessors report zero.
ResultsRecord::ResultsRecord(std::wstring title, RecordWorker::Options options) : windowTitle(std::move(title))
{
    // At every start: the rows earlier runs left in the journal, and any drop files that
    // copies which ended could not fold, go into their workbooks.
    // The path as ResultsFilePath has it, without making any folder: nothing is written yet.
    std::vector<std::wstring> workbooks;
    fs::path folder;
    if (const char* shared = std::getenv("TIRLAN_RESULTS_DIR"); shared != nullptr && shared[0] != '\0') {
        std::error_code ec;
        folder = fs::absolute(fs::path(shared), ec);
    } else if (const fs::path data = CommonDataFolder(); !data.empty()) {
        folder = data / WideToUtf8(folderName);
    }
    if (!folder.empty())
        workbooks.push_back(Utf8ToWide((folder / WideToUtf8(windowTitle + extension)).string()));
    try {
        worker = std::make_unique<RecordWorker>(std::move(options), std::move(workbooks));
    } catch (const std::exception& e) {
        DebugOutput(std::string("results worker: ") + e.what());
    }
}

ResultsRecord::~ResultsRecord() = default;

// Shared folder: it is created if missing, errors are ignored, and its path is always returned. No
// data folder: the bare file name is returned, relative to the current folder. Data folder: the
// subfolder is made with mode 0777 less the umask, and EEXIST from a concurrent creator counts as
// success. A non-folder entry in its place sets `problem`, yet the path into it is still returned.
std::wstring ResultsRecord::ResultsFilePath(std::wstring* problem) const
{
    const std::wstring fileName = windowTitle + extension;
    // A folder the school names for the whole class (a shared folder): the workbook lives
    // there and nowhere else, so a folder that is not there yet shows as a failed save.
    if (const char* shared = std::getenv("TIRLAN_RESULTS_DIR"); shared != nullptr && shared[0] != '\0') {
        std::error_code ec;
        const fs::path folder = fs::absolute(fs::path(shared), ec);
        fs::create_directories(folder, ec);
        return Utf8ToWide((folder / WideToUtf8(fileName)).string());
    }
    const fs::path data = CommonDataFolder();
    if (data.empty())
        return fileName;
    const fs::path folder = data / WideToUtf8(folderName);
    struct stat entry;
    if (::lstat(folder.c_str(), &entry) != 0) {
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            DebugOutput("results folder " + folder.string() + " cannot be created; using the current folder");
            return fileName;
        }
    } else if (!S_ISDIR(entry.st_mode) && !(S_ISLNK(entry.st_mode) && fs::is_directory(folder))) {
        // Not ours to remove: the record goes nowhere until the teacher moves it away.
        if (problem != nullptr)
            *problem = L"«" + Utf8ToWide(folder.string()) + L"» — файл, а не папка: результаты не будут сохранены.";
    }
    return Utf8ToWide((folder / WideToUtf8(fileName)).string());
}

// Clears everything about the previous pupil before anything else. A failure below therefore never
// leaves the old pupil's name attached to new rows.
ResultsStatus ResultsRecord::OpenResultsWorkbook(const std::wstring& typedName)
{
    // Spaces alone are no name; a pasted Tab is a space; the ends' spaces are no part of it.
    const std::wstring name = PupilNameFromTyped(typedName);
    // The pupil before keeps every row: they are in the journal and on their way.
    workbook.reset();
    pupilName.clear();
    notice.clear();
    keptAside.clear();
    openFailure.clear();
    saveStatus = ResultsStatus {};
    if (worker)
        worker->ClearNotice();
    // An empty name leaves no workbook open, so later rows are dropped until a real name is given.
    if (name.empty())
        return Flush();

    std::wstring folderProblem;
    const std::wstring path = ResultsFilePath(&folderProblem);
    try {
        // The lock is waited for only briefly here: a screen is waiting.
        workbook = std::make_unique<ResultsWorkbook>(path, name, kOpenLockWait);
        // This object only reads the file and supplies the opening message; the worker does all
        // writing.
        workbook->SetWritesOwnFile(false);
    } catch (const std::bad_alloc&) {
        DebugOutput("results workbook: out of memory");
    } catch (const std::exception& e) {
        DebugOutput(std::string("results workbook: ") + e.what());
    }
    if (!workbook) {
        openFailure = L"Не удалось открыть файл результатов «" + path + L"».";
        saveStatus = ResultsStatus::Failure(openFailure);
        return saveStatus;
    }
    pupilName = name;
    notice = workbook->OpenMessage();
    if (!folderProblem.empty()) {
        saveStatus = ResultsStatus::Failure(folderProblem);
        // Remembers the worker's fold count, so FolderProblem hides this message once a later fold
        // has happened.
        saveStatusFolds = worker ? worker->CurrentStatus().folds : 0;
    }
    const ResultsStatus status = Flush();
    // The outcome comes from Flush, and the message also carries the workbook's opening notice.
    return ResultsStatus { status.ok, Join(status.message, notice) };
}

// Wake does not wait. The status describes the worker as it stands at the moment of the call.
ResultsStatus ResultsRecord::Flush()
{
    if (worker)
        worker->Wake();
    const std::wstring problem = SaveProblem();
    return problem.empty() ? ResultsStatus {} : ResultsStatus::Failure(problem);
}

size_t ResultsRecord::HeldRows() const { return worker ? worker->CurrentStatus().heldRows : 0; }

size_t ResultsRecord::UnjournalledRows() const { return worker ? worker->CurrentStatus().unjournalledRows : 0; }

bool ResultsRecord::WaitForRecord(std::chrono::milliseconds timeout, bool verified) const
{
    return !worker || worker->WaitUntilSettled(timeout, verified);
}

// For example, a failure recorded at fold count 3 is reported while the worker still says 3 and is
// hidden once it reports 4.
std::wstring ResultsRecord::FolderProblem(const RecordWorker::Status& status) const
{
    return saveStatus.ok || status.folds > saveStatusFolds ? std::wstring() : saveStatus.message;
}

std::wstring ResultsRecord::SaveProblem() const
{
    const RecordWorker::Status status = worker ? worker->CurrentStatus() : RecordWorker::Status {};
    if (const std::wstring folder = FolderProblem(status); !folder.empty())
        return folder;
    // The worker's own problem counts only while it still holds undelivered rows.
    return status.heldRows > 0 ? status.problem : std::wstring();
}

std::wstring ResultsRecord::Problem() const
{
    return Join(RecordProblem(), keptAside);
}

// Order: folder problem, then the worker's problem while rows are held. With no problem, shows the
// open failure (or else the opening notice) plus the worker's notice. With held rows, adds a
// sentence saying where they wait: not yet journalled, already in the results folder, or in the
// journal folder.
std::wstring ResultsRecord::RecordProblem() const
{
    const RecordWorker::Status status = worker ? worker->CurrentStatus() : RecordWorker::Status {};
    std::wstring problem = FolderProblem(status);
    if (status.heldRows > 0 && !status.problem.empty())
        problem = Join(problem, status.problem);
    if (problem.empty())
        return Join(openFailure.empty() ? notice : openFailure, status.notice);
    if (status.heldRows == 0)
        return problem;
    if (status.unjournalledRows > 0)
        return Join(problem, L"Записи сохранятся, как только это станет возможно; до тех пор не закрывайте программу.");
    if (status.undeliveredRows == 0)
        return Join(problem, L"Записи уже в папке результатов и попадут в файл, как только это станет возможно.");
    return Join(problem, L"Записи хранятся в папке «" + Utf8ToWide(RecordJournal::DefaultFolder().string())
        + L"» и сохранятся в файл, как только это станет возможно.");
}

void ResultsRecord::ReadKeptAside()
{
    keptAside.clear();
    std::wstring folderProblem;
    const fs::path file(WideToUtf8(ResultsFilePath(&folderProblem)));
    // A folder that is not a folder cannot hold kept-aside files, so nothing is listed.
    if (!folderProblem.empty())
        return;
    try {
        const std::vector<KeptAside::Entry> entries = KeptAside::List(file);
        const fs::path folder = file.parent_path().empty() ? fs::current_path() : file.parent_path();
        keptAside = KeptAside::Notice(entries, Utf8ToWide(folder.string()));
        // The notice of this run's own keeping aside says the same: the list replaces it.
        for (const KeptAside::Entry& entry : entries)
            if (notice.find(Utf8ToWide(entry.file.string())) != std::wstring::npos)
                notice.clear();
    } catch (const std::exception& e) {
        DebugOutput(std::string("kept-aside files not listed: ") + e.what());
    }
}

// Each call becomes one entry with a fresh id, so the rows of one call travel together. An entry
// that cannot be built for lack of memory is logged and lost.
void ResultsRecord::Record(std::vector<RecordRow> rows)
{
    if (!workbook || !worker)
        return;
    try {
        RecordEntry entry;
        entry.id = NewRecordEntryId();
        entry.workbookPath = workbook->FilePath();
        entry.pupilName = pupilName;
        entry.rows = std::move(rows);
        worker->Record(std::move(entry));
    } catch (const std::bad_alloc&) {
        DebugOutput("results row not recorded: out of memory");
    }
}

void ResultsRecord::AddResultRow(std::wstring label, std::wstring value, std::wstring type)
{
    Record({ RecordRow { false, std::move(label), std::move(value), std::move(type) } });
}

void ResultsRecord::RecordExerciseStart(int64_t startTime)
{
    Record({ RecordRow { false, rowStartTime, StartTimeText(startTime), typeString } });
}

void ResultsRecord::RecordGameStatistics(int32_t dragCount, int32_t extraClickCount)
{
    Record({ RecordRow { false, rowDrags, NumberText(dragCount), typeNumber },
        RecordRow { false, rowExtraClicks, NumberText(extraClickCount), typeNumber } });
}

void ResultsRecord::RecordExerciseEnd(int32_t instructionRepeats, int64_t startTime, int64_t now)
{
    // The total time is the plain difference of the two times, in whatever unit the caller uses.
    // The third row is an empty separator that closes the exercise.
    Record({ RecordRow { false, rowInstructionRepeats, NumberText(instructionRepeats), typeNumber },
        RecordRow { false, rowTotalTime, NumberText(now - startTime), typeNumber }, RecordRow { true, {}, {}, {} } });
}

ResultsStatus ResultsRecord::SaveResultsOnClose()
{
    // Only wakes the worker; a caller that must wait for the rows uses WaitForRecord.
    return Flush();
}

ResultsStatus ResultsRecord::CheckFolder()
{
    // While rows are held, the worker's own status is the answer.
    if (HeldRows() > 0)
        return Flush();
    saveStatusFolds = worker ? worker->CurrentStatus().folds : 0;
    std::wstring folderProblem;
    const std::wstring path = ResultsFilePath(&folderProblem);
    if (!folderProblem.empty()) {
        saveStatus = ResultsStatus::Failure(folderProblem);
        return saveStatus;
    }
    int error = 0;
    const fs::path file(WideToUtf8(path));
    // A zero wait only probes the folder. ETIMEDOUT means another holder has the lock, so the
    // folder does support locks. The returned lock is discarded at once, which releases it.
    if (ResultsFile::WorkbookLock::Acquire(file, std::chrono::milliseconds(0), error) == nullptr && error != ETIMEDOUT) {
        const fs::path folder = file.parent_path().empty() ? fs::current_path() : file.parent_path();
        DebugOutput("results folder " + folder.string() + " takes no lock: errno " + std::to_string(error));
        // These two errno values are reported as a folder without file locking; any other gets the
        // general error text.
        if (error == ENOLCK || error == EINVAL) {
            saveStatus = ResultsStatus::Failure(L"Результаты не будут сохранены: папка " + Utf8ToWide(folder.string())
                + L" не поддерживает блокировку файлов.");
            return saveStatus;
        }
        saveStatus = ResultsStatus::Failure(L"Результаты не будут сохранены в папке «" + Utf8ToWide(folder.string())
            + L"»: " + ResultsFile::ErrorText(error) + L".");
        return saveStatus;
    }
    saveStatus = ResultsStatus {};
    return saveStatus;
}

// Requires an open workbook; both callers check that first. Opens the file afresh and appends the
// worker's pending rows for this pupil only, in the worker's order.
std::unique_ptr<ResultsWorkbook> ResultsRecord::CurrentView() const
{
    auto view = std::make_unique<ResultsWorkbook>(workbook->FilePath(), pupilName, kOpenLockWait);
    view->SetWritesOwnFile(false);
    if (worker) {
        for (const RecordEntry& entry : worker->Pending(workbook->FilePath())) {
            if (entry.pupilName != pupilName)
                continue;
            for (const RecordRow& row : entry.rows) {
                if (row.empty)
                    view->AddEmptyRow();
                else
                    view->AddRow(row.label, row.value, row.type);
            }
        }
    }
    return view;
}

ResultsStatus ResultsRecord::SaveResultsAs(const std::wstring& path)
{
    if (!workbook)
        return ResultsStatus::Failure(L"Нет результатов для сохранения.");
    // The own file is the worker's to write: it folds every row there exactly once.
    if (path.empty() || path == workbook->FilePath())
        return Flush();
    // The Flush status is not used. The view adds pending rows itself, so the copy has them either
    // way.
    Flush();
    return Guarded([&] { return CurrentView()->Save(path); });
}

ResultsStatus ResultsRecord::PrintResults(std::unique_ptr<IMPrinterDC> printer, const PrintHeader& header)
{
    if (!workbook)
        return ResultsStatus::Failure(L"Нет результатов для печати.");
    Flush();
    return Guarded([&] { return CurrentView()->Print(printer.get(), header); });
}

PrintHeader ResultsRecord::MakePrintHeader(
    const std::wstring& resourceNumber, const std::wstring& title, const std::wstring& pupilName)
{
    // Three label/value pairs, in the order they are given here.
    return PrintHeader { { L"Номер ЦОР", resourceNumber }, { L"Название", title }, { L"Ученик", pupilName } };
}

std::unique_ptr<IMPrinterDC> ResultsRecord::CreateSelectedPrinterDC(const std::wstring& printerName)
{
    if (printerName.empty())
        return nullptr;
    return Printer::ForDestination(printerName);
}

std::vector<std::wstring> ResultsRecord::PrintDestinations() { return LocalPrinters(); }

std::wstring ResultsRecord::DefaultDestination() { return DefaultPrinter(); }
