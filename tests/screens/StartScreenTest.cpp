// The start screen as the teacher and the pupil use it: its layout, the scrolled description,
// the name field, Start and Enter, the exit and Options buttons.

#include "app/StartScreen.h"

#include "ScreenFixture.h"

#include "widgets/EditBar.h"
#include "widgets/Scroll.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Short enough to fit the description window, so the scroll bar stays hidden.
const std::wstring kShortDescription = L"Собери картинку из кусочков.";

// Twenty-four copies of a long sentence, wrapped at the window's width, come out taller than the
// 236-px window, so the bar is shown.
std::wstring TallDescription()
{
    std::wstring text;
    for (int i = 0; i < 24; ++i)
        text += L"Перетащи мышкой каждый кусочек картинки на его место в рамке. ";
    return text;
}

// Records each started name, each options page and the counts of exits and closes. Each test
// resets these itself where it opens more than one screen.
class StartScreenTest : public ScreenFixture {
protected:
    // When withOptions is false, actions.options stays empty, which leaves the Options button
    // disabled.
    IMDialog* Open(const std::wstring& description = kShortDescription, bool withOptions = false)
    {
        StartScreenActions actions;
        actions.start = [this](const std::wstring& name) { started.push_back(name); };
        actions.exit = [this] { ++exits; };
        if (withOptions)
            actions.options = [this](IMDialog* page) { optionsPages.push_back(page); };
        screen = BuildStartScreen(window, StartScreenTexts { L"00734", L"Игра «Тирлан»", description }, actions);
        ConnectTracked(screen->sigClosed, screen, [this](const IMEvent&) { ++closes; return 0L; });
        Pass();
        return screen;
    }
    IMEditBar* NameField() const
    {
        // Null unless there is exactly one edit bar, so a non-null check also proves the field is
        // unique.
        auto fields = FindAll<IMEditBar>(screen);
        return fields.size() == 1 ? fields[0] : nullptr;
    }
    IMScroll* Scroll() const
    {
        auto bars = FindAll<IMScroll>(screen);
        return bars.size() == 1 ? bars[0] : nullptr;
    }
    // The label of the description (the only wrapped text of the screen).
    IMTextLabel* Description() const
    {
        // Picks the first label with wrap set.
        for (IMTextLabel* label : FindAll<IMTextLabel>(screen))
            if (label->wrap)
                return label;
        return nullptr;
    }

    IMDialog* screen { nullptr };
    std::vector<std::wstring> started;
    std::vector<IMDialog*> optionsPages;
    int exits { 0 };
    int closes { 0 };
};

TEST_F(StartScreenTest, ItemsSitWhereTheLayoutPutsThem)
{
    Open();
    // The screen covers the whole 800 x 600 window.
    EXPECT_EQ(screen->GetRect(), (RECT { 0, 0, 800, 600 }));

    struct Placed {
        const wchar_t* text;
        int x, y, size;
        bool bold;
    };
    const Placed texts[] = {
        { L"Номер ЦОР:", 30, 115, 18, true },
        { L"00734", 135, 115, 18, false },
        { L"Название:", 30, 152, 18, true },
        { L"Игра «Тирлан»", 135, 152, 18, false },
        { L"Описание:", 30, 188, 18, true },
        { L"Ученик:", 30, 460, 18, true },
        { L"Клавиши:", 30, 520, 18, true },
        { L"- пропустить инструкцию;", 180, 520, 16, false },
        { L"- повторить инструкцию;", 395, 520, 16, false },
        { L"- выход", 600, 520, 16, false },
    };
    for (const Placed& item : texts) {
        SCOPED_TRACE(testing::Message() << "text at " << item.x << "," << item.y);
        IMTextLabel* label = FindText(screen, item.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetPosition().x, item.x);
        EXPECT_EQ(label->GetPosition().y, item.y);
        EXPECT_EQ(label->fontHeight, item.size);
        EXPECT_EQ(label->bold, item.bold);
        // All of these texts share the colour 0xFF072134, and each label takes its size from its
        // text.
        EXPECT_EQ(label->textColour, 0xFF072134u);
        EXPECT_GT(label->GetWidth(), 0) << "sized to its text";
    }

    // Centred texts: each half is truncated on its own (an odd width moves the text right).
    for (const auto& [text, y] : { std::pair { L"информационный источник сложной структуры", 10 },
             std::pair { L"Варнико", 35 } }) {
        IMTextLabel* label = FindText(screen, text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetPosition().x, 400 - label->GetWidth() / 2);
        EXPECT_EQ(label->GetPosition().y, y);
    }
    EXPECT_TRUE(FindText(screen, L"Варнико")->bold);

    ASSERT_NE(NameField(), nullptr);
    // The field starts at x=135, in the same column as the values.
    EXPECT_EQ(NameField()->GetRect(), (RECT { 135, 460, 655, 480 }));
    EXPECT_TRUE(NameField()->Edit()->IsFocused()) << "the keyboard starts in the name field";

    struct Button {
        const wchar_t* normal;
        const wchar_t* over;
        RECT rect;
    };
    // The exit button shows the same picture under the mouse.
    const Button buttons[] = {
        { L"StartPopStartButton", L"StartPopStartButtonNuv", { 690, 450, 774, 497 } },
        { L"ExitButton", L"ExitButton", { 755, 22, 776, 43 } },
        { L"OptionsButton", L"OptionsButtonNuv", { 665, 510, 774, 557 } },
    };
    for (const Button& b : buttons) {
        auto* button = FindButton(screen, b.normal);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetRect(), b.rect);
        EXPECT_EQ(button->GetStateTexture(IMStateView::kMouseOver), b.over);
    }
}

