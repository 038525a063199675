#pragma once
// Building blocks shared by the screens: rectangular sub-dialogs and texts in the screens'
// colour and face.

#include "framework/Dialog.h"
#include "framework/StaticPicture.h"
#include "widgets/TextView.h"

#include <cstdint>
#include <functional>
#include <string>

// Opaque dark blue of every text on the screens.
inline constexpr uint32_t kScreenTextColour = 0xFF072134;

// A new child dialog of `parent` covering (x, y, x + width, y + height) on `layer`.
IMDialog* CreateSubDialog(int x, int width, IMDialog* parent, int y, int height, int layer);

// A text label at (x, y) on layer 0, `size` pixels high, bold or not, in the screens' colour,
// as large as its text.
IMStaticPictureBase<IMTextView>* CreateScreenText(IMDialog* dialog, int x, int y, const std::wstring& text,
    int size, bool bold = false);

// The same text centred on `dialog`: x = width / 2 - text width / 2, each half truncated.
IMStaticPictureBase<IMTextView>* CreateCentredText(IMDialog* dialog, int y, const std::wstring& text, int size,
    bool bold = false);

// A new whole-window screen (child of `mainWindow`, layer 0) with the stretched background,
// the kind of resource at y 10 and the course at y 35, both centred.
IMDialog* CreateHeadedScreen(IMDialog* mainWindow);

// A frame `thickness` pixels wide along the inside edges of a `width` x `height` area of
// `dialog`, drawn from `texture` in `colour` on `layer`.
void AddFrame(IMDialog* dialog, int width, int height, int thickness, const wchar_t* texture, int layer = 0,
    uint32_t colour = 0xFFFFFFFF);

// How a panel of wrapped text looks: its background picture (stretched, multiplied by
// `backgroundColour`), its frame, the text's face and colour, and the space around the text.
struct TextPanelStyle {
    const wchar_t* background;
    uint32_t backgroundColour;
    const wchar_t* frameTexture;
    uint32_t frameColour;
    int frameThickness;
    int frameLayer;
    uint32_t textColour;
    int fontHeight;
    int padding;
};

// A new child dialog of `parent` on `layer`, `width` wide at `left`, holding `text` wrapped
// at its width; its height follows the text and its top is `top(height)`.
IMDialog* CreateTextPanel(IMDialog* parent, int left, int width, int layer, const std::wstring& text,
    const TextPanelStyle& style, const std::function<int(int height)>& top);

// Gives `overlay` the keyboard while it is open, so that typing or Enter does not reach the
// screen beneath; when it closes, the child of `mainWindow` that had the keyboard gets it
// back (if it is still there).
void HoldKeyboardWhileOpen(IMDialog* mainWindow, IMDialog* overlay);
