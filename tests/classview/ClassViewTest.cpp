// The class view's screen on a headless window: what the table shows, sorting, scrolling, one
// pupil's runs, the poll, printing and saving.

#include "../screens/ScreenFixture.h"
#include "../results/ResultsTestSupport.h"

#include "classview/ClassPrintout.h"
#include "classview/ClassView.h"
#include "platform/Text.h"
#include "results/ResultsRecord.h"
#include "widgets/Scroll.h"

#include <gmock/gmock.h>

using namespace results_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// 1 March 2030 10:00 UTC.
constexpr int64_t kNow = 1898589600;

// A page device that records what is drawn where; every character is 10 pixels wide.
class RecordingPrinter final : public IMPrinterDC {
public:
    // One drawn string, stamped with the number of pages started when it was drawn. Text drawn
    // before the first StartPage gets page 0, and the first printed page is page 1.
    struct Text {
        int page;
        int32_t x, y;
        std::wstring text;
    };
    // The default page is 2000 by 1000 pixels. A test can shrink width before printing, as the
    // narrow-page test does with 700.
    int32_t width { 2000 }, height { 1000 };
    // pages counts StartPage calls and docs counts StartDoc calls, so a test can check how many
    // documents and pages one printout made.
    int pages { 0 }, docs { 0 };
    std::vector<Text> texts {};

    int32_t PageWidth() const override { return width; }
    int32_t PageHeight() const override { return height; }
    int32_t LineHeight() const override { return 20; }
    int32_t AverageCharWidth() const override { return 10; }
    // Matches the 10-pixel character width: "Ёжик" measures 40 and a 70-character text measures
    // 700.
    int32_t TextWidth(std::wstring_view text) override { return static_cast<int32_t>(text.size()) * 10; }
    void TextOut(int32_t x, int32_t y, std::wstring_view text) override { texts.push_back({ pages, x, y, std::wstring(text) }); }
    // The comma expression counts the document and then reports success. StartPage below works the
    // same way.
    bool StartDoc(std::wstring_view) override { return ++docs, true; }
    bool StartPage() override { return ++pages, true; }
    bool EndPage() override { return true; }
    bool EndDoc() override { return true; }
    void AbortDoc() override { }
    std::wstring LastError() const override { return L""; }
    // The texts of page `page` at height `y`, left to right.
    std::vector<std::wstring> Line(int page, int32_t y) const
    {
        // A text is matched only at exactly this y, so a row counts as found only if the printout
        // draws it at that height.
        std::vector<std::wstring> out;
        for (const Text& t : texts)
            if (t.page == page && t.y == y)
                out.push_back(t.text);
        return out;
    }
};

