// The printer dialog driven through window messages on a headless main window with the manual
// clock, with the printer names and the printer itself supplied by the test.

#include "results/ResultsActions.h"

#include "../widgets/WidgetFixture.h"
#include "ResultsTestSupport.h"

#include "graphics/PngWriter.h"
#include "platform/Display.h"
#include "platform/Printer.h"
#include "platform/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace results_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Window coordinates of the dialog's buttons (the dialog lies at 220, 125).
constexpr int kPrintX = 220 + 30 + 42, kPrintY = 125 + 179 + 23;
// Both buttons lie on one row, at y = 125 + 179 + 23 = 327, so the two points differ only in x:
// the Print button is at 220 + 30 + 42 = 292 and the Close button at 220 + 221 + 55 = 496.
constexpr int kCloseX = 220 + 221 + 55, kCloseY = 125 + 179 + 23;

// A page device that refuses to start a job.
class RefusingPrinter final : public IMPrinterDC {
public:
    // The page metrics are fixed numbers. At 20 units a character, TextWidth gives 200 for a
    // ten-character string.
    int32_t PageWidth() const override { return 2000; }
    int32_t PageHeight() const override { return 3000; }
    int32_t LineHeight() const override { return 50; }
    int32_t AverageCharWidth() const override { return 20; }
    int32_t TextWidth(std::wstring_view text) override { return 20 * static_cast<int32_t>(text.size()); }
    // TextOut only counts its calls. The failure test checks that the count stays 0, so no text is
    // drawn once StartDoc has refused the job.
    void TextOut(int32_t, int32_t, std::wstring_view) override { ++drawn; }
    // StartDoc returns false, so the print job never begins. The failure test then expects the
    // dialog's message to contain part of the LastError text below.
    bool StartDoc(std::wstring_view) override { return false; }
    bool StartPage() override { return true; }
    bool EndPage() override { return true; }
    bool EndDoc() override { return true; }
    void AbortDoc() override { }
    std::wstring LastError() const override { return L"в принтере нет бумаги"; }
    // The count is static, so it is shared by every instance, and the shown code never resets it.
    // A TextOut on any RefusingPrinter stays counted for the rest of the run.
    static inline int drawn = 0;
};

class PrinterDialogTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // A workbook is opened for the pupil and one statistics row is recorded, so OnPrintClicked
        // has a record to print.
        ASSERT_TRUE(record.OpenResultsWorkbook(L"Ваня").ok);
        record.RecordGameStatistics(12, 3);
        // The lambdas capture this and read the fields only when called. A test can therefore
        // change printers, defaultPrinter or refuse before Open, and the dialog sees the new
        // values.
        services.destinations = [this] { return printers; };
        services.defaultDestination = [this] { return defaultPrinter; };
        // Every requested name is logged in opened before a printer is chosen. With refuse set,
        // any name gets a RefusingPrinter, even "Сломанный". Without it, "Сломанный" gets nullptr
        // and every other name prints into the pdf file.
        services.openPrinter = [this](const std::wstring& name) -> std::unique_ptr<IMPrinterDC> {
            opened.push_back(name);
            if (refuse)
                return std::make_unique<RefusingPrinter>();
            if (name == L"Сломанный")
                return nullptr;
            return Printer::ForFile(pdf);
        };
    }

    IMSelectPrinterDialog* Open()
    {
        IMSelectPrinterDialog* dialog = OnPrintClicked(record, window,
            ResultsRecord::MakePrintHeader(L"00734", L"Игра «Тирлан»", L"Ваня"), services);
        // closed is set only by the sigClosed handler, and that handler is connected only when a
        // dialog was returned.
        if (dialog)
            ConnectTracked(dialog->sigClosed, dialog, [this](const IMEvent&) { closed = true; return 0L; });
        Pass();
        Pass();
        return dialog;
    }
    // Clicks a list item where its text begins.
    void ClickItem(IMTextLabel* item)
    {
        RECT r = item->GetRect();
        // The point is 3 units in from the item's left edge and halfway down it. The loop adds
        // each ancestor's left and top until it reaches the window. Example: an item at (5,
        // 40)–(…, 60) in a list at (10, 20) in the dialog at (220, 125) gives x = 5 + 3 + 10 + 220
        // = 238 and y = 40 + 10 + 20 + 125 = 195.
        int x = r.left + 3, y = r.top + RectHeight(r) / 2;
        for (IMDialog* p = item->parent; p && p != window; p = p->parent) {
            x += p->GetRect().left;
            y += p->GetRect().top;
        }
        Click(x, y);
    }
    // pdftotext writes to standard output ("-"). -layout keeps the page order of the lines, so
    // positions found in the text can be compared.
    std::string PrintedText() { return RunCommand("pdftotext -layout " + Quoted(pdf) + " -"); }

    TempFolder data;
    // Members are built in declaration order, so data exists before xdg, state and pdf use its
    // path. The XDG variables point the program's data and state at that temporary folder.
    ScopedEnv xdg { "XDG_DATA_HOME", data.path.string() };
    ScopedEnv state { "XDG_STATE_HOME", (data.path / "state").string() };
    fs::path pdf = data.path / "printout.pdf";
    ResultsRecord record;
    // "PDF", at index 1, is the default and the working printer. "Сломанный" is the name for which
    // openPrinter returns nullptr.
    std::vector<std::wstring> printers { L"Кабинет 12", L"PDF", L"Сломанный" };
    std::wstring defaultPrinter { L"PDF" };
    bool refuse { false };
    std::vector<std::wstring> opened;
    PrintServices services;
    bool closed { false };
};

