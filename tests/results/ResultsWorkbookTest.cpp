/*
 * Drives ResultsWorkbook end to end against real files in a temporary folder. Each test opens a
 * workbook for a path and a pupil name, adds rows and calls Save, then checks three things: the
 * bytes on disk, the sheets and rows ssconvert reads back, and the OpenMessage or status text. A
 * workbook reopened on the same path continues the worksheet for that name and starts a new one
 * for a new name, so tests run successive workbooks in separate blocks. Save(L"") writes the own
 * file. Save with a path also writes that copy, and rows that could not be written stay held for a
 * later Save. Unusable files are moved aside before a new file starts, and ResultsFile::KeepAside
 * and LockPathFor are also called directly.
 */
#include "results/ResultsFile.h"
#include "results/ResultsWorkbook.h"
#include "results/WorksheetName.h"
#include "platform/Text.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace results_test;
using ::testing::HasSubstr;

// The name mixes digits, Cyrillic and guillemets, so every path conversion in the tests must carry
// non-ASCII UTF-8 intact, and kept-aside names are checked against its stem.
constexpr const char* fileName = "00734 Игра «Тирлан».xls";

// Each test gets its own temporary folder and a results path inside it, so nothing carries over
// between tests.
class WorkbookTest : public ::testing::Test {
protected:
    // Declared before file so it is constructed first: file's initializer reads folder.path, and
    // swapping the two would read an unconstructed path.
    TempFolder folder;
    fs::path file = folder.path / fileName;
    // The path in the wide form ResultsWorkbook takes, made from the UTF-8 path bytes.
    std::wstring Path() const { return Utf8ToWideForTest(file); }

    // Goes through p.string(), the native narrow form, which holds UTF-8 here.
    static std::wstring Utf8ToWideForTest(const fs::path& p) { return Wide(p.string()); }

    // Lists the folder's entry names, leaving out the workbook's lock and the note beside a kept
    // file, so tests can compare the folder with an exact list.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path))
            if (e.path() != ResultsFile::LockPathFor(file)  // saves lock it and leave it
                && e.path().extension() != ".why")  // the note beside a file kept aside
                names.push_back(e.path().filename().string());
        // directory_iterator order is unspecified, so the names are sorted; the leading digit
        // makes fileName sort before names starting with letters, as the literal lists below
        // assume.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Writes one game record: five labelled rows, the first a String and the others Numbers, then an
// empty row that closes the record.
void AddFullRecord(ResultsWorkbook& w)
{
    w.AddRow(L"Время начала работы с упражнением", L"01-January-2009 09:05", L"String");
    w.AddRow(L"Количество перетаскиваний предметов", L"31", L"Number");
    w.AddRow(L"Количество лишних кликов", L"2", L"Number");
    w.AddRow(L"Количество дополнительных вызовов инструкций", L"0", L"Number");
    w.AddRow(L"Общее время работы с упражнением. с.", L"184", L"Number");
    w.AddEmptyRow();
}

// What ssconvert reads back for AddFullRecord: the five label and value pairs without their types,
// and without the closing empty row, which reads back only when a later row follows it.
const std::vector<CsvRow> fullRecordCsv = {
    { "Время начала работы с упражнением", "01-January-2009 09:05" },
    { "Количество перетаскиваний предметов", "31" },
    { "Количество лишних кликов", "2" },
    { "Количество дополнительных вызовов инструкций", "0" },
    { "Общее время работы с упражнением. с.", "184" },
};

TEST_F(WorkbookTest, FreshWorkbookSavedWithoutRowsIsTheTemplateWithOneWorksheet)
{
    // The path holds no file yet, so opening has nothing to report.
    ResultsWorkbook workbook(Path(), L"Петя");
    EXPECT_TRUE(workbook.OpenMessage().empty());
    // The empty argument means the own path, and a workbook with no rows is still written.
    ASSERT_TRUE(workbook.Save(L"").ok);
    const std::string saved = ReadFile(file);
    // rfind with position 0 tests for a prefix: the declaration must start at byte 0.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", 0), 0u);
    // Compared byte for byte with a checked-in fixture, so any change to the template's whitespace
    // or attributes fails here.
    EXPECT_EQ(saved, ReadFile(fs::path(TIRLAN_SOURCE_DIR) / "tests/results/fresh-workbook.xls"));

    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Петя");
    EXPECT_TRUE(sheets[0].rows.empty());
}

TEST_F(WorkbookTest, FullRecordReadsBackThroughGnumeric)
{
    ResultsWorkbook workbook(Path(), L"Петя");
    AddFullRecord(workbook);
    ASSERT_TRUE(workbook.Save(L"").ok);

    const std::string saved = ReadFile(file);
    // Five rows with cells, plus one empty element written by AddEmptyRow.
    EXPECT_EQ(Count(saved, "<Row>"), 5u);
    EXPECT_EQ(Count(saved, "<Row/>"), 1u);
    // A Number cell keeps the type given to AddRow.
    EXPECT_THAT(saved, HasSubstr("<Data ss:Type=\"Number\">31</Data>"));
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 1u);
    // ssconvert drops the trailing empty row, so the read-back equals fullRecordCsv exactly.
    EXPECT_EQ(sheets[0].rows, fullRecordCsv);
}

