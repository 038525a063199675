// Folding drop files into the workbook: every entry once, however often and by whom it is
// folded, whether the workbook still lists what it holds or a spreadsheet program dropped
// that list, and whether a teacher put an older copy back.
#include "results/RecordDrops.h"
#include "results/RecordEntry.h"
#include "results/ResultsFile.h"
#include "results/ResultsRecord.h"
#include "results/ResultsWorkbook.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <regex>

namespace {

using namespace results_test;
using ::testing::HasSubstr;

// The fold reads the time through TestClock. SetUp resets it at the start of each test, and tests
// move it forward in seconds to pass the retention.
int64_t clockNow = 1800000000;
int64_t TestClock() { return clockNow; }

class FoldTest : public ::testing::Test {
protected:
    void SetUp() override { clockNow = 1800000000; }
    // The real lock call is restored after each test, so a test that replaced it does not affect
    // the tests after it.
    void TearDown() override { ResultsFile::SetLockCallForTesting(nullptr); }

    RecordEntry Entry(const std::wstring& pupil, const std::wstring& label, const std::wstring& value)
    {
        // Each entry gets a fresh id, so two entries with identical texts are still distinct. The
        // dropped-list test relies on this.
        return RecordEntry { NewRecordEntryId(), Wide(file.string()), pupil,
            { RecordRow { false, label, value, L"String" } } };
    }
    void Drop(const RecordEntry& entry) { ASSERT_EQ(RecordDrops::Write(file, entry), 0); }
    // Entries passed as own are the ones whose rows the tests below expect to be written again
    // after an older workbook replaced the file.
    ResultsWorkbook::FoldResult Fold(const std::vector<RecordEntry>& own = {})
    {
        return ResultsWorkbook::Fold(Wide(file.string()), own, options);
    }
    // The rows of each worksheet as gnumeric reads them, "sheet: label=value".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (const Sheet& sheet : ReadWithSsconvert(file))
            for (const CsvRow& row : sheet.rows)
                rows.push_back(sheet.name + ": " + (row.empty() ? std::string() : row[0] + "=" + row[1]));
        return rows;
    }
    size_t DropCount()
    {
        int error = 0;
        return RecordDrops::List(file, error).size();
    }
    // What LibreOffice leaves of the file: the same rows without our document property.
    void StripTheList()
    {
        const std::string text = ReadFile(file);
        // In std::regex's default grammar, . does not match a line break, so the property block
        // must lie on one line. The ASSERT_NE fails when nothing was removed.
        const std::string stripped = std::regex_replace(text, std::regex("<CustomDocumentProperties.*</CustomDocumentProperties>"), "");
        ASSERT_NE(stripped, text);
        WriteFile(file, stripped);
    }

    TempFolder folder;
    fs::path file = folder.path / "results.xls";
    ResultsWorkbook::FoldOptions options { std::chrono::milliseconds(1000), std::chrono::seconds(60),
        std::chrono::seconds(3600), TestClock };
};

TEST_F(FoldTest, EveryEntryIsFoldedOnceInTheOrderItWasRecorded)
{
    const RecordEntry p1 = Entry(L"Петя", L"start", L"1"), m1 = Entry(L"Маша", L"start", L"2"),
                      p2 = Entry(L"Петя", L"drags", L"3");
    // The drops are written in reverse. The rows still come out p1, p2, m1, each pupil on their
    // own sheet, in the order the entries were made rather than the order they were dropped.
    Drop(p2);
    Drop(m1);
    Drop(p1);
    ASSERT_TRUE(Fold().status.ok);
    const std::vector<std::string> once { "Петя: start=1", "Петя: drags=3", "Маша: start=2" };
    EXPECT_EQ(Rows(), once);
    // Folded again, by this copy or any other, and with a drop delivered twice: nothing changes.
    Drop(p1);
    const std::string before = ReadFile(file);
    const ResultsWorkbook::FoldResult again = Fold({ p1, m1 });
    ASSERT_TRUE(again.status.ok);
    EXPECT_FALSE(again.wrote);
    EXPECT_EQ(again.held, (std::set<std::string> { p1.id, m1.id, p2.id }));
    EXPECT_EQ(ReadFile(file), before);

    const RecordEntry m2 = Entry(L"Маша", L"drags", L"4");
    Drop(m2);
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Петя: start=1", "Петя: drags=3", "Маша: start=2", "Маша: drags=4" }));
}