class ClassViewTest : public ScreenFixture {
protected:
    // TZ is set and tzset called before the fixture's own SetUp. This makes every local time in
    // the test read as UTC, so kNow shows as 01.03.2030 10:00.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        // This account's record journal: a folder of the test's own.
        ::setenv("XDG_STATE_HOME", (folder.path / ".state").c_str(), 1);
        ::tzset();
        ScreenFixture::SetUp();
        // WriteStatus drops its status files into this folder. It is made up front so each test
        // can write statuses without creating it.
        fs::create_directory(folder.path / ".tirlan-live");
    }
    void TearDown() override
    {
        // The raw pointer is cleared first, so nothing reads screen while or after the fixture
        // tears down.
        screen = nullptr;
        ScreenFixture::TearDown();
    }
    // Screen time is kNow plus the whole seconds of the fixture's clock, with sub-second parts
    // dropped. After Wait(4000) it reads kNow + 4.
    int64_t Now() const { return kNow + static_cast<int64_t>(clock.Milliseconds() / 1000); }
    ClassViewScreen* Open(PrintServices printing = {})
    {
        // The clock lambda ties the screen's time to the fixture's clock, and close only counts
        // calls. Pass runs one pass so the first load is done before the screen is returned.
        ClassViewOptions options;
        options.folder = folder.path;
        options.clock = [this] { return Now(); };
        options.printing = std::move(printing);
        options.summaryPath = folder.path / "summary.xls";
        options.close = [this] { ++closes; };
        screen = new ClassViewScreen(window, std::move(options));
        Pass();
        return screen;
    }
    void WriteStatus(const std::string& name, LiveStatus s)
    {
        WriteFile(folder.path / ".tirlan-live" / name, FormatLiveStatus(s));
    }
    LiveStatus Status(const std::wstring& pupil, LiveStage stage, int placed = 0)
    {
        // Each call takes the next computer number, so the first status is on "pc-1" with pid
        // 4001. The run started 100 s ago and the last piece moved 10 s ago.
        LiveStatus s;
        s.computer = L"pc-" + std::to_wstring(++computers);
        s.pid = 4000 + computers;
        s.pupil = pupil;
        s.runStart = Now() - 100;
        s.stage = stage;
        // Only the puzzle stage gets puzzle 2 and 9 pieces. Drags are placed + 2, so Status(...,
        // Puzzle, 6) shows 8 drags.
        s.puzzle = stage == LiveStage::Puzzle ? 2 : 0;
        s.placed = placed;
        s.pieces = stage == LiveStage::Puzzle ? 9 : 0;
        s.drags = placed + 2;
        s.lastPieceMoved = Now() - 10;
        s.heartbeat = Now();
        return s;
    }
    void RecordFinished(const std::vector<std::wstring>& names, int drags = 28)
    {
        ScopedEnv dir("TIRLAN_RESULTS_DIR", folder.path.string());
        // The record's journal in a folder of the test's own, not the account's.
        ScopedEnv state("XDG_STATE_HOME", (folder.path / ".state").string());
        // One record writes a single finished run for each name. Each run starts an hour before
        // kNow (09:00), uses the given drags and 3 as its statistics, and ends 250 s after its
        // start. Петя's row therefore reads 30, 3, 1, 250.
        ResultsRecord record;
        for (const std::wstring& name : names) {
            // An ASSERT here returns only from this helper, so the calling test carries on after a
            // failure.
            ASSERT_TRUE(record.OpenResultsWorkbook(name).ok);
            record.RecordExerciseStart(kNow - 3600);
            record.RecordGameStatistics(drags, 3);
            record.RecordExerciseEnd(1, kNow - 3600, kNow - 3600 + 250);
        }
        ASSERT_TRUE(record.SaveResultsOnClose().ok);
        // The rows reach the workbook on the record's worker.
        ASSERT_TRUE(record.WaitForRecord());
    }
    // The names in the table from the top.
    std::vector<std::wstring> ShownNames() const
    {
        std::vector<std::wstring> names;
        // Only kVisibleRows lines are read and lines with an empty name are skipped. A class
        // shorter than the window therefore yields just its own names.
        for (int r = 0; r < ClassViewScreen::kVisibleRows; ++r)
            if (const std::wstring name = screen->RowTexts(r)[0]; !name.empty())
                names.push_back(name);
        return names;
    }
    // The window point of the line `row` (0: the top one on the screen).
    static POINT RowPoint(int row) { return POINT { 60, ClassViewScreen::kTableTop + row * ClassViewScreen::kRowHeight + 10 }; }

    // A temporary folder of the test's own. It holds the class workbook, the status folder and the
    // journal's state folder.
    TempFolder folder;
    ClassViewScreen* screen { nullptr };
    // Counts Status calls and gives each pupil its own computer name and pid.
    int computers { 0 };
    // Incremented by the close callback that Open passes to the screen.
    int closes { 0 };
};

} // namespace

