#pragma once
// The one scaffold of every test that runs a headless main window: a manual clock installed
// for the test, the process-wide cursor, keyboard and posted-message state cleared before and
// after, and the window itself. A fixture that opens its window another way (the whole program
// opens its own) overrides OpenWindow and CloseWindow.

#include "framework/Window.h"
#include "graphics/Skin.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <cstdint>

class HeadlessWindowTest : public ::testing::Test {
protected:
    explicit HeadlessWindowTest(uint64_t startMicroseconds = 1'000'000'000) : clock(startMicroseconds) { }

    void SetUp() override
    {
        ClearInputState();
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        CloseWindow();
        window = nullptr;
        ClearInputState();
    }

    // A headless window wearing the skin, as the program's screens expect.
    virtual IMWindow* OpenWindow()
    {
        IMWindow* opened = IMWindow::CreateHeadless();
        if (opened != nullptr)
            RegisterSkin();
        return opened;
    }
    virtual void CloseWindow() { delete window; }

    // Cursor, held keys and posted messages are process-wide: no test inherits another's.
    static void ClearInputState()
    {
        ResetCursorState();
        ReleaseAllKeys();
        TakePostedMessages();
    }

    // The lParam of a mouse message at canvas position (x, y).
    static int32_t At(int x, int y) { return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF)); }

    ManualClock clock;
    ScopedClock scoped { clock };
    IMWindow* window { nullptr };
};
