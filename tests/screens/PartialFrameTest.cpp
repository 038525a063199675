// Frames that redraw and present only what changed leave exactly the screen a full redraw
// leaves: the canvas and the window it is presented to (at 800 x 600, and letterboxed in a
// 1920 x 1080 window), after a caret blink, typing, a glide and a closing dialog.

#include "app/ExitDialog.h"
#include "app/StartScreen.h"

#include "ScreenFixture.h"

#include "framework/Effects.h"
#include "framework/StaticPicture.h"
#include "widgets/EditBar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A picture that counts how often it is drawn.
class CountedPicture : public IMStaticPictureBase<IMTextureView> {
public:
    CountedPicture(IMDialog* parent, int x, int y, const std::wstring& texture, int layer)
        : IMStaticPictureBase<IMTextureView>(parent, layer)
    {
        SetTexture(texture);
        MoveTo(x, y);
    }
    long Draw() override
    {
        ++draws;
        return IMStaticPictureBase<IMTextureView>::Draw();
    }
    int draws { 0 };
};

struct OutputSize {
    int width;
    int height;
};

class PartialFrameTest : public ScreenFixture, public ::testing::WithParamInterface<OutputSize> {
protected:
    void SetUp() override
    {
        ResetCursorState();
        window = IMWindow::CreateHeadless(800, 600, GetParam().width, GetParam().height);
        ASSERT_NE(window, nullptr);
        RegisterSkin();
        Pass();
    }

    IMDialog* OpenStartScreen()
    {
        IMDialog* screen = BuildStartScreen(window, StartScreenTexts { L"00734", L"Игра «Тирлан»", L"Описание." },
            StartScreenActions {});
        Pass();
        return screen;
    }

    // How `got` differs from `want`: empty when equal, else the count and the first pixel.
    static std::string Difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width)
    {
        if (got.size() != want.size())
            return "sizes differ";
        size_t count = 0, first = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i] && count++ == 0)
                first = i;
        if (count == 0)
            return {};
        std::ostringstream text;
        text << count << " pixels differ, the first at (" << first % size_t(width) << ", " << first / size_t(width)
             << ")";
        return text.str();
    }

    // A timer that fires in a pass changes the tree after that pass's frame: the next pass
    // draws the change.
    void WaitAndDraw(uint32_t ms)
    {
        Wait(ms);
        Pass();
    }

    // The screen after the frame just drawn equals the screen after a full redraw of the same
    // tree, on the canvas and in the window.
    void ExpectSameAsFullFrame(const std::string& step)
    {
        ASSERT_FALSE(window->IsDirty()) << step << ": the last pass left changes undrawn";
        IMDisplay* display = window->Display();
        const std::vector<uint32_t> canvas = display->ReadPixels();
        const std::vector<uint32_t> shown = display->ReadOutputPixels();
        window->SetPartialFrames(false);
        window->SetDirty(true);
        window->Render();
        window->SetPartialFrames(true);
        EXPECT_EQ(Difference(canvas, display->ReadPixels(), 800), "") << step << ": canvas";
        EXPECT_EQ(Difference(shown, display->ReadOutputPixels(), display->OutputWidth()), "") << step << ": window";
    }

    // The last frame redrew at most `redrawn` canvas pixels and presented at most the window
    // image of a `width` x `height` canvas rectangle (with a margin for the scaling).
    void ExpectSmallFrame(const std::string& step, int redrawn, int width, int height)
    {
        const RECT area = window->LastFrameArea();
        EXPECT_GT(RectWidth(area) * RectHeight(area), 0) << step;
        EXPECT_LE(RectWidth(area) * RectHeight(area), redrawn) << step;
        const double scale = double(GetParam().height) / 600.0;
        const double most = (width + 6) * scale * (height + 6) * scale;
        EXPECT_GT(window->Display()->LastPresentedPixels(), 0u) << step;
        EXPECT_LE(double(window->Display()->LastPresentedPixels()), most) << step;
    }
};

TEST_P(PartialFrameTest, CaretBlinkRedrawsAndPresentsOnlyTheCaret)
{
    OpenStartScreen();
    ExpectSameAsFullFrame("start screen");
    const uint32_t before = window->FramesDrawn();
    for (int blink = 0; blink < 4; ++blink) {
        WaitAndDraw(500);
        // The caret is 1 x 16; the field's stretched ground under it is redrawn whole.
        ExpectSmallFrame("blink " + std::to_string(blink), 800 * 30, 1, 16);
        ExpectSameAsFullFrame("blink " + std::to_string(blink));
    }
    // Each blink drew one frame (and each check one full frame).
    EXPECT_EQ(window->FramesDrawn() - before, 8u);
}