TEST_F(ClassViewTest, TheTableShowsEveryPupilAndSortsByTheClickedHeading)
{
    // Each call uses its own record, giving Петя 30 drags and Оля 20.
    RecordFinished({ L"Петя" }, 30);
    RecordFinished({ L"Оля" }, 20);
    LiveStatus stuck = Status(L"Ёжик", LiveStage::Puzzle, 6);
    // The last move is 200 s old, which the state column shows as "нет движения 3 мин".
    stuck.lastPieceMoved = Now() - 200;
    WriteStatus("a", stuck);
    WriteStatus("b", Status(L"Елена", LiveStage::Instruction));
    Open();
    // ё is е: Ёжик (е-ж) before Елена (е-л).
    EXPECT_THAT(ShownNames(), ElementsAre(L"Ёжик", L"Елена", L"Оля", L"Петя"));
    // The start column shows runStart, which is Now() - 100, so 09:58. The drags column is 6 + 2 =
    // 8, and the last column is the 100 s since that start.
    EXPECT_THAT(screen->RowTexts(0), ElementsAre(L"Ёжик", L"pc-1", L"01.03 09:58",
        L"задание 2: 6 из 9, нет движения 3 мин", L"8", L"0", L"0", L"100"));
    EXPECT_THAT(screen->RowTexts(3), ElementsAre(L"Петя", L"", L"01.03 09:00", L"закончил", L"30", L"3", L"1", L"250"));
    const std::vector<uint32_t> pixels = Screenshot("classview-table.png");
    // The stuck pupil's line is drawn in its own colour.
    EXPECT_GT(InkIn(pixels, RECT { 15, 146, 200, 166 }), 0) << "the second line has ink";
    EXPECT_NE(FindText(screen, L"Ёжик"), nullptr);
    EXPECT_NE(FindText(screen, L"Ёжик")->textColour, FindText(screen, L"Петя")->textColour);
    // The longest state fits its column.
    const IMTextLabel* state = FindText(screen, L"задание 2: 6 из 9, нет движения 3 мин");
    ASSERT_NE(state, nullptr);
    EXPECT_LE(RectWidth(state->GetSourceRect()), RectWidth(state->GetRect()));

    // The drags heading: fewest first, then most first.
    Click(560, 100);
    EXPECT_THAT(ShownNames(), ElementsAre(L"Елена", L"Ёжик", L"Оля", L"Петя"));
    Click(560, 100);
    EXPECT_THAT(ShownNames(), ElementsAre(L"Петя", L"Оля", L"Ёжик", L"Елена"));
    // The state heading sorts the texts in Russian order, equal ones by name.
    Click(400, 100);
    // "задание…" sorts before "закончил" (д before к), and the two "закончил" lines fall back to
    // name order. Елена's instruction-stage text comes after them.
    EXPECT_THAT(ShownNames(), ElementsAre(L"Ёжик", L"Оля", L"Петя", L"Елена"));
}

