#include "app/ResultsBanner.h"

#include "app/ScreenParts.h"
#include "framework/Dialog.h"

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
    // The pictures' colour multiplies their texture, so they are drawn from a white one; the
    // frame is two pixels in the text's colour.
    const TextPanelStyle style { kWhite, kBackground, kWhite, kTextColour, 2, 2, kTextColour, kFont, kPadding };
    const int windowHeight = RectHeight(window);
    banner = CreateTextPanel(mainWindow, kMargin, width, kLayer, newText, style,
        [windowHeight](int height) { return windowHeight - kMargin - height; });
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