TEST_F(FoldTest, NothingToFoldMakesNoWorkbook)
{
    // With no drops, the fold succeeds without creating a workbook and leaves no visible entries
    // in the folder.
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(VisibleEntries(folder.path).empty());
}

TEST_F(FoldTest, AWorkbookWhoseListWasDroppedIsNotGivenItsRowsTwice)
{
    const RecordEntry p1 = Entry(L"Петя", L"start", L"09:05"), p2 = Entry(L"Петя", L"drags", L"28");
    Drop(p1);
    Drop(p2);
    ASSERT_TRUE(Fold().status.ok);
    // The earlier drops are still present, since the retention has not passed, yet their rows are
    // not added twice. p3, with the same texts but a new id, is added once, and its id shows the
    // list being begun again.
    StripTheList();  // a teacher saved the file with a spreadsheet program
    const RecordEntry p3 = Entry(L"Петя", L"drags", L"28");  // the same texts, a later run
    Drop(p3);
    clockNow += 10;
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Петя: start=09:05", "Петя: drags=28", "Петя: drags=28" }));
    EXPECT_THAT(ReadFile(file), HasSubstr(p3.id)) << "the list is begun again";
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(FoldTest, AWorkbookATeacherSavedWithLibreOfficeIsContinuedWithoutDoubles)
{
    if (RunCommand("command -v soffice >/dev/null 2>&1 && echo yes") != "yes\n")
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const RecordEntry p1 = Entry(L"Петя", L"start", L"09:05"), m1 = Entry(L"Маша", L"start", L"09:06");
    Drop(p1);
    Drop(m1);
    ASSERT_TRUE(Fold().status.ok);
    // Opened in LibreOffice and saved in the same format, which keeps no custom property.
    TempFolder office;
    int status = -1;
    // HOME and the user installation both point into the temporary folder. The headless conversion
    // writes results.xml into that folder.
    const std::string log = RunCommand("HOME=" + Quoted(office.path) + " soffice -env:UserInstallation=file://"
        + office.path.string() + "/profile --headless --norestore --convert-to 'xml:MS Excel 2003 XML' --outdir "
        + Quoted(office.path) + " " + Quoted(file) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    const std::string saved = ReadFile(office.path / "results.xml");
    ASSERT_FALSE(saved.empty()) << log;
    // If LibreOffice kept an entry id, the file would still list what it holds and the test would
    // not exercise a dropped list.
    EXPECT_EQ(saved.find(p1.id), std::string::npos) << "LibreOffice keeps the list after all: the test is moot";
    WriteFile(file, saved);

    const RecordEntry p2 = Entry(L"Петя", L"drags", L"28");
    Drop(p2);
    clockNow += 10;
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Петя: start=09:05", "Петя: drags=28", "Маша: start=09:06" }));
}

TEST_F(FoldTest, DropFilesGoOnlyLongAfterTheWorkbookHeldThem)
{
    const RecordEntry p1 = Entry(L"Петя", L"start", L"1");
    Drop(p1);
    ASSERT_TRUE(Fold().status.ok);
    // After exactly the retention the drop is still kept, and one second more removes it. A drop
    // goes only when more than the retention has passed since the workbook held it.
    clockNow += options.retention.count();
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_EQ(DropCount(), 1u) << "not before the retention has passed";
    clockNow += 1;
    ASSERT_TRUE(Fold().status.ok);
    EXPECT_EQ(DropCount(), 0u);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Петя: start=1" }));
}

TEST_F(FoldTest, AFoldPastItsBoundReplacesNothing)
{
    Drop(Entry(L"Петя", L"start", L"1"));
    // A negative bound makes the fold pass its bound at once. No workbook is written and the drop
    // stays.
    options.bound = std::chrono::milliseconds(-1);
    const ResultsWorkbook::FoldResult result = Fold();
    EXPECT_FALSE(result.status.ok);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(DropCount(), 1u);
}

TEST_F(FoldTest, ACopyWritesItsRowsAgainWhenAnOlderWorkbookReplacedThem)
{
    const RecordEntry m1 = Entry(L"Маша", L"start", L"1");
    Drop(m1);
    ASSERT_TRUE(Fold().status.ok);
    // The saved copy holds only Маша's row. Once Петя's drop has gone, his row survives only among
    // the entries passed as own, and the fold must write it again and report replaced. A second
    // fold finds it already there.
    const std::string teachersCopy = ReadFile(file);  // opened in a spreadsheet program

    const RecordEntry p1 = Entry(L"Петя", L"start", L"2");
    Drop(p1);
    ASSERT_TRUE(Fold().status.ok);
    // Long after, when the drop file has gone, the teacher saves the copy that was open.
    clockNow += options.retention.count() + 1;
    ASSERT_TRUE(Fold().status.ok);
    ASSERT_EQ(DropCount(), 0u);
    WriteFile(file, teachersCopy);

    const ResultsWorkbook::FoldResult defended = Fold({ p1 });
    ASSERT_TRUE(defended.status.ok);
    EXPECT_TRUE(defended.replaced);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Маша: start=1", "Петя: start=2" }));
    const ResultsWorkbook::FoldResult again = Fold({ p1 });
    EXPECT_FALSE(again.replaced) << "written again once";
    EXPECT_EQ(Rows().size(), 2u);
    // The same when the spreadsheet program also dropped the list.
    WriteFile(file, teachersCopy);
    StripTheList();
    EXPECT_TRUE(Fold({ p1 }).replaced);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Маша: start=1", "Петя: start=2" }));
}

int refusal = ENOLCK;
int RefuseLocks(int, int, struct flock*)
{
    // Like a failing fcntl, the call sets errno and returns -1. The parameter chooses which errno.
    errno = refusal;
    return -1;
}

class FolderWithoutLocks : public FoldTest, public ::testing::WithParamInterface<int> { };

// ENOLCK: the file system has no locks; EINVAL: it does not know the lock commands.
INSTANTIATE_TEST_SUITE_P(Refusals, FolderWithoutLocks, ::testing::Values(ENOLCK, EINVAL));

TEST_P(FolderWithoutLocks, IsNamedAndItsRowsWait)
{
    refusal = GetParam();
    ResultsFile::SetLockCallForTesting(RefuseLocks);
    Drop(Entry(L"Петя", L"start", L"1"));
    const ResultsWorkbook::FoldResult result = Fold();
    // The fold fails with a message naming the folder. No workbook is written and the drop stays.
    EXPECT_FALSE(result.status.ok);
    EXPECT_EQ(result.status.message,
        L"Результаты не сохранены: папка " + Wide(folder.path.string()) + L" не поддерживает блокировку файлов.");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(DropCount(), 1u);

    TempFolder data;
    // A record pointed at the same folder reports the same problem from CheckFolder. The row it
    // records is not delivered within 1.5 s and is counted as held, and Problem names both the
    // lock problem and where the rows wait.
    ScopedEnv shared("TIRLAN_RESULTS_DIR", folder.path.string());
    ScopedEnv state("XDG_STATE_HOME", (data.path / "state").string());
    ResultsRecord record;
    const ResultsStatus checked = record.CheckFolder();
    EXPECT_FALSE(checked.ok);
    EXPECT_THAT(checked.message, HasSubstr(L"папка " + Wide(folder.path.string()) + L" не поддерживает блокировку файлов"));
    record.OpenResultsWorkbook(L"Маша");
    record.RecordExerciseStart(1230800700);
    EXPECT_FALSE(record.WaitForRecord(std::chrono::milliseconds(1500)));
    EXPECT_EQ(record.HeldRows(), 1u);
    EXPECT_THAT(record.Problem(), HasSubstr(L"не поддерживает блокировку файлов"));
    EXPECT_THAT(record.Problem(), HasSubstr(L"Записи уже в папке результатов")) << "where the rows wait";
}

} // namespace