std::vector<std::wstring> ItemTexts(const IMSelectPrinterDialog& dialog)
{
    std::vector<std::wstring> texts;
    for (IMTextLabel* item : dialog.PrinterList()->Items())
        texts.push_back(item->GetText());
    return texts;
}

TEST_F(PrinterDialogTest, ListsTheGivenPrintersInOrderWithTheDefaultSelected)
{
    struct Case {
        std::vector<std::wstring> printers;
        std::wstring defaultPrinter;
        int selected; // index of the selected item, -1 for none
    };
    // The second case has "PDF" at indices 0 and 2 and expects index 2 to be selected. An empty
    // default, a name differing only in case, and a mere prefix each select nothing.
    const Case cases[] = {
        { { L"Кабинет 12", L"PDF", L"Laser" }, L"PDF", 1 },
        { { L"PDF", L"Laser", L"PDF" }, L"PDF", 2 },     // the last equal name wins
        { { L"Кабинет 12", L"PDF" }, L"", -1 },          // no default printer
        { { L"Кабинет 12", L"PDF" }, L"pdf", -1 },       // names compare exactly
        { { L"Кабинет 12", L"PDF" }, L"Кабинет", -1 },
    };
    for (const Case& c : cases) {
        auto* dialog = new IMSelectPrinterDialog(window, c.printers, c.defaultPrinter);
        Pass();
        // With no failure shown, the dialog keeps exactly its fixed rectangle.
        EXPECT_EQ(dialog->GetRect(), IMSelectPrinterDialog::kRect);
        EXPECT_EQ(ItemTexts(*dialog), c.printers);
        IMTextLabel* expected = c.selected < 0 ? nullptr : dialog->PrinterList()->Items()[static_cast<size_t>(c.selected)];
        EXPECT_EQ(dialog->PrinterList()->Selected(), expected) << WideToUtf8(c.defaultPrinter);
        // Each dialog is closed and a pass is run, so the next case starts with no dialog left on
        // the window.
        dialog->Close();
        Pass();
    }
}