TEST_F(ClassViewTest, AClassOfFortyFiveScrollsAndAChosenPupilShowsAllRuns)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < 45; ++i)
        names.push_back(L"Ученик " + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
    RecordFinished(names);
    // A second run for the same pupil with 11 drags. The bar maximum still being 45 shows the
    // table keeps one line per pupil.
    RecordFinished({ L"Ученик 44" }, 11);
    Open();
    ASSERT_TRUE(screen->ScrollBar() != nullptr);
    EXPECT_FALSE(screen->ScrollBar()->IsHidden());
    EXPECT_EQ(screen->ScrollBar()->maximum, 45);
    EXPECT_EQ(ShownNames().front(), L"Ученик 00");
    // The bar's lower track pages down; the end stops at the last line.
    for (int i = 0; i < 5; ++i)
        Click(screen->ScrollBar()->GetRect().left + 8, screen->ScrollBar()->GetRect().bottom - 30);
    EXPECT_EQ(screen->FirstRow(), 45 - ClassViewScreen::kVisibleRows);
    EXPECT_EQ(ShownNames().back(), L"Ученик 44");

    // The last line: both of that pupil's runs, the newest first.
    const POINT last = RowPoint(ClassViewScreen::kVisibleRows - 1);
    Click(last.x, last.y);
    ASSERT_NE(screen->RunsPanel(), nullptr);
    IMTextLabel* text = nullptr;
    for (IMTextLabel* label : FindAll<IMTextLabel>(screen->RunsPanel()))
        if (label->wrap)
            text = label;
    ASSERT_NE(text, nullptr);
    const std::string runs = WideToUtf8(text->GetText());
    EXPECT_THAT(runs, HasSubstr("Ученик 44"));
    // The 11-drag run, recorded second, must come before the 28-drag one.
    EXPECT_LT(runs.find("перетаскиваний 11"), runs.find("перетаскиваний 28"));
    EXPECT_THAT(runs, HasSubstr("01.03.2030 09:00 — закончил, перетаскиваний 28, лишних кликов 3, вызовов инструкции 1, 250 с"));
    Screenshot("classview-runs.png");
    // A click on it closes it.
    Click(400, 300);
    EXPECT_EQ(screen->RunsPanel(), nullptr);
}

TEST_F(ClassViewTest, ThePollShowsNewGamesAndCountsSecondsAndIsIdleOtherwise)
{
    RecordFinished({ L"Петя" });
    Open();
    EXPECT_THAT(ShownNames(), ElementsAre(L"Петя"));
    // Nothing changes: the loop sleeps until the poll and no frame is drawn.
    const uint32_t frames = window->FramesDrawn();
    Wait(4000);
    EXPECT_EQ(window->FramesDrawn(), frames);
    // RunPass returns how long the loop may sleep. It must be positive and at most one poll
    // period.
    const uint32_t sleep = window->RunPass();
    EXPECT_GT(sleep, 0u);
    EXPECT_LE(sleep, ClassViewScreen::kPollMs);
    // The parse count is saved before a status file appears, to show later that only the live
    // folder was reread.
    const int parses = screen->Model().WorkbookParses();

    WriteStatus("new", Status(L"Аня", LiveStage::Puzzle, 3));
    Wait(2000);
    EXPECT_THAT(ShownNames(), ElementsAre(L"Аня", L"Петя"));
    EXPECT_EQ(screen->RowTexts(0)[3], L"задание 2: 3 из 9");
    // Column 7 counts seconds from runStart on the fixture's clock, so four seconds of waiting
    // must add exactly 4.
    const int64_t seconds = std::stoll(WideToUtf8(screen->RowTexts(0)[7]));
    Wait(4000);
    EXPECT_EQ(std::stoll(WideToUtf8(screen->RowTexts(0)[7])), seconds + 4);
    EXPECT_EQ(screen->Model().WorkbookParses(), parses) << "the workbook did not change";
}

TEST_F(ClassViewTest, AFolderThatIsNotThereIsSaidInRussian)
{
    // The folder the screen opens now points at a subfolder that does not exist.
    folder.path /= "нет такой";
    Open();
    IMTextLabel* problem = nullptr;
    for (IMTextLabel* label : FindAll<IMTextLabel>(screen))
        if (WideToUtf8(label->GetText()).find("нет такой") != std::string::npos && label->wrap)
            problem = label;
    ASSERT_NE(problem, nullptr);
    // The message names the folder, closes the quote and ends with "нет.".
    EXPECT_THAT(WideToUtf8(problem->GetText()), HasSubstr("» нет."));
    Screenshot("classview-no-folder.png");
    // Restores the real temporary folder path before teardown and the member's destruction use it.
    folder.path = folder.path.parent_path();
}

