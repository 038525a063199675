#include "app/ResultsBanner.h"

#include "app/ScreenParts.h"
#include "framework/Dialog.h"
#include "graphics/TextLabel.h"

#include <algorithm>

namespace {

constexpr int kLayer = 1000;        // above the screens, below the exit dialog (1099)
constexpr int kMargin = 8;          // from the window's edges
constexpr int kPadding = 6;         // around the text
constexpr int kFont = 14;
constexpr uint32_t kTextColour = 0xFF8C1010;   // dark red
constexpr uint32_t kBackground = 0xF0FFF4E0;   // pale, nearly opaque
constexpr const wchar_t* kWhite = L"EditBarBackGround";   // 1 x 1 white

} // namespace

void ResultsBanner::Show(IMDialog* mainWindow, const std::wstring& newText)
{
    if (newText == text && (dialog != nullptr || text.empty()))
        return;
    if (dialog != nullptr) {
        IMDialog* old = dialog;
        dialog = nullptr;
        if (old->parent == nullptr || !old->parent->IsPendingDelete(old))
            old->Close();
    }
    text.clear();
    if (newText.empty() || mainWindow == nullptr)
        return;
    text = newText;
    IMDialog*& banner = dialog;

    const RECT window = mainWindow->GetRect();
    const int width = RectWidth(window) - 2 * kMargin;
    banner = CreateSubDialog(kMargin, width, mainWindow, RectHeight(window) - kMargin - 40, 40, kLayer);
    // The pictures' colour multiplies their texture, so they are drawn from a white one.
    auto* background = banner->CreatePicture(0, 0, kWhite, 0, kBackground);
    auto* label = new IMTextLabel(banner, 1);
    label->wrap = true;
    label->textColour = kTextColour;
    label->fontHeight = kFont;
    // The text wraps at the rectangle's width, so the width is set before the text.
    label->SetRect(RECT { kPadding, kPadding, width - kPadding, kPadding + 1 });
    label->SetText(newText);
    const int textHeight = std::max(1, RectHeight(label->GetSourceRect()));
    label->SetRect(RECT { kPadding, kPadding, width - kPadding, kPadding + textHeight });

    const int height = textHeight + 2 * kPadding;
    const int top = RectHeight(window) - kMargin - height;
    banner->SetRect(RECT { kMargin, top, kMargin + width, top + height });
    background->SetRect(RECT { 0, 0, width, height });
    // A two-pixel frame in the text's colour: left, top, right, bottom.
    const RECT frame[] = {
        { 0, 0, 2, height },
        { 0, 0, width, 2 },
        { width - 2, 0, width, height },
        { 0, height - 2, width, height },
    };
    for (const RECT& line : frame)
        banner->CreatePicture(0, 0, kWhite, 2, kTextColour)->SetRect(line);
    banner->SetDirty(true);
    // The main window may close it with everything else.
    IMDialog* made = banner;
    ConnectTracked(made->sigClosed, made, [this, made](const IMEvent&) {
        if (dialog == made) {
            dialog = nullptr;
            text.clear();
        }
        return 0L;
    });
}
