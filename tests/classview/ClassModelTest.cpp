// The class model: a results folder with a workbook the record wrote and status files of
// running games, read into the view's lines; what it re-reads; the order of names; the
// summary workbook as gnumeric reads it.

#include "../results/ResultsTestSupport.h"

#include "classview/ClassModel.h"
#include "classview/ClassSummary.h"
#include "platform/Text.h"
#include "results/RecordJournal.h"
#include "results/ResultsRecord.h"

#include <gmock/gmock.h>

#include <unistd.h>

using namespace results_test;
using ::testing::ElementsAre;

namespace {

// 1 March 2030 10:00 UTC.
constexpr int64_t kNow = 1898589600;

// Builds the status of a game on "class-07", pid 4242, begun 300 s before kNow, with its last
// piece moved 30 s before kNow. Only the Puzzle stage gets puzzle 2 with 6 of 9 placed, which the
// view shows as "задание 2: 6 из 9". Other stages get zeros there. The heartbeat defaults to kNow,
// so the game counts as alive unless a test passes an older one.
LiveStatus Status(const std::wstring& pupil, LiveStage stage, int64_t heartbeat = kNow)
{
    LiveStatus s;
    s.computer = L"class-07";
    s.account = L"pupil";
    s.pid = 4242;
    s.pupil = pupil;
    // Five minutes before 10:00 UTC: this gives Оля's line its start "01.03.2030 09:55" and its
    // 300 seconds at kNow.
    s.runStart = kNow - 300;
    s.stage = stage;
    s.puzzle = stage == LiveStage::Puzzle ? 2 : 0;
    s.placed = stage == LiveStage::Puzzle ? 6 : 0;
    s.pieces = stage == LiveStage::Puzzle ? 9 : 0;
    s.drags = 14;
    s.extraClicks = 1;
    s.instructionCalls = 2;
    s.lastPieceMoved = kNow - 30;
    s.heartbeat = heartbeat;
    return s;
}

// Each test gets a fresh TempFolder that stands for the results folder the class view watches.
class ClassModel : public ::testing::Test {
protected:
    // TZ is set to UTC so that start texts and computed times can be compared with fixed strings.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        // This account's record journal: a folder of the test's own.
        ::setenv("XDG_STATE_HOME", (folder.path / ".state").c_str(), 1);
        ::tzset();
        // Status files of running games are read from this subfolder, so it must exist before any
        // WriteStatus.
        fs::create_directory(folder.path / ".tirlan-live");
    }
    // The text overload lets a test plant empty, foreign or oversized content. The LiveStatus
    // overload writes what a game would write.
    void WriteStatus(const std::string& name, const std::string& text) { WriteFile(folder.path / ".tirlan-live" / name, text); }
    void WriteStatus(const std::string& name, const LiveStatus& s) { WriteStatus(name, FormatLiveStatus(s)); }
    // The record as the game writes it: a finished run for each of `finished`, a started one
    // for each of `started`.
    void RecordRuns(const std::vector<std::wstring>& finished, const std::vector<std::wstring>& started)
    {
        // Points the record at this test's folder, so the workbook lands where ClassFolder looks.
        ScopedEnv dir("TIRLAN_RESULTS_DIR", folder.path.string());
        // The record's journal in a folder of the test's own, not the account's.
        ScopedEnv state("XDG_STATE_HOME", (folder.path / ".state").string());
        ResultsRecord record;
        // Each finished pupil starts an hour before kNow, with 28 drags, 3 extra clicks and an end
        // 250 s after the start. Петя's line later reads back drags 28, extra clicks 3, 250
        // seconds and start 09:00.
        for (const std::wstring& name : finished) {
            ASSERT_TRUE(record.OpenResultsWorkbook(name).ok);
            record.RecordExerciseStart(kNow - 3600);
            record.RecordGameStatistics(28, 3);
            record.RecordExerciseEnd(1, kNow - 3600, kNow - 3600 + 250);
        }
        // A started pupil gets only a start row, 10 minutes before kNow. With no end rows the
        // model shows "не закончил" and an empty seconds column.
        for (const std::wstring& name : started) {
            ASSERT_TRUE(record.OpenResultsWorkbook(name).ok);
            record.RecordExerciseStart(kNow - 600);
        }
        // The rows are written on the record's worker. Without the wait, the model could read a
        // workbook that does not hold them yet.
        ASSERT_TRUE(record.SaveResultsOnClose().ok);
        // The rows reach the workbook on the record's worker.
        ASSERT_TRUE(record.WaitForRecord());
    }
    // Returns the first line whose name matches exactly, or null. "петя" and "Петя" are therefore
    // different names here.
    const ClassLine* Find(const std::vector<ClassLine>& lines, const std::wstring& name)
    {
        for (const ClassLine& line : lines)
            if (line.name == name)
                return &line;
        return nullptr;
    }

