// The workbook's XML code is loaded from its module when the first workbook opens: the
// build's module saves and reads workbooks, and a module that is missing or not the right
// one leaves the record as when the XML library cannot start, with nothing crashing.
#include "results/ResultsRecord.h"
#include "results/ResultsWorkbook.h"
#include "results/WorkbookModule.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace results_test;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string fileName = "00734 Игра «Тирлан».xls";

// The libraries mapped into this process, as /proc/self/maps names them.
std::string MappedFiles() { return ReadFile("/proc/self/maps"); }

class WorkbookModuleTest : public ::testing::Test {
protected:
    ~WorkbookModuleTest() override { UseWorkbookModuleFile({}); }

    TempFolder folder;
    ScopedEnv state { "XDG_STATE_HOME", (folder.path / "state").string() };
    fs::path file = folder.path / fileName;
};

TEST_F(WorkbookModuleTest, TheBuildTreesProgramsFindTheModuleTheBuildMade)
{
    // This test program lives in the build tree, as the game does when ./run.sh starts it.
    EXPECT_EQ(WorkbookModulePath(), fs::path(TIRLAN_WORKBOOK_MODULE_FILE));
}

TEST_F(WorkbookModuleTest, AWorkbookIsSavedAndReadAgainThroughTheBuiltModule)
{
    UseWorkbookModuleFile(TIRLAN_WORKBOOK_MODULE_FILE);
    {
        ResultsWorkbook workbook(Wide(file.string()), L"Петя");
        workbook.AddRow(L"Количество перетаскиваний предметов", L"31", L"Number");
        workbook.AddEmptyRow();
        ASSERT_TRUE(workbook.Save(L"").ok);
    }
    {
        ResultsWorkbook again(Wide(file.string()), L"Петя");
        EXPECT_TRUE(again.OpenMessage().empty());
        again.AddRow(L"Метка & \"кавычки\"", L"снова", L"String");
        ASSERT_TRUE(again.Save(L"").ok);
    }
    // The XML code ran in the module, which carries the XML library and brought ICU with it;
    // the network libraries of the shared XML library stayed out of the process.
    const std::string maps = MappedFiles();
    EXPECT_THAT(maps, HasSubstr(fs::path(TIRLAN_WORKBOOK_MODULE_FILE).filename().string()));
    EXPECT_THAT(maps, HasSubstr("libicuuc"));
    for (const char* library : { "libxerces-c", "libcurl", "libgnutls", "libssh2", "libldap" })
        EXPECT_THAT(maps, Not(HasSubstr(library)));

    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Петя");
    EXPECT_EQ(sheets[0].rows,
        (std::vector<CsvRow> { { "Количество перетаскиваний предметов", "31" }, {}, { "Метка & 'кавычки'", "снова" } }));
}

struct UnusableModule {
    const char* what;
    std::string file;  // relative to the test's folder unless absolute
    std::string content;  // written there when not empty
};

void PrintTo(const UnusableModule& module, std::ostream* out) { *out << module.what; }

class UnusableModuleTest : public WorkbookModuleTest, public ::testing::WithParamInterface<UnusableModule> {
protected:
    fs::path ModuleFile()
    {
        const UnusableModule& module = GetParam();
        const fs::path path = fs::path(module.file).is_absolute() ? fs::path(module.file) : folder.path / module.file;
        if (!module.content.empty())
            WriteFile(path, module.content);
        return path;
    }
};

TEST_P(UnusableModuleTest, AWorkbookCannotBeOpened)
{
    UseWorkbookModuleFile(ModuleFile());
    try {
        ResultsWorkbook workbook(Wide(file.string()), L"Петя");
        ADD_FAILURE() << "a workbook opened without its module";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("XML module"));
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_P(UnusableModuleTest, TheRecordSaysSoAndKeepsWhatItHasWritten)
{
    ScopedEnv shared("TIRLAN_RESULTS_DIR", (folder.path / "class").string());
    ResultsRecord record;
    const std::wstring path = record.ResultsFilePath();
    // A pupil before, while the module still loads: every row on the disk.
    UseWorkbookModuleFile(TIRLAN_WORKBOOK_MODULE_FILE);
    ASSERT_TRUE(record.OpenResultsWorkbook(L"Маша").ok);
    record.RecordGameStatistics(4, 1);
    ASSERT_TRUE(record.WaitForRecord());
    ASSERT_EQ(record.HeldRows(), 0u);

    UseWorkbookModuleFile(ModuleFile());
    const ResultsStatus opened = record.OpenResultsWorkbook(L"Петя");
    const std::wstring expected = L"Не удалось открыть файл результатов «" + path + L"».";
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.message, expected);
    EXPECT_EQ(record.Workbook(), nullptr);
    EXPECT_EQ(record.Problem(), expected);
    // Without a workbook the run goes on: nothing is recorded, print and save-as have nothing.
    record.RecordExerciseStart(1230800700);
    EXPECT_EQ(record.Problem(), expected) << "the screen keeps saying so while nothing is recorded";
    record.RecordExerciseEnd(0, 1230800700, 1230800884);
    EXPECT_EQ(record.HeldRows(), 0u);
    EXPECT_EQ(record.Problem(), expected);
    EXPECT_FALSE(record.SaveResultsAs((folder.path / "copy.xls").wstring()).ok);
    EXPECT_FALSE(fs::exists(folder.path / "copy.xls"));
    EXPECT_TRUE(record.SaveResultsOnClose().ok);

    // The earlier pupil's worksheet is whole.
    const std::vector<Sheet> sheets = ReadWithSsconvert(folder.path / "class" / fileName);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Маша");
    EXPECT_EQ(sheets[0].rows,
        (std::vector<CsvRow> { { "Количество перетаскиваний предметов", "4" }, { "Количество лишних кликов", "1" } }));

    // The module back in place: the next pupil is recorded again.
    UseWorkbookModuleFile(TIRLAN_WORKBOOK_MODULE_FILE);
    EXPECT_TRUE(record.OpenResultsWorkbook(L"Петя").ok);
    EXPECT_NE(record.Workbook(), nullptr);
    EXPECT_EQ(record.Problem(), L"");
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModuleTest,
    ::testing::Values(UnusableModule { "Missing", "tirlan-workbook.so", "" },
        UnusableModule { "NotALibrary", "tirlan-workbook.so", "<Workbook/>\n" },
        UnusableModule { "WithoutEntryPoints", TIRLAN_WORKBOOK_WITHOUT_ENTRIES, "" },
        UnusableModule { "OfAnotherInterface", TIRLAN_WORKBOOK_OTHER_INTERFACE, "" }),
    [](const ::testing::TestParamInfo<UnusableModule>& info) { return std::string(info.param.what); });

} // namespace
