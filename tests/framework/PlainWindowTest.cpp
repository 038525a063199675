// A program made of the window alone: IMWindow::Create gives a plain window. The skin, the
// window icon, the font faces and the allocator's tuning are the game's choices (made in
// app/GameWindow.cpp); a window opened without them has an empty texture table and draws only
// what its own program gives it.

#include "framework/Dialog.h"
#include "framework/Window.h"
#include "graphics/ResourceManager.h"
#include "platform/Display.h"
#include "platform/MessageCodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The real window on SDL's dummy video driver (it takes windows and shows nothing), unless
// the environment names another driver.
class PlainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            driverSet = true;
        }
    }
    void TearDown() override
    {
        if (driverSet)
            unsetenv("SDL_VIDEODRIVER");
    }
    bool driverSet { false };
};

TEST_F(PlainWindowTest, OpensWithoutTheSkinAndDrawsItsOwnPictures)
{
    IMWindow* window = IMWindow::Create(L"Plain", true);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(resourceManager, nullptr);
    EXPECT_FALSE(window->Display()->IsHeadless()) << "a real window, not the headless display";
    EXPECT_EQ(resourceManager->SlotCount(), 0) << "the window registered pictures of its own";
    EXPECT_EQ(resourceManager->FindTexture(L"DefaultBackGround"), resourceManager->SlotCount());

    // A picture of the program's own: a white square.
    const int white = resourceManager->CreateBlankTexture(L"white", 8, 8);
    ASSERT_NE(white, resourceManager->SlotCount());
    resourceManager->UpdateTexture(white, [](uint8_t* texels, int pitch, int height) {
        for (int y = 0; y < height; ++y)
            std::memset(texels + size_t(y) * size_t(pitch), 0xFF, 8 * 4);
    });
    auto* screen = new IMDialog(window, nullptr, 0);
    ASSERT_NE(screen->CreatePicture(100, 50, L"white", 0, 0xFFFFFFFF), nullptr);
    resourceManager->ReleaseTexture(white);
    window->RunPass();
    EXPECT_EQ(window->FramesDrawn(), 1u);
    const auto pixels = window->Display()->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(800) * 600);
    EXPECT_EQ(pixels[size_t(52) * 800 + 102], 0xFFFFFFFFu) << "the square";
    EXPECT_EQ(pixels[size_t(10) * 800 + 10], 0xFF000000u) << "no background picture";

    window->InjectMessage(WM_CLOSE, 0, 0);
    window->RunPass();
    EXPECT_TRUE(window->IsQuitting());
    delete window;
    EXPECT_EQ(resourceManager, nullptr);
    EXPECT_EQ(rootWindow, nullptr);
}

} // namespace
