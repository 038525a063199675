/*
 * Checks how typed pupil names become worksheet names. PupilNameFromTyped trims and normalises
 * whitespace, and WorksheetNameFor maps any pupil name to a sheet name every spreadsheet program
 * accepts. It keeps names that already pass unchanged and keeps different names apart even when
 * letter case is ignored. EarlierWorksheetName finds a sheet stored under an older narrowed form
 * only when no other pupil could own it, and ResultsWorkbook then continues that sheet under the
 * new name.
 */
#include "results/WorksheetName.h"

#include "results/ResultsWorkbook.h"
#include "platform/Text.h"

#include "ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace results_test;

// What every spreadsheet program asks of a sheet name.
void ExpectAcceptable(const std::wstring& sheet)
{
    // Length is counted in UTF-16 units, so each character at or above 0x10000 counts twice; the
    // 20 emoji below make 40 units.
    size_t units = 0;
    for (wchar_t c : sheet)
        units += static_cast<char32_t>(c) >= 0x10000 ? 2 : 1;
    EXPECT_GE(units, 1u);
    EXPECT_LE(units, kMaxWorksheetName);
    // The characters spreadsheet programs forbid in a sheet name.
    EXPECT_EQ(sheet.find_first_of(L":\\/?*[]"), std::wstring::npos);
    EXPECT_NE(sheet.find_first_not_of(L" \t"), std::wstring::npos) << "blank";
    // An apostrophe is refused only at either end; "O'Brien" passes with one inside.
    EXPECT_NE(sheet.front(), L'\'');
    EXPECT_NE(sheet.back(), L'\'');
    // No control characters, which also rules out the Tab in "tab\there".
    for (wchar_t c : sheet)
        EXPECT_GE(static_cast<char32_t>(c), 0x20u);
}

TEST(PupilName, SpacesOfEveryKindBecomeOneKindAndNoneAtTheEnds)
{
    const struct {
        const wchar_t* typed;
        const wchar_t* name;
    } cases[] = {
        { L"Петя", L"Петя" },
        { L"", L"" },
        { L"    ", L"" },                          // only spaces: no name
        { L" \t\n\r\u00A0\u3000 ", L"" },        // only spaces of other kinds: no name
        { L"Ира\tНова", L"Ира Нова" },              // a pasted Tab
        { L"Ира\nНова\r\n", L"Ира Нова" },          // a pasted line break
        { L"  Петя Иванов  ", L"Петя Иванов" },      // ends trimmed, the inside kept
        { L"Петя  Иванов", L"Петя  Иванов" },        // two spaces inside stay two
        { L"\u00A0Әлия\u2028", L"Әлия" },
        { L"Маша: 5/6", L"Маша: 5/6" },              // other characters are the worksheet's business
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.typed));
        // Every kind of whitespace becomes one plain space, ends are trimmed and inner runs keep
        // their length.
        EXPECT_EQ(PupilNameFromTyped(c.typed), c.name);
    }
}

TEST(WorksheetName, NamesThatKeepTheRulesAreTheirOwnSheetName)
{
    for (const wchar_t* name : { L"Петя Иванов", L"Әлия", L"Гөлнара", L"Zoë \"K\"", L"anna", L"O'Brien", L"   x",
             L"Ученик-31-символ-ровно-ровно-рр" }) {
        SCOPED_TRACE(WideToUtf8(name));
        // Leading spaces ("   x") and inner quotes or apostrophes are within the rules, so the
        // name comes back as typed.
        EXPECT_EQ(WorksheetNameFor(name), name);
    }
}

TEST(WorksheetName, OtherNamesBecomeAcceptableAndStayApart)
{
    // Several entries differ only in characters that plain replacement would make equal, e.g. the
    // "*" and "+" variants, or "a\b" and "a/b"; long names test the length cut.
    const std::wstring names[] = {
        L"", L"   ", L"Петя: 2/б [?] *", L"Петя_ 2_б _ _ _", L"Петя: 2/б [?] +", L"a\\b", L"a/b", L"a_b ~x",
        L"'Anna'", L"Anna'", L"'", L"tab\there", L"Александра Константиновна Преображенская",
        L"Александра Константиновна Преображенская-Ли", std::wstring(40, L'ё'), std::wstring(40, L'Ё') + L"!",
        std::wstring(20, static_cast<wchar_t>(0x1F600)),
    };
    std::set<std::wstring> folded;
    for (const std::wstring& name : names) {
        SCOPED_TRACE(WideToUtf8(name));
        const std::wstring sheet = WorksheetNameFor(name);
        ExpectAcceptable(sheet);
        // Calling it twice must give the same result, so a returning pupil finds their sheet.
        EXPECT_EQ(WorksheetNameFor(name), sheet) << "the same name always gives the same sheet";
        // FoldCase makes the check stricter: two results equal up to case would also be one sheet.
        EXPECT_TRUE(folded.insert(FoldCase(sheet)).second) << "two names share " << WideToUtf8(sheet);
    }
    // ":" and "/" become "_", so the first nine characters read "Петя_ 2_б".
    EXPECT_EQ(WorksheetNameFor(L"Петя: 2/б").substr(0, 9), L"Петя_ 2_б") << "the letters stay readable";
}

