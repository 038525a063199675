/*
 * Builds the parts the screens share: child dialogs, frames, panels of wrapped text sized to that
 * text, labels in the screens' colour and the headed screen. The pieces build on each other:
 * CreateTextPanel uses CreateSubDialog and AddFrame, CreateCentredText places a label from
 * CreateScreenText, and CreateHeadedScreen uses CreateCentredText. HoldKeyboardWhileOpen notes the
 * focused child before the overlay takes the keyboard, and returns it on close only if IsLiveChild
 * still finds it.
 */
#include "app/ScreenParts.h"

#include "widgets/TextLabel.h"

#include <algorithm>

IMDialog* CreateSubDialog(int x, int width, IMDialog* parent, int y, int height, int layer)
{
    // Left, top, right, bottom: x 8 and width 784 give right 792.
    const RECT rect { x, y, x + width, y + height };
    return new IMDialog(parent, &rect, layer);
}

void AddFrame(IMDialog* dialog, int width, int height, int thickness, const wchar_t* texture, int layer,
    uint32_t colour)
{
    // Left, top, right, bottom.
    const RECT lines[] = {
        { 0, 0, thickness, height },
        { 0, 0, width, thickness },
        { width - thickness, 0, width, height },
        { 0, height - thickness, width, height },
    };
    for (const RECT& line : lines)
        dialog->CreatePicture(0, 0, texture, layer, colour)->SetRect(line);
}

IMDialog* CreateTextPanel(IMDialog* parent, int left, int width, int layer, const std::wstring& text,
    const TextPanelStyle& style, const std::function<int(int height)>& top)
{
    // Height 40 and top 0 only hold the panel until the text is measured; both are replaced once
    // its height is known.
    IMDialog* panel = CreateSubDialog(left, width, parent, 0, 40, layer);
    // The background is on layer 0 and the label on layer 1, so the text lies over it.
    auto* background = panel->CreatePicture(0, 0, style.background, 0, style.backgroundColour);
    auto* label = new IMTextLabel(panel, 1);
    label->wrap = true;
    label->textColour = style.textColour;
    label->fontHeight = style.fontHeight;
    // The text wraps at the rectangle's width, so the width is set before the text.
    const int pad = style.padding;
    // Only the width matters here; the one-pixel height is a seed for the wrapped layout.
    label->SetRect(RECT { pad, pad, width - pad, pad + 1 });
    label->SetText(text);
    // Empty text still gives a one-pixel line. With padding 6 and text 34 high the panel is 46
    // high, and the banner's `top` puts it at 600 - 8 - 46 = 546 in a 600-pixel window.
    const int textHeight = std::max(1, RectHeight(label->GetSourceRect()));
    label->SetRect(RECT { pad, pad, width - pad, pad + textHeight });

    const int height = textHeight + 2 * pad;
    const int y = top(height);
    panel->SetRect(RECT { left, y, left + width, y + height });
    background->SetRect(RECT { 0, 0, width, height });
    AddFrame(panel, width, height, style.frameThickness, style.frameTexture, style.frameLayer, style.frameColour);
    return panel;
}

IMStaticPictureBase<IMTextView>* CreateScreenText(IMDialog* dialog, int x, int y, const std::wstring& text,
    int size, bool bold)
{
    // The style is set before the text, so the glyphs are laid out once, in that style.
    auto* label = new IMTextLabel(dialog, 0);
    label->textColour = kScreenTextColour;
    label->fontHeight = size;
    label->bold = bold;
    label->SetText(text);
    // The label takes its text's own size before it is moved into place.
    label->SetRect(label->GetSourceRect());
    label->MoveTo(x, y);
    return label;
}

IMStaticPictureBase<IMTextView>* CreateCentredText(IMDialog* dialog, int y, const std::wstring& text, int size,
    bool bold)
{
    IMTextLabel* label = CreateScreenText(dialog, 0, y, text, size, bold);
    // Integer halves: each is truncated on its own.
    label->MoveTo(dialog->GetWidth() / 2 - label->GetWidth() / 2, y);
    return label;
}

IMDialog* CreateHeadedScreen(IMDialog* mainWindow)
{
    auto* screen = new IMDialog(mainWindow, nullptr, 0);

    auto* background = screen->CreatePicture(0, 0, L"DefaultBackGround");
    // The background is stretched to the screen's own width and height.
    background->SetRect(RECT { 0, 0, screen->GetWidth(), screen->GetHeight() });

    CreateCentredText(screen, 10, L"информационный источник сложной структуры", 14);
    CreateCentredText(screen, 35, L"Варнико", 18, true);
    return screen;
}

namespace {
// Whether `child` is still one of `dialog`'s children and not on its way out. Compares
// pointers only: `child` may already be gone.
bool IsLiveChild(const IMDialog* dialog, const IMControl* child)
{
    // A null child, or one already pending deletion, is rejected before any map is scanned.
    if (!child || dialog->IsPendingDelete(child))
        return false;
    // Children added but not yet merged count as live too.
    for (const auto* map : { &dialog->GetChildren(), &dialog->GetPendingChildren() })
        for (const auto& [layer, controls] : *map)
            if (std::find(controls.begin(), controls.end(), child) != controls.end())
                return true;
    return false;
}
} // namespace

void HoldKeyboardWhileOpen(IMDialog* mainWindow, IMDialog* overlay)
{
    // Read before the overlay takes the keyboard, which would change it.
    IMControl* previousFocus = mainWindow->GetFocusChild();
    overlay->SetFocus(true);
    ConnectTracked(overlay->sigClosed, overlay, [mainWindow, overlay, previousFocus](const IMEvent&) {
        // The keyboard goes back only if the overlay still held it when it closed, so focus taken
        // elsewhere in the meantime is left alone; `previousFocus` is used only once it is found
        // among the live children.
        if (overlay->IsFocused() && IsLiveChild(mainWindow, previousFocus))
            previousFocus->SetFocus(true);
        return 0L;
    });
}
