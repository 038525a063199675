// Workbooks as other programs write them: the spreadsheet namespace under a prefix (LibreOffice's
// «MS Excel 2003 XML» writes <ss:Worksheet>), under a prefix of its own, or only as the default.
// A returning pupil continues their worksheet, new elements take the file's own form, and what
// the writer put in besides stays.

#include "results/ResultsWorkbook.h"
#include "results/WorkbookDocument.h"
#include "results/WorkbookModule.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace results_test;
using ::testing::HasSubstr;

constexpr const char* fileName = "00734 Игра «Тирлан».xls";

const fs::path libreOfficeFixture = fs::path(TIRLAN_SOURCE_DIR) / "tests/results/libreoffice-workbook.xls";

// The rows the fixture's two worksheets hold, as gnumeric reads them.
const std::vector<CsvRow> libreOfficeRows(const char* drags)
{
    return { { "Время начала работы с упражнением", "05-March-2008 14:07" },
        { "Количество перетаскиваний предметов", drags } };
}

class WorkbookNamespacesTest : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path file = folder.path / fileName;

    // Adds one row for `pupil` to the workbook at `file` and saves it.
    void Record(const std::wstring& pupil, const std::wstring& value)
    {
        ResultsWorkbook workbook(Wide(file.string()), pupil);
        workbook.AddRow(L"Новая строка", value, L"Number");
        workbook.AddEmptyRow();
        const ResultsStatus saved = workbook.Save(L"");
        ASSERT_TRUE(saved.ok) << std::string(saved.message.begin(), saved.message.end());
        EXPECT_TRUE(workbook.OpenMessage().empty());
    }

    std::vector<std::string> SheetNames() const
    {
        std::vector<std::string> names;
        for (const Sheet& sheet : ReadWithSsconvert(file))
            names.push_back(sheet.name);
        return names;
    }
};