TEST(WorksheetName, LetterCaseIsOneSheet)
{
    const std::pair<const wchar_t*, const wchar_t*> same[] = {
        { L"anna", L"Anna" }, { L"Әлия", L"ӘЛИЯ" }, { L"ёлка", L"ЁЛКА" }, { L"Петя: 2/б", L"ПЕТЯ: 2/Б" },
    };
    for (const auto& [a, b] : same)
        EXPECT_TRUE(SameWorksheetName(WorksheetNameFor(a), WorksheetNameFor(b))) << WideToUtf8(a);
    // Case folding must not merge different letters: Ә and Ө, or ё and е, stay distinct.
    EXPECT_FALSE(SameWorksheetName(WorksheetNameFor(L"Әлия"), WorksheetNameFor(L"Өлия")));
    EXPECT_FALSE(SameWorksheetName(WorksheetNameFor(L"ёлка"), WorksheetNameFor(L"елка")));
}

TEST(WorksheetName, EarlierNarrowedSheetsAreFoundOnlyWhenTheyCannotBeAnotherPupils)
{
    EXPECT_EQ(EarlierWorksheetName(L"Петя: 2/б"), L"Петя: 2/б");
    EXPECT_EQ(EarlierWorksheetName(L"Александра Константиновна Преображенская"),
        L"Александра Константиновна Преображенская");
    // Empty means there is no older sheet name to look for.
    EXPECT_EQ(EarlierWorksheetName(L"Петя"), L"") << "its own name is its sheet";
    EXPECT_EQ(EarlierWorksheetName(L"Әлия: 2"), L"") << "narrowed to ?лия, which Өлия shares";
    EXPECT_EQ(EarlierWorksheetName(L"Петя \"2\" [б]"), L"") << "quotes narrowed to apostrophes";
    EXPECT_EQ(EarlierWorksheetName(L"Петя? 2"), L"") << "a ? may have been any letter";
}

TEST(WorksheetName, AnEarlierSheetOfTheSamePupilIsContinuedUnderTheNewName)
{
    TempFolder folder;
    const fs::path file = folder.path / "r.xls";
    // One sheet stored under Петя's name before narrowing, and one narrowed sheet that two pupils
    // could share.
    WriteFile(file, "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                    "<Worksheet ss:Name=\"Петя: 2/б\"><Table><Row><Cell><Data ss:Type=\"String\">старая</Data></Cell>"
                    "</Row></Table></Worksheet>"
                    "<Worksheet ss:Name=\"?лия: 2\"><Table><Row><Cell><Data ss:Type=\"String\">чья-то</Data></Cell>"
                    "</Row></Table></Worksheet></Workbook>");
    for (const wchar_t* name : { L"Петя: 2/б", L"Әлия: 2" }) {
        ResultsWorkbook workbook(Utf8ToWide(file.string()), name);
        workbook.AddRow(L"новая", L"1", L"Number");
        ASSERT_TRUE(workbook.Save(L"").ok);
    }
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), 3u);
    // Петя's older sheet is renamed to the current sheet name and its old row kept, with the new
    // row after it.
    EXPECT_EQ(Utf8ToWide(sheets[0].name), WorksheetNameFor(L"Петя: 2/б"));
    EXPECT_EQ(sheets[0].rows, (std::vector<CsvRow> { { "старая", "" }, { "новая", "1" } }));
    EXPECT_EQ(sheets[1].name, "?лия: 2") << "it may be Өлия's: left as it was";
    EXPECT_EQ(sheets[1].rows.at(0).at(0), "чья-то");
    // Әлия gets a sheet of her own, appended after the two that were there.
    EXPECT_EQ(Utf8ToWide(sheets[2].name), WorksheetNameFor(L"Әлия: 2"));
}

} // namespace
