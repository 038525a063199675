// Mouse capture: the child that took a press keeps every move and the release until the
// buttons are up, in its own coordinates, and is let go when it is hidden, disabled or deleted.

#include "TreeFixture.h"

#include <functional>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A panel at (100, 100) of the root with two leaves side by side:
// a at (10, 10)-(60, 40) and b at (100, 10)-(150, 40) in the panel's space.
class CaptureTest : public TreeTest {
protected:
    void SetUp() override { Build(); }

    void Build()
    {
        panel = Dialog(root.get(), RECT { 100, 100, 300, 300 }, "panel");
        a = Leaf(panel, RECT { 10, 10, 60, 40 }, "a");
        b = Leaf(panel, RECT { 100, 10, 150, 40 }, "b");
        Step();
        Step();
        for (IMControl* c : { static_cast<IMControl*>(a), static_cast<IMControl*>(b) })
            Watch(c);
        MouseMove(500, 500);
    }

    // Logs moves, button messages (by name) and clicks of a control.
    void Watch(IMControl* c)
    {
        Log(c->sigMouseMove, c, "move");
        Log(c->sigClick, c, "click");
        ConnectTracked(c->sigMouseButton, c, [this](const IMMouseEvent& e) {
            log.push_back(ButtonName(e.message) + ":" + Name(e.sender) + Position(e));
            return 0L;
        });
    }
    static std::string ButtonName(uint32_t message)
    {
        switch (message) {
        case WM_LBUTTONDOWN: return "ldown";
        case WM_LBUTTONUP: return "lup";
        case WM_RBUTTONDOWN: return "rdown";
        case WM_RBUTTONUP: return "rup";
        case WM_MOUSEWHEEL: return "wheel";
        default: return std::to_string(message);
        }
    }

    // Root points over a and over b.
    static constexpr POINT onA { 120, 120 };
    static constexpr POINT onB { 210, 120 };

    void PressOnA()
    {
        MouseMove(onA.x, onA.y);
        MouseButton(WM_LBUTTONDOWN, onA.x, onA.y, MK_LBUTTON);
        log.clear();
    }

    TestDialog* panel { nullptr };
    TestLeaf* a { nullptr };
    TestLeaf* b { nullptr };
};

TEST_F(CaptureTest, MovesAndTheReleaseReachThePressedChildInItsOwnSpaceWhereverTheMouseIs)
{
    PressOnA();
    EXPECT_EQ(root->GetCapture(), panel);
    EXPECT_EQ(panel->GetCapture(), a);
    MouseMove(onB.x, onB.y, MK_LBUTTON);
    MouseMove(400, 500, MK_LBUTTON); // outside the panel, inside the window
    MouseMove(-20, 700, MK_LBUTTON); // outside the window: goes no further than the root
    MouseMove(onB.x, onB.y, MK_LBUTTON);
    MouseButton(WM_LBUTTONUP, onB.x, onB.y, 0);
    // b was never pressed, so the release over it belongs to a, which is not under the mouse:
    // no click for anyone below the root.
    EXPECT_EQ(log, (Strings { "move:a@110,20", "move:a@300,400", "move:a@110,20", "lup:a@110,20" }));
    EXPECT_EQ(root->GetCapture(), nullptr);
    EXPECT_EQ(panel->GetCapture(), nullptr);
    EXPECT_FALSE(a->IsButtonHeld());
    // The hover went on as usual: b is under the mouse and gets the moves again.
    EXPECT_EQ(panel->GetHovered(), b);
    log.clear();
    MouseMove(onB.x + 1, onB.y, 0);
    EXPECT_EQ(log, (Strings { "move:b@111,20" }));
}

TEST_F(CaptureTest, AReleaseBackOverThePressedChildIsAClick)
{
    PressOnA();
    MouseMove(onB.x, onB.y, MK_LBUTTON);
    MouseMove(onA.x, onA.y, MK_LBUTTON);
    MouseButton(WM_LBUTTONUP, onA.x, onA.y, 0);
    EXPECT_EQ(log, (Strings { "move:a@110,20", "move:a@20,20", "click:a@20,20", "lup:a@20,20" }));
}