TEST_F(ClassViewTest, ThePrintoutRepeatsTheHeadingsOnEveryPage)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < 60; ++i)
        names.push_back(L"Ученик " + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i));
    RecordFinished(names);
    auto printer = std::make_shared<RecordingPrinter>();
    std::wstring opened;
    PrintServices services;
    services.destinations = [] { return std::vector<std::wstring> { L"Кабинет", L"PDF" }; };
    services.defaultDestination = [] { return std::wstring(L"PDF"); };
    // Records which destination was opened. It returns a device that forwards each call to the
    // shared recorder, so the drawn texts outlive the device once the printout releases it.
    services.openPrinter = [&](const std::wstring& name) -> std::unique_ptr<IMPrinterDC> {
        opened = name;
        struct Forward final : IMPrinterDC {
            // The shared pointer keeps the recorder alive after the forwarding device is
            // destroyed.
            std::shared_ptr<RecordingPrinter> to;
            int32_t PageWidth() const override { return to->PageWidth(); }
            int32_t PageHeight() const override { return to->PageHeight(); }
            int32_t LineHeight() const override { return to->LineHeight(); }
            int32_t AverageCharWidth() const override { return to->AverageCharWidth(); }
            int32_t TextWidth(std::wstring_view t) override { return to->TextWidth(t); }
            void TextOut(int32_t x, int32_t y, std::wstring_view t) override { to->TextOut(x, y, t); }
            bool StartDoc(std::wstring_view t) override { return to->StartDoc(t); }
            bool StartPage() override { return to->StartPage(); }
            bool EndPage() override { return to->EndPage(); }
            bool EndDoc() override { return to->EndDoc(); }
            void AbortDoc() override { to->AbortDoc(); }
            std::wstring LastError() const override { return to->LastError(); }
        };
        auto forward = std::make_unique<Forward>();
        forward->to = printer;
        return forward;
    };
    Open(services);
    IMSelectPrinterDialog* dialog = screen->OpenPrintDialog();
    Pass();
    // The dialog must preselect what defaultDestination returns, not the first entry in the list.
    EXPECT_EQ(dialog->SelectedPrinter(), L"PDF");
    ClickAt(OffsetRect(dialog->PrintButton()->GetRect(), dialog->GetRect().left, dialog->GetRect().top));
    EXPECT_EQ(opened, L"PDF");
    ASSERT_EQ(printer->docs, 1);
    // 1000 pixels of 20-pixel lines: 39 pupils on a page below the header and the headings.
    EXPECT_EQ(printer->pages, 2);
    for (int page = 1; page <= 2; ++page) {
        // Every page repeats the header lines at y 20, 60 and 100 and the column headings at y
        // 140.
        EXPECT_THAT(printer->Line(page, 20), ElementsAre(L"Номер ЦОР:", L"00734"));
        EXPECT_THAT(printer->Line(page, 60), ElementsAre(L"Дата:", L"01.03.2030 10:00"));
        EXPECT_THAT(printer->Line(page, 100), ElementsAre(L"Лист " + std::to_wstring(page) + L" из 2"));
        EXPECT_THAT(printer->Line(page, 140), ElementsAre(L"Ученик", L"Компьютер", L"Начало", L"Состояние",
            L"Перетас-", L"Лишних", L"Вызовов", L"Секунд"));
    }
    // The computer column is empty for recorded runs and draws nothing, so this line has seven
    // texts.
    EXPECT_THAT(printer->Line(2, 190), ElementsAre(L"Ученик 39", L"01.03 09:00", L"закончил", L"28", L"3", L"1", L"250"));
}

