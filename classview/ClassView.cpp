// The class view's screen: layout, the poll, sorting, the runs of one pupil, printing and
// saving, and its own window.
//
// Contents:
//   layout        the columns, colours and the screen's parts
//   the screen    building, polling, rows, notices, scrolling, sorting, runs
//   print, save   the printer and save-as dialogs
//   the program   RunClassView

#include "classview/ClassView.h"

#include "app/GameWindow.h"
#include "app/ScreenParts.h"
#include "classview/ClassPrintout.h"
#include "classview/ClassSummary.h"
#include "framework/Button.h"
#include "framework/Window.h"
#include "platform/DataFolder.h"
#include "platform/Text.h"
#include "widgets/Scroll.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cwchar>

namespace fs = std::filesystem;

// ---- layout ----

namespace {

// x is relative to the table's left edge and also serves the heading click's hit test; width
// bounds each row's label.
struct ColumnPlace {
    int x;
    int width;
    const wchar_t* first;   // the heading's two lines
    const wchar_t* second;
};
constexpr int kTableLeft = 15;
// In ClassColumn order. Each x is the previous x plus its width plus 2: Computer at 0 + 138 + 2 =
// 140, and Seconds ends at 720 + 40 = 760, the table's width.
constexpr std::array<ColumnPlace, kClassColumnCount> kColumns { {
    { 0, 138, L"Ученик", L"" },
    { 140, 80, L"Компьютер", L"" },
    { 222, 74, L"Начало", L"" },
    { 298, 244, L"Состояние", L"" },
    { 544, 56, L"Перетас-", L"киваний" },
    { 602, 48, L"Лишних", L"кликов" },
    { 652, 66, L"Вызовов", L"инструкции" },
    { 720, 40, L"Секунд", L"" },
} };
constexpr int kTableWidth = 760;
// The heading strip runs from here down to two pixels above kTableTop.
constexpr int kHeadingTop = 92;
constexpr int kHeadingFont = 12;
constexpr int kRowFont = 13;
// The record's notices: under the buttons, three lines of room.
constexpr int kNoticeLeft = 20;
constexpr int kNoticeTop = 545;

constexpr uint32_t kStuckColour = 0xFFB02800;     // a pupil whose pieces have not moved
constexpr uint32_t kLostColour = 0xFF707070;      // a game that no longer answers
constexpr uint32_t kNoticeColour = 0xFF8C1010;    // dark red, as the game's banner
// ShowRows switches each row mark between this and 0x00FFFFFF.
constexpr uint32_t kStripeColour = 0x12000000;    // every other line, a shade darker
constexpr uint32_t kSelectedColour = 0x60FFE080;  // the line whose runs are shown
constexpr const wchar_t* kWhite = L"EditBarBackGround";

const TextPanelStyle kRunsStyle { kWhite, 0xF8FFFFFF, kWhite, kScreenTextColour, 2, 2, kScreenTextColour, 14, 10 };

std::wstring DateText(int64_t seconds, bool withTime)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (::localtime_r(&t, &local) == nullptr)
        return std::wstring();
    wchar_t text[32];
    if (withTime)
        std::swprintf(text, 32, L"%02d.%02d.%04d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
            local.tm_hour, local.tm_min);
    else
        std::swprintf(text, 32, L"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// One run as a line of the runs panel.
std::wstring RunText(const PupilRun& run)
{
    // A start of 0 means the workbook's text could not be read, so that text is shown as written.
    std::wstring text = run.start > 0 ? DateText(run.start, true) : run.startText;
    text += run.finished ? L" — закончил" : L" — не закончил";
    // Values of -1 (not recorded) are left out of the line.
    const auto add = [&text](const wchar_t* what, int64_t value) {
        if (value >= 0)
            text += std::wstring(L", ") + what + L" " + std::to_wstring(value);
    };
    add(L"перетаскиваний", run.drags);
    add(L"лишних кликов", run.extraClicks);
    add(L"вызовов инструкции", run.instructionCalls);
    // Seconds are added with their unit after the number, unlike the counts above.
    if (run.seconds >= 0)
        text += L", " + std::to_wstring(run.seconds) + L" с";
    return text;
}

} // namespace

// ---- the screen ----

ClassViewScreen::ClassViewScreen(IMWindow* mainWindow, ClassViewOptions viewOptions)
    : IMDialog(mainWindow, nullptr, 0)
    , window(mainWindow)
    , options(std::move(viewOptions))
    , model(options.folder)
{
    // The background covers the whole dialog.
    auto* background = CreatePicture(0, 0, L"DefaultBackGround");
    background->SetRect(RECT { 0, 0, GetWidth(), GetHeight() });
    CreateCentredText(this, 8, L"Журнал класса — Игра «Тирлан»", 20, true);
    Label* folderLabel = CreateScreenText(this, 0, 36, Utf8ToWide(options.folder.string()), 12);
    // A long path keeps its end, where the folder's own name is.
    if (folderLabel->GetWidth() > GetWidth() - 40)
        folderLabel->SetRect(RECT { 20, 36, GetWidth() - 20, 36 + folderLabel->GetHeight() });
    else
        folderLabel->MoveTo(GetWidth() / 2 - folderLabel->GetWidth() / 2, 36);

    // The notice label starts one pixel high; ShowNotices sizes it to its text.
    noticeLabel = new Label(this, 1);
    noticeLabel->wrap = true;
    noticeLabel->textColour = kNoticeColour;
    noticeLabel->fontHeight = 12;
    noticeLabel->SetRect(RECT { kNoticeLeft, kNoticeTop, GetWidth() - kNoticeLeft, kNoticeTop + 1 });

    BuildTable();

    problemLabel = new Label(this, 2);
    problemLabel->wrap = true;
    problemLabel->textColour = kNoticeColour;
    problemLabel->fontHeight = 18;
    // Sized to its text by ShowNotices, like the notice label.
    problemLabel->SetRect(RECT { 60, 200, GetWidth() - 60, 201 });

    auto* print = CreateButton(30, 490, L"PrintButton", L"PrintButton", L"PrintButtonNuv", L"PrintButtonKlick");
    auto* saveAs = CreateButton(128, 490, L"SaveAsButton", L"SaveAsButton", L"SaveAsButtonNuv", L"SaveAsButtonKlick");
    auto* close = CreateButton(660, 490, L"CloseButton", L"CloseButton", L"CloseButtonNuv", L"CloseButtonKlick");
    ConnectTracked(print->sigClick, this, [this](const IMMouseEvent&) {
        OpenPrintDialog();
        return 0L;
    });
    ConnectTracked(saveAs->sigClick, this, [this](const IMMouseEvent&) {
        OpenSaveAsDialog();
        return 0L;
    });
    ConnectTracked(close->sigClick, this, [this](const IMMouseEvent&) {
        // The close hook is optional; without it the button does nothing.
        if (options.close)
            options.close();
        return 0L;
    });

    // The first poll runs before the timer exists, so the table is filled before the first tick;
    // after that Poll runs every kPollMs.
    Poll();
    pollTimer = window->AddTimer(kPollMs);
    window->ConnectTimerTracked(pollTimer, this, [this](const IMEvent&) {
        Poll();
        return 0L;
    });
}

ClassViewScreen::~ClassViewScreen()
{
    // A pollTimer of 0 means no timer was added.
    if (window != nullptr && pollTimer != 0)
        window->RemoveTimer(pollTimer);
}

int64_t ClassViewScreen::Now() const
{
    // The clock option replaces the calendar time when set.
    return options.clock ? options.clock() : static_cast<int64_t>(std::time(nullptr));
}

void ClassViewScreen::BuildTable()
{
    // The headings: a click sorts by the column under it.
    const RECT headRect { kTableLeft, kHeadingTop, kTableLeft + kTableWidth, kTableTop - 2 };
    auto* head = new IMDialog(this, &headRect, 1);
    for (int c = 0; c < kClassColumnCount; ++c) {
        const ColumnPlace& place = kColumns[static_cast<size_t>(c)];
        const bool twoLines = place.second[0] != L'\0';
        Label* label = CreateScreenText(head, place.x, twoLines ? 0 : 8, place.first, kHeadingFont, true);
        if (twoLines)
            CreateScreenText(head, place.x, 15, place.second, kHeadingFont, true);
        headings[static_cast<size_t>(c)] = label;
    }
    ConnectTracked(head->sigClick, this, [this, head](const IMMouseEvent& e) {
        // The columns are scanned from the last to the first, taking the first whose start is at
        // or left of the click. A click in the two-pixel gap belongs to the column on its left: x
        // = 139 sorts by name, and x = 140 sorts by computer.
        const int x = e.x - head->GetRect().left;
        for (int c = kClassColumnCount - 1; c >= 0; --c)
            if (x >= kColumns[static_cast<size_t>(c)].x) {
                SortBy(static_cast<ClassColumn>(c));
                break;
            }
        return 0L;
    });

    // The lines: a click shows that pupil's runs.
    const RECT tableRect { kTableLeft, kTableTop, kTableLeft + kTableWidth, kTableTop + kVisibleRows * kRowHeight };
    auto* table = new IMDialog(this, &tableRect, 1);
    for (int r = 0; r < kVisibleRows; ++r) {
        auto* mark = table->CreatePicture(0, 0, kWhite, 0, 0x00FFFFFF);
        mark->SetRect(RECT { 0, r * kRowHeight, kTableWidth, (r + 1) * kRowHeight });
        rowMarks.push_back(mark);
        std::array<Label*, kClassColumnCount> row {};
        for (int c = 0; c < kClassColumnCount; ++c) {
            auto* label = new Label(table, 1);
            label->textColour = kScreenTextColour;
            label->fontHeight = kRowFont;
            const ColumnPlace& place = kColumns[static_cast<size_t>(c)];
            label->SetRect(RECT { place.x, r * kRowHeight + 2, place.x + place.width, (r + 1) * kRowHeight });
            row[static_cast<size_t>(c)] = label;
        }
        rows.push_back(row);
    }
    ConnectTracked(table->sigClick, this, [this, table](const IMMouseEvent& e) {
        // The screen row is added to firstRow to give the index into lines; a click below the last
        // line does nothing.
        const int row = (e.y - table->GetRect().top) / kRowHeight;
        const size_t index = static_cast<size_t>(firstRow + row);
        if (row >= 0 && index < lines.size())
            ShowRuns(index);
        return 0L;
    });
    // The wheel scrolls three lines.
    ConnectTracked(table->sigMouseButton, this, [this](const IMMouseEvent& e) {
        // The wheel delta is the signed high word of wParam: a positive delta moves up three
        // lines, a negative one down. ScrollTo clamps the result.
        if (e.Is(WM_MOUSEWHEEL))
            ScrollTo(firstRow + (static_cast<int16_t>(e.wParam >> 16) > 0 ? -3 : 3));
        return 0L;
    });

    const RECT scrollRect { kTableLeft + kTableWidth + 4, kHeadingTop, kTableLeft + kTableWidth + 22,
        kTableTop + kVisibleRows * kRowHeight };
    // Hidden until there are more lines than visible rows.
    scroll = new IMScroll(this, scrollRect, 1);
    scroll->Hide();
    // The scroll bar sets firstRow directly; ShowRows clamps it.
    scroll->sigPositionChanged.connect([this](const IMEvent&, int position) {
        firstRow = position;
        ShowRows();
        return 0L;
    });
}

void ClassViewScreen::Poll()
{
    const int64_t now = Now();
    // Refresh runs on every poll, so the model stays current even when nothing is laid out again.
    const bool changed = model.Refresh(now);
    // Seconds count up for pupils at work; when nothing changed and nobody works, nothing is
    // laid out again.
    const bool counting = std::any_of(lines.begin(), lines.end(), [](const ClassLine& l) {
        return l.live && !l.lost && l.seconds >= 0;
    });
    // An empty list is always laid out again, so the empty-folder message and the folder problem
    // stay current.
    if (!changed && !counting && !lines.empty())
        return;
    // A copy is kept, because the model's lines are valid only until its next call.
    lines = model.Lines(now);
    // The model's own order is by name.
    if (sortColumn != ClassColumn::Name || sortDescending)
        SortLines(lines, sortColumn, sortDescending);
    ShowNotices();
    ShowRows();
}

void ClassViewScreen::SetLabel(Label* label, const std::wstring& text, uint32_t colour)
{
    // Labels that are unchanged are not marked dirty; the colour is set before the text.
    if (label->GetText() == text && label->textColour == colour)
        return;
    if (label->textColour != colour)
        label->SetTextColour(colour);
    label->SetText(text);
    label->SetDirty(true);
}

void ClassViewScreen::ShowRows()
{
    const int count = static_cast<int>(lines.size());
    const int maxFirst = std::max(0, count - kVisibleRows);
    // When the list shrinks, firstRow is pulled back so the last visible rows stay filled.
    firstRow = std::clamp(firstRow, 0, maxFirst);
    if (count > kVisibleRows) {
        scroll->minimum = 0;
        // The maximum is the line count and the page is the visible rows, so the thumb's size
        // matches the share shown.
        scroll->maximum = count;
        scroll->page = kVisibleRows;
        scroll->position = firstRow;
        scroll->UpdateLayout();
        scroll->Show();
    } else {
        scroll->Hide();
    }
    for (int r = 0; r < kVisibleRows; ++r) {
        const size_t index = static_cast<size_t>(firstRow + r);
        const ClassLine* line = index < lines.size() ? &lines[index] : nullptr;
        // Lost wins over stuck when both are set.
        const uint32_t colour = line == nullptr ? kScreenTextColour
            : line->lost                        ? kLostColour
            : line->stuck                       ? kStuckColour
                                                : kScreenTextColour;
        for (int c = 0; c < kClassColumnCount; ++c) {
            const auto column = static_cast<ClassColumn>(c);
            std::wstring text;
            if (line != nullptr)
                text = line->ShortText(column);
            SetLabel(rows[static_cast<size_t>(r)][static_cast<size_t>(c)], text, colour);
        }
        // Every other line a shade darker, as far as there are lines.
        auto* mark = rowMarks[static_cast<size_t>(r)];
        // The stripe follows the screen row, not the line's index, so stripes stay in place while
        // scrolling; rows without a line get no stripe.
        const uint32_t shade = line != nullptr && r % 2 == 1 ? kStripeColour : 0x00FFFFFF;
        if (mark->colour != shade) {
            mark->colour = shade;
            mark->SetDirty(true);
        }
    }
}

void ClassViewScreen::ShowNotices()
{
    std::wstring text;
    for (const std::wstring& notice : model.Notices())
        text += (text.empty() ? L"" : L"\n") + notice;
    if (text != noticeText) {
        noticeText = text;
        noticeLabel->SetText(text);
        // After SetText the label's source rectangle gives the text's height, capped at the
        // screen's bottom.
        const int height = std::max(1, RectHeight(noticeLabel->GetSourceRect()));
        noticeLabel->SetRect(RECT { kNoticeLeft, kNoticeTop, GetWidth() - kNoticeLeft,
            kNoticeTop + std::min(height, GetHeight() - kNoticeTop) });
        noticeLabel->SetDirty(true);
    }
    std::wstring problem = model.FolderProblem();
    // The empty-folder message shows only when there is no folder problem and no line at all.
    if (problem.empty() && lines.empty())
        problem = L"В папке пока нет ни результатов, ни запущенных игр.";
    if (problemLabel->GetText() != problem) {
        problemLabel->SetText(problem);
        const int height = std::max(1, RectHeight(problemLabel->GetSourceRect()));
        problemLabel->SetRect(RECT { 60, 200, GetWidth() - 60, 200 + height });
        problemLabel->SetDirty(true);
    }
}

// Returns the texts currently on screen row `row`; a row outside the visible rows gives an empty
// vector.
std::vector<std::wstring> ClassViewScreen::RowTexts(int row) const
{
    std::vector<std::wstring> texts;
    if (row < 0 || row >= kVisibleRows)
        return texts;
    for (const Label* label : rows[static_cast<size_t>(row)])
        texts.push_back(label->GetText());
    return texts;
}

void ClassViewScreen::ScrollTo(int first)
{
    firstRow = std::clamp(first, 0, std::max(0, static_cast<int>(lines.size()) - kVisibleRows));
    ShowRows();
}

void ClassViewScreen::SortBy(ClassColumn column)
{
    // Clicking the same column again flips the order; a new column starts ascending.
    sortDescending = column == sortColumn ? !sortDescending : false;
    sortColumn = column;
    // Sorts the screen's copy only; the next Poll that lays out sorts a fresh copy the same way.
    SortLines(lines, sortColumn, sortDescending);
    ShowRows();
}

void ClassViewScreen::ShowRuns(size_t index)
{
    // Only one runs panel exists at a time.
    CloseRuns();
    if (index >= lines.size())
        return;
    const ClassLine& line = lines[index];
    std::wstring text = line.name + (line.computer.empty() ? L"" : L" (" + line.computer + L")") + L"\n\n";
    // A pupil with no worksheet yet has no runs to read.
    const std::vector<PupilRun> runs = line.worksheet.empty() ? std::vector<PupilRun>() : model.RunsOf(line.worksheet);
    if (runs.empty())
        text += L"В файле результатов попыток этого ученика ещё нет.";
    // The newest at the top: what the teacher asks about first.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        text += RunText(*run) + L"\n";
    // A running game adds its current state under the runs.
    if (line.live)
        text += L"\nСейчас: " + line.state;
    const int left = 80;
    const int width = GetWidth() - 2 * left;
    runsPanel = CreateTextPanel(this, left, width, 10, text, kRunsStyle,
        [](int height) { return std::max(60, 300 - height / 2); });
    // A panel taller than 420 is held to 60..480, which ends above the buttons at 490.
    if (RectHeight(runsPanel->GetRect()) > 420) {
        const RECT r = runsPanel->GetRect();
        runsPanel->SetRect(RECT { r.left, 60, r.right, 480 });
    }
    // The close button sits 32 pixels from the panel's right edge.
    auto* close = runsPanel->CreateButton(width - 32, 6, L"ExitButton", L"", L"", L"", 5);
    ConnectTracked(close->sigClick, this, [this](const IMMouseEvent&) {
        CloseRuns();
        return 0L;
    });
    // A click anywhere on the panel closes it too.
    ConnectTracked(runsPanel->sigClick, this, [this](const IMMouseEvent&) {
        CloseRuns();
        return 0L;
    });
    runsPanel->SetDirty(true);
}

void ClassViewScreen::CloseRuns()
{
    if (runsPanel == nullptr)
        return;
    // The member is cleared before closing, so a second call returns at once, and a panel already
    // pending deletion is not closed again.
    IMDialog* panel = runsPanel;
    runsPanel = nullptr;
    if (!IsPendingDelete(panel))
        panel->Close();
}

// ---- print, save ----

std::wstring ClassViewScreen::Print(IMPrinterDC& printer)
{
    // The header carries the date and time of printing and the folder shown on screen.
    ClassPrintHeader header { L"00734", L"Игра «Тирлан» — журнал класса", DateText(Now(), true),
        Utf8ToWide(options.folder.string()) };
    // Prints the screen's lines, so the paper follows the current sort.
    return PrintClassTable(printer, header, lines);
}

IMSelectPrinterDialog* ClassViewScreen::OpenPrintDialog()
{
    // The printing hooks are optional; without them the list is empty and the dialog says no
    // printer was found.
    const std::vector<std::wstring> printers = options.printing.destinations ? options.printing.destinations()
                                                                             : std::vector<std::wstring> {};
    const std::wstring defaultPrinter = options.printing.defaultDestination ? options.printing.defaultDestination()
                                                                            : std::wstring {};
    auto* dialog = new IMSelectPrinterDialog(window, printers, defaultPrinter, 20);
    if (printers.empty())
        dialog->ShowMessage(L"Принтеры не найдены.");
    ConnectTracked(dialog->PrintButton()->sigClick, dialog, [this, dialog](const IMMouseEvent&) -> long {
        const std::wstring name = dialog->SelectedPrinter();
        if (name.empty()) {
            // Tells an empty printer list apart from a list with no selection.
            dialog->ShowMessage(dialog->PrinterList()->Items().empty() ? L"Принтеры не найдены."
                                                                       : L"Выберите принтер в списке.");
            return 0;
        }
        // Without an openPrinter hook, every printer is reported unavailable.
        std::unique_ptr<IMPrinterDC> printer = options.printing.openPrinter ? options.printing.openPrinter(name) : nullptr;
        if (!printer) {
            dialog->ShowMessage(L"Принтер «" + name + L"» недоступен.");
            return 0;
        }
        // A failure keeps the dialog open with its reason; only success closes it.
        const std::wstring problem = Print(*printer);
        if (!problem.empty()) {
            dialog->ShowMessage(problem);
            return 0;
        }
        return dialog->Close();
    });
    return dialog;
}

IMSaveAsDialog* ClassViewScreen::OpenSaveAsDialog()
{
    auto* dialog = new IMSaveAsDialog(window, 20);
    // The suggested name goes in the summaryPath option's folder, else in HOME when it is
    // absolute, else in the current directory, dated "yyyy-mm-dd".
    fs::path path = options.summaryPath;
    if (path.empty()) {
        const char* home = std::getenv("HOME");
        const fs::path folder = home != nullptr && home[0] == '/' ? fs::path(home) : fs::current_path();
        path = folder / ("Журнал класса " + WideToUtf8(DateText(Now(), false)) + ".xls");
    }
    dialog->SetPath(Utf8ToWide(path.string()));
    dialog->SetFocus(true);
    ConnectTracked(dialog->SaveAsButton()->sigClick, dialog, [this, dialog](const IMMouseEvent&) -> long {
        const std::wstring typed = dialog->GetPath();
        if (typed.empty()) {
            dialog->ShowMessage(L"Введите имя файла.");
            return 0;
        }
        const fs::path target(WideToUtf8(typed));
        // The class's own workbook is the pupils': the view never writes it.
        std::error_code ec;
        // Refuses only when both files exist and are the same file, so another spelling of the
        // workbook's path is also caught; when the target does not exist, ec is set and the save
        // goes ahead.
        if (fs::equivalent(target, model.WorkbookPath(), ec) && !ec) {
            dialog->ShowMessage(L"Это файл результатов класса: выберите другое имя.");
            return 0;
        }
        // Saves the screen's lines in their current order.
        const int error = WriteClassSummary(target, lines);
        if (error != 0) {
            dialog->ShowMessage(L"Не удалось сохранить «" + typed + L"»: " + ResultsFile::ErrorText(error));
            return 0;
        }
        return dialog->Close();
    });
    return dialog;
}

// ---- the program ----

int RunClassView(bool windowed, const fs::path& folder)
{
    // The game's window choices: the view writes in the same face and wears the same skin.
    IMWindow* window = OpenGameWindow(L"Журнал класса — Игра «Тирлан»", windowed);
    // Without a window the program exits with status 1.
    if (window == nullptr)
        return 1;
    DressInSkin();
    ClassViewOptions options;
    // A relative folder is made absolute, so the folder label shows the full path.
    options.folder = folder.empty() ? DefaultResultsFolder() : fs::absolute(folder);
    // Closing the window ends IMWindow::Run below.
    options.close = [window] { window->Close(); };
    new ClassViewScreen(window, std::move(options));
    IMWindow::Run(window);
    // The window is deleted only after its run loop has returned.
    delete window;
    return 0;
}