TEST_F(CaptureTest, TheCaptureEndsWhenTheButtonsAreUpOrTheChildCannotTakeTheMouse)
{
    struct Case {
        const char* name;
        std::function<void()> after; // run after the press on a
        bool held;                               // whether a still holds the mouse
    };
    const Case cases[] = {
        { "release", [this] { MouseButton(WM_LBUTTONUP, onB.x, onB.y, 0); }, false },
        { "release outside the window", [this] { MouseButton(WM_LBUTTONUP, 900, 700, 0); }, false },
        { "move with the buttons up (a release nobody saw)", [this] { MouseMove(onB.x, onB.y, 0); },
            false },
        { "hidden", [this] { a->Hide(); }, false },
        { "disabled", [this] { a->Disable(); }, false },
        { "left up, right still down",
            [this] {
                MouseButton(WM_RBUTTONDOWN, onA.x, onA.y, MK_LBUTTON | MK_RBUTTON);
                MouseButton(WM_LBUTTONUP, onB.x, onB.y, MK_RBUTTON);
            },
            true },
        { "release outside the window, right still down",
            [this] {
                MouseButton(WM_RBUTTONDOWN, onA.x, onA.y, MK_LBUTTON | MK_RBUTTON);
                MouseButton(WM_LBUTTONUP, 900, 700, MK_RBUTTON);
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->Show();
        a->Enable();
        MouseMove(500, 500);
        PressOnA();
        c.after();
        log.clear();
        // A drag over b with a button down: whoever holds the mouse hears it.
        MouseMove(onB.x, onB.y, MK_RBUTTON);
        EXPECT_EQ(log, (Strings { c.held ? "move:a@110,20" : "move:b@110,20" }));
        EXPECT_EQ(panel->GetCapture(), c.held ? a : nullptr);
        MouseButton(WM_RBUTTONUP, onB.x, onB.y, 0);
        EXPECT_EQ(panel->GetCapture(), nullptr);
    }
}

TEST_F(CaptureTest, ASecondButtonGoesToTheHolderAndTheWheelToTheChildUnderTheMouse)
{
    PressOnA();
    MouseMove(onB.x, onB.y, MK_LBUTTON);
    MouseButton(WM_RBUTTONDOWN, onB.x, onB.y, MK_LBUTTON | MK_RBUTTON);
    MouseButton(WM_MOUSEWHEEL, onB.x, onB.y, 0x00780000u | MK_LBUTTON | MK_RBUTTON);
    MouseButton(WM_LBUTTONUP, onB.x, onB.y, MK_RBUTTON);
    MouseMove(onB.x, onB.y + 1, MK_RBUTTON);
    MouseButton(WM_RBUTTONUP, onB.x, onB.y + 1, 0);
    EXPECT_EQ(log,
        (Strings { "move:a@110,20", "rdown:a@110,20", "wheel:b@110,20", "lup:a@110,20", "move:a@110,21",
            "rup:a@110,21" }));
    EXPECT_EQ(panel->GetCapture(), nullptr);
}

TEST_F(CaptureTest, AReleaseNobodySawEndsTheCaptureAtTheNextMoveOrPress)
{
    // The button went up outside the window; the next move shows it up. The holder hears
    // that move (so that it can end what it was doing), and so does the child under the mouse.
    PressOnA();
    MouseMove(onB.x, onB.y, 0);
    EXPECT_EQ(log, (Strings { "move:a@110,20", "move:b@110,20" }));
    EXPECT_EQ(root->GetCapture(), nullptr);
    EXPECT_EQ(panel->GetCapture(), nullptr);

    // This time it came down again over b without a move in between.
    MouseMove(500, 500);
    PressOnA();
    MouseButton(WM_LBUTTONDOWN, onB.x, onB.y, MK_LBUTTON);
    MouseButton(WM_LBUTTONUP, onB.x, onB.y, 0);
    EXPECT_EQ(log, (Strings { "ldown:b@110,20", "click:b@110,20", "lup:b@110,20" }));
}

TEST_F(CaptureTest, AHolderDeletedDuringTheCaptureIsForgotten)
{
    struct Case {
        const char* name;
        bool closePanel; // the panel (the root's holder) goes, or only a (the panel's holder)
    };
    for (const Case c : { Case { "leaf", false }, Case { "panel", true } }) {
        SCOPED_TRACE(c.name);
        // A fresh panel for each case.
        panel->Close();
        Step();
        Build();
        log.clear();
        bool deleted = false;
        IMControl* doomed = c.closePanel ? static_cast<IMControl*>(panel) : static_cast<IMControl*>(a);
        if (c.closePanel)
            panel->deleted = &deleted;
        else
            a->deleted = &deleted;
        PressOnA();
        doomed->Close();
        Step();
        ASSERT_TRUE(deleted);
        EXPECT_EQ(root->GetCapture(), c.closePanel ? nullptr : panel);
        if (!c.closePanel) {
            EXPECT_EQ(panel->GetCapture(), nullptr);
        }
        // Moves and the release find no holder: they take the usual way (to b, when it is there).
        MouseMove(onB.x, onB.y, MK_LBUTTON);
        MouseButton(WM_LBUTTONUP, onB.x, onB.y, 0);
        EXPECT_EQ(log, c.closePanel ? Strings {} : (Strings { "move:b@110,20", "lup:b@110,20" }));
        EXPECT_EQ(root->GetCapture(), nullptr);
    }
}

TEST_F(CaptureTest, AChildThatClosesOnItsPressTakesNoCapture)
{
    ConnectTracked(a->sigMouseButton, a, [this](const IMMouseEvent&) { return a->Close(); });
    PressOnA();
    EXPECT_EQ(root->GetCapture(), panel);
    EXPECT_EQ(panel->GetCapture(), nullptr);
}

} // namespace
