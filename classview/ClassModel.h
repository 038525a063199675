#pragma once
// What the teacher's class view shows: the class's results folder read into one line per
// pupil of the workbook and per game running on the folder, and every run of each pupil.
//
// ClassFolder reads, never writes: the live status files of .tirlan-live/ (only those whose
// identity changed since the last refresh) and the workbook (parsed again only when its
// identity changed: a save renames a new file over it, so the file is read whole). It also
// notices what the teacher should know about the record: a workbook kept aside beside it,
// and the workbook being open in LibreOffice.

#include "results/LiveStatus.h"
#include "results/ResultsFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One run of the exercise as the workbook holds it.
struct PupilRun {
    int64_t start { 0 };        // seconds since 1970; 0 when the start text could not be read
    std::wstring startText {};  // as written in the workbook
    bool finished { false };    // the three puzzles were done (the drag and click rows are there)
    int drags { -1 };           // -1: not recorded
    int extraClicks { -1 };
    int instructionCalls { -1 };
    int64_t seconds { -1 };
};

// The columns of the table, the summary workbook and the printout, in this order.
enum class ClassColumn { Name, Computer, Start, State, Drags, ExtraClicks, InstructionCalls, Seconds };
inline constexpr int kClassColumnCount = 8;
// The column headings ("Ученик", "Компьютер" ...).
const std::wstring& ClassColumnTitle(ClassColumn column);

struct ClassLine {
    std::wstring name {};
    std::wstring computer {};
    int64_t start { 0 };
    std::wstring state {};
    int drags { -1 };  // -1: nothing to show
    int extraClicks { -1 };
    int instructionCalls { -1 };
    int64_t seconds { -1 };
    // A game at work whose pieces have not moved for two minutes.
    bool stuck { false };
    // A game whose heartbeat stopped or whose process is gone.
    bool lost { false };
    // A game running now (its status file is read).
    bool live { false };
    // The worksheet that holds this pupil's runs; empty when none does yet.
    std::wstring worksheet {};

    // The cell of `column` as the summary workbook holds it (the start with its year).
    std::wstring Text(ClassColumn column) const;
    // The same as the screen and the printout show it, where room is short: the start as
    // "01.03 09:58".
    std::wstring ShortText(ClassColumn column) const;
};

// Compares names in Russian order: letter case ignored, ё beside е.
bool RussianLess(const std::wstring& a, const std::wstring& b);
// Sorts `lines` by `column`, ascending or descending; lines that compare equal keep the order
// of their names.
void SortLines(std::vector<ClassLine>& lines, ClassColumn column, bool descending = false);

// Seconds without a heartbeat after which a game shows as lost: TIRLAN_LIVE_TIMEOUT when set
// to a positive number, else 120.
int64_t LiveTimeoutSeconds();
// Seconds without a moved piece after which a pupil at work stands out.
inline constexpr int64_t kNoMovementSeconds = 120;
// A lost game silent for this long (12 hours) is of an earlier lesson and no longer shown.
inline constexpr int64_t kForgetLostSeconds = 12 * 3600;

class ClassFolder {
public:
    static constexpr const wchar_t* kWorkbookName = L"00734 Игра «Тирлан».xls";

    explicit ClassFolder(std::filesystem::path folder, std::wstring workbookName = kWorkbookName);

    // Reads what changed in the folder since the last call; `now` is the calendar time
    // (seconds since 1970). True when anything the view shows may have changed.
    bool Refresh(int64_t now);

    // The lines at `now`, sorted by name. Valid until the next call or Refresh; when nothing
    // was read since the last call, only the running games' lines are worked out again.
    const std::vector<ClassLine>& Lines(int64_t now) const;
    // Every run of the worksheet named `worksheet`, oldest first.
    std::vector<PupilRun> RunsOf(const std::wstring& worksheet) const;

    // Why the folder cannot be shown (missing, unreadable), in Russian; empty when it can.
    const std::wstring& FolderProblem() const { return folderProblem; }
    // What the teacher should know about the record (the workbook unreadable, kept aside,
    // open in LibreOffice, rows waiting in this account's journal), one sentence each, in
    // Russian.
    const std::vector<std::wstring>& Notices() const { return notices; }

    const std::filesystem::path& Folder() const { return folder; }
    std::filesystem::path WorkbookPath() const { return folder / workbookFile; }
    // How often the workbook was parsed (for tests and the benchmark).
    int WorkbookParses() const { return workbookParses; }

private:
    struct StatusFile {
        std::optional<ResultsFile::FileIdentity> identity {};
        std::optional<LiveStatus> status {};  // nothing: the file is not a status we can read
        int64_t lastChange { 0 };              // when it was last seen to change, on our clock
    };

    void ReadStatusFiles(int64_t now, bool& changed);
    void ReadWorkbook(bool& changed);
    void ReadWorkbookFile(bool present);
    // The workbook's pupils as lines, sorted by name, with their worksheets' folded names.
    void BuildWorkbookLines();
    void ReadNotices();
    ClassLine LiveLine(const std::string& fileName, const StatusFile& file, int64_t now) const;

    std::filesystem::path folder;
    std::string workbookFile;
    // This account's record journal, where rows wait that have not reached the folder.
    std::filesystem::path journalFolder;
    std::wstring folderProblem {};
    std::vector<std::wstring> notices {};
    std::wstring workbookNotice {};

    std::map<std::string, StatusFile> statusFiles {};
    std::optional<ResultsFile::FileIdentity> workbookIdentity {};
    // Worksheet names in the workbook's order, and their runs.
    std::vector<std::pair<std::wstring, std::vector<PupilRun>>> worksheets {};
    int workbookParses { 0 };
    std::vector<ClassLine> workbookLines {};
    std::vector<std::wstring> workbookKeys {};

    // What Refresh read, counted; the lines last built, for that count, and where the running
    // games' lines are in them.
    uint64_t generation { 0 };
    mutable uint64_t linesGeneration { UINT64_MAX };
    mutable std::vector<ClassLine> lines {};
    mutable std::vector<std::pair<size_t, std::string>> liveAt {};
};

// The runs in a worksheet's rows (label, value, ...), as the record writes them.
std::vector<PupilRun> RunsFromRows(const std::vector<std::vector<std::wstring>>& rows);
// "05-March-2008 14:07" (local time) as seconds since 1970; nothing when it is not that form.
std::optional<int64_t> ParseStartTimeText(const std::wstring& text);