TEST_F(PrinterDialogTest, ThePrintButtonPrintsTheRecordOnTheSelectedPrinter)
{
    IMSelectPrinterDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->SelectedPrinter(), L"PDF");
    EXPECT_TRUE(dialog->Message().empty());

    Pass();
    // ReadPixels gives one 32-bit value per pixel of the 800 × 600 display. The image is saved as
    // a PNG beside the test executable, which is found through /proc/self/exe.
    const std::vector<uint32_t> pixels = window->Display()->ReadPixels();
    ASSERT_EQ(pixels.size(), 800u * 600u);
    EXPECT_TRUE(WritePng((fs::read_symlink("/proc/self/exe").parent_path() / "printer-dialog.png").string(), 800,
        600, pixels));

    // Another name moves the selection, and back again.
    ClickItem(dialog->PrinterList()->Items()[0]);
    EXPECT_EQ(dialog->SelectedPrinter(), L"Кабинет 12");
    ClickItem(dialog->PrinterList()->Items()[1]);
    ASSERT_EQ(dialog->SelectedPrinter(), L"PDF");

    Click(kPrintX, kPrintY);
    // The printer is opened exactly once, and the dialog closes itself after printing succeeds.
    EXPECT_THAT(opened, ElementsAre(L"PDF"));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = PrintedText();
    EXPECT_THAT(text, HasSubstr("Игра «Тирлан»"));
    EXPECT_THAT(text, HasSubstr("00734"));
    EXPECT_THAT(text, HasSubstr("Ваня"));
    EXPECT_THAT(text, HasSubstr("Количество перетаскиваний предметов"));
    EXPECT_LT(text.find("Название"), text.find("Номер ЦОР"));
    EXPECT_LT(text.find("Номер ЦОР"), text.find("Ученик"));
}

TEST_F(PrinterDialogTest, WithoutPrintersTheListIsEmptyAndPrintingDoesNothing)
{
    printers.clear();
    IMSelectPrinterDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->PrinterList()->Items().empty());
    EXPECT_EQ(dialog->PrinterList()->Selected(), nullptr);
    EXPECT_EQ(dialog->Message(), L"Принтеры не найдены.");

    // Print is clicked twice on an empty list. Neither click opens a printer, closes the dialog or
    // writes the file, and only Close ends the dialog.
    Click(kPrintX, kPrintY);
    Click(kPrintX, kPrintY);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(fs::exists(pdf));

    Click(kCloseX, kCloseY);
    EXPECT_TRUE(closed);
}

TEST_F(PrinterDialogTest, FailuresAreShownOnTheDialogWhichStaysOpen)
{
    struct Case {
        const char* what;
        std::wstring defaultPrinter;
        bool refuse;
        std::vector<std::wstring> opened;
        const char* message;
    };
    const Case cases[] = {
        { "nothing selected", L"", false, {}, "Выберите принтер" },
        { "printer cannot be opened", L"Сломанный", false, { L"Сломанный" }, "«Сломанный» недоступен" },
        { "job refused", L"PDF", true, { L"PDF" }, "нет бумаги" },
    };
    for (const Case& c : cases) {
        defaultPrinter = c.defaultPrinter;
        refuse = c.refuse;
        opened.clear();
        closed = false;
        IMSelectPrinterDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        Click(kPrintX, kPrintY);
        EXPECT_EQ(opened, c.opened) << c.what;
        EXPECT_FALSE(closed) << c.what;
        EXPECT_THAT(WideToUtf8(dialog->Message()), HasSubstr(c.message)) << c.what;
        // The dialog may grow to show a message, but it never becomes shorter than kRect.
        EXPECT_GE(RectHeight(dialog->GetRect()), RectHeight(IMSelectPrinterDialog::kRect));
        EXPECT_FALSE(fs::exists(pdf)) << c.what;
        EXPECT_EQ(RefusingPrinter::drawn, 0) << c.what;

        // The pupil can still pick a working printer and print.
        refuse = false;
        ClickItem(dialog->PrinterList()->Items()[1]);
        Click(kPrintX, kPrintY);
        EXPECT_TRUE(closed) << c.what;
        EXPECT_TRUE(fs::exists(pdf)) << c.what;
        // The file is removed so that the next case's check that no file exists starts clean.
        fs::remove(pdf);
        Pass();
    }
}

TEST_F(PrinterDialogTest, TheCloseButtonPrintsNothingAndNoWorkbookOpensNothing)
{
    ASSERT_NE(Open(), nullptr);
    Click(kCloseX, kCloseY);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(pdf));

    Pass();
    ResultsRecord empty;
    // A record with no opened workbook, and a null window, each give no dialog. Afterwards the
    // window has no children, so the dialog closed earlier is gone as well.
    EXPECT_EQ(OnPrintClicked(empty, window, {}, services), nullptr);
    EXPECT_EQ(OnPrintClicked(record, nullptr, {}, services), nullptr);
    Pass();
    EXPECT_TRUE(window->GetChildren().empty());
}

} // namespace
