// The class model: the workbook's runs, the live status files, their lines and their order.
//
// Contents:
//   texts          column titles, cells, times
//   order          Russian order, sorting by a column
//   the workbook   start times, runs from rows
//   the folder     refresh: status files, workbook, notices; the lines

#include "classview/ClassModel.h"

#include "platform/Text.h"
#include "results/KeptAside.h"
#include "results/RecordJournal.h"
#include "results/WorkbookModule.h"
#include "results/WorksheetName.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <dirent.h>
#include <exception>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kRowStartTime = L"Время начала работы с упражнением";
constexpr const wchar_t* kRowDrags = L"Количество перетаскиваний предметов";
constexpr const wchar_t* kRowExtraClicks = L"Количество лишних кликов";
constexpr const wchar_t* kRowInstructionCalls = L"Количество дополнительных вызовов инструкций";
constexpr const wchar_t* kRowSeconds = L"Общее время работы с упражнением. с.";

// A status file larger than this is not one of ours.
constexpr int64_t kMaxStatusBytes = 64 * 1024;

std::wstring Quoted(const fs::path& path) { return L"«" + Utf8ToWide(path.string()) + L"»"; }

std::optional<int> ParseCount(const std::wstring& text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

} // namespace

// ---- texts ----

const std::wstring& ClassColumnTitle(ClassColumn column)
{
    static const std::array<std::wstring, kClassColumnCount> titles { L"Ученик", L"Компьютер", L"Начало",
        L"Состояние", L"Перетаскиваний", L"Лишних кликов", L"Вызовов инструкции", L"Секунд" };
    return titles[static_cast<size_t>(column)];
}

