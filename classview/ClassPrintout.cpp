/*
 * Lays the class table out on paper through an IMPrinterDC. Each column's natural width is the
 * widest of its two heading lines and every line's short text, plus a gap. When the columns
 * together are wider than the page, only the name, computer and state columns are scaled down into
 * the room the other columns leave. The number of rows per page follows from the line height once
 * a fixed header block is taken off. Each page repeats the four header lines, the page count and
 * the headings. Texts are cut to their column with "…", or cut at their beginning for the folder.
 * A failure after StartDoc drops the job and returns the printer's reason.
 */
#include "classview/ClassPrintout.h"

#include <algorithm>
#include <array>

namespace {

// The headings on paper: two lines each, so that the figures' columns stay narrow.
struct Heading {
    const wchar_t* first;
    const wchar_t* second;
};
// Indexed by the ClassColumn number, so the order must stay that of the enum; an empty second line
// means the heading has one line.
constexpr std::array<Heading, kClassColumnCount> kHeadings { {
    { L"Ученик", L"" },
    { L"Компьютер", L"" },
    { L"Начало", L"" },
    { L"Состояние", L"" },
    { L"Перетас-", L"киваний" },
    { L"Лишних", L"кликов" },
    { L"Вызовов", L"инструкции" },
    { L"Секунд", L"" },
} };

// The text columns whose cells may be cut. The four figure columns always keep their natural
// width.
bool Shrinks(int column)
{
    const auto c = static_cast<ClassColumn>(column);
    return c == ClassColumn::Name || c == ClassColumn::Computer || c == ClassColumn::State;
}

// `text` cut to `width` with "…" at its end when it is wider.
std::wstring Fit(IMPrinterDC& printer, const std::wstring& text, int32_t width)
{
    if (printer.TextWidth(text) <= width)
        return text;
    std::wstring cut = text;
    // Takes characters off the end one at a time, measuring each time with the "…" attached. When
    // no character fits, the result is "…" alone.
    while (!cut.empty() && printer.TextWidth(cut + L"…") > width)
        cut.pop_back();
    return cut + L"…";
}

// `text` with its beginning cut to `width` ("…" first): a folder's own name is at its end.
std::wstring FitEnd(IMPrinterDC& printer, const std::wstring& text, int32_t width)
{
    if (printer.TextWidth(text) <= width)
        return text;
    std::wstring cut = text;
    // Same as Fit, but removes from the front, so the end of the text stays readable.
    while (!cut.empty() && printer.TextWidth(L"…" + cut) > width)
        cut.erase(cut.begin());
    return L"…" + cut;
}

} // namespace

