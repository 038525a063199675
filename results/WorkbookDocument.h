#pragma once
// The workbook as an XML document: what ResultsWorkbook asks of the XML library. The code
// behind it lives in the workbook module (results/xml/), which the program loads when the
// first workbook is opened (results/WorkbookModule.h): the XML library and ICU stay out of
// the start screen.
//
// The module and the program are built from the same tree by the same compiler, so the
// interface may use standard library types. Nothing from the XML library crosses it: a
// failure of the library reaches the caller as std::bad_alloc (memory ran out) or as
// std::runtime_error (anything else), or as a return value where stated.
//
// Change the interface and you change kWorkbookInterface too: a program refuses a module
// whose number differs (an upgrade may replace the module under a running program).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kWorkbookInterface = 2;

// The text as the document holds it: characters XML 1.0 cannot hold become "?", so that a
// stray control character typed into a name cannot make the saved file unreadable.
inline std::wstring AsXmlText(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& w : out) {
        const auto c = static_cast<char32_t>(w);
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            w = L'?';
    }
    return out;
}

class WorkbookDocument {
public:
    enum class Parsed { Workbook, Malformed, NotWorkbook };

    virtual ~WorkbookDocument() = default;

    // Replaces the document with the one parsed from `bytes`; `systemId` names them in
    // messages. Anything but Workbook leaves no document and says why in `problem`.
    virtual Parsed Parse(std::string_view bytes, const std::wstring& systemId, std::wstring& problem) = 0;
    // Replaces the document with a new workbook: the document properties, the window
    // settings and the styles, no worksheet.
    virtual void UseTemplate() = 0;

    // The Name of every Worksheet element below the document element, in document order. The
    // elements and their Name and Type attributes are those of the spreadsheet namespace
    // (urn:schemas-microsoft-com:office:spreadsheet) under any prefix or as the default; what
    // the document adds takes the form the file uses where it is added.
    virtual std::vector<std::wstring> WorksheetNames() const = 0;
    // Makes the worksheet at `index` of WorksheetNames() current.
    virtual void SelectWorksheet(size_t index) = 0;
    // Renames the current worksheet.
    virtual void RenameWorksheet(const std::wstring& name) = 0;
    // Appends a worksheet named `name` with its table and two columns; it becomes current.
    virtual void AddWorksheet(const std::wstring& name) = 0;

    // Appends a row to the current worksheet's table (adding the table when it has none).
    // `label` goes into a String cell, `value` into a cell of `type`; with `empty` the row
    // has no cells. Every text given to the document is stored as AsXmlText has it.
    virtual void AppendRow(bool empty, const std::wstring& label, const std::wstring& value,
        const std::wstring& type) = 0;

    // The whole document as UTF-8 bytes; false, with the reason in `problem`, when the XML
    // library fails.
    virtual bool Serialise(std::string& bytes, std::wstring& problem) = 0;

    // The text of the workbook's custom document property `name` (an element of that name in
    // CustomDocumentProperties); nothing when there is none.
    virtual std::optional<std::wstring> CustomProperty(const std::wstring& name) const = 0;
    // Sets the custom document property `name` to the string `value`, adding it (and the
    // CustomDocumentProperties element after the document properties) when missing.
    virtual void SetCustomProperty(const std::wstring& name, const std::wstring& value) = 0;

    // The texts of the Data elements of each Row of the current worksheet's first table, in
    // document order; none when the worksheet has no table.
    virtual std::optional<std::vector<std::vector<std::wstring>>> TableRows() const = 0;

    // Every worksheet's name with the rows of its first table (as TableRows gives them), in
    // document order: the whole class in one walk of the document.
    struct SheetRows {
        std::wstring name;
        std::optional<std::vector<std::vector<std::wstring>>> rows;
    };
    virtual std::vector<SheetRows> AllTableRows() const = 0;
    // The same read from `bytes` as the parser goes, without building a document (which is
    // left as it was): several times quicker for a whole class. Nothing, with the reason in
    // `problem`, for bytes that are not a workbook read with namespaces (Parse and
    // AllTableRows then read what can be read).
    virtual std::optional<std::vector<SheetRows>> ScanTables(std::string_view bytes, std::wstring& problem) = 0;
};

// The module's entry points, looked up by these names.
// int TirlanWorkbookInterface(): the kWorkbookInterface the module was built with.
inline constexpr const char* kWorkbookInterfaceFunction = "TirlanWorkbookInterface";
// WorkbookDocument* TirlanNewWorkbookDocument(std::wstring* problem): a new document with no
// workbook in it yet (Parse or UseTemplate fills it), or null when the XML library cannot
// start (the reason then in `problem`). Never throws; delete the document to release it.
inline constexpr const char* kNewWorkbookDocumentFunction = "TirlanNewWorkbookDocument";
using WorkbookInterfaceFunction = int (*)();
using NewWorkbookDocumentFunction = WorkbookDocument* (*)(std::wstring* problem);
