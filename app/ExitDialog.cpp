/*
 * Builds the exit dialog. A full-size overlay dims the screen, and a centred box holds three
 * buttons wired to optional callbacks. An optional message panel stands above the box, and a frame
 * surrounds it. The overlay is returned and holds the keyboard while open; closing it is left to
 * the callbacks the caller passes, as IMApp's CloseExitDialog does.
 */
#include "app/ExitDialog.h"

#include "app/ScreenParts.h"
#include "framework/Button.h"

#include <algorithm>

namespace {

constexpr int kBoxWidth = 136;
constexpr int kBoxHeight = 200;
constexpr uint32_t kDimming = 0x4B000096; // translucent dark blue
constexpr int kMessageWidth = 520;
constexpr int kMessagePadding = 10;
constexpr int kMessageFont = 16;

// Connects `action` to the button's click; an empty action leaves the button without one.
void ConnectAction(IMButtonBase<IMStateView>* button, const std::function<void()>& action)
{
    if (!action)
        return;
    // Tracked on the button, so the handler goes away with it; the action is copied into the
    // lambda.
    ConnectTracked(button->sigClick, button, [action](const IMMouseEvent&) {
        action();
        return 0L;
    });
}

// A framed panel of `text` centred above the box, whose top is `boxTop`.
void AddMessagePanel(IMDialog* overlay, int width, int boxTop, const std::wstring& text)
{
    // An 800-wide buffer gives min(760, 520) = 520, placed at x = 140. The callback turns the
    // panel's height into a top 10 points above the box: a box top of 200 and a height of 60 give
    // 130, never less than 4.
    const int panelWidth = std::min(width - 40, kMessageWidth);
    const TextPanelStyle style { L"DefaultBackGround", 0xFFFFFFFF, L"EditBarKaretka", 0xFFFFFFFF, 1, 0,
        kScreenTextColour, kMessageFont, kMessagePadding };
    CreateTextPanel(overlay, (width - panelWidth) / 2, panelWidth, 2, text, style,
        [boxTop](int height) { return std::max(4, boxTop - 10 - height); });
}

} // namespace

IMDialog* BuildExitDialog(IMDialog* mainWindow, int width, int height, ExitDialogActions actions,
    const std::wstring& message)
{
    // The overlay covers everything, so mouse input outside the box stops at it.
    IMDialog* overlay = CreateSubDialog(0, width, mainWindow, 0, height, 1099);
    auto* dimming = overlay->CreatePicture(0, 0, L"EditBarKaretka", 0, kDimming);
    dimming->SetRect(RECT { 0, 0, width, height });

    // Centred on the overlay: an 800 x 600 buffer puts the box at (332, 200).
    IMDialog* box = CreateSubDialog((width - kBoxWidth) / 2, kBoxWidth, overlay, (height - kBoxHeight) / 2,
        kBoxHeight, 1);
    auto* background = box->CreatePicture(0, 0, L"DefaultBackGround");
    background->SetRect(RECT { 0, -100, kBoxWidth, 300 });

    auto* retry = box->CreateButton(10, 20, L"RetryButton", L"RetryButton", L"RetryButtonNuv", L"RetryButtonKlick");
    auto* close = box->CreateButton(10, 80, L"CloseButton", L"CloseButton", L"CloseButtonNuv", L"CloseButtonKlick");
    auto* cancel = box->CreateButton(10, 140, L"CancelButton", L"CancelButton", L"CancelButtonNuv",
        L"CancelButtonKlick");
    ConnectAction(retry, actions.retry);
    ConnectAction(close, actions.close);
    ConnectAction(cancel, actions.cancel);
    if (!message.empty())
        AddMessagePanel(overlay, width, (height - kBoxHeight) / 2, message);

    AddFrame(box, kBoxWidth, kBoxHeight, 1, L"EditBarKaretka");

    HoldKeyboardWhileOpen(mainWindow, overlay);
    return overlay;
}
