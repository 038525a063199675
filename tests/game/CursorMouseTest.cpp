// The drawn cursor of the instruction: its pictures, its glide and the pressed button.

#include "GameFixture.h"

#include "game/CursorMouse.h"
#include "graphics/ResourceManager.h"

using CursorMouseTest = GameFixture;

namespace {
// Active and pending children of `dialog`.
std::size_t CountChildren(const IMDialog* dialog)
{
    // Adds up the sizes of every layer's list in both the active and the pending map; the layer
    // keys are not looked at, so the same control listed twice would count twice.
    std::size_t count = 0;
    for (const auto* map : { &dialog->GetChildren(), &dialog->GetPendingChildren() })
        for (const auto& [layer, controls] : *map)
            count += controls.size();
    return count;
}
bool ContainsChild(const IMDialog* dialog, const IMControl* child)
{
    // Compares pointers only and looks in the pending map as well, so a child still waiting there
    // already counts as contained.
    for (const auto* map : { &dialog->GetChildren(), &dialog->GetPendingChildren() })
        for (const auto& [layer, controls] : *map)
            for (const IMControl* c : controls)
                if (c == child)
                    return true;
    return false;
}
} // namespace

TEST_F(CursorMouseTest, GlidesArrowAndMouseTogetherAndComesToRestOneStepBeyond)
{
    auto* dialog = new IMDialog(window, nullptr, 0);
    CursorMouse cursor(dialog);
    ASSERT_NE(cursor.cursorPicture, nullptr);
    ASSERT_NE(cursor.mousePicture, nullptr);
    // One pass runs before the layer and the rectangles are checked.
    Pass();
    EXPECT_EQ(dialog->GetLayer(cursor.cursorPicture), CursorMouse::kLayer);
    // The mouse picture is 46 x 79 at (10, 10) and the arrow 12 x 21 at (0, 0), so the mouse
    // starts offset (10, 10) from the arrow.
    EXPECT_EQ(cursor.mousePicture->GetRect(), (RECT { 10, 10, 56, 89 }));
    EXPECT_EQ(cursor.cursorPicture->GetRect(), (RECT { 0, 0, 12, 21 }));

    cursor.PressLeft();
    // The texture after the press is kept so the later checks show that the glide never swaps it
    // back.
    const int pressed = cursor.mousePicture->GetTexture();
    EXPECT_EQ(cursor.mousePicture->GetPosition(), (POINT { 10, 10 }));
    cursor.GlideTo(300, 300, 187, 219);
    RunFor(250);
    EXPECT_EQ(cursor.mousePicture->GetTexture(), pressed);
    RunFor(270);
    // After 520 ms the glide is over, and the mouse still sits (10, 10) from the arrow: (184, 217)
    // and (194, 227).
    EXPECT_EQ(cursor.cursorPicture->GetPosition(), (POINT { 184, 217 }));
    EXPECT_EQ(cursor.mousePicture->GetPosition(), (POINT { 194, 227 }));
    EXPECT_EQ(cursor.mousePicture->GetTexture(), pressed);
    EXPECT_EQ(resourceManager->FindTexture(L"MOUSE_ML"), pressed);

    cursor.Release();
    Pass();
    // SlotCount() is what FindTexture answers for a name that is not registered, so this checks
    // that Release gave the name back.
    EXPECT_EQ(resourceManager->FindTexture(L"MOUSE_MB"), resourceManager->SlotCount());
    EXPECT_EQ(cursor.cursorPicture, nullptr);
    // The second Release runs on a cursor that has already let everything go; the test fails if
    // that call fails.
    cursor.Release();
}

TEST_F(CursorMouseTest, ReleaseAfterItsDialogWentTouchesNothing)
{
    auto* dialog = new IMDialog(window, nullptr, 0);
    CursorMouse cursor(dialog);
    Pass();
    cursor.GlideTo(0, 0, 100, 100);
    // The dialog is closed in the middle of the glide, so the cursor's pictures go with it while
    // the cursor object lives on.
    dialog->Close();
    RunFor(600);
    ASSERT_FALSE(ContainsChild(window, dialog)) << "the dialog went, and its pictures with it";
    // The cursor has not released yet, so its pressed texture name must still be registered here.
    ASSERT_NE(resourceManager->FindTexture(L"MOUSE_ML"), resourceManager->SlotCount());
    const std::size_t childrenLeft = CountChildren(window);
    // Press, glide and release run on a cursor whose dialog is gone; the counts below show they
    // neither create pictures nor leave names behind.
    cursor.PressLeft();
    cursor.GlideTo(0, 0, 10, 10);
    cursor.Release();
    Pass();
    // The names it registered are given back; nothing new appears anywhere.
    EXPECT_EQ(cursor.mousePicture, nullptr);
    EXPECT_EQ(cursor.cursorPicture, nullptr);
    EXPECT_EQ(resourceManager->FindTexture(L"MOUSE_ML"), resourceManager->SlotCount());
    EXPECT_EQ(resourceManager->FindTexture(L"CURSOR"), resourceManager->SlotCount());
    EXPECT_EQ(CountChildren(window), childrenLeft);
    RunFor(600);
    EXPECT_EQ(CountChildren(window), childrenLeft) << "nothing was created later either";
}
