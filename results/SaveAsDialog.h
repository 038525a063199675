#pragma once
// IMSaveAsDialog: a small framed dialog with a path field and two buttons, "save as" and
// "close", centred in the 800 x 600 main window. The owner connects the save-as button; the
// close button closes the dialog. ShowMessage() puts a short note (a failed save) under the
// buttons, growing the dialog downwards as far as the note needs.

#include "results/ResultsDialog.h"
#include "widgets/EditBar.h"

#include <string>

class IMSaveAsDialog : public IMResultsDialog {
public:
    // The dialog's place in the main window.
    static constexpr RECT kRect { 220, 225, 580, 375 };

    // Builds the frame, the field and the buttons; focusing the dialog focuses the field.
    explicit IMSaveAsDialog(IMDialog* parent, int layer = 0);
    ~IMSaveAsDialog() override;

    // Shows `path` in the field with the caret after its last character, scrolled into view.
    void SetPath(const std::wstring& path);
    // The field's current text.
    std::wstring GetPath() const;

    IMEditBar* PathField() const { return pathField; }
    IMButtonBase<IMStateView>* SaveAsButton() const { return saveAsButton; }

private:
    IMEditBar* pathField { nullptr };
    IMButtonBase<IMStateView>* saveAsButton { nullptr };
};
