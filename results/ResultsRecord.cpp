#include "results/ResultsRecord.h"

#include "platform/DataFolder.h"
#include "platform/Debug.h"
#include "platform/Printer.h"
#include "platform/Text.h"
#include "results/KeptAside.h"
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

constexpr const wchar_t* folderName = L"TUVO";
constexpr const wchar_t* extension = L".xls";

constexpr const wchar_t* rowStartTime = L"Время начала работы с упражнением";
constexpr const wchar_t* rowDrags = L"Количество перетаскиваний предметов";
constexpr const wchar_t* rowExtraClicks = L"Количество лишних кликов";
constexpr const wchar_t* rowInstructionRepeats = L"Количество дополнительных вызовов инструкций";
constexpr const wchar_t* rowTotalTime = L"Общее время работы с упражнением. с.";
constexpr const wchar_t* typeString = L"String";
constexpr const wchar_t* typeNumber = L"Number";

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
    try {
        return operation();
    } catch (const std::exception& e) {
        DebugOutput(std::string("results: ") + e.what());
        return ResultsStatus::Failure(L"Не хватило памяти.");
    }
}

} // namespace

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
    auto magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? L"-" + digits : digits;
}

ResultsRecord::ResultsRecord(std::wstring title) : windowTitle(std::move(title)) { }

ResultsRecord::~ResultsRecord() = default;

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

ResultsStatus ResultsRecord::OpenResultsWorkbook(const std::wstring& typedName)
{
    // Spaces alone are no name; a pasted Tab is a space; the ends' spaces are no part of it.
    const std::wstring pupilName = PupilNameFromTyped(typedName);
    // The pupil before keeps every row: saved now, or held until a later save succeeds.
    if (workbook) {
        Guarded([this] { return workbook->Save(std::wstring()); });
        if (workbook->HeldRows() > 0)
            retired.push_back(std::move(workbook));
        workbook.reset();
    }
    notice.clear();
    keptAside.clear();
    openFailure.clear();
    if (pupilName.empty()) {
        // No name, no record: print and save-as have nothing to offer.
        Flush();
        return saveStatus;
    }

    std::wstring folderProblem;
    const std::wstring path = ResultsFilePath(&folderProblem);
    try {
        workbook = std::make_unique<ResultsWorkbook>(path, pupilName);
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
    notice = workbook->OpenMessage();
    Flush();
    if (!folderProblem.empty() && saveStatus.ok)
        saveStatus = ResultsStatus::Failure(folderProblem);
    return ResultsStatus { saveStatus.ok, Join(saveStatus.message, notice) };
}

ResultsStatus ResultsRecord::Flush()
{
    ResultsStatus status;
    // Earlier pupils' rows that could not be written yet go first, in their order.
    for (auto it = retired.begin(); it != retired.end();) {
        const ResultsStatus saved = Guarded([&] { return (*it)->Save(std::wstring()); });
        if ((*it)->HeldRows() == 0) {
            it = retired.erase(it);
        } else {
            if (status.ok && !saved.ok)
                status = saved;
            ++it;
        }
    }
    if (workbook && workbook->HeldRows() > 0) {
        const ResultsStatus saved = Guarded([this] { return workbook->Save(std::wstring()); });
        if (status.ok && !saved.ok)
            status = saved;
        if (!workbook->OpenMessage().empty())
            notice = workbook->OpenMessage();
    }
    saveStatus = status;
    return status;
}

size_t ResultsRecord::HeldRows() const
{
    size_t rows = workbook ? workbook->HeldRows() : 0;
    for (const auto& earlier : retired)
        rows += earlier->HeldRows();
    return rows;
}

std::wstring ResultsRecord::Problem() const
{
    std::wstring problem;
    if (saveStatus.ok)
        problem = openFailure.empty() ? notice : openFailure;
    else if (HeldRows() > 0)
        problem = Join(saveStatus.message, L"Записи сохранятся, как только это станет возможно.");
    else
        problem = saveStatus.message;
    return Join(problem, keptAside);
}

void ResultsRecord::ReadKeptAside()
{
    keptAside.clear();
    std::wstring folderProblem;
    const fs::path file(WideToUtf8(ResultsFilePath(&folderProblem)));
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

void ResultsRecord::AddResultRow(std::wstring label, std::wstring value, std::wstring type)
{
    if (!workbook)
        return;
    HoldRow(label, value, type);
    Flush();
}

void ResultsRecord::HoldRow(const std::wstring& label, const std::wstring& value, const std::wstring& type)
{
    if (!workbook)
        return;
    try {
        workbook->AddRow(label, value, type);
    } catch (const std::bad_alloc&) {
        DebugOutput("results row not added: out of memory");
    }
}

void ResultsRecord::RecordExerciseStart(int64_t startTime)
{
    HoldRow(rowStartTime, StartTimeText(startTime), typeString);
    Flush();
}

void ResultsRecord::RecordGameStatistics(int32_t dragCount, int32_t extraClickCount)
{
    HoldRow(rowDrags, NumberText(dragCount), typeNumber);
    HoldRow(rowExtraClicks, NumberText(extraClickCount), typeNumber);
    Flush();
}

void ResultsRecord::RecordExerciseEnd(int32_t instructionRepeats, int64_t startTime, int64_t now)
{
    HoldRow(rowInstructionRepeats, NumberText(instructionRepeats), typeNumber);
    HoldRow(rowTotalTime, NumberText(now - startTime), typeNumber);
    if (workbook) {
        try {
            workbook->AddEmptyRow();
        } catch (const std::bad_alloc&) {
            DebugOutput("results row not added: out of memory");
        }
    }
    Flush();
}

ResultsStatus ResultsRecord::SaveResultsOnClose()
{
    return Flush();
}

ResultsStatus ResultsRecord::CheckFolder()
{
    if (HeldRows() > 0)
        return Flush();
    std::wstring folderProblem;
    const std::wstring path = ResultsFilePath(&folderProblem);
    if (!folderProblem.empty()) {
        saveStatus = ResultsStatus::Failure(folderProblem);
        return saveStatus;
    }
    int error = 0;
    const fs::path file(WideToUtf8(path));
    if (ResultsFile::WorkbookLock::Acquire(file, std::chrono::milliseconds(0), error) == nullptr && error != ETIMEDOUT) {
        const fs::path folder = file.parent_path().empty() ? fs::current_path() : file.parent_path();
        saveStatus = ResultsStatus::Failure(L"Результаты не будут сохранены в папке «" + Utf8ToWide(folder.string())
            + L"»: " + ResultsFile::ErrorText(error) + L".");
        return saveStatus;
    }
    saveStatus = ResultsStatus {};
    return saveStatus;
}

ResultsStatus ResultsRecord::SaveResultsAs(const std::wstring& path)
{
    if (!workbook)
        return ResultsStatus::Failure(L"Нет результатов для сохранения.");
    // The own file first, so that the copy and the file agree wherever they can.
    Flush();
    return Guarded([&] { return workbook->Save(path); });
}

ResultsStatus ResultsRecord::PrintResults(std::unique_ptr<IMPrinterDC> printer, const PrintHeader& header)
{
    if (!workbook)
        return ResultsStatus::Failure(L"Нет результатов для печати.");
    Flush();
    return Guarded([&] { return workbook->Print(printer.get(), header); });
}

PrintHeader ResultsRecord::MakePrintHeader(
    const std::wstring& resourceNumber, const std::wstring& title, const std::wstring& pupilName)
{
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