TEST_F(StartScreenTest, AShortOrEmptyDescriptionHasNoScrollBar)
{
    // Both a short description and an empty one must leave the bar built but hidden.
    for (const std::wstring& description : { kShortDescription, std::wstring {} }) {
        SCOPED_TRACE(description.empty() ? "empty" : "short");
        Open(description);
        ASSERT_NE(Scroll(), nullptr);
        // The bar keeps its place beside the window, 712..726, even when hidden.
        EXPECT_EQ(Scroll()->GetRect(), (RECT { 712, 187, 726, 427 }));
        EXPECT_TRUE(Scroll()->IsHidden());
        ASSERT_NE(Description(), nullptr);
        EXPECT_EQ(Description()->GetText(), description);
        const int height = Description()->GetHeight();
        // It fits the 236-px window, so there is nothing to scroll.
        EXPECT_LE(height, 236);
        // Without any text the inner dialog keeps a height of its own.
        EXPECT_EQ(RectHeight(Description()->parent->GetRect()), description.empty() ? 235 : height);
        // Closes this screen before the loop opens the next one.
        screen->Close();
        Pass();
    }
}

TEST_F(StartScreenTest, ATallDescriptionScrollsUnderItsWindow)
{
    Open(TallDescription());
    IMScroll* bar = Scroll();
    IMTextLabel* text = Description();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(text, nullptr);
    // The label sits in an inner dialog, and that dialog sits in the outer window. Only the inner
    // one moves when scrolling.
    auto* inner = text->parent;
    auto* outer = inner->parent;
    // The window is 593 px wide (712 - 119) and 236 px tall (423 - 187).
    EXPECT_EQ(outer->GetRect(), (RECT { 119, 187, 712, 423 })) << "the visible window onto the text";
    EXPECT_LE(text->GetWidth(), 593) << "wrapped at the window's width";
    ASSERT_GT(text->GetHeight(), 236);
    // The inner dialog spans the full text height. Scrolling only changes its top.
    EXPECT_EQ(inner->GetRect(), (RECT { 0, 0, 593, text->GetHeight() }));

    EXPECT_FALSE(bar->IsHidden());
    // The maximum is the content height and the page is the visible height, so positions run from
    // 0 to maximum - page.
    EXPECT_EQ(bar->maximum, text->GetHeight());
    EXPECT_EQ(bar->page, 236);
    EXPECT_EQ(bar->position, 0);

    // The bar's down arrow moves the text up by the bar's position.
    ClickAt(OffsetRect(bar->DownButton()->GetRect(), 712, 187));
    ASSERT_GT(bar->position, 0);
    EXPECT_EQ(inner->GetRect().top, -bar->position);

    // Far down: the position stops where the last line shows at the bottom of the window.
    bar->SetPosition(100000);
    // For example, a text height of 1000 gives position 764, and rows 764..999 fill the window.
    EXPECT_EQ(bar->position, text->GetHeight() - 236);
    EXPECT_EQ(inner->GetRect().top, -(text->GetHeight() - 236));
    EXPECT_EQ(RectHeight(inner->GetRect()), text->GetHeight());
}

TEST_F(StartScreenTest, AClickOnTheDescriptionLeavesTheKeyboardInTheNameField)
{
    Open(TallDescription());
    // An empty rectangle whose centre, (300, 250), lies inside the description window.
    ClickAt(RECT { 300, 250, 300, 250 });
    ClickAt(OffsetRect(Scroll()->DownButton()->GetRect(), 712, 187));
    // Typing after both clicks only reaches the field if neither click took the keyboard.
    Type(L"Ваня");
    EXPECT_EQ(NameField()->GetText(), L"Ваня");
}