TEST(ClassPrintout, ANarrowPageShortensTheTextsNotTheFigures)
{
    RecordingPrinter printer;
    // A page too narrow for the full row, so the long texts must give way.
    printer.width = 700;
    std::vector<ClassLine> lines { { .name = L"Очень-очень длинное имя ученика", .computer = L"кабинет-информатики-12",
        .state = L"задание 2: 6 из 9, нет движения 12 мин", .drags = 123456 } };
    // An empty returned string is the success result expected here.
    EXPECT_EQ(PrintClassTable(printer, { L"00734", L"Игра", L"сегодня", L"/srv/класс" }, lines), L"");
    const std::vector<std::wstring> row = printer.Line(1, 190);
    // Only four texts are drawn on the line: the three long ones cut with an ellipsis, and the
    // drags figure drawn whole.
    ASSERT_EQ(row.size(), 4u);
    EXPECT_TRUE(row[0].ends_with(L"…"));
    EXPECT_TRUE(row[1].ends_with(L"…"));
    EXPECT_TRUE(row[2].ends_with(L"…"));
    EXPECT_EQ(row[3], L"123456");
    // Every text's right edge, x plus 10 per character, must stay within the 700-pixel page.
    for (const auto& text : printer.texts)
        EXPECT_LE(text.x + static_cast<int32_t>(text.text.size()) * 10, 700) << WideToUtf8(text.text);
}

TEST_F(ClassViewTest, SaveAsWritesTheSummaryButNeverTheClassWorkbook)
{
    RecordFinished({ L"Петя" });
    // The class workbook's contents are saved before the screen opens, to prove that saving over
    // it is refused.
    const fs::path workbook = folder.path / "00734 Игра «Тирлан».xls";
    const std::string before = ReadFile(workbook);
    Open();
    IMSaveAsDialog* dialog = screen->OpenSaveAsDialog();
    Pass();
    EXPECT_EQ(dialog->GetPath(), Utf8ToWide((folder.path / "summary.xls").string()));
    dialog->SetPath(Utf8ToWide(workbook.string()));
    ClickAt(OffsetRect(dialog->SaveAsButton()->GetRect(), dialog->GetRect().left, dialog->GetRect().top));
    EXPECT_EQ(ReadFile(workbook), before);
    EXPECT_TRUE(OnWindow(dialog)) << "the dialog stays open and says why";

    dialog->SetPath(Utf8ToWide((folder.path / "итог.xls").string()));
    ClickAt(OffsetRect(dialog->SaveAsButton()->GetRect(), dialog->GetRect().left, dialog->GetRect().top));
    EXPECT_FALSE(OnWindow(dialog));
    // The summary is read back with ssconvert: one sheet of two rows, the headings and Петя.
    const std::vector<Sheet> sheets = ReadWithSsconvert(folder.path / "итог.xls");
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].rows.size(), 2u);
    EXPECT_EQ(sheets[0].rows[1][0], "Петя");
}

TEST_F(ClassViewTest, TheRecordsTroublesStandAboveTheTableAndGoWhenMended)
{
    RecordFinished({ L"Петя" });
    // A dated copy of the workbook next to the class workbook. It must be named in the notices.
    WriteFile(folder.path / "00734 Игра «Тирлан» 2030-02-28 11-00-00.xls", "x");
    const fs::path lock = folder.path / ".~lock.00734 Игра «Тирлан».xls#";
    // A lock file naming the user and computer. The notice quotes those two fields.
    WriteFile(lock, "Мария Ивановна,teacher,kabinet-5,01.03.2030 09:00,file:///home/teacher/.config/libreoffice/4;");
    Open();
    const std::string notices = WideToUtf8(screen->NoticeText());
    EXPECT_THAT(notices, HasSubstr("2030-02-28 11-00-00.xls»"));
    EXPECT_THAT(notices, HasSubstr("открыт в LibreOffice (teacher на kabinet-5)"));
    EXPECT_THAT(notices, HasSubstr("сотрёт строки"));
    // The notices stand above the table without hiding it.
    EXPECT_THAT(ShownNames(), ElementsAre(L"Петя"));
    Screenshot("classview-notices.png");
    // LibreOffice closed the file: the warning goes at the next poll.
    fs::remove(lock);
    Wait(2000);
    EXPECT_THAT(WideToUtf8(screen->NoticeText()), ::testing::Not(HasSubstr("LibreOffice")));
}
