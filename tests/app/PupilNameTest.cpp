// The name field of the start screen as a pupil fills it: a pasted Tab or line break parts
// two words, spaces at the ends are no part of the name, and spaces alone are no name.

#include "../game/GameFixture.h"

#include "results/ResultsWorkbook.h"

using PupilName = GameFixture;

namespace {

// Types `text` into the focused field as the keyboard and a paste would: one character
// message each, control characters included.
void Type(IMWindow* window, const std::wstring& text)
{
    for (wchar_t ch : text)
        window->InjectMessage(WM_CHAR, static_cast<uint32_t>(ch), 1);
}

} // namespace

TEST_F(PupilName, APastedTabOrLineBreakIsASpaceAndTheEndsAreTrimmed)
{
    app->ShowStartScreen();
    Pass();
    Type(window, L"  Ира\tНова\n ");
    Pass();
    Key(VK_RETURN);
    EXPECT_EQ(app->pupilName, L"Ира Нова");
    ASSERT_NE(app->Workbook(), nullptr);
    EXPECT_EQ(app->Workbook()->WorksheetName(), L"Ира Нова");
}

TEST_F(PupilName, SpacesAloneAreNoName)
{
    app->ShowStartScreen();
    Pass();
    Type(window, L" \t  ");
    Pass();
    Key(VK_RETURN);
    EXPECT_EQ(app->pupilName, L"");
    EXPECT_EQ(app->Workbook(), nullptr);
    EXPECT_TRUE(app->instructionShowing);  // the nameless pupil still plays
}
