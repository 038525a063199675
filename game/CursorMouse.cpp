/*
 * Shows a simulated mouse and a cursor as two pictures on a dialog. The constructor loads the
 * click sound when both a sound system and its blob exist, registers the eight textures from named
 * blobs and remembers which succeeded, then creates both pictures and watches each through a
 * tracked connection. PressLeft, GlideTo and Release act only on pictures whose connection is
 * still live, so a picture that went away with its dialog is never touched. Release gives back
 * only the registrations that succeeded.
 */
#include "game/CursorMouse.h"

#include "sound/ProgramSound.h"
#include "framework/Dialog.h"
#include "framework/StaticPicture.h"
#include "graphics/ResourceManager.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "sound/SoundSystem.h"

#include <array>
#include <string_view>

namespace {
constexpr std::array<std::string_view, 8> pictureNames {
    "MOUSE_M", "MOUSE_MB", "MOUSE_MB_PR", "MOUSE_MB_R1", "MOUSE_MB_R2", "MOUSE_ML", "MOUSE_MR", "CURSOR",
};
// Registration flags are indexed in step with these names, so the count must match.
static_assert(pictureNames.size() == 8, "CursorMouse keeps one registration flag per picture");
constexpr std::string_view clickSoundName = "MOUSE_CLICK_SOUND";

std::wstring Wide(std::string_view name) { return std::wstring(name.begin(), name.end()); }

// A connection that stays connected exactly while `picture` lives and is not released.
IMConnection Watch(IMPicture* picture)
{
    return ConnectTracked(picture->sigPaint, picture, [](const IMEvent&) { return 0L; });
}
} // namespace

CursorMouse::CursorMouse(IMDialog* dialog) : ownerDialog(dialog)
{
    if (CSoundSystem* sound = ProgramSound()) {
        const auto bytes = FindNamedBlob(clickSoundName);
        if (!bytes.empty())
            clickSound = sound->CreateSoundFromMemory(Wide(clickSoundName), bytes.data(), bytes.size());
    }
    if (resourceManager != nullptr) {
        for (std::size_t i = 0; i < pictureNames.size(); ++i) {
            const int index = resourceManager->RegisterTexture(Wide(pictureNames[i]), FindNamedBlob(pictureNames[i]));
            // An index equal to the slot count means the registration failed, and Release will not
            // give that name back.
            registered[i] = index != resourceManager->SlotCount();
        }
    }
    if (ownerDialog == nullptr)
        return;
    mousePicture = ownerDialog->CreatePicture(mouseOffset.x, mouseOffset.y, L"MOUSE_M", kLayer, 0xFFFFFFFF);
    cursorPicture = ownerDialog->CreatePicture(0, 0, L"CURSOR", kLayer, 0xFFFFFFFF);
    if (mousePicture)
        mouseAlive = Watch(mousePicture);
    if (cursorPicture)
        cursorAlive = Watch(cursorPicture);
}

void CursorMouse::PressLeft()
{
    // The view's texture only: the picture keeps its place.
    if (mousePicture && mouseAlive.connected()) {
        mousePicture->IMTextureView::SetTexture(L"MOUSE_ML");
        mousePicture->SetDirty(true);
    }
}

void CursorMouse::GlideTo(int fromX, int fromY, int toX, int toY)
{
    if (cursorPicture && cursorAlive.connected())
        AnimateMove(static_cast<float>(fromX), static_cast<float>(fromY), toX, toY, cursorPicture);
    // The mouse picture keeps mouseOffset from the cursor at both ends of the glide.
    if (mousePicture && mouseAlive.connected())
        AnimateMove(static_cast<float>(fromX + mouseOffset.x), static_cast<float>(fromY + mouseOffset.y),
            toX + mouseOffset.x, toY + mouseOffset.y, mousePicture);
}

void CursorMouse::Release()
{
    // Only the registrations that succeeded are given back.
    for (std::size_t i = 0; i < pictureNames.size(); ++i) {
        if (registered[i] && resourceManager != nullptr)
            resourceManager->ReleaseTexture(Wide(pictureNames[i]));
        // Cleared in every case, so calling Release twice releases nothing twice.
        registered[i] = false;
    }
    // Pictures that went with their dialog are not touched.
    if (mousePicture && mouseAlive.connected())
        mousePicture->Close();
    if (cursorPicture && cursorAlive.connected())
        cursorPicture->Close();
    // With both pointers null, later PressLeft and GlideTo calls do nothing.
    mousePicture = nullptr;
    cursorPicture = nullptr;
}
