#pragma once
// The teacher's class view (`tirlan --class [FOLDER]`): the whole class on one screen, live.
// A table of one line per pupil (ClassModel.h) under the title and the folder, with what the
// teacher must know about the record above it; a click on a column heading sorts by it (again:
// the other way), a click on a line shows that pupil's runs. The buttons print the table
// (the printer dialog) and save it as a workbook (the save-as dialog); the close button and
// the window's own close end the view.
//
// The folder is read again every 2 s on a timer; between two polls the loop sleeps. The view
// never writes into the folder.

#include "classview/ClassModel.h"
#include "framework/Dialog.h"
#include "framework/StaticPicture.h"
#include "widgets/TextView.h"
#include "results/ResultsActions.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class IMScroll;
class IMWindow;

struct ClassViewOptions {
    std::filesystem::path folder;
    // The calendar time in seconds; empty: the system's.
    std::function<int64_t()> clock {};
    // Where the printer dialog gets its printers.
    PrintServices printing {};
    // The path the save-as dialog proposes; empty: "Журнал класса <date>.xls" in the home folder.
    std::filesystem::path summaryPath {};
    // Closes the view (the close buttons).
    std::function<void()> close {};
};

class ClassViewScreen : public IMDialog {
public:
    static constexpr uint32_t kPollMs = 2000;
    // Lines the table shows at once; more scroll.
    static constexpr int kVisibleRows = 17;
    static constexpr int kTableTop = 126;
    static constexpr int kRowHeight = 20;

    // The whole view over `window`; reads the folder at once and starts the poll timer.
    ClassViewScreen(IMWindow* window, ClassViewOptions options);
    ~ClassViewScreen() override;

    // Reads the folder again and shows what changed (the poll timer calls it).
    void Poll();
    // Sorts by `column`; the same column again reverses the order.
    void SortBy(ClassColumn column);
    // Shows the runs of the line at `index` of Lines() over the table; closes them again.
    void ShowRuns(size_t index);
    void CloseRuns();
    // Scrolls the table so that line `first` is at its top.
    void ScrollTo(int first);

    // The print and save-as buttons' dialogs.
    IMSelectPrinterDialog* OpenPrintDialog();
    IMSaveAsDialog* OpenSaveAsDialog();
    // Prints the table now on `printer`; empty on success, else why not.
    std::wstring Print(IMPrinterDC& printer);

    const std::vector<ClassLine>& Lines() const { return lines; }
    const ClassFolder& Model() const { return model; }
    // The texts the table shows in row `row` (0 is the top line on the screen).
    std::vector<std::wstring> RowTexts(int row) const;
    const std::wstring& NoticeText() const { return noticeText; }
    IMDialog* RunsPanel() const { return runsPanel; }
    IMScroll* ScrollBar() const { return scroll; }
    int FirstRow() const { return firstRow; }
    int PollTimer() const { return pollTimer; }

private:
    int64_t Now() const;
    void BuildTable();
    // Puts the lines into the visible rows' labels (only texts that changed are laid out).
    void ShowRows();
    void ShowNotices();
    void SetLabel(IMStaticPictureBase<IMTextView>* label, const std::wstring& text, uint32_t colour);

    IMWindow* window;
    ClassViewOptions options;
    ClassFolder model;
    std::vector<ClassLine> lines {};
    ClassColumn sortColumn { ClassColumn::Name };
    bool sortDescending { false };
    int firstRow { 0 };
    int pollTimer { 0 };

    using Label = IMStaticPictureBase<IMTextView>;
    std::array<Label*, kClassColumnCount> headings {};
    std::vector<std::array<Label*, kClassColumnCount>> rows {};
    std::vector<IMStaticPictureBase<IMTextureView>*> rowMarks {};
    Label* noticeLabel { nullptr };
    Label* problemLabel { nullptr };
    std::wstring noticeText {};
    IMScroll* scroll { nullptr };
    IMDialog* runsPanel { nullptr };
};

// The view in its own window (full screen, or 800 x 600 with `windowed`) until it closes.
// 1 when no window could be opened.
int RunClassView(bool windowed, const std::filesystem::path& folder);
