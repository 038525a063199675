/*
 * Builds a framed, fixed-width dialog whose height follows an optional wrapped note. The
 * constructor makes the background and four one-pixel frame strips and lays them out at the base
 * height. A subclass then calls CreateCloseButton, which also names the control the note sits
 * under. ShowMessage creates, rewrites or releases the note label and resizes the dialog and its
 * frame to match.
 */
#include "results/ResultsDialog.h"

#include <algorithm>

namespace {
constexpr int kMessageLeft = 30;
constexpr int kMessageWidth = 300;
constexpr int kMessageFont = 14;
constexpr int kMessageGap = 4; // between the buttons and the note, and below the note
}

// Width and base height come from the first rectangle. ShowMessage never makes the dialog shorter
// than that base height.
IMResultsDialog::IMResultsDialog(IMDialog* parent, const RECT& rect, int layer)
    : IMDialog(parent, &rect, layer), width(RectWidth(rect)), baseHeight(RectHeight(rect))
{
    background = CreatePicture(0, 0, L"DefaultBackGround");
    for (auto& line : lines)
        line = CreatePicture(0, 0, L"EditBarKaretka");
    LayOutFrame(baseHeight);
}

IMResultsDialog::~IMResultsDialog() = default;

void IMResultsDialog::CreateCloseButton(int x, int y, IMControl* notesBelow)
{
    closeButton = CreateButton(x, y, L"CloseButton", L"CloseButton", L"CloseButtonNuv", L"CloseButtonKlick");
    // May be null; the note then starts kMessageGap below the dialog's top.
    noteAnchor = notesBelow;
    ConnectTracked(closeButton->sigClick, this, [this](const IMMouseEvent&) { return Close(); });
}

void IMResultsDialog::LayOutFrame(int height)
{
    background->SetRect(RECT { 0, 0, width, height });
    // For a 200×100 dialog, the strips cover x 0–1 (left), y 0–1 (top), y 99–100 (bottom) and x
    // 199–200 (right).
    lines[0]->SetRect(RECT { 0, 0, 1, height });
    lines[1]->SetRect(RECT { 0, 0, width, 1 });
    lines[2]->SetRect(RECT { 0, height - 1, width, height });
    lines[3]->SetRect(RECT { width - 1, 0, width, height });
    SetDirty(true);
}

void IMResultsDialog::ShowMessage(const std::wstring& text)
{
    // Taken before SetRect, so left, top and right stay where they were and only the bottom moves.
    const RECT own = GetRect();
    int height = baseHeight;
    if (text.empty()) {
        if (message) {
            // Dropping the label means the next non-empty note builds a new one.
            message->Release();
            message = nullptr;
        }
    } else {
        if (!message) {
            message = new IMTextLabel(this, 1);
            message->wrap = true;
            message->textColour = kMessageColour;
            message->fontHeight = kMessageFont;
        }
        const int top = (noteAnchor ? noteAnchor->GetRect().bottom : 0) + kMessageGap;
        // The text wraps at the rectangle's width, so the width is set before the text.
        message->SetRect(RECT { kMessageLeft, top, kMessageLeft + kMessageWidth, top + 1 });
        message->SetText(text);
        const int textHeight = RectHeight(message->GetSourceRect());
        message->SetRect(RECT { kMessageLeft, top, kMessageLeft + kMessageWidth, top + textHeight });

        // Grow downwards, but not past the bottom of the parent.
        height = std::max(baseHeight, top + textHeight + kMessageGap);
        // With a base height of 120, an anchor bottom of 90 and a 40-pixel note, the note's top is
        // 94 and the wanted height is 138. If the parent is 500 tall and the dialog's top is 380,
        // the cap is max(120, 120), so the height becomes 120.
        if (parent)
            height = std::min(height, std::max(baseHeight, RectHeight(parent->GetRect()) - own.top));
    }
    SetRect(RECT { own.left, own.top, own.right, own.top + height });
    LayOutFrame(height);
}

// Returns empty while no note label exists.
std::wstring IMResultsDialog::Message() const { return message ? message->GetText() : std::wstring {}; }