    TempFolder folder;
};

// Returns the lines' names in order, so ElementsAre can check the sort.
std::vector<std::wstring> Names(const std::vector<ClassLine>& lines)
{
    std::vector<std::wstring> names;
    for (const ClassLine& line : lines)
        names.push_back(line.name);
    return names;
}

} // namespace

// Case is ignored: "алла" comes before "Борис". Ё sorts as Е, so the next letters decide: "Егор" <
// "ёж" because г < ж, and "Елена" < "Ёлка" because е < к in the third letter.
TEST(ClassOrder, RussianOrderIgnoresCaseAndPutsYoBesideYe)
{
    std::vector<ClassLine> lines;
    for (const wchar_t* name : { L"Яна", L"Женя", L"Ёлка", L"жанна", L"Елена", L"алла", L"Егор", L"Борис", L"ёж" })
        lines.push_back(ClassLine { .name = name });
    SortLines(lines, ClassColumn::Name);
    EXPECT_THAT(Names(lines), ElementsAre(L"алла", L"Борис", L"Егор", L"ёж", L"Елена", L"Ёлка", L"жанна", L"Женя", L"Яна"));
    // A numeric column, descending; equal figures keep the names' order.
    lines = { { .name = L"б", .drags = 3 }, { .name = L"а", .drags = 3 }, { .name = L"в", .drags = 9 },
        { .name = L"г", .drags = -1 } };
    SortLines(lines, ClassColumn::Drags, true);
    EXPECT_THAT(Names(lines), ElementsAre(L"в", L"а", L"б", L"г"));
}

TEST(ClassRuns, RowsBecomeRunsAsTheRecordWritesThem)
{
    // The first row comes before any start row, so it belongs to no run and is dropped. Each start
    // row opens a new run, which gives three runs.
    const std::vector<std::vector<std::wstring>> rows {
        { L"Количество лишних кликов", L"7" }, // before any run: nobody's
        { L"Время начала работы с упражнением", L"01-January-2009 09:05" },
        { L"Количество перетаскиваний предметов", L"28" },
        { L"Количество лишних кликов", L"0" },
        { L"Количество дополнительных вызовов инструкций", L"1" },
        { L"Общее время работы с упражнением. с.", L"250" },
        {},
        { L"Время начала работы с упражнением", L"02-January-2009 10:00" },
        { L"Количество дополнительных вызовов инструкций", L"0" },
        { L"Общее время работы с упражнением. с.", L"40" },
        {},
        { L"Время начала работы с упражнением", L"garbage" },
        { L"Количество перетаскиваний предметов", L"-3x" },
    };
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Rows after a start row fill that run until the next start row. The empty rows between them
    // carry nothing.
    const std::vector<PupilRun> runs = RunsFromRows(rows);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].start, 1230800700);
    EXPECT_TRUE(runs[0].finished);
    EXPECT_EQ(runs[0].drags, 28);
    EXPECT_EQ(runs[0].extraClicks, 0);
    EXPECT_EQ(runs[0].seconds, 250);
    // Left through Retry: no drag rows, so not finished.
    EXPECT_FALSE(runs[1].finished);
    // This is 02-January-2009 10:00 in UTC, 89700 s after the first run's 09:05 a day earlier.
    EXPECT_EQ(runs[1].start, 1230890400);
    // A start text that does not parse gives start 0, but its text is kept for display.
    EXPECT_EQ(runs[2].start, 0);
    EXPECT_EQ(runs[2].startText, L"garbage");
    // "-3x" is not a number, so drags stays -1.
    EXPECT_EQ(runs[2].drags, -1);
}

