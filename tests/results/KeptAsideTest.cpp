// A workbook the program kept aside is shown on the start screen of every copy that starts on
// the folder afterwards (which file, when, why) until the teacher moves it out of the folder.

#include "results/KeptAside.h"
#include "results/ResultsRecord.h"

#include "platform/Text.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace results_test;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* fileName = "00734 Игра «Тирлан».xls";

// The first bytes of a compound document, as binary Excel 97 files begin.
const std::string excel97 = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') + "Workbook";
// The start of an OpenDocument spreadsheet: a zip whose first entry is its stored mimetype.
const std::string ods = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "mimetype"
    + "application/vnd.oasis.opendocument.spreadsheetPK";

class KeptAsideTest : public ::testing::Test {
protected:
    TempFolder folder;
    ScopedEnv shared { "TIRLAN_RESULTS_DIR", folder.path.string() };
    fs::path file = folder.path / fileName;

    // A copy of the program starting on the folder: what its start screen shows.
    static std::wstring StartScreenProblem()
    {
        ResultsRecord copy;
        copy.CheckFolder();
        copy.ReadKeptAside();
        return copy.Problem();
    }

    std::vector<fs::path> KeptFiles() const
    {
        std::vector<fs::path> kept;
        for (const std::string& name : VisibleEntries(folder.path))
            if (name != fileName)
                kept.push_back(folder.path / name);
        return kept;
    }
};

TEST_F(KeptAsideTest, EveryCopyStartingLaterShowsTheKeptFileUntilItIsMovedOut)
{
    WriteFile(file, excel97);
    const std::time_t before = std::time(nullptr);
    {
        ResultsRecord first;
        const ResultsStatus opened = first.OpenResultsWorkbook(L"Петя");
        EXPECT_THAT(opened.message, HasSubstr(L"двоичный файл Excel 97–2003"));
        first.RecordExerciseStart(1230800700);
        // The pupil's own start screen after Retry names it once.
        first.ReadKeptAside();
        EXPECT_EQ(Count(WideToUtf8(first.Problem()), "Тирлан»"), 1u) << WideToUtf8(first.Problem());
        // A new pupil's run shows nothing more about it.
        ASSERT_TRUE(first.OpenResultsWorkbook(L"Маша").ok);
        EXPECT_EQ(first.Problem(), L"");
    }
    const std::vector<fs::path> kept = KeptFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), excel97);

    // The second and the third copy started afterwards both show it: which file, when, why.
    for (int copy = 2; copy <= 3; ++copy) {
        SCOPED_TRACE(copy);
        const std::wstring shown = StartScreenProblem();
        EXPECT_THAT(shown, HasSubstr(L"«" + Utf8ToWide(kept[0].filename().string()) + L"»"));
        EXPECT_THAT(shown, HasSubstr(Utf8ToWide(folder.path.string())));
        EXPECT_THAT(shown, HasSubstr(L"двоичный файл Excel 97–2003"));
        char date[32];
        std::strftime(date, sizeof date, "%d.%m.%Y", std::localtime(&before));
        EXPECT_THAT(shown, HasSubstr(Utf8ToWide(date)));
    }

    // The teacher moves it out of the folder: nothing is shown, and its note is gone too.
    TempFolder elsewhere;
    fs::rename(kept[0], elsewhere.path / kept[0].filename());
    EXPECT_EQ(StartScreenProblem(), L"");
    EXPECT_FALSE(fs::exists(KeptAside::NotePathFor(kept[0])));
}

TEST_F(KeptAsideTest, TheNoteSaysWhyTheFileWasNoWorkbook)
{
    const struct {
        const char* what;
        std::string bytes;
        const wchar_t* why;
    } cases[] = {
        { "binary Excel 97", excel97, L"двоичный файл Excel 97–2003" },
        { "OpenDocument under the .xls name", ods, L"файл OpenDocument (.ods)" },
        { "Excel 2007", std::string("PK\x03\x04", 4) + std::string(26, '\0') + "[Content_Types].xml", L"Excel 2007 (.xlsx)" },
        { "empty", "", L"файл пуст" },
        { "cut short", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Work",
            L"файл повреждён" },
        { "another XML", "<?xml version=\"1.0\"?><html/>", L"это XML, но не таблица XML 2003" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder place;
        ScopedEnv here("TIRLAN_RESULTS_DIR", place.path.string());
        WriteFile(place.path / fileName, c.bytes);
        ResultsRecord record;
        EXPECT_THAT(record.OpenResultsWorkbook(L"Петя").message, HasSubstr(c.why));
        const std::vector<KeptAside::Entry> entries = KeptAside::List(place.path / fileName);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_THAT(entries[0].why, HasSubstr(c.why));
        EXPECT_EQ(ReadFile(entries[0].file), c.bytes);
        EXPECT_THAT(StartScreenProblem(), HasSubstr(c.why));
    }
}

TEST_F(KeptAsideTest, KeptFilesWithoutANoteAreShownAndOtherFilesAreNot)
{
    // Kept aside by an earlier version (no note), twice in one second, and a damaged note.
    WriteFile(folder.path / "00734 Игра «Тирлан» 2009-01-01 09-05-00.xls", "old");
    WriteFile(folder.path / "00734 Игра «Тирлан» 2009-01-01 09-05-00 (2).xls", "old");
    WriteFile(folder.path / "00734 Игра «Тирлан» 2010-02-03 10-00-00.xls", "old");
    WriteFile(KeptAside::NotePathFor(folder.path / "00734 Игра «Тирлан» 2010-02-03 10-00-00.xls"),
        std::string("when=\xFF\xFE\nwhy=\nwhen=99999999999999999999999999\n") + std::string(2, '\0'));
    // Files the program never kept aside.
    for (const char* other : { "00734 Игра «Тирлан» копия.xls", "00734 Игра «Тирлан» 2009-13-01 09-05.xls",
             "00734 Игра «Тирлан» 2009-01-01 09-05-00 (x).xls", "00734 Игра «Тирлан» 2009-01-01 09-05-00.ods",
             "Другая игра 2009-01-01 09-05-00.xls" })
        WriteFile(folder.path / other, "teacher's");
    const std::vector<KeptAside::Entry> entries = KeptAside::List(file);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].file.filename(), "00734 Игра «Тирлан» 2009-01-01 09-05-00 (2).xls");
    EXPECT_EQ(entries[2].file.filename(), "00734 Игра «Тирлан» 2010-02-03 10-00-00.xls");
    for (const auto& entry : entries)
        EXPECT_EQ(entry.why, L"");
    const std::wstring shown = StartScreenProblem();
    EXPECT_THAT(shown, HasSubstr(L"лежат отложенные файлы"));
    EXPECT_THAT(shown, Not(HasSubstr(L"копия")));
    // Every file the teacher put there is still there.
    EXPECT_EQ(VisibleEntries(folder.path).size(), 8u);
}

} // namespace