TEST_F(WorkbookTest, LaterRunsContinueTheirWorksheetAndNewNamesAddOne)
{
    {
        // Each workbook lives in its own block and is destroyed before the next one opens the same
        // path.
        ResultsWorkbook first(Path(), L"Петя");
        AddFullRecord(first);
        ASSERT_TRUE(first.Save(L"").ok);
    }
    {
        ResultsWorkbook second(Path(), L"Маша");
        second.AddRow(L"Маша", L"1", L"Number");
        ASSERT_TRUE(second.Save(L"").ok);
    }
    {
        ResultsWorkbook third(Path(), L"Петя");
        third.AddRow(L"снова", L"2", L"Number");
        ASSERT_TRUE(third.Save(L"").ok);
    }
    const std::string saved = ReadFile(file);
    // Three runs under two names give two worksheets, because the two runs as "Петя" share one.
    EXPECT_EQ(Count(saved, "<Worksheet "), 2u);
    // Four Column elements over the two worksheets, so continuing "Петя" added none.
    EXPECT_EQ(Count(saved, "<Column "), 4u);
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 2u);
    // Worksheets stay in the order their names first appeared, not in the order of the last write.
    EXPECT_EQ(sheets[0].name, "Петя");
    EXPECT_EQ(sheets[1].name, "Маша");
    std::vector<CsvRow> expected = fullRecordCsv;
    expected.push_back({});  // the first run's closing empty row
    expected.push_back({ "снова", "2" });
    EXPECT_EQ(sheets[0].rows, expected);
    EXPECT_EQ(sheets[1].rows, (std::vector<CsvRow> { { "Маша", "1" } }));
}

TEST_F(WorkbookTest, TextIsStoredInTheCodePageAndEscaped)
{
    // Each case gives the label passed to AddRow, the XML text expected inside its Data element,
    // and what ssconvert shows for it.
    struct Case {
        const wchar_t* label;
        const char* inFile;  // as the XML text holds it
        const char* readBack;
    };
    const Case cases[] = {
        { L"Саша \"Иванов\"", "Саша 'Иванов'", "Саша 'Иванов'" },
        { L"Tom & Jerry", "Tom &amp; Jerry", "Tom & Jerry" },
        { L"<b>", "&lt;b&gt;", "<b>" },
        { L"Łódź", "??d?", "??d?" },
        { L"a\x01z", "a?z", "a?z" },
    };
    {
        ResultsWorkbook workbook(Path(), L"Петя");
        for (const Case& c : cases)
            workbook.AddRow(c.label, L"1", L"Number");
        ASSERT_TRUE(workbook.Save(L"").ok);
    }
    const std::string saved = ReadFile(file);
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 1u);
    // One row per case, in order, so rows[i] pairs with cases[i].
    ASSERT_EQ(sheets[0].rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Checked in the raw bytes, so the escaped form itself is pinned down and not only what a
        // reader makes of it.
        EXPECT_THAT(saved, HasSubstr(std::string("<Data ss:Type=\"String\">") + cases[i].inFile + "</Data>"));
        EXPECT_EQ(sheets[0].rows[i], (CsvRow { cases[i].readBack, "1" }));
    }
}