TEST_F(ClassModel, OneLinePerPupilOfTheWorkbookAndPerRunningGame)
{
    // The workbook holds Петя and Оля, finished, and Вася, started. The status files add Оля again
    // and Аня, who has no rows. Оля must come out as one line, so there are four names in sort
    // order.
    RecordRuns({ L"Петя", L"Оля" }, { L"Вася" });
    WriteStatus("class-07-4242", Status(L"Оля", LiveStage::Puzzle));
    LiveStatus praise = Status(L"Аня", LiveStage::Praise);
    praise.computer = L"class-08";
    WriteStatus("class-08-17", praise);
    ClassFolder model(folder.path);
    // Refresh reports true on the first read because everything is new to the model.
    EXPECT_TRUE(model.Refresh(kNow));
    EXPECT_TRUE(model.FolderProblem().empty());
    const std::vector<ClassLine> lines = model.Lines(kNow);
    EXPECT_THAT(Names(lines), ElementsAre(L"Аня", L"Вася", L"Оля", L"Петя"));

    const ClassLine* olya = Find(lines, L"Оля");
    ASSERT_NE(olya, nullptr);
    EXPECT_TRUE(olya->live);
    EXPECT_EQ(olya->Text(ClassColumn::State), L"задание 2: 6 из 9");
    EXPECT_EQ(olya->Text(ClassColumn::Computer), L"class-07");
    EXPECT_EQ(olya->Text(ClassColumn::Start), L"01.03.2030 09:55");
    EXPECT_EQ(olya->Text(ClassColumn::Drags), L"14");
    EXPECT_EQ(olya->Text(ClassColumn::InstructionCalls), L"2");
    // Counting up while the pupil works.
    EXPECT_EQ(olya->seconds, 300);
    // Оля is the third line in sort order. Her seconds count from runStart, so 20 s later they are
    // 320.
    EXPECT_EQ(model.Lines(kNow + 20)[2].seconds, 320);
    // Her earlier, finished run is in the workbook.
    ASSERT_EQ(model.RunsOf(olya->worksheet).size(), 1u);
    EXPECT_TRUE(model.RunsOf(olya->worksheet)[0].finished);

    EXPECT_EQ(Find(lines, L"Аня")->state, L"похвала");
    const ClassLine* petya = Find(lines, L"Петя");
    EXPECT_FALSE(petya->live);
    EXPECT_EQ(petya->state, L"закончил");
    EXPECT_EQ(petya->drags, 28);
    EXPECT_EQ(petya->extraClicks, 3);
    EXPECT_EQ(petya->seconds, 250);
    const ClassLine* vasya = Find(lines, L"Вася");
    EXPECT_EQ(vasya->state, L"не закончил");
    EXPECT_EQ(vasya->Text(ClassColumn::Seconds), L"");
}

TEST_F(ClassModel, StillPiecesStandOutAndSilentGamesLoseTheirConnection)
{
    // A 10 s timeout: Тихон's heartbeat, 11 s old, is past it.
    ScopedEnv timeout("TIRLAN_LIVE_TIMEOUT", "10");
    LiveStatus stuck = Status(L"Стас", LiveStage::Puzzle);
    // The last move was 190 s ago. The state shows it as 3 minutes and the line is flagged stuck.
    stuck.lastPieceMoved = kNow - 190;
    WriteStatus("class-07-1", stuck);
    WriteStatus("class-07-2", Status(L"Тихон", LiveStage::Puzzle, kNow - 11));
    // A game of this computer whose process is gone, however fresh its file.
    LiveStatus dead = Status(L"Умер", LiveStage::Instruction);
    dead.computer = ThisComputerName();
    // The child exits at once and is reaped, so its pid names no running process. A status of this
    // computer with that pid counts as lost although its heartbeat is kNow.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    dead.pid = child;
    WriteStatus(LiveStatusFileName(dead.computer, dead.pid), dead);
    // And one of this computer that runs: this test.
    LiveStatus alive = Status(L"Жив", LiveStage::Instruction);
    alive.computer = ThisComputerName();
    // This test's own process is alive, so the status shows its stage, "инструкция".
    alive.pid = ::getpid();
    WriteStatus(LiveStatusFileName(alive.computer, alive.pid), alive);

    ClassFolder model(folder.path);
    model.Refresh(kNow);
    std::vector<ClassLine> lines = model.Lines(kNow);
    EXPECT_EQ(Find(lines, L"Стас")->state, L"задание 2: 6 из 9, нет движения 3 мин");
    EXPECT_TRUE(Find(lines, L"Стас")->stuck);
    EXPECT_EQ(Find(lines, L"Тихон")->state, L"связь потеряна");
    EXPECT_EQ(Find(lines, L"Умер")->state, L"связь потеряна");
    EXPECT_EQ(Find(lines, L"Жив")->state, L"инструкция");

    // A file the view saw change lives for the timeout on the view's own clock, whatever its
    // writer's clock says.
    WriteStatus("class-07-2", Status(L"Тихон", LiveStage::Puzzle, kNow - 500));
    model.Refresh(kNow + 5);
    EXPECT_EQ(Find(model.Lines(kNow + 5), L"Тихон")->state, L"задание 2: 6 из 9");
    model.Refresh(kNow + 16);
    EXPECT_EQ(Find(model.Lines(kNow + 16), L"Тихон")->state, L"связь потеряна");
}