std::wstring PrintClassTable(IMPrinterDC& printer, const ClassPrintHeader& header, const std::vector<ClassLine>& lines)
{
    const int32_t pageWidth = printer.PageWidth();
    const int32_t pageHeight = printer.PageHeight();
    // At least 1, so the rows-per-page division below never divides by zero.
    const int32_t line = std::max(1, printer.LineHeight());
    // A character's width at the edges; two between the columns.
    const int32_t margin = std::max(1, printer.AverageCharWidth());
    const int32_t gap = 2 * margin;
    const int32_t left = margin;
    // At least one gap wide, even when the reported page is narrower than its margins.
    const int32_t usable = std::max(gap, pageWidth - 2 * margin);

    // Natural widths, then the shrinkable columns share what the others leave.
    std::array<int32_t, kClassColumnCount> widths {};
    for (int c = 0; c < kClassColumnCount; ++c) {
        widths[c] = std::max(printer.TextWidth(kHeadings[c].first), printer.TextWidth(kHeadings[c].second));
        for (const ClassLine& row : lines)
            widths[c] = std::max(widths[c], printer.TextWidth(row.ShortText(static_cast<ClassColumn>(c))));
        // Each width includes the gap after the column; cells are later fitted to widths[c] - gap,
        // so the gap stays blank.
        widths[c] += gap;
    }
    int32_t total = 0, fixed = 0;
    for (int c = 0; c < kClassColumnCount; ++c) {
        total += widths[c];
        if (!Shrinks(c))
            fixed += widths[c];
    }
    if (total > usable) {
        // The room the shrinkable columns get is at least three gaps wide. Example: usable 1000,
        // fixed 600, total 1100 gives room 400 and wanted 500, so a name column of 250 becomes 250
        // * 400 / 500 = 200. The product is taken in 64 bits so that it cannot overflow. Each
        // shrinkable column keeps at least two gaps, so the total may still exceed the page.
        const int32_t room = std::max<int32_t>(3 * gap, usable - fixed);
        const int32_t wanted = total - fixed;
        for (int c = 0; c < kClassColumnCount; ++c)
            if (Shrinks(c))
                widths[c] = std::max<int32_t>(gap * 2, static_cast<int32_t>(static_cast<int64_t>(widths[c]) * room / wanted));
    }

    const std::array<std::pair<std::wstring, std::wstring>, 4> headerLines { {
        { L"Номер ЦОР:", header.resourceNumber },
        { L"Название:", header.title },
        { L"Дата:", header.date },
        { L"Папка:", header.folder },
    } };
    int32_t labelWidth = 0;
    for (const auto& [label, value] : headerLines)
        labelWidth = std::max(labelWidth, printer.TextWidth(label));
    // Header (4 lines and the page number), a blank line, the headings (2 lines) and a blank.
    const int32_t tableTop = line * (1 + 5 + 1 + 2) + line / 2;
    // With a page 6000 high and a line of 100: (6000 - 950 - 100) / 100 = 49 rows, and never fewer
    // than 1.
    const int32_t rowsPerPage = std::max<int32_t>(1, (pageHeight - tableTop - line) / line);
    // Rounds up. An empty class still prints one page with its header and headings.
    const int32_t pages = std::max<int32_t>(1, (static_cast<int32_t>(lines.size()) + rowsPerPage - 1) / rowsPerPage);

    // Reads the printer's reason before AbortDoc drops the job, then builds the Russian message
    // ending with a full stop.
    const auto failed = [&printer](const wchar_t* what) {
        const std::wstring reason = printer.LastError();
        printer.AbortDoc();
        return std::wstring(what) + (reason.empty() ? L"." : L": " + reason + L".");
    };
    // No job was started yet, so this failure returns without AbortDoc.
    if (!printer.StartDoc(L"Журнал класса")) {
        const std::wstring reason = printer.LastError();
        return L"Печать не началась" + (reason.empty() ? std::wstring(L".") : L": " + reason + L".");
    }
    // Carried across pages, so each page continues with the line after the last one printed.
    size_t next = 0;
    for (int32_t page = 1; page <= pages; ++page) {
        if (!printer.StartPage())
            return failed(L"Печать прервана");
        int32_t y = line;
        for (const auto& [label, value] : headerLines) {
            printer.TextOut(left, y, label);
            // The value's room is what is left of the usable width after the label column and one
            // margin.
            const int32_t room = usable - labelWidth - margin;
            printer.TextOut(left + labelWidth + margin, y,
                &value == &headerLines.back().second ? FitEnd(printer, value, room) : Fit(printer, value, room));
            y += line;
        }
        printer.TextOut(left, y, L"Лист " + std::to_wstring(page) + L" из " + std::to_wstring(pages));
        // Skips a blank line; the headings start seven lines down, above tableTop.
        y += 2 * line;
        int32_t x = left;
        for (int c = 0; c < kClassColumnCount; ++c) {
            printer.TextOut(x, y, kHeadings[c].first);
            // One-line headings draw nothing on the second line.
            if (kHeadings[c].second[0] != L'\0')
                printer.TextOut(x, y + line, kHeadings[c].second);
            x += widths[c];
        }
        // Starts the rows at tableTop, which leaves the half line under the headings.
        y = tableTop;
        for (int32_t r = 0; r < rowsPerPage && next < lines.size(); ++r, ++next) {
            x = left;
            for (int c = 0; c < kClassColumnCount; ++c) {
                const std::wstring text = lines[next].ShortText(static_cast<ClassColumn>(c));
                // An empty cell draws nothing, so no call is made to measure it.
                if (!text.empty())
                    printer.TextOut(x, y, Fit(printer, text, widths[c] - gap));
                x += widths[c];
            }
            y += line;
        }
        if (!printer.EndPage())
            return failed(L"Печать прервана");
    }
    // EndDoc failing returns its own message without AbortDoc.
    if (!printer.EndDoc()) {
        const std::wstring reason = printer.LastError();
        return L"Принтер не принял задание" + (reason.empty() ? std::wstring(L".") : L": " + reason + L".");
    }
    return std::wstring();
}