TEST_P(PartialFrameTest, AFrameDrawsOnlyWhatChangedOrLiesInTheRedrawnPart)
{
    IMDialog* screen = OpenStartScreen();
    auto* far = new CountedPicture(screen, 600, 40, L"EscButton", 5);
    // Inside a dialog of its own, to be drawn through a nested walk.
    const RECT box { 100, 100, 400, 300 };
    auto* group = new IMDialog(screen, &box, 5);
    auto* nested = new CountedPicture(group, 10, 10, L"F1Button", 0);
    Pass();
    ASSERT_EQ(far->draws, 1);
    ASSERT_EQ(nested->draws, 1);
    ExpectSameAsFullFrame("pictures added");
    for (int blink = 0; blink < 3; ++blink) {
        const int farDraws = far->draws;
        const int nestedDraws = nested->draws;
        WaitAndDraw(500);
        EXPECT_EQ(far->draws, farDraws) << "a caret blink drew a picture far from the caret";
        EXPECT_EQ(nested->draws, nestedDraws) << "a caret blink drew a picture far from the caret";
        ExpectSameAsFullFrame("blink " + std::to_string(blink));
    }
    // A picture that comes over each of them redraws it, and only what lies there.
    int before = far->draws;
    screen->CreatePicture(610, 50, L"EditBarKaretka", 6);
    Pass();
    EXPECT_EQ(far->draws, before + 1);
    ExpectSameAsFullFrame("over the far picture");
    before = nested->draws;
    const int farBefore = far->draws;
    group->CreatePicture(20, 20, L"EditBarKaretka", 1);
    Pass();
    EXPECT_EQ(nested->draws, before + 1);
    EXPECT_EQ(far->draws, farBefore);
    ExpectSameAsFullFrame("over the nested picture");
    // A dialog that moves draws its children where they are now.
    group->MoveTo(300, 320);
    Pass();
    ExpectSameAsFullFrame("the group moved");
    // A picture that changes draws again, here by turning beyond its rectangle.
    far->angle = 0.8f;
    far->SetDirty(true);
    Pass();
    ExpectSameAsFullFrame("the far picture turned");
}

TEST_P(PartialFrameTest, TypingRedrawsTheNameFieldOnly)
{
    OpenStartScreen();
    Type(L"Аня");
    ExpectSmallFrame("typed", 800 * 30, 800, 30);
    ExpectSameAsFullFrame("typed");
    Key(0x08); // Backspace
    ExpectSameAsFullFrame("erased");
}

TEST_P(PartialFrameTest, AGlideLeavesNoTrail)
{
    IMDialog* screen = OpenStartScreen();
    IMPicture* moving = screen->CreatePicture(100, 300, L"EditBarKaretka", 5);
    Pass();
    ASSERT_TRUE(AnimateMove(100.0f, 300.0f, 400, 420, moving));
    for (int step = 0; step < 55; ++step) {
        WaitAndDraw(10);
        ExpectSameAsFullFrame("glide step " + std::to_string(step));
    }
    EXPECT_GE(moving->GetPosition().x, 400);
    EXPECT_GE(moving->GetPosition().y, 420);
}

TEST_P(PartialFrameTest, AClosingDialogLeavesNothingBehind)
{
    OpenStartScreen();
    IMDialog* dialog = BuildExitDialog(window, 800, 600, ExitDialogActions {});
    Pass();
    ExpectSameAsFullFrame("dialog open");
    dialog->Close();
    Pass();
    Pass();
    ExpectSameAsFullFrame("dialog closed");
    WaitAndDraw(500);
    ExpectSameAsFullFrame("blink after the dialog");
}

TEST_P(PartialFrameTest, PicturesComingAndGoingRedrawOnlyTheirPlaces)
{
    IMDialog* screen = OpenStartScreen();
    ExpectSameAsFullFrame("start screen");
    // Appears, is hidden and shown twice, 100 ms apart, and closes itself at 500 ms.
    ASSERT_NE(CreateBlinkingPicture(screen, 300, 200, L"EscButton", 2, 400, 5), nullptr);
    Pass();
    // Not the whole screen (the caret may blink in the same frame).
    const auto expectPartOfTheScreen = [&](const std::string& step) {
        const RECT area = window->LastFrameArea();
        EXPECT_LT(RectWidth(area) * RectHeight(area), 800 * 600 / 2) << step;
    };
    expectPartOfTheScreen("appeared");
    ExpectSameAsFullFrame("appeared");
    for (int phase = 1; phase <= 5; ++phase) {
        WaitAndDraw(100);
        expectPartOfTheScreen("phase " + std::to_string(phase));
        ExpectSameAsFullFrame("phase " + std::to_string(phase));
    }
    Pass();
    ExpectSameAsFullFrame("closed");
    // A child that becomes active with its own flag clear is drawn all the same.
    IMPicture* quiet = screen->CreatePicture(500, 100, L"EscButton", 5);
    quiet->SetDirty(false);
    Pass();
    ExpectSameAsFullFrame("quiet picture");
    // Closed and another opened in the same pass.
    quiet->Close();
    screen->CreatePicture(520, 110, L"F1Button", 5);
    Pass();
    Pass();
    expectPartOfTheScreen("swapped");
    ExpectSameAsFullFrame("swapped");
}

TEST_P(PartialFrameTest, ARotatedPictureBeyondItsRectangleIsRedrawnWhole)
{
    IMDialog* screen = OpenStartScreen();
    IMPicture* turning = screen->CreatePicture(300, 200, L"EditBarKaretka", 5);
    Pass();
    ExpectSameAsFullFrame("upright");
    turning->angle = 1.0f;
    turning->SetDirty(true);
    Pass();
    ExpectSameAsFullFrame("turned");
    turning->angle = 0.0f;
    turning->SetDirty(true);
    Pass();
    ExpectSameAsFullFrame("upright again");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartialFrameTest,
    ::testing::Values(OutputSize { 800, 600 }, OutputSize { 1920, 1080 }),
    [](const ::testing::TestParamInfo<OutputSize>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

} // namespace