namespace {

// A run's start in local time, "01.03.2030 09:58" (`withYear`) or "01.03 09:58"; empty when
// there is none.
std::wstring LocalStartText(int64_t start, bool withYear)
{
    if (start <= 0)
        return std::wstring();
    const std::time_t t = static_cast<std::time_t>(start);
    std::tm local {};
    if (::localtime_r(&t, &local) == nullptr)
        return std::wstring();
    wchar_t text[32];
    if (withYear)
        std::swprintf(text, 32, L"%02d.%02d.%04d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
            local.tm_hour, local.tm_min);
    else
        std::swprintf(text, 32, L"%02d.%02d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_hour, local.tm_min);
    return text;
}

} // namespace

std::wstring ClassLine::Text(ClassColumn column) const
{
    const auto number = [](int64_t value) { return value < 0 ? std::wstring() : std::to_wstring(value); };
    switch (column) {
    case ClassColumn::Name:
        return name;
    case ClassColumn::Computer:
        return computer;
    case ClassColumn::Start:
        return LocalStartText(start, true);
    case ClassColumn::State:
        return state;
    case ClassColumn::Drags:
        return number(drags);
    case ClassColumn::ExtraClicks:
        return number(extraClicks);
    case ClassColumn::InstructionCalls:
        return number(instructionCalls);
    case ClassColumn::Seconds:
        return number(seconds);
    }
    return std::wstring();
}

std::wstring ClassLine::ShortText(ClassColumn column) const
{
    return column == ClassColumn::Start ? LocalStartText(start, false) : Text(column);
}

// ---- order ----

namespace {

// The letters' weights for Russian order: lower case, ё as е. The common scripts without a
// call into the C library (a sort of a whole class compares many names).
wchar_t Primary(wchar_t c)
{
    if (c < 0x80)
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 0x20) : c;
    if (c >= 0x410 && c <= 0x42F)
        c = static_cast<wchar_t>(c + 0x20);
    else if (c >= 0x400 && c <= 0x40F)
        c = static_cast<wchar_t>(c + 0x50);
    else if (c < 0x430 || c > 0x45F)
        c = FoldCase(std::wstring_view(&c, 1))[0];
    return c == L'ё' ? L'е' : c;
}

std::wstring PrimaryKey(const std::wstring& text)
{
    std::wstring key(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        key[i] = Primary(text[i]);
    return key;
}

// Names equal but for case and ё: е before ё, lower case before upper, so that the order is
// total.
bool TieLess(const std::wstring& a, const std::wstring& b)
{
    const std::wstring fa = FoldCase(a);
    const std::wstring fb = FoldCase(b);
    if (fa != fb)
        return fa < fb;
    return a > b;
}

} // namespace

bool RussianLess(const std::wstring& a, const std::wstring& b)
{
    const std::wstring ka = PrimaryKey(a);
    const std::wstring kb = PrimaryKey(b);
    if (ka != kb)
        return ka < kb;
    return TieLess(a, b);
}

void SortLines(std::vector<ClassLine>& lines, ClassColumn column, bool descending)
{
    // Each line's keys once, then the order of their indices.
    struct Keys {
        std::wstring name;
        std::wstring text;
        int64_t number { 0 };
    };
    const bool textual = column == ClassColumn::Name || column == ClassColumn::Computer || column == ClassColumn::State;
    std::vector<Keys> keys(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const ClassLine& line = lines[i];
        keys[i].name = PrimaryKey(line.name);
        if (textual && column != ClassColumn::Name)
            keys[i].text = PrimaryKey(line.Text(column));
        switch (column) {
        case ClassColumn::Start: keys[i].number = line.start; break;
        case ClassColumn::Drags: keys[i].number = line.drags; break;
        case ClassColumn::ExtraClicks: keys[i].number = line.extraClicks; break;
        case ClassColumn::InstructionCalls: keys[i].number = line.instructionCalls; break;
        case ClassColumn::Seconds: keys[i].number = line.seconds; break;
        default: break;
        }
    }
    const auto byName = [&](size_t x, size_t y) {
        if (keys[x].name != keys[y].name)
            return keys[x].name < keys[y].name;
        return TieLess(lines[x].name, lines[y].name);
    };
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        if (column == ClassColumn::Name)
            return descending ? byName(y, x) : byName(x, y);
        if (textual) {
            if (keys[x].text != keys[y].text)
                return descending ? keys[x].text > keys[y].text : keys[x].text < keys[y].text;
        } else if (keys[x].number != keys[y].number) {
            return descending ? keys[x].number > keys[y].number : keys[x].number < keys[y].number;
        }
        return byName(x, y);
    });
    std::vector<ClassLine> sorted;
    sorted.reserve(lines.size());
    for (const size_t i : order)
        sorted.push_back(std::move(lines[i]));
    lines = std::move(sorted);
}

int64_t LiveTimeoutSeconds()
{
    if (const char* text = std::getenv("TIRLAN_LIVE_TIMEOUT"); text != nullptr) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value > 0)
            return value;
    }
    return 120;
}

// ---- the workbook ----