TEST_F(ClassModel, DamagedForeignAndNewerFilesShowAsUnknownAndHiddenOnesAreSkipped)
{
    // An empty file, a header with a different version, and 100 KiB with no structure.
    WriteStatus("pc-1", "");
    WriteStatus("pc-2", "tirlan-live 2\npupil=Новый\n");
    WriteStatus("pc-3", std::string(100 * 1024, 'x'));
    // A hidden file holding a good status. If it were read, its Puzzle stage would break the loop
    // below, which demands "неизвестно" of every line.
    WriteStatus(".pc-4-tmp", FormatLiveStatus(Status(L"Временный", LiveStage::Puzzle)));
    fs::create_directory(folder.path / ".tirlan-live" / "a-folder");
    // A workbook cut off after its opening tag. It must become a notice rather than be read as
    // pupils.
    WriteFile(folder.path / "00734 Игра «Тирлан».xls", "<Workbook>not closed");
    ClassFolder model(folder.path);
    model.Refresh(kNow);
    const std::vector<ClassLine> lines = model.Lines(kNow);
    ASSERT_EQ(lines.size(), 4u);
    for (const ClassLine& line : lines)
        EXPECT_EQ(line.state, L"неизвестно") << WideToUtf8(line.computer);
    // The damaged workbook is said, not shown as pupils.
    ASSERT_EQ(model.Notices().size(), 1u);
    EXPECT_THAT(WideToUtf8(model.Notices()[0]), ::testing::HasSubstr("повреждён"));
}

// WorkbookParses counts how often the workbook is read. An unchanged folder returns false with no
// re-read. A changed status file alone returns true but leaves the count at 1. A newly recorded
// run makes it 2.
TEST_F(ClassModel, ARefreshRereadsOnlyWhatChanged)
{
    RecordRuns({ L"Петя" }, {});
    WriteStatus("pc-1", Status(L"Оля", LiveStage::Instruction));
    ClassFolder model(folder.path);
    EXPECT_TRUE(model.Refresh(kNow));
    EXPECT_EQ(model.WorkbookParses(), 1);
    EXPECT_FALSE(model.Refresh(kNow + 2));
    EXPECT_EQ(model.WorkbookParses(), 1);

    WriteStatus("pc-1", Status(L"Оля", LiveStage::Puzzle));
    EXPECT_TRUE(model.Refresh(kNow + 4));
    EXPECT_EQ(model.WorkbookParses(), 1);
    EXPECT_EQ(Find(model.Lines(kNow + 4), L"Оля")->state, L"задание 2: 6 из 9");

    RecordRuns({ L"Вова" }, {});
    EXPECT_TRUE(model.Refresh(kNow + 6));
    EXPECT_EQ(model.WorkbookParses(), 2);
    EXPECT_NE(Find(model.Lines(kNow + 6), L"Вова"), nullptr);

    // A game that ended took its file with it.
    fs::remove(folder.path / ".tirlan-live" / "pc-1");
    EXPECT_TRUE(model.Refresh(kNow + 8));
    EXPECT_EQ(Find(model.Lines(kNow + 8), L"Оля"), nullptr);
}