TEST_F(WorkbookTest, NamesKeepEveryLetterAndLetterCaseContinuesOneWorksheet)
{
    // Each run: the name typed, the sheet it must land on (by first run), gnumeric's reading.
    const struct {
        const wchar_t* typed;
        // An index into the sheets as ssconvert lists them, which is first-appearance order.
        int sheet;
    } runs[] = {
        { L"Zoë \"K\"", 0 }, { L"Zoē 'K'", 1 }, { L"Әлия", 2 }, { L"Өлия", 3 }, { L"anna", 4 }, { L"Anna", 4 },
        { L"ӘЛИЯ", 2 }, { L"Петя: 2/б [?] *", 5 }, { L"Петя_ 2_б _ _ _", 6 },
        { L"Александра Константиновна Преображенская", 7 }, { L"Александра Константиновна Преображенская-Ли", 8 },
    };
    // Eleven runs, each a separate workbook on the same file. Each run's index is its row value,
    // so every row can be traced back to its run.
    for (size_t i = 0; i < std::size(runs); ++i) {
        ResultsWorkbook workbook(Path(), runs[i].typed);
        workbook.AddRow(L"строка", std::to_wstring(i), L"Number");
        ASSERT_TRUE(workbook.Save(L"").ok);
    }
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    // Eleven runs land on nine sheets. "Anna" continues "anna" and "ӘЛИЯ" continues "Әлия". Every
    // other name gets its own sheet, including the pair that differs only where one has ':/[?]*'
    // and the other '_', and the two long names that share a prefix.
    ASSERT_EQ(sheets.size(), 9u);
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(WideToUtf8(runs[i].typed));
        // at() instead of [] so a wrong index fails the test instead of reading past the vector.
        const Sheet& sheet = sheets.at(static_cast<size_t>(runs[i].sheet));
        // The stored name may differ from the typed one, but it must match what WorksheetNameFor
        // derives from the typed name.
        EXPECT_TRUE(SameWorksheetName(Utf8ToWide(sheet.name), WorksheetNameFor(runs[i].typed))) << sheet.name;
        // Searched for instead of indexed, because a continued sheet holds rows from several runs.
        EXPECT_NE(std::find(sheet.rows.begin(), sheet.rows.end(), CsvRow { "строка", std::to_string(i) }),
            sheet.rows.end());
    }
    EXPECT_EQ(sheets[0].name, "Zoë \"K\"");
    EXPECT_EQ(sheets[2].name, "Әлия");
    EXPECT_EQ(sheets[3].name, "Өлия");
    EXPECT_EQ(sheets[4].name, "anna");
    // The rows from both "anna" and "Anna" are here, and the sheet keeps the first run's spelling.
    EXPECT_EQ(sheets[4].rows.size(), 2u);
}

TEST_F(WorkbookTest, SaveElsewhereLeavesTheOwnPath)
{
    const fs::path copy = folder.path / "копия.xls";
    ResultsWorkbook workbook(Path(), L"Петя");
    workbook.AddRow(L"a", L"1", L"Number");
    // Saving to another path writes that copy and also writes the own file.
    ASSERT_TRUE(workbook.Save(Utf8ToWideForTest(copy)).ok);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadFile(file), ReadFile(copy)) << "the own file takes the rows first";
    // The copy's path does not become the workbook's path.
    EXPECT_EQ(workbook.FilePath(), Path());

    // With no new rows, later saves leave the own file unchanged, so it still equals the copy and
    // no row is written twice.
    ASSERT_TRUE(workbook.Save(L"").ok);
    ASSERT_TRUE(workbook.Save(L"").ok);  // twice in one run
    EXPECT_EQ(ReadFile(file), ReadFile(copy));
    // Only the two workbooks remain: the saves left no extra files behind.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { fileName, "копия.xls" }));
}

