/*
 * Turns keyboard messages into edits of the text and keeps a one-pixel caret picture in step with
 * them. The constructor creates the caret in the parent dialog and ties it to a tracked
 * connection, so Caret() returns null once that connection ends. Focus events show or hide the
 * caret, sigDirty re-places it, and a 500 ms root-window timer toggles it through Blink while the
 * edit is focused. OnTextKey handles WM_CHAR by inserting or erasing at caretIndex, then moves the
 * caret on WM_KEYDOWN arrows through SetCaret and MoveByLine, which read LineStarts() from the
 * last layout. Up and Down aim for a column kept in static state shared by all edits.
 */
#include "widgets/TextEdit.h"

#include "framework/Dialog.h"
#include "framework/Window.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextTexture.h"
#include "platform/MessageCodes.h"

#include <algorithm>

int IMTextEdit::rememberedColumn = 0;
// False until RememberColumn first runs, which is on the first key any edit receives.
bool IMTextEdit::columnKnown = false;

IMTextEdit::IMTextEdit(IMDialog* parent, int layer) : IMStaticPictureBase<IMTextView>(parent, layer)
{
    focusable = true;
    if (parent) {
        // Without a parent no caret is made, caretAlive stays unconnected and Caret() returns null
        // from then on.
        caret = new IMStaticPictureBase<IMTextureView>(parent, layer);
        caret->SetTexture(L"EditBarKaretka");
        caret->Hide();
        // A handler that lives exactly as long as the caret takes part in the tree.
        caretAlive = ConnectTracked(caret->sigUpdate, caret, [](const IMEvent&) { return 0L; });
    }
    Connect(sigKey, this, &IMTextEdit::OnTextKey);
    // Focus shows the caret at once rather than at the next blink tick.
    ConnectTracked(sigFocusGained, this, [this](const IMEvent&) {
        if (auto* c = Caret())
            c->Show();
        return 0L;
    });
    ConnectTracked(sigFocusLost, this, [this](const IMEvent&) {
        if (auto* c = Caret())
            c->Hide();
        return 0L;
    });
    // Re-places the caret whenever sigDirty fires, so a relayout started elsewhere still moves it.
    ConnectTracked(sigDirty, this, [this](const IMEvent&) {
        UpdateCaret();
        return 0L;
    });
    // Without a root window there is no blink timer and blinkTimer stays 0, which the destructor
    // checks before removing it.
    if (rootWindow) {
        blinkTimer = rootWindow->AddTimer(500);
        rootWindow->ConnectTimer(blinkTimer, boost::bind(&IMTextEdit::Blink, this, boost::placeholders::_1));
    }
}

IMTextEdit::~IMTextEdit()
{
    if (rootWindow && blinkTimer)
        rootWindow->RemoveTimer(blinkTimer);
}

// The caret lives in the parent dialog, so it is released separately; disconnecting caretAlive
// makes Caret() return null from now on.
long IMTextEdit::Release()
{
    if (auto* c = Caret())
        c->Release();
    caretAlive.disconnect();
    return IMStaticPictureBase<IMTextView>::Release();
}

// The raw caret pointer is handed out only while caretAlive is still connected.
IMStaticPictureBase<IMTextureView>* IMTextEdit::Caret() const { return caretAlive.connected() ? caret : nullptr; }

long IMTextEdit::Blink(const IMEvent&)
{
    auto* c = Caret();
    // Toggles only while focused; an unfocused edit leaves the caret as focus loss left it,
    // hidden.
    if (c && IsFocused()) {
        if (c->IsHidden())
            c->Show();
        else
            c->Hide();
    }
    return 0;
}

void IMTextEdit::SetCaret(int index)
{
    // Index GlyphCount() is the place after the last glyph: with 3 glyphs SetCaret(-1) gives 0 and
    // SetCaret(9) gives 3.
    caretIndex = std::clamp(index, 0, GlyphCount());
    UpdateCaret();
}

