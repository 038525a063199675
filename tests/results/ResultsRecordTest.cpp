/*
 * Exercises ResultsRecord end to end: where the results workbook lives (from XDG_DATA_HOME, HOME
 * or TIRLAN_RESULTS_DIR), how each recorded row reaches the file with WaitForRecord awaiting the
 * write, and how pupil names pick worksheets. Each fixture points the XDG data and state folders
 * into a fresh temporary folder, so the own file path is known in advance. Failures such as a
 * plain file named TUVO, a damaged workbook or a missing save-as folder are checked through
 * ResultsStatus and Problem(). Written files are read back through gnumeric's ssconvert, not
 * through the code under test, and date and number texts are checked under fixed time zones.
 */
#include "results/ResultsRecord.h"
#include "results/WorksheetName.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <unistd.h>

namespace {

using namespace results_test;
using ::testing::HasSubstr;

// The workbook's own file name; every expected path below ends in it.
const std::string fileName = "00734 Игра «Тирлан».xls";

// Sets the local time zone for a scope.
class ScopedZone {
public:
    // tzset makes the C library reread TZ, which env has just set.
    explicit ScopedZone(const char* zone) : env("TZ", std::string(zone)) { ::tzset(); }
    ~ScopedZone() { ::tzset(); }

private:
    ScopedEnv env;
};

class RecordTest : public ::testing::Test {
protected:
    TempFolder data;
    // Fields start in order, so both overrides and file can use data's path and record is built
    // only after the variables point into data.
    ScopedEnv xdg { "XDG_DATA_HOME", data.path.string() };
    ScopedEnv state { "XDG_STATE_HOME", (data.path / "state").string() };
    fs::path file = data.path / "TUVO" / fileName;
    ResultsRecord record;
};

TEST(RecordTexts, StartTime)
{
    struct Case {
        const char* zone;
        int64_t time;
        const wchar_t* text;
    };
    // POSIX zone strings: "MSK-3" is three hours ahead of UTC. 1230800700 is 09:05 UTC, so 12:05
    // there; 946684740 is 23:59 UTC on the last day of 1999, so the +3 zone must roll day, month
    // and year.
    const Case cases[] = {
        { "UTC0", 1230800700, L"01-January-2009 09:05" },
        { "UTC0", 1204726079, L"05-March-2008 14:07" },
        { "MSK-3", 1230800700, L"01-January-2009 12:05" },
        { "MSK-3", 946684740, L"01-January-2000 02:59" },
    };
    for (const Case& c : cases) {
        ScopedZone zone(c.zone);
        EXPECT_EQ(StartTimeText(c.time), c.text) << c.zone << " " << c.time;
    }
}

TEST(RecordTexts, Numbers)
{
    // INT64_MIN has no positive counterpart, so its text must come out whole.
    const std::pair<int64_t, const wchar_t*> cases[] = {
        { 0, L"0" }, { 7, L"7" }, { 1234567, L"1234567" }, { -42, L"-42" },
        { INT64_MIN, L"-9223372036854775808" }, { INT64_MAX, L"9223372036854775807" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(NumberText(value), text);
}

TEST_F(RecordTest, TheFileLivesInTuvoUnderTheDataFolder)
{
    EXPECT_EQ(record.ResultsFilePath(), Wide(file.string()));
    EXPECT_TRUE(fs::is_directory(data.path / "TUVO"));

    // A relative XDG_DATA_HOME is ignored in favour of $HOME/.local/share, as the XDG base
    // directory rules require.
    ScopedEnv relative("XDG_DATA_HOME", std::string("relative/share"));
    ScopedEnv home("HOME", data.path.string());
    EXPECT_EQ(record.ResultsFilePath(), Wide((data.path / ".local/share/TUVO" / fileName).string()));
}

TEST_F(RecordTest, WithoutADataFolderTheFileIsTheBareName)
{
    // A folder under /proc/self that cannot be made leaves no data folder, so the bare file name
    // is returned.
    ScopedEnv unusable("XDG_DATA_HOME", std::string("/proc/self/none"));
    EXPECT_EQ(record.ResultsFilePath(), Wide(fileName));
}

TEST_F(RecordTest, EachMomentOfARunReachesTheDiskAsItIsRecorded)
{
    ScopedZone zone("UTC0");
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    EXPECT_FALSE(fs::exists(file)) << "a name alone records nothing";
    const int64_t start = 1230800700;
    record.RecordExerciseStart(start);
    ASSERT_TRUE(record.WaitForRecord());
    // Counts "<Row>" in the XML: one after the start, three after the two statistics rows.
    EXPECT_EQ(Count(ReadFile(file), "<Row>"), 1u) << "the start row reaches the disk without a save";
    record.RecordGameStatistics(31, 2);
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_EQ(Count(ReadFile(file), "<Row>"), 3u);
    // Adds the instruction-call count and the duration, end minus start = 184 seconds.
    record.RecordExerciseEnd(1, start, start + 184);
    ASSERT_TRUE(record.WaitForRecord());
    // No held rows means every row reached the file.
    EXPECT_EQ(record.HeldRows(), 0u);
    const std::string beforeClose = ReadFile(file);
    ASSERT_TRUE(record.SaveResultsOnClose().ok);
    EXPECT_EQ(ReadFile(file), beforeClose) << "closing adds nothing that was already written";

    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Петя");
    EXPECT_EQ(sheets[0].rows, (std::vector<CsvRow> {
        { "Время начала работы с упражнением", "01-January-2009 09:05" },
        { "Количество перетаскиваний предметов", "31" },
        { "Количество лишних кликов", "2" },
        { "Количество дополнительных вызовов инструкций", "1" },
        { "Общее время работы с упражнением. с.", "184" },
    }));
    const std::string saved = ReadFile(file);
    // The saved XML ends with an empty <Row/> after the last data row; the ssconvert rows above
    // omit it because ParseCsv drops trailing empty rows.
    EXPECT_THAT(saved, HasSubstr("<Data ss:Type=\"Number\">184</Data></Cell></Row><Row/></Table>"));
}

TEST_F(RecordTest, NoNameNoRecordEvenAfterANamedPupil)
{
    // An empty name succeeds but gives no workbook, so rows added then are dropped.
    EXPECT_TRUE(record.OpenResultsWorkbook(L"").ok);
    EXPECT_EQ(record.Workbook(), nullptr);
    record.AddResultRow(L"a", L"1", L"Number");  // dropped
    EXPECT_TRUE(record.SaveResultsOnClose().ok);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(record.SaveResultsAs(Wide((data.path / "x.xls").string())).ok);
    EXPECT_FALSE(record.PrintResults(nullptr, {}).ok);

    ASSERT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    record.RecordExerciseStart(1230800700);
    ASSERT_TRUE(record.WaitForRecord());
    const std::string petya = ReadFile(file);
    // An empty name after a named pupil detaches the earlier workbook, so rows recorded now never
    // land on the earlier sheet and the file stays byte for byte the same.
    EXPECT_TRUE(record.OpenResultsWorkbook(L"").ok);
    EXPECT_EQ(record.Workbook(), nullptr) << "the next pupil without a name is not Петя";
    record.RecordExerciseStart(1230800800);
    record.RecordGameStatistics(3, 4);
    record.RecordExerciseEnd(0, 1230800800, 1230800900);
    EXPECT_TRUE(record.SaveResultsOnClose().ok);
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_EQ(ReadFile(file), petya);
    EXPECT_FALSE(record.SaveResultsAs(Wide((data.path / "x.xls").string())).ok);
    EXPECT_FALSE(record.PrintResults(nullptr, {}).ok);
}

TEST_F(RecordTest, ANameOfSpacesIsNoNameAndTheEndsOfANameAreNotPartOfIt)
{
    // Spaces alone (a Tab among them): nothing is recorded, as for an empty name.
    ASSERT_TRUE(record.OpenResultsWorkbook(L"  \t ").ok);
    EXPECT_EQ(record.Workbook(), nullptr);
    record.AddResultRow(L"a", L"1", L"Number");
    ASSERT_TRUE(record.SaveResultsOnClose().ok);
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_FALSE(fs::exists(file));

    // The same pupil typed with spaces around the name, and with a Tab inside, continues one
    // worksheet named without them.
    for (const wchar_t* typed : { L"Ира Нова", L"  Ира Нова ", L"Ира\tНова" }) {
        ASSERT_TRUE(record.OpenResultsWorkbook(typed).ok);
        ASSERT_NE(record.Workbook(), nullptr);
        record.AddResultRow(L"a", L"1", L"Number");
    }
    ASSERT_TRUE(record.SaveResultsOnClose().ok);
    ASSERT_TRUE(record.WaitForRecord());
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Ира Нова");
    EXPECT_EQ(sheets[0].rows.size(), 3u);
}

TEST_F(RecordTest, ASecondStartSavesTheReplacedWorkbookFirst)
{
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    record.AddResultRow(L"первый", L"1", L"Number");
    // Switching pupils saves the replaced workbook; returning to the first name continues his
    // sheet, and the second pupil's sheet follows it.
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Маша").ok);
    record.AddResultRow(L"второй", L"2", L"Number");
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    record.AddResultRow(L"третий", L"3", L"Number");
    ASSERT_TRUE(record.SaveResultsOnClose().ok);
    ASSERT_TRUE(record.WaitForRecord());

    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Петя");
    EXPECT_EQ(sheets[0].rows, (std::vector<CsvRow> { { "первый", "1" }, { "третий", "3" } }));
    EXPECT_EQ(sheets[1].name, "Маша");
    EXPECT_EQ(sheets[1].rows, (std::vector<CsvRow> { { "второй", "2" } }));
}

TEST_F(RecordTest, SaveAsWritesACopyAndCloseStillWritesTheOwnFile)
{
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    record.AddResultRow(L"a", L"1", L"Number");
    const fs::path copy = data.path / "copy.xls";
    ASSERT_TRUE(record.SaveResultsAs(Wide(copy.string())).ok);
    ASSERT_TRUE(record.WaitForRecord());
    const std::vector<Sheet> copied = ReadWithSsconvert(copy);
    const std::vector<Sheet> own = ReadWithSsconvert(file);
    ASSERT_EQ(copied.size(), 1u);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(copied[0].name, own[0].name);
    EXPECT_EQ(copied[0].rows, own[0].rows) << "the copy is the record as the own file holds it";
    EXPECT_EQ(copied[0].rows, (std::vector<CsvRow> { { "a", "1" } }));
    // An empty target means the own file.
    ASSERT_TRUE(record.SaveResultsAs(L"").ok);  // an empty field saves to the own file
    EXPECT_TRUE(fs::exists(file));
    // A target folder that does not exist fails, and the message names the path.
    const ResultsStatus missing = record.SaveResultsAs(Wide((data.path / "nowhere" / "r.xls").string()));
    EXPECT_FALSE(missing.ok);
    EXPECT_THAT(missing.message, HasSubstr(L"nowhere"));
}

TEST_F(RecordTest, TuvoAsAPlainFileIsAClearFailureAndIsLeftAlone)
{
    // A plain file named TUVO blocks the data folder; opening reports it yet still gives a
    // workbook in memory.
    WriteFile(data.path / "TUVO", "teacher's notes");
    const ResultsStatus opened = record.OpenResultsWorkbook(L"Петя");
    EXPECT_FALSE(opened.ok);
    EXPECT_THAT(opened.message, HasSubstr(L"TUVO"));
    ASSERT_NE(record.Workbook(), nullptr) << "the run goes on; save-as still works";
    record.AddResultRow(L"a", L"1", L"Number");
    const ResultsStatus closed = record.SaveResultsOnClose();
    EXPECT_FALSE(closed.ok);
    EXPECT_THAT(closed.message, HasSubstr(L"TUVO"));
    // The plain file's contents are left as they were.
    EXPECT_EQ(ReadFile(data.path / "TUVO"), "teacher's notes");
    EXPECT_TRUE(record.SaveResultsAs(Wide((data.path / "elsewhere.xls").string())).ok);
}

TEST_F(RecordTest, ADamagedFileIsReportedAsKeptAside)
{
    fs::create_directories(file.parent_path());
    // "<Workbook>" alone is not a readable workbook: opening moves it aside, says so, and the
    // folder holds only that file until the first row writes a new one.
    WriteFile(file, "<Workbook>");
    const ResultsStatus opened = record.OpenResultsWorkbook(L"Петя");
    EXPECT_TRUE(opened.ok);
    EXPECT_THAT(opened.message, HasSubstr(L"сохранён как"));
    EXPECT_THAT(record.Problem(), HasSubstr(L"сохранён как")) << "the screens show it";
    EXPECT_EQ(VisibleEntries(file.parent_path()).size(), 1u);
    record.AddResultRow(L"a", L"1", L"Number");
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_EQ(VisibleEntries(file.parent_path()).size(), 2u);
    EXPECT_THAT(record.Problem(), HasSubstr(L"сохранён как")) << "until the next pupil";
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Маша").ok);
    EXPECT_EQ(record.Problem(), L"");
}

TEST_F(RecordTest, RowsThatCannotBeWrittenWaitAndReachTheFileWhenTheFolderComesBack)
{
    WriteFile(data.path / "TUVO", "teacher's notes");
    EXPECT_FALSE(record.OpenResultsWorkbook(L"Петя").ok);
    record.RecordExerciseStart(1230800700);
    // The row cannot reach the file, so it is held, and Problem names the folder and says the rows
    // will be kept.
    EXPECT_EQ(record.HeldRows(), 1u);
    EXPECT_THAT(record.Problem(), HasSubstr(L"TUVO"));
    EXPECT_THAT(record.Problem(), HasSubstr(L"сохранятся"));

    // The next pupil starts; Петя's row is not dropped with his workbook.
    record.OpenResultsWorkbook(L"Маша");
    record.RecordExerciseStart(1230800800);
    // The first pupil's held row stays held when the next pupil opens.
    EXPECT_EQ(record.HeldRows(), 2u);

    fs::remove(data.path / "TUVO");
    fs::create_directory(data.path / "TUVO");
    // With the folder back, the next recorded row writes all held rows, each to its own pupil's
    // sheet.
    record.RecordGameStatistics(5, 0);
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_EQ(record.HeldRows(), 0u);
    EXPECT_EQ(record.Problem(), L"");
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Петя");
    EXPECT_EQ(sheets[0].rows.size(), 1u);
    EXPECT_EQ(sheets[1].name, "Маша");
    // Three rows for the second pupil: the start and the two statistics rows.
    EXPECT_EQ(sheets[1].rows.size(), 3u);
}

TEST_F(RecordTest, TheStartScreenLearnsOfAFolderThatTakesNoRecord)
{
    WriteFile(data.path / "TUVO", "teacher's notes");
    // CheckFolder reports the same problem without opening a workbook, and clears it once the
    // folder is usable.
    EXPECT_FALSE(record.CheckFolder().ok);
    EXPECT_THAT(record.Problem(), HasSubstr(L"TUVO"));
    fs::remove(data.path / "TUVO");
    EXPECT_TRUE(record.CheckFolder().ok);
    EXPECT_EQ(record.Problem(), L"") << "the message goes when the folder is usable again";
}

TEST_F(RecordTest, AClassFolderNamedByTheEnvironmentHoldsTheWorkbook)
{
    const fs::path shared = data.path / "общая папка" / "5Б";
    // TIRLAN_RESULTS_DIR replaces the data folder: the folder is made at the first write, and
    // nothing goes to TUVO.
    ScopedEnv dir("TIRLAN_RESULTS_DIR", shared.string());
    EXPECT_EQ(record.ResultsFilePath(), Wide((shared / fileName).string()));
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    record.RecordExerciseStart(1230800700);
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_TRUE(fs::exists(shared / fileName));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecordTest, AHomeWithLettersOutsideTheOldCodePageIsWrittenAsItIs)
{
    // Letters outside the old code page, in the path and in the sheet name, are written as they
    // are, with no problem reported.
    const fs::path home = data.path / "Гөлнара Әхмәтова";
    ScopedEnv xdgHome("XDG_DATA_HOME", home.string());
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Гөлнара").ok);
    record.RecordExerciseStart(1230800700);
    ASSERT_TRUE(record.WaitForRecord());
    EXPECT_EQ(record.Problem(), L"");
    const std::vector<Sheet> sheets = ReadWithSsconvert(home / "TUVO" / fileName);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Гөлнара");
}

} // namespace