namespace {

// Reads `min`..`max` decimal digits of `text` at `at`, moving `at` past them.
template <typename Char>
std::optional<int> Digits(std::basic_string_view<Char> text, size_t& at, size_t min, size_t max)
{
    int value = 0;
    size_t count = 0;
    while (at < text.size() && count < max && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<int>(text[at] - '0');
        ++at;
        ++count;
    }
    if (count < min)
        return std::nullopt;
    return value;
}

// Whether `text` has `c` at `at`, moving `at` past it.
template <typename Char>
bool Expect(std::basic_string_view<Char> text, size_t& at, Char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

std::optional<int64_t> ParseStartTimeText(const std::wstring& text)
{
    static constexpr const wchar_t* months[12] = { L"January", L"February", L"March", L"April", L"May", L"June",
        L"July", L"August", L"September", L"October", L"November", L"December" };
    // "5-March-2008 14:07": day, English month, year, hour and minute.
    const std::wstring_view view(text);
    size_t at = 0;
    const std::optional<int> day = Digits(view, at, 1, 2);
    if (!day || !Expect(view, at, L'-'))
        return std::nullopt;
    const size_t monthStart = at;
    while (at < view.size() && ((view[at] >= L'A' && view[at] <= L'Z') || (view[at] >= L'a' && view[at] <= L'z')))
        ++at;
    const std::wstring_view month = view.substr(monthStart, at - monthStart);
    if (!Expect(view, at, L'-'))
        return std::nullopt;
    const std::optional<int> year = Digits(view, at, 4, 4);
    if (!year || !Expect(view, at, L' '))
        return std::nullopt;
    const std::optional<int> hour = Digits(view, at, 1, 2);
    if (!hour || !Expect(view, at, L':'))
        return std::nullopt;
    const std::optional<int> minute = Digits(view, at, 2, 2);
    if (!minute || at != view.size())
        return std::nullopt;
    std::tm local {};
    local.tm_mon = -1;
    for (int m = 0; m < 12; ++m)
        if (month == months[m])
            local.tm_mon = m;
    if (local.tm_mon < 0)
        return std::nullopt;
    local.tm_mday = *day;
    local.tm_year = *year - 1900;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<int64_t>(t);
}

std::vector<PupilRun> RunsFromRows(const std::vector<std::vector<std::wstring>>& rows)
{
    std::vector<PupilRun> runs;
    bool open = false;
    for (const std::vector<std::wstring>& row : rows) {
        if (row.empty()) {
            open = false;
            continue;
        }
        const std::wstring& label = row[0];
        const std::wstring value = row.size() > 1 ? row[1] : std::wstring();
        if (label == kRowStartTime) {
            PupilRun run;
            run.startText = value;
            run.start = ParseStartTimeText(value).value_or(0);
            runs.push_back(run);
            open = true;
            continue;
        }
        // Rows outside a run (a damaged or hand-edited sheet) belong to nobody.
        if (!open)
            continue;
        PupilRun& run = runs.back();
        const std::optional<int> number = ParseCount(value);
        if (label == kRowDrags) {
            run.drags = number.value_or(-1);
            run.finished = true;
        } else if (label == kRowExtraClicks)
            run.extraClicks = number.value_or(-1);
        else if (label == kRowInstructionCalls)
            run.instructionCalls = number.value_or(-1);
        else if (label == kRowSeconds)
            run.seconds = number.value_or(-1);
    }
    return runs;
}

// ---- the folder ----

ClassFolder::ClassFolder(fs::path folderPath, std::wstring workbookName)
    : folder(std::move(folderPath)), workbookFile(WideToUtf8(workbookName)), journalFolder(RecordJournal::DefaultFolder())
{
}

bool ClassFolder::Refresh(int64_t now)
{
    bool changed = false;
    std::wstring problem;
    struct stat entry {};
    if (::stat(folder.c_str(), &entry) != 0) {
        problem = errno == EACCES ? L"Папку " + Quoted(folder) + L" нельзя прочитать: нет прав доступа."
                                  : L"Папки " + Quoted(folder) + L" нет.";
    } else if (!S_ISDIR(entry.st_mode)) {
        problem = Quoted(folder) + L" — файл, а не папка.";
    } else if (::access(folder.c_str(), R_OK | X_OK) != 0) {
        problem = L"Папку " + Quoted(folder) + L" нельзя прочитать: нет прав доступа.";
    }
    if (problem != folderProblem) {
        folderProblem = problem;
        changed = true;
    }
    if (!folderProblem.empty()) {
        if (!statusFiles.empty() || !worksheets.empty())
            changed = true;
        statusFiles.clear();
        worksheets.clear();
        workbookLines.clear();
        workbookKeys.clear();
        workbookIdentity.reset();
        notices.clear();
        if (changed)
            ++generation;
        return changed;
    }
    ReadStatusFiles(now, changed);
    ReadWorkbook(changed);
    const std::vector<std::wstring> before = notices;
    ReadNotices();
    if (notices != before)
        changed = true;
    if (changed)
        ++generation;
    return changed;
}

void ClassFolder::ReadStatusFiles(int64_t now, bool& changed)
{
    const fs::path live = folder / kLiveStatusFolder;
    std::map<std::string, StatusFile> seen;
    if (DIR* dir = ::opendir(live.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            // Hidden names are the writers' temporaries.
            if (name.empty() || name[0] == '.')
                continue;
            const fs::path path = live / name;
            const std::optional<ResultsFile::FileIdentity> identity = ResultsFile::IdentityOf(path);
            if (!identity)
                continue;
            auto old = statusFiles.find(name);
            if (old != statusFiles.end() && old->second.identity == identity) {
                seen.emplace(name, std::move(old->second));
                continue;
            }
            StatusFile file;
            file.identity = identity;
            std::string bytes;
            int error = 0;
            if (identity->size <= kMaxStatusBytes
                && ResultsFile::ReadWhole(path, bytes, error) == ResultsFile::ReadResult::Read)
                file.status = ParseLiveStatus(bytes);
            // A file seen for the first time changed when it says it did; later, when we saw
            // it change (the writer's clock may differ from ours).
            if (old == statusFiles.end() && file.status)
                file.lastChange = std::min(now, file.status->heartbeat);
            else
                file.lastChange = now;
            seen.emplace(name, std::move(file));
            changed = true;
        }
        ::closedir(dir);
    }
    if (seen.size() != statusFiles.size())
        changed = true;
    statusFiles = std::move(seen);
}

void ClassFolder::ReadWorkbook(bool& changed)
{
    const fs::path path = WorkbookPath();
    const std::optional<ResultsFile::FileIdentity> identity = ResultsFile::IdentityOf(path);
    if (identity == workbookIdentity && (identity || worksheets.empty()))
        return;
    changed = true;
    workbookIdentity = identity;
    worksheets.clear();
    workbookNotice.clear();
    ReadWorkbookFile(identity.has_value());
    BuildWorkbookLines();
}

void ClassFolder::ReadWorkbookFile(bool present)
{
    const fs::path path = WorkbookPath();
    if (!present)
        return;
    std::string bytes;
    int error = 0;
    const ResultsFile::ReadResult read = ResultsFile::ReadWhole(path, bytes, error);
    if (read == ResultsFile::ReadResult::Absent)
        return;
    if (read != ResultsFile::ReadResult::Read) {
        workbookNotice = L"Файл результатов " + Quoted(path) + L" нельзя прочитать: " + ResultsFile::ErrorText(error);
        return;
    }
    ++workbookParses;
    try {
        std::unique_ptr<WorkbookDocument> document = NewWorkbookDocument();
        std::wstring problem;
        // Streamed; a file that only the document reads (a prefix never declared) the slow way.
        std::optional<std::vector<WorkbookDocument::SheetRows>> sheets = document->ScanTables(bytes, problem);
        if (!sheets) {
            if (document->Parse(bytes, Utf8ToWide(path.string()), problem) != WorkbookDocument::Parsed::Workbook) {
                workbookNotice = L"Файл результатов " + Quoted(path) + L" повреждён: " + problem;
                return;
            }
            sheets = document->AllTableRows();
        }
        for (const WorkbookDocument::SheetRows& sheet : *sheets)
            worksheets.emplace_back(sheet.name, sheet.rows ? RunsFromRows(*sheet.rows) : std::vector<PupilRun>());
    } catch (const std::exception& e) {
        worksheets.clear();
        workbookNotice = L"Файл результатов " + Quoted(path) + L" не прочитан: " + Utf8ToWide(e.what());
    }
}

void ClassFolder::ReadNotices()
{
    notices.clear();
    if (!workbookNotice.empty())
        notices.push_back(workbookNotice);
    // Copies the game kept aside: "<stem> YYYY-MM-DD HH-MM-SS[ (n)].xls".
    const fs::path workbookPath(workbookFile);
    const std::string lockName = ".~lock." + workbookFile + "#";
    std::vector<std::string> kept;
    std::string lockFile;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            if (name == lockName)
                lockFile = name;
            else if (KeptAside::IsKeptName(name, workbookPath))
                kept.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(kept.begin(), kept.end());
    if (!kept.empty()) {
        std::wstring names;
        for (const std::string& name : kept)
            names += (names.empty() ? L"" : L", ") + Quoted(name);
        notices.push_back((kept.size() == 1 ? L"Отложенный файл результатов " : L"Отложенные файлы результатов ")
            + names + (kept.size() == 1 ? L": его не удалось прочитать, его строк нет в таблице."
                                        : L": их не удалось прочитать, их строк нет в таблице."));
    }
    if (!lockFile.empty()) {
        // LibreOffice's lock file: "name,account,computer,date,...;".
        std::string bytes;
        int error = 0;
        std::wstring who;
        if (ResultsFile::ReadWhole(folder / lockFile, bytes, error) == ResultsFile::ReadResult::Read && bytes.size() < 4096) {
            std::vector<std::string> fields(1);
            for (const char c : bytes) {
                if (c == ',')
                    fields.emplace_back();
                else if (c != ';' && c != '\n' && c != '\r')
                    fields.back() += c;
            }
            fields.resize(4);
            const std::string& user = fields[1].empty() ? fields[0] : fields[1];
            if (!user.empty())
                who = L" (" + Utf8ToWide(user) + (fields[2].empty() ? L"" : L" на " + Utf8ToWide(fields[2])) + L")";
        }
        notices.push_back(L"Файл результатов открыт в LibreOffice" + who
            + L". Не сохраняйте эту копию: сохранение сотрёт строки, записанные учениками после её открытия.");
    }
    // Rows this account's games recorded that have not reached the results folder yet (a
    // folder that was gone or refused them); a later start of the game on this account
    // writes them.
    if (const size_t waiting = RecordJournal::WaitingRows(journalFolder, WorkbookPath()); waiting > 0)
        notices.push_back(L"В журнале этой учётной записи («" + Utf8ToWide(journalFolder.string()) + L"») ждут строк: "
            + std::to_wstring(waiting) + L"; они попадут в файл результатов, как только это станет возможно.");
}

ClassLine ClassFolder::LiveLine(const std::string& fileName, const StatusFile& file, int64_t now) const
{
    ClassLine line;
    line.live = true;
    if (!file.status) {
        line.name = L"?";
        line.computer = Utf8ToWide(fileName);
        line.state = L"неизвестно";
        return line;
    }
    const LiveStatus& s = *file.status;
    line.name = s.pupil;
    line.computer = s.computer;
    line.start = s.runStart;
    line.drags = s.drags;
    line.extraClicks = s.extraClicks;
    line.instructionCalls = s.instructionCalls;
    line.worksheet = WorksheetNameFor(s.pupil);
    const bool ended = s.stage == LiveStage::Finished || s.stage == LiveStage::Unfinished;
    line.seconds = ended ? std::max<int64_t>(0, s.runEnd - s.runStart) : std::max<int64_t>(0, now - s.runStart);
    switch (s.stage) {
    case LiveStage::Instruction:
        line.state = L"инструкция";
        break;
    case LiveStage::Puzzle:
        line.state = L"задание " + std::to_wstring(s.puzzle) + L": " + std::to_wstring(s.placed) + L" из "
            + std::to_wstring(s.pieces);
        break;
    case LiveStage::Praise:
        line.state = L"похвала";
        break;
    case LiveStage::Finished:
        line.state = L"закончил";
        break;
    case LiveStage::Unfinished:
        line.state = L"не закончил";
        break;
    }
    // Gone: no heartbeat for the timeout, or the process is no longer on this computer.
    bool gone = now - file.lastChange > LiveTimeoutSeconds();
    if (!gone && s.computer == ThisComputerName() && s.pid > 0 && s.pid <= 0x7FFFFFFF
        && ::kill(static_cast<pid_t>(s.pid), 0) != 0 && errno == ESRCH)
        gone = true;
    if (gone) {
        line.lost = true;
        line.state = L"связь потеряна";
        if (!ended)
            line.seconds = -1;
        return line;
    }
    if (s.stage == LiveStage::Puzzle) {
        const int64_t since = s.lastPieceMoved > 0 ? s.lastPieceMoved : s.runStart;
        const int64_t still = now - since;
        if (still >= kNoMovementSeconds) {
            line.stuck = true;
            line.state += L", нет движения " + std::to_wstring(still / 60) + L" мин";
        }
    }
    return line;
}

void ClassFolder::BuildWorkbookLines()
{
    workbookLines.clear();
    for (const auto& [sheet, runs] : worksheets) {
        ClassLine line;
        line.name = sheet;
        line.worksheet = sheet;
        if (runs.empty()) {
            line.state = L"нет записей";
        } else {
            const PupilRun& last = runs.back();
            line.start = last.start;
            line.state = last.finished ? L"закончил" : L"не закончил";
            line.drags = last.drags;
            line.extraClicks = last.extraClicks;
            line.instructionCalls = last.instructionCalls;
            line.seconds = last.finished ? last.seconds : -1;
        }
        workbookLines.push_back(std::move(line));
    }
    SortLines(workbookLines, ClassColumn::Name);
    workbookKeys.clear();
    for (const ClassLine& line : workbookLines)
        workbookKeys.push_back(FoldCase(line.worksheet));
}

const std::vector<ClassLine>& ClassFolder::Lines(int64_t now) const
{
    if (linesGeneration == generation) {
        // Nothing was read since: only the running games' lines move with the clock, unless
        // one of them lost its connection (which may hide it, below).
        bool lostOne = false;
        for (const auto& [index, name] : liveAt) {
            ClassLine line = LiveLine(name, statusFiles.at(name), now);
            lostOne = lostOne || line.lost != lines[index].lost;
            lines[index] = std::move(line);
        }
        if (!lostOne)
            return lines;
    }
    std::vector<ClassLine> live;
    std::vector<std::string> liveNames;
    std::unordered_set<std::wstring> answering;
    for (const auto& [name, file] : statusFiles) {
        ClassLine line = LiveLine(name, file, now);
        // A game silent since an earlier day is not of this lesson.
        if (line.lost && now - file.lastChange > kForgetLostSeconds)
            continue;
        if (!line.lost && file.status)
            answering.insert(FoldCase(line.worksheet));
        live.push_back(std::move(line));
        liveNames.push_back(name);
    }
    // A pupil who started again after their game died is shown by the new game only.
    std::unordered_set<std::wstring> running;
    for (size_t i = 0; i < live.size();) {
        const std::wstring key = FoldCase(live[i].worksheet);
        if (live[i].lost && !live[i].worksheet.empty() && answering.count(key) != 0) {
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            liveNames.erase(liveNames.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!live[i].worksheet.empty())
            running.insert(key);
        ++i;
    }
    // Worksheets with a game running on them are shown by that game.
    lines.clear();
    lines.reserve(live.size() + workbookLines.size());
    for (size_t i = 0; i < workbookLines.size(); ++i)
        if (running.empty() || running.count(workbookKeys[i]) == 0)
            lines.push_back(workbookLines[i]);
    // The few running games into the sorted workbook lines, each at its place.
    std::vector<size_t> order(live.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return RussianLess(live[x].name, live[y].name); });
    liveAt.clear();
    for (const size_t i : order) {
        const auto at = std::upper_bound(lines.begin(), lines.end(), live[i],
            [](const ClassLine& a, const ClassLine& b) { return RussianLess(a.name, b.name); });
        const size_t index = static_cast<size_t>(at - lines.begin());
        lines.insert(at, live[i]);
        for (auto& [earlier, name] : liveAt)
            if (earlier >= index)
                ++earlier;
        liveAt.emplace_back(index, liveNames[i]);
    }
    linesGeneration = generation;
    return lines;
}

std::vector<PupilRun> ClassFolder::RunsOf(const std::wstring& worksheet) const
{
    for (const auto& [sheet, runs] : worksheets)
        if (SameWorksheetName(sheet, worksheet))
            return runs;
    return {};
}