void IMTextEdit::UpdateCaret()
{
    auto* c = Caret();
    if (!c)
        return;
    // Clamped again because the text may have shrunk since caretIndex was set.
    caretIndex = std::clamp(caretIndex, 0, GlyphCount());
    const RECT own = GetRect();
    int height = 0;
    POINT at { own.left, own.top };
    // The caret takes its height from the glyph before it; empty text has none, so a temporary
    // space texture is measured and released.
    if (GlyphCount() == 0) {
        // As tall as a space of the edit's font.
        const int space = CreateTextTexture(L"TempSpaceBar", L" ", nullptr, textColour, fontHeight, fontFace, bold,
            italic, underline, backColour);
        // A failed texture or a missing resource manager leaves height 0, a caret of no height.
        if (space >= 0 && resourceManager) {
            if (const TextureSlot* slot = resourceManager->Slot(space))
                height = RectHeight(slot->imageRect);
            resourceManager->ReleaseTexture(space);
        }
    } else if (caretIndex == 0) {
        height = RectHeight(GetCharRect(0));
    } else {
        // After a glyph with rect {8,16,14,32} the caret goes to own.left+14, own.top+16 and is 16
        // pixels tall.
        const RECT before = GetCharRect(caretIndex - 1);
        height = RectHeight(before);
        at = POINT { own.left + before.right, own.top + before.top };
    }
    c->SetRect(RECT { at.x, at.y, at.x + 1, at.y + height });
}

int IMTextEdit::LineOf(int index) const
{
    const auto& starts = LineStarts();
    int line = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= index)
            line = static_cast<int>(i);
    return line;
}

void IMTextEdit::RememberColumn()
{
    const auto& starts = LineStarts();
    // With starts {0,5,12} and caret 7 the column is 7-5 = 2.
    rememberedColumn = starts.empty() ? caretIndex : caretIndex - starts[static_cast<size_t>(LineOf(caretIndex))];
    columnKnown = true;
}

void IMTextEdit::MoveByLine(bool up)
{
    const auto& starts = LineStarts();
    const int lines = static_cast<int>(starts.size());
    if (lines < 2)
        return;
    const int k = LineOf(caretIndex);
    const int length = GlyphCount();
    auto start = [&](int line) { return starts[static_cast<size_t>(line)]; };
    if (up) {
        if (k == 0)
            return;
        if (start(k - 1) + rememberedColumn < start(k))
            SetCaret(start(k - 1) + rememberedColumn);
        else
            SetCaret(start(k) - 1);
        return;
    }
    if (k >= lines - 1)
        return;
    if (start(k + 1) + rememberedColumn > length - 1)
        SetCaret(length - 1);
    else if (k + 1 == lines - 1)
        SetCaret(start(k + 1) + rememberedColumn);
    else if (start(k + 1) + rememberedColumn > start(k + 2))
        SetCaret(start(k + 2) - 1);
    else
        SetCaret(start(k + 1) + rememberedColumn);
}

long IMTextEdit::OnTextKey(const IMKeyboardEvent& event)
{
    // Text changes only while editable; the arrow keys below still move the caret in a read-only
    // edit.
    if (event.Is(WM_CHAR) && editable) {
        const uint32_t code = event.wParam;
        if (code == VK_BACK) {
            // Erasing moves the caret through the layout (it is clamped to the shorter
            // text), so step back from the index the key found.
            const int at = caretIndex;
            // Backspace at the start does nothing.
            if (at > 0) {
                EraseText(at - 1, 1);
                SetCaret(at - 1);
            }
        } else {
            // Control characters (Tab, Enter, Escape, line feed and the rest) insert nothing.
            const bool printable = code >= 0x20 && code != 0x7F && code <= 0x10FFFF;
            // A control character still calls InsertText with an empty string, which adds no glyph
            // but lays out again from the caret.
            const std::wstring text = printable ? std::wstring(1, static_cast<wchar_t>(code)) : std::wstring();
            const int old = caretIndex;
            InsertText(old, text);
            SetCaret(old + static_cast<int>(text.size()));
        }
    }
    // After the first key, typing and Backspace leave the shared column untouched.
    if (!columnKnown)
        RememberColumn();
    if (event.Is(WM_KEYDOWN)) {
        auto* c = Caret();
        switch (event.wParam) {
        case VK_LEFT:
            // Showing the caret on each arrow key keeps it visible while moving; SetCaret clamps,
            // so Left at 0 stays put.
            if (c)
                c->Show();
            SetCaret(caretIndex - 1);
            RememberColumn();
            break;
        case VK_RIGHT:
            if (c)
                c->Show();
            SetCaret(caretIndex + 1);
            RememberColumn();
            break;
        case VK_UP:
        case VK_DOWN:
            if (c)
                c->Show();
            // MoveByLine does not call RememberColumn, so repeated Up and Down keep aiming at the
            // same column.
            MoveByLine(event.wParam == VK_UP);
            break;
        case VK_DELETE:
            // Delete erases the glyph after the caret and leaves caretIndex in place.
            if (caretIndex < GlyphCount() && editable)
                EraseText(caretIndex, 1);
            break;
        default:
            break;
        }
    }
    // Every key marks the edit dirty, even one it ignores.
    SetDirty(true);
    return 0;
}