// Each way of starting runs the start once with the typed name and closes the screen.
TEST_F(StartScreenTest, StartAndEnterEachStartOnceWithTheTypedName)
{
    struct Case {
        const char* what;
        std::function<void()> press;
    };
    const Case cases[] = {
        { "Enter as key-down, character and key-up",
            [this] {
                window->InjectMessage(WM_KEYDOWN, VK_RETURN, 1);
                window->InjectMessage(WM_CHAR, 13, 1);
                // 0xC0000001 sets the previous-state and transition bits of a key-up and a repeat
                // count of 1.
                window->InjectMessage(WM_KEYUP, VK_RETURN, static_cast<int32_t>(0xC0000001u));
                Pass();
            } },
        { "Enter held down (auto-repeat)",
            [this] {
                // Three key-downs with no key-up, as when a key is held down.
                for (int i = 0; i < 3; ++i)
                    window->InjectMessage(WM_KEYDOWN, VK_RETURN, 1);
                Pass();
            } },
        { "a click on Start",
            [this] { Click(730, 473); } },
        { "two clicks on Start before the screen is gone",
            [this] {
                // The clicks and the Enter are injected before any pass, so the later ones reach a
                // screen that is already closing.
                MoveMouse(730, 473);
                for (int i = 0; i < 2; ++i) {
                    window->InjectMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(730, 473));
                    window->InjectMessage(WM_LBUTTONUP, 0, At(730, 473));
                }
                Pass();
            } },
        { "Start clicked, then Enter before the screen is gone",
            [this] {
                MoveMouse(730, 473);
                window->InjectMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(730, 473));
                window->InjectMessage(WM_LBUTTONUP, 0, At(730, 473));
                window->InjectMessage(WM_KEYDOWN, VK_RETURN, 1);
                Pass();
            } },
    };
    // Every case gets a new screen and cleared records. Each case must leave exactly one start and
    // one close.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        started.clear();
        closes = 0;
        Open();
        // The name is typed into the field that already has the keyboard.
        Type(L"Маша Петрова");
        c.press();
        EXPECT_EQ(started, std::vector<std::wstring> { L"Маша Петрова" });
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(OnWindow(screen)) << "the screen is gone after the next pass";
        // Enter again goes nowhere near a closed screen.
        Key(VK_RETURN);
        EXPECT_EQ(started.size(), 1u);
    }
}

TEST_F(StartScreenTest, AnEmptyNameStartsToo)
{
    Open();
    Key(VK_RETURN);
    // Start runs with an empty name rather than being refused.
    EXPECT_EQ(started, std::vector<std::wstring> { L"" });
    EXPECT_EQ(closes, 1);
}

TEST_F(StartScreenTest, KeysOtherThanEnterOnlyType)
{
    Open();
    Type(L"Оля");
    // Escape, F1 and Space must neither start nor close the screen. Space just types into the
    // field.
    Key(VK_ESCAPE);
    Key(VK_F1);
    Key(VK_SPACE);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(OnWindow(screen));
}

TEST_F(StartScreenTest, TheExitButtonCallsExitAndLeavesTheScreen)
{
    Open();
    // (765, 32) lies inside Exit's rectangle, 755..776 by 22..43.
    Click(765, 32);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(started.empty());
}

TEST_F(StartScreenTest, OptionsWithoutAnActionDoNothing)
{
    Open();
    const size_t before = ChildrenOf(window).size();
    // (720, 533) lies inside Options' rectangle, 665..774 by 510..557.
    Click(720, 533);
    EXPECT_EQ(ChildrenOf(window).size(), before) << "no empty page";
    auto* options = FindButton(screen, L"OptionsButton");
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->IsEnabled());
    EXPECT_EQ(options->GetState(), IMStateView::kDisabled) << "no highlight under the mouse";
    Type(L"x");
    EXPECT_EQ(NameField()->GetText(), L"x") << "the keyboard stays in the name field";
}

TEST_F(StartScreenTest, OptionsWithAnActionGetAFocusedPageOnTheMainWindow)
{
    Open(kShortDescription, true);
    Click(720, 533);
    // One click gives exactly one page.
    ASSERT_EQ(optionsPages.size(), 1u);
    IMDialog* page = optionsPages[0];
    EXPECT_EQ(page->parent, window);
    EXPECT_EQ(page->GetRect(), (RECT { 0, 0, 800, 600 }));
    EXPECT_TRUE(page->IsFocused());
    // The page is a direct child of the window and takes the window's focus away from the screen.
    EXPECT_EQ(window->GetFocusChild(), page);
    EXPECT_TRUE(started.empty());
}

TEST_F(StartScreenTest, ScreenshotShowsEveryItemLegibly)
{
    Open(TallDescription());
    Type(L"Ваня Иванов");
    const std::vector<uint32_t> pixels = Screenshot("screens-start.png");
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // The course title sits at y=35, so the band from 35 to 60 must hold dark ink.
    EXPECT_GT(InkIn(pixels, RECT { 0, 35, 800, 60 }), 100) << "the course title";
    EXPECT_GT(InkIn(pixels, RECT { 119, 187, 712, 423 }), 2000) << "the description";
    // The strip under the window and left of the bar must stay empty. Ink there would mean text
    // showing outside the window.
    EXPECT_EQ(InkIn(pixels, RECT { 119, 424, 680, 458 }), 0) << "the description is clipped to its window";
}

} // namespace