TEST_F(WorkbookTest, SaveFailuresAreReportedAndLeaveNothingBehind)
{
    // A regular file where a folder is expected.
    WriteFile(folder.path / "plain", "a file, not a folder");
    // A folder where the target file should be.
    fs::create_directory(folder.path / "busy.xls");
    fs::path unwritable = folder.path / "locked";
    fs::create_directory(unwritable);
    // Read and search permission only, so no file can be created inside.
    fs::permissions(unwritable, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0)
        unwritable = "/sys";  // permissions do not stop root; sysfs refuses new files to everyone

    // Four ways a copy can fail: a missing parent, a parent that is a file, a target that is a
    // folder, and a parent that refuses new files.
    const fs::path targets[] = {
        folder.path / "missing" / "r.xls",
        folder.path / "plain" / "r.xls",
        folder.path / "busy.xls",
        unwritable / "r.xls",
    };
    ResultsWorkbook workbook(Path(), L"Петя");
    workbook.AddRow(L"a", L"1", L"Number");
    for (const fs::path& target : targets) {
        // Each failure must return a status whose message contains the target path as given.
        const ResultsStatus status = workbook.Save(Utf8ToWideForTest(target));
        EXPECT_FALSE(status.ok) << target;
        EXPECT_THAT(status.message, HasSubstr(Utf8ToWideForTest(target))) << target;
    }
    // The own file takes the rows whatever happens to the copies.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { fileName, "busy.xls", "locked", "plain" }));
    // The failed save put nothing inside the folder.
    EXPECT_TRUE(fs::is_empty(folder.path / "busy.xls"));
    EXPECT_EQ(ReadFile(folder.path / "plain"), "a file, not a folder");
}

TEST_F(WorkbookTest, AFailedWriteLeavesTheOldFileWhole)
{
    {
        ResultsWorkbook workbook(Path(), L"Петя");
        AddFullRecord(workbook);
        ASSERT_TRUE(workbook.Save(L"").ok);
    }
    // The bytes of a successful save; the failed save must leave exactly these.
    const std::string before = ReadFile(file);
    ResultsWorkbook workbook(Path(), L"Петя");
    // Fifty rows make the new file much larger than the old one plus 100 bytes.
    for (int i = 0; i < 50; ++i)
        workbook.AddRow(L"ещё строка", L"1", L"Number");

    // A disk that fills up during the write: files may grow to just past the old size.
    struct rlimit old {};
    // Saved so the original limit can be put back afterwards.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal ending
    // the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // For an old file of N bytes, files may reach N + 100 bytes: enough to start writing, not
    // enough for fifty more rows.
    limited.rlim_cur = before.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ResultsStatus status = workbook.Save(L"");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.message.empty());
    // The old file is unchanged, and no partial file is left in the folder.
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> { fileName }));

    // The rows wait; once there is room they are written, once.
    EXPECT_EQ(workbook.HeldRows(), 50u);
    ASSERT_TRUE(workbook.Save(L"").ok);
    EXPECT_EQ(workbook.HeldRows(), 0u);
    // A save after the successful one must not write the fifty rows again, so each appears exactly
    // once.
    ASSERT_TRUE(workbook.Save(L"").ok);
    EXPECT_EQ(Count(ReadFile(file), "ещё строка"), 50u);
}