TEST_F(ClassModel, TheTeacherHearsOfKeptAsideCopiesAndTheWorkbookOpenInLibreOffice)
{
    RecordRuns({ L"Петя" }, {});
    // Dated copies, with or without a number, are listed together in one notice. A copy named
    // otherwise ("копия") is left out of it.
    WriteFile(folder.path / "00734 Игра «Тирлан» 2030-02-28 11-00-00.xls", "x");
    WriteFile(folder.path / "00734 Игра «Тирлан» 2030-02-28 11-00-00 (2).xls", "x");
    WriteFile(folder.path / "00734 Игра «Тирлан» копия.xls", "x");
    // A LibreOffice lock file: its user and computer fields appear in the second notice. Once it
    // is deleted, the next Refresh reports a change and only the copies notice remains.
    WriteFile(folder.path / ".~lock.00734 Игра «Тирлан».xls#", ",teacher,teachers-pc,01.03.2030 09:00,file:///home/teacher/.config/libreoffice/4;");
    ClassFolder model(folder.path);
    model.Refresh(kNow);
    ASSERT_EQ(model.Notices().size(), 2u);
    EXPECT_THAT(WideToUtf8(model.Notices()[0]), ::testing::HasSubstr(
        "файлы результатов «00734 Игра «Тирлан» 2030-02-28 11-00-00 (2).xls», «00734 Игра «Тирлан» 2030-02-28 11-00-00.xls»:"));
    EXPECT_THAT(WideToUtf8(model.Notices()[0]), ::testing::Not(::testing::HasSubstr("копия")));
    EXPECT_THAT(WideToUtf8(model.Notices()[1]), ::testing::HasSubstr("LibreOffice (teacher на teachers-pc)"));
    EXPECT_THAT(WideToUtf8(model.Notices()[1]), ::testing::HasSubstr("сотрёт строки"));
    fs::remove(folder.path / ".~lock.00734 Игра «Тирлан».xls#");
    EXPECT_TRUE(model.Refresh(kNow + 2));
    EXPECT_EQ(model.Notices().size(), 1u);
}

TEST_F(ClassModel, RowsWaitingInThisAccountsJournalAreCounted)
{
    // Two entries for this folder's workbook (one of them in two journals, as while one copy
    // adopts an ended copy's journal) and one for another folder's.
    const fs::path journals = folder.path / ".state" / "tirlan";
    // Each entry gets its own id and the given number of rows, numbered from 0.
    auto entry = [](const fs::path& workbook, size_t rows) {
        RecordEntry e;
        e.id = NewRecordEntryId();
        e.workbookPath = Wide(workbook.string());
        e.pupilName = L"Петя";
        for (size_t i = 0; i < rows; ++i)
            e.rows.push_back(RecordRow { false, L"строка", std::to_wstring(i), L"Number" });
        return e;
    };
    const RecordEntry first = entry(folder.path / "00734 Игра «Тирлан».xls", 1);
    // The "." in this path still names the same workbook, so its 2 rows count with first's 1,
    // making 3. The 5 rows for the other folder do not count.
    const RecordEntry second = entry(folder.path / "." / "00734 Игра «Тирлан».xls", 2);
    const RecordEntry elsewhere = entry(folder.path / "другая" / "00734 Игра «Тирлан».xls", 5);
    {
        RecordJournal one(journals);
        ASSERT_EQ(one.Append(first), 0);
        ASSERT_EQ(one.Append(second), 0);
        ASSERT_EQ(one.Append(elsewhere), 0);
        RecordJournal other(journals);
        // The same entry in a second journal is counted only once, which keeps the total at 3.
        ASSERT_EQ(other.Append(second), 0);
        ClassFolder model(folder.path);
        model.Refresh(kNow);
        ASSERT_EQ(model.Notices().size(), 1u);
        EXPECT_THAT(WideToUtf8(model.Notices()[0]), ::testing::HasSubstr("ждут строк: 3;"));

        // Delivered: the done marks take them off.
        ASSERT_EQ(one.MarkDone(first.id), 0);
        ASSERT_EQ(one.MarkDone(second.id), 0);
        // second must be marked done in both journals before the notice goes away.
        ASSERT_EQ(other.MarkDone(second.id), 0);
        EXPECT_TRUE(model.Refresh(kNow + 2));
        EXPECT_TRUE(model.Notices().empty());
    }
}

TEST_F(ClassModel, AFolderThatIsNotThereOrNotAFolderIsSaid)
{
    // A missing folder still refreshes as a change. It yields a problem text that names the path,
    // and no lines.
    ClassFolder missing(folder.path / "нет");
    EXPECT_TRUE(missing.Refresh(kNow));
    EXPECT_EQ(missing.FolderProblem(), L"Папки «" + Wide((folder.path / "нет").string()) + L"» нет.");
    EXPECT_TRUE(missing.Lines(kNow).empty());
    WriteFile(folder.path / "file", "x");
    ClassFolder file(folder.path / "file");
    file.Refresh(kNow);
    EXPECT_THAT(WideToUtf8(file.FolderProblem()), ::testing::HasSubstr("файл, а не папка"));
    // It comes back once made.
    fs::create_directory(folder.path / "нет");
    // Once the folder exists, the problem clears on the next Refresh.
    EXPECT_TRUE(missing.Refresh(kNow + 2));
    EXPECT_TRUE(missing.FolderProblem().empty());
}