TEST_F(WorkbookNamespacesTest, LibreOfficesFileIsContinuedInItsOwnForm)
{
    fs::copy_file(libreOfficeFixture, file);
    const std::string before = ReadFile(file);
    ASSERT_EQ(Count(before, "<ss:Worksheet ss:Name="), 2u);

    Record(L"Петя", L"7");
    Record(L"Новый", L"8");

    const std::string after = ReadFile(file);
    // The returning pupil's sheet is the one LibreOffice wrote; the new pupil's sheet follows.
    EXPECT_EQ(SheetNames(), (std::vector<std::string> { "Петя", "Anna", "Новый" }));
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    std::vector<CsvRow> petya = libreOfficeRows("27");
    petya.push_back({ "Новая строка", "7" });
    EXPECT_EQ(sheets[0].rows, petya);
    EXPECT_EQ(sheets[1].rows, libreOfficeRows("9"));
    EXPECT_EQ(sheets[2].rows, (std::vector<CsvRow> { { "Новая строка", "8" } }));

    // The rows went into LibreOffice's table as its own rows are written (the table is in the
    // default namespace there), and no namespace was declared again.
    EXPECT_THAT(after, HasSubstr("<Data ss:Type=\"Number\">27</Data></Cell></Row>"
                                 "<Row><Cell><Data ss:Type=\"String\">Новая строка</Data></Cell>"));
    EXPECT_EQ(Count(after, "xmlns:ss="), 1u);
    EXPECT_EQ(Count(after, "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""), 1u);
    // What LibreOffice put in besides the rows is all still there.
    for (const char* kept : { "<OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\">",
             "<Style ss:ID=\"Heading_20_1\" ss:Name=\"Heading 1\"><Font ss:Bold=\"1\" ss:Color=\"#000000\" ss:Size=\"18\"/>",
             "<Column ss:Width=\"240.012\"/>", "<x:WorksheetOptions/>",
             "xmlns:x2=\"http://schemas.microsoft.com/office/excel/2003/xml\"" })
        EXPECT_THAT(after, HasSubstr(kept));
}

TEST_F(WorkbookNamespacesTest, EveryWayOfNamingTheNamespaceFindsThePupilsWorksheet)
{
    struct Case {
        const char* what;
        std::string file;
        // Text the saved file must hold: the new row and the new worksheet in the file's form.
        std::vector<std::string> written;
    };
    const Case cases[] = {
        { "a prefix of its own, with ss bound to another namespace",
            "<?xml version=\"1.0\"?><s:Workbook xmlns:s=\"urn:schemas-microsoft-com:office:spreadsheet\" "
            "xmlns:ss=\"urn:example:other\"><ss:Note>kept</ss:Note><s:Worksheet s:Name=\"Петя\">"
            "<s:Table s:ExpandedRowCount=\"1\"><s:Row><s:Cell><s:Data s:Type=\"String\">old</s:Data></s:Cell>"
            "</s:Row></s:Table></s:Worksheet></s:Workbook>",
            { "<s:Row><s:Cell><s:Data s:Type=\"String\">Новая строка</s:Data></s:Cell><s:Cell><s:Data s:Type=\"Number\">7"
              "</s:Data></s:Cell></s:Row><s:Row/></s:Table>",
                "<s:Worksheet s:Name=\"Новый\"><s:Table><s:Column s:AutoFitWidth=\"0\" s:Width=\"240\"/>",
                "<ss:Note>kept</ss:Note>" } },
        { "only the default namespace, the attributes' prefix declared on each worksheet",
            "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
            "<Worksheet xmlns:q=\"urn:schemas-microsoft-com:office:spreadsheet\" q:Name=\"Петя\"><Table><Row><Cell>"
            "<Data q:Type=\"String\">old</Data></Cell></Row></Table></Worksheet></Workbook>",
            { "<Cell><Data q:Type=\"Number\">7</Data></Cell></Row><Row/></Table>",
                "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                "xmlns:q=\"urn:schemas-microsoft-com:office:spreadsheet\">",
                "<Worksheet q:Name=\"Новый\"><Table><Column q:AutoFitWidth=\"0\" q:Width=\"240\"/>" } },
        { "a prefix never declared, as earlier hand-made files have it",
            "<Workbook><Worksheet ss:Name=\"Петя\"><Table><Row><Cell><Data ss:Type=\"String\">old</Data></Cell>"
            "</Row></Table></Worksheet></Workbook>",
            { "<Cell><Data ss:Type=\"Number\">7</Data></Cell></Row><Row/></Table>",
                "<Worksheet ss:Name=\"Новый\"><Table><Column ss:AutoFitWidth=\"0\" ss:Width=\"240\"/>" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.file);
        Record(L"Петя", L"7");
        Record(L"Новый", L"8");
        const std::string after = ReadFile(file);
        for (const std::string& text : c.written)
            EXPECT_THAT(after, HasSubstr(text));
        EXPECT_EQ(Count(after, "Name=\"Петя\""), 1u);
        // Nothing was kept aside: the file was read as the workbook it is.
        EXPECT_EQ(VisibleEntries(folder.path), (std::vector<std::string> { fileName }));
        if (c.file.find("xmlns") != std::string::npos) {
            const std::vector<Sheet> sheets = ReadWithSsconvert(file);
            ASSERT_EQ(sheets.size(), 2u);
            EXPECT_EQ(sheets[0].name, "Петя");
            EXPECT_EQ(sheets[0].rows, (std::vector<CsvRow> { { "old", "" }, { "Новая строка", "7" } }));
            EXPECT_EQ(sheets[1].name, "Новый");
        }
        fs::remove(file);
    }
}

// Reading a whole class streams the file; it must find what the document's walk finds.
TEST_F(WorkbookNamespacesTest, StreamedTablesAreTheDocumentsTables)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        { "the program's own file", ReadFile(fs::path(TIRLAN_SOURCE_DIR) / "tests/results/fresh-workbook.xls") },
        { "LibreOffice's file", ReadFile(libreOfficeFixture) },
        { "a prefix of its own; rich text; a worksheet without a table; a second table; rows in a group",
            "<?xml version=\"1.0\"?><s:Workbook xmlns:s=\"urn:schemas-microsoft-com:office:spreadsheet\" "
            "xmlns:h=\"http://www.w3.org/TR/REC-html40\"><s:Worksheet s:Name=\"Петя &amp; Вася\"><s:Table>"
            "<s:Row><s:Cell><s:Data s:Type=\"String\">a<h:B>b</h:B>c</s:Data></s:Cell><s:Cell><s:Data>1</s:Data>"
            "</s:Cell></s:Row><s:Row/><x><s:Row><s:Cell><s:Data>  2 </s:Data></s:Cell></s:Row></x></s:Table>"
            "<s:Table><s:Row><s:Cell><s:Data>second table</s:Data></s:Cell></s:Row></s:Table></s:Worksheet>"
            "<s:Worksheet s:Name=\"Пусто\"><s:WorksheetOptions/></s:Worksheet>"
            "<s:Worksheet><s:Table><s:Row><s:Cell><s:Data/></s:Cell></s:Row></s:Table></s:Worksheet></s:Workbook>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<WorkbookDocument> document = NewWorkbookDocument();
        std::wstring problem;
        const auto streamed = document->ScanTables(c.bytes, problem);
        ASSERT_TRUE(streamed.has_value()) << std::string(problem.begin(), problem.end());
        ASSERT_EQ(document->Parse(c.bytes, L"case", problem), WorkbookDocument::Parsed::Workbook);
        const std::vector<WorkbookDocument::SheetRows> walked = document->AllTableRows();
        ASSERT_EQ(streamed->size(), walked.size());
        for (size_t i = 0; i < walked.size(); ++i) {
            EXPECT_EQ((*streamed)[i].name, walked[i].name);
            EXPECT_EQ((*streamed)[i].rows, walked[i].rows);
        }
    }
    // What is spelt out: the rich text's pieces joined, the grouped row, no second table.
    std::unique_ptr<WorkbookDocument> document = NewWorkbookDocument();
    std::wstring problem;
    const auto sheets = document->ScanTables(cases[2].bytes, problem);
    ASSERT_TRUE(sheets && sheets->size() == 3u);
    EXPECT_EQ((*sheets)[0].name, L"Петя & Вася");
    EXPECT_EQ((*sheets)[0].rows, (std::vector<std::vector<std::wstring>> { { L"abc", L"1" }, {}, { L"  2 " } }));
    EXPECT_FALSE((*sheets)[1].rows.has_value());
    EXPECT_EQ((*sheets)[2].name, L"");

    // Bytes the stream cannot read as a workbook: a prefix never declared (the document reads
    // it the old way), another root, a file cut short.
    for (const char* bytes : { "<Workbook><Worksheet ss:Name=\"a\"/></Workbook>",
             "<?xml version=\"1.0\"?><Book xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>",
             "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet>" }) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(NewWorkbookDocument()->ScanTables(bytes, problem).has_value());
        EXPECT_FALSE(problem.empty());
    }
}

TEST_F(WorkbookNamespacesTest, ARootInAnotherNamespaceIsNoWorkbook)
{
    WriteFile(file, "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:example:something-else\"><Worksheet/></Workbook>");
    ResultsWorkbook workbook(Wide(file.string()), L"Петя");
    EXPECT_THAT(workbook.OpenMessage(), HasSubstr(L"сохранён как"));
    EXPECT_EQ(VisibleEntries(folder.path).size(), 1u);  // moved aside; a new one starts on save
}

} // namespace