TEST_F(WorkbookTest, AnUnusableFileIsKeptAsideBeforeANewOneStarts)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // Four unusable shapes: XML that is not well-formed, well-formed XML with another root, an
    // empty file, and a folder with content at the path.
    const Case cases[] = {
        { "not well-formed", [](const fs::path& p) { WriteFile(p, "<Workbook><Worksheet ss:Name=\"Петя\"></Workbook>"); } },
        { "another root", [](const fs::path& p) { WriteFile(p, "<?xml version=\"1.0\"?><html><body/></html>"); } },
        { "empty", [](const fs::path& p) { WriteFile(p, ""); } },
        { "a folder", [](const fs::path& p) { fs::create_directory(p); WriteFile(p / "inside", "keep me"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate folder for each case, so each case sees only its own kept file.
        TempFolder place;
        const fs::path damaged = place.path / fileName;
        c.make(damaged);
        // In the folder case, the bytes to preserve are those of the file inside it.
        const std::string oldBytes = fs::is_directory(damaged) ? ReadFile(damaged / "inside") : ReadFile(damaged);

        ResultsWorkbook workbook(Utf8ToWideForTest(damaged), L"Петя");
        workbook.AddRow(L"a", L"1", L"Number");
        // Succeeds because the damaged entry was moved aside, which leaves the path free for a new
        // file.
        ASSERT_TRUE(workbook.Save(L"").ok);

        std::vector<fs::path> kept;
        for (const auto& e : fs::directory_iterator(place.path))
            if (e.path() != damaged && e.path().filename().string()[0] != '.')  // the lock, the note
                kept.push_back(e.path());
        // Exactly one entry besides the new file: the kept one.
        ASSERT_EQ(kept.size(), 1u);
        const std::string keptName = kept[0].filename().string();
        // The kept name is the original stem plus a space and a suffix, with .xls kept.
        EXPECT_EQ(keptName.rfind("00734 Игра «Тирлан» ", 0), 0u) << keptName;
        EXPECT_EQ(kept[0].extension(), ".xls");
        EXPECT_EQ(fs::is_directory(kept[0]) ? ReadFile(kept[0] / "inside") : ReadFile(kept[0]), oldBytes);
        // The open message says where the old file went.
        EXPECT_THAT(workbook.OpenMessage(), HasSubstr(Utf8ToWideForTest(kept[0])));
        const std::vector<Sheet> sheets = ReadWithSsconvert(damaged);
        ASSERT_EQ(sheets.size(), 1u);
        // The new file starts from nothing and holds only the new row.
        EXPECT_EQ(sheets[0].rows, (std::vector<CsvRow> { { "a", "1" } }));
    }
}

TEST_F(WorkbookTest, KeepingAsideNeverReplacesAnotherKeptFile)
{
    // A fixed time, so all three moves would build the same name and the later ones must be
    // numbered.
    const int64_t now = 1230800700;
    std::vector<fs::path> kept;
    for (const char* content : { "first", "second", "third" }) {
        WriteFile(file, content);
        int error = 0;
        // Returns the kept path on success; on failure it returns nothing, and error is printed.
        const auto moved = ResultsFile::KeepAside(file, now, error);
        ASSERT_TRUE(moved) << error;
        kept.push_back(*moved);
    }
    EXPECT_EQ(ReadFile(kept[0]), "first");
    EXPECT_EQ(ReadFile(kept[1]), "second");
    EXPECT_EQ(ReadFile(kept[2]), "third");
    // The first move takes the plain name; the second finds it taken and adds " (2)", and the
    // third adds " (3)".
    EXPECT_THAT(kept[1].filename().string(), ::testing::EndsWith(" (2).xls"));
    EXPECT_THAT(kept[2].filename().string(), ::testing::EndsWith(" (3).xls"));
    // Each move leaves the original path empty, and the next WriteFile creates it again.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(WorkbookTest, AnUnusableFileThatCannotBeMovedIsNeverOverwritten)
{
    // Readable, not XML, and in a folder where nothing can be renamed.
    const std::wstring path = L"/proc/self/status";
    ResultsWorkbook workbook(path, L"Петя");
    EXPECT_THAT(workbook.OpenMessage(), HasSubstr(L"не будет перезаписан"));
    workbook.AddRow(L"a", L"1", L"Number");
    // The own path refuses the save with the same message, since the file could not be moved
    // aside.
    const ResultsStatus own = workbook.Save(L"");
    EXPECT_FALSE(own.ok);
    EXPECT_THAT(own.message, HasSubstr(L"не будет перезаписан"));
    EXPECT_TRUE(workbook.Save(Path()).ok);  // another path still takes the record
    EXPECT_EQ(ReadWithSsconvert(file).at(0).rows, (std::vector<CsvRow> { { "a", "1" } }));
}

TEST_F(WorkbookTest, EntitiesFromOutsideAreNeverRead)
{
    const fs::path secret = folder.path / "secret.txt";
    WriteFile(secret, "TOP-SECRET-CONTENT");
    const fs::path dtd = folder.path / "outside.dtd";
    WriteFile(dtd, "<!ENTITY leak \"TOP-SECRET-FROM-DTD\">");
    // A file URI that a parser resolving external entities would read.
    const std::string uri = "file://" + secret.string();
    // Three ways a parser could pull in outside content: an external general entity, an external
    // parameter entity, and an external DTD subset.
    const std::string cases[] = {
        // an external general entity in the internal subset
        "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY secret SYSTEM \"" + uri + "\">]>"
        "<Workbook><Worksheet ss:Name=\"Петя\"><Table><Row><Cell><Data ss:Type=\"String\">&secret;</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>",
        // an external parameter entity
        "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY % outside SYSTEM \"file://" + dtd.string() + "\"> %outside;]>"
        "<Workbook><Worksheet ss:Name=\"Петя\"><Table/></Worksheet></Workbook>",
        // an external DTD subset
        "<?xml version=\"1.0\"?><!DOCTYPE Workbook SYSTEM \"file://" + dtd.string() + "\">"
        "<Workbook><Worksheet ss:Name=\"Петя\"><Table/></Worksheet></Workbook>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TempFolder place;
        const fs::path results = place.path / "r.xls";
        WriteFile(results, text);
        ResultsWorkbook workbook(Utf8ToWideForTest(results), L"Петя");
        EXPECT_TRUE(workbook.OpenMessage().empty()) << "the file parses without its outside parts";
        workbook.AddRow(L"a", L"1", L"Number");
        ASSERT_TRUE(workbook.Save(L"").ok);
        const std::string saved = ReadFile(results);
        // The marker text of neither outside file may appear in the saved bytes.
        EXPECT_THAT(saved, ::testing::Not(HasSubstr("TOP-SECRET")));
        // The named sheet is continued, not duplicated.
        EXPECT_EQ(Count(saved, "<Worksheet "), 1u);
    }
}

TEST_F(WorkbookTest, AnEntityBombIsRefusedAndKeptAside)
{
    // e0 is "ha", and each of e1 to e9 holds ten references to the one before, so &e9; would
    // expand to 10^9 copies of "ha", two billion bytes.
    std::string doctype = "<!DOCTYPE Workbook [<!ENTITY e0 \"ha\">";
    for (int i = 1; i <= 9; ++i) {
        doctype += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            doctype += "&e" + std::to_string(i - 1) + ";";
        doctype += "\">";
    }
    WriteFile(file, "<?xml version=\"1.0\"?>" + doctype + "]><Workbook><x>&e9;</x></Workbook>");
    ResultsWorkbook workbook(Path(), L"Петя");
    // The file is refused, so the open message is not empty.
    EXPECT_FALSE(workbook.OpenMessage().empty());
    ASSERT_TRUE(workbook.Save(L"").ok);
    // The new file plus the refused one, kept aside.
    EXPECT_EQ(FolderEntries().size(), 2u);
    // The new file is a small fresh workbook, not anything expanded from the entities.
    EXPECT_LT(fs::file_size(file), 4096u);
}

TEST_F(WorkbookTest, WorkbooksMayLiveAtTheSameTime)
{
    auto first = std::make_unique<ResultsWorkbook>(Path(), L"Петя");
    auto second = std::make_unique<ResultsWorkbook>(Utf8ToWideForTest(folder.path / "b.xls"), L"Маша");
    first->AddRow(L"a", L"1", L"Number");
    first.reset();  // the library must stay up for the second
    second->AddRow(L"b", L"2", L"Number");
    ASSERT_TRUE(second->Save(L"").ok);
    second.reset();
    // Opened after the second workbook is gone, it continues the sheet the second one wrote.
    ResultsWorkbook third(Utf8ToWideForTest(folder.path / "b.xls"), L"Маша");
    third.AddRow(L"c", L"3", L"Number");
    ASSERT_TRUE(third.Save(L"").ok);
    EXPECT_EQ(ReadWithSsconvert(folder.path / "b.xls").at(0).rows, (std::vector<CsvRow> { { "b", "2" }, { "c", "3" } }));
}

TEST_F(WorkbookTest, ATableWithAStatedRowCountTakesMoreRows)
{
    // As a spreadsheet program saves the format: the table states how many rows it has.
    WriteFile(file, "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Петя\">"
                    "<Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"1\"><Row><Cell><Data ss:Type=\"String\">"
                    "старая</Data></Cell><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row></Table></Worksheet></Workbook>");
    // Stated counts in the table do not make the file unusable.
    ResultsWorkbook workbook(Path(), L"Петя");
    EXPECT_TRUE(workbook.OpenMessage().empty());
    workbook.AddRow(L"новая", L"2", L"Number");
    ASSERT_TRUE(workbook.Save(L"").ok);
    const std::string saved = ReadFile(file);
    // The saved table has two rows while the old file stated one, so the row count is dropped
    // instead of left stale.
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("ExpandedRowCount")));
    // The column count is kept, since the new row has the same two columns.
    EXPECT_THAT(saved, HasSubstr("ss:ExpandedColumnCount=\"2\""));
    EXPECT_EQ(ReadWithSsconvert(file).at(0).rows, (std::vector<CsvRow> { { "старая", "1" }, { "новая", "2" } }));
}

} // namespace
