#pragma once
// IMResultsDialog: what the results screen's small dialogs (save as, select printer) share: a
// framed background of a fixed width, a close button that closes the dialog, and a short note
// (a failed save or printout) under the buttons that grows the dialog downwards as far as the
// note needs, never past the bottom of the parent.

#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/StaticPicture.h"
#include "widgets/TextLabel.h"

#include <array>
#include <string>

class IMResultsDialog : public IMDialog {
public:
    // Colour of the note text, the screens' text colour.
    static constexpr uint32_t kMessageColour = 0xFF072134;

    // Shows `text` under the buttons (replacing an earlier note); an empty text removes it.
    void ShowMessage(const std::wstring& text);
    // The text of the note shown, empty when none.
    std::wstring Message() const;

    IMButtonBase<IMStateView>* CloseButton() const { return closeButton; }

protected:
    // Builds the background and the frame at `rect` (its height is the height without a note).
    IMResultsDialog(IMDialog* parent, const RECT& rect, int layer);
    ~IMResultsDialog() override;

    // Creates the close button at (x, y); `notesBelow` is the control the note goes under.
    void CreateCloseButton(int x, int y, IMControl* notesBelow);

private:
    // Sizes the background and the frame lines for a dialog `height` pixels tall.
    void LayOutFrame(int height);

    int width;
    int baseHeight;
    IMStaticPictureBase<IMTextureView>* background { nullptr };
    std::array<IMStaticPictureBase<IMTextureView>*, 4> lines {}; // left, top, bottom, right
    IMButtonBase<IMStateView>* closeButton { nullptr };
    IMControl* noteAnchor { nullptr };
    IMTextLabel* message { nullptr };
};