TEST_F(ClassModel, TheSummaryIsAWorkbookGnumericReads)
{
    RecordRuns({ L"Петя" }, { L"Вася" });
    // A name with <, & and quotes must come back unchanged through ssconvert, so the summary
    // escapes it.
    WriteStatus("pc-1", Status(L"<Оля & \"Ко\">", LiveStage::Puzzle));
    const fs::path out = folder.path / "итог.xls";
    std::ostringstream err;
    ASSERT_EQ(RunClassSummary(out, folder.path, err), 0) << err.str();
    const std::vector<Sheet> sheets = ReadWithSsconvert(out);
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<CsvRow>& rows = sheets[0].rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_THAT(rows[0], ElementsAre("Ученик", "Компьютер", "Начало", "Состояние", "Перетаскиваний", "Лишних кликов",
        "Вызовов инструкции", "Секунд"));
    EXPECT_EQ(rows[1][0], "<Оля & \"Ко\">");
    EXPECT_EQ(rows[1][3], "задание 2: 6 из 9");
    EXPECT_EQ(rows[2][0], "Вася");
    // Петя has no running game, so his computer cell is empty. His start, an hour before kNow,
    // reads 09:00.
    EXPECT_THAT(rows[3], ElementsAre("Петя", "", "01.03.2030 09:00", "закончил", "28", "3", "1", "250"));

    // A folder that cannot be read writes nothing.
    const fs::path none = folder.path / "none.xls";
    // Exit code 1, no file, and the folder problem goes to err.
    EXPECT_EQ(RunClassSummary(none, folder.path / "missing", err), 1);
    EXPECT_FALSE(fs::exists(none));
    EXPECT_THAT(err.str(), ::testing::HasSubstr("нет."));
}

TEST_F(ClassModel, APupilWhoStartedAgainAfterACrashHasOneLineAndOldCrashesAreForgotten)
{
    RecordRuns({ L"Юля" }, {});
    ScopedEnv timeout("TIRLAN_LIVE_TIMEOUT", "10");
    // Петя's first game died (silent for a minute); he plays again on another computer.
    WriteStatus("pc-1", Status(L"Петя", LiveStage::Puzzle, kNow - 60));
    LiveStatus again = Status(L"петя", LiveStage::Instruction);
    again.computer = L"class-09";
    WriteStatus("pc-2", again);
    // Юля's game died yesterday: her workbook line shows, not the old game.
    WriteStatus("pc-3", Status(L"Юля", LiveStage::Puzzle, kNow - 20 * 3600));
    // Оля's game is lost today: it shows.
    WriteStatus("pc-4", Status(L"Оля", LiveStage::Puzzle, kNow - 60));
    ClassFolder model(folder.path);
    model.Refresh(kNow);
    const std::vector<ClassLine> lines = model.Lines(kNow);
    EXPECT_THAT(Names(lines), ElementsAre(L"Оля", L"петя", L"Юля"));
    EXPECT_EQ(lines[0].state, L"связь потеряна");
    EXPECT_EQ(lines[1].state, L"инструкция");
    EXPECT_EQ(lines[2].state, L"закончил");

    // The new game goes silent too: both of Петя's games are lost, both show.
    EXPECT_FALSE(model.Refresh(kNow + 11));
    EXPECT_THAT(Names(model.Lines(kNow + 11)), ElementsAre(L"Оля", L"петя", L"Петя", L"Юля"));
}

// The record's start texts, as the game writes them ("05-March-2008 14:07", local time), and
// texts that are not one.
TEST(StartTimeText, IsReadBackOrRefused)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(ParseStartTimeText(L"01-January-2009 09:05"), std::optional<int64_t>(1230800700));
    // A one-digit day is accepted.
    EXPECT_EQ(ParseStartTimeText(L"1-March-2030 10:00"), std::optional<int64_t>(1898589600));
    EXPECT_EQ(ParseStartTimeText(StartTimeText(1898589600)), std::optional<int64_t>(1898589600));
    // Each of these is refused: an empty text, a short month name, a two-digit year, an unpadded
    // hour or minute, a trailing space, a three-digit day, a Russian month name, and a missing
    // time.
    for (const wchar_t* text : { L"", L"01-Jan-2009 09:05", L"01-January-09 09:05", L"01-January-2009 9:5",
             L"01-January-2009 09:05 ", L"001-January-2009 09:05", L"01-Январь-2009 09:05", L"01-January-2009" })
        EXPECT_EQ(ParseStartTimeText(text), std::nullopt) << WideToUtf8(text);
}
