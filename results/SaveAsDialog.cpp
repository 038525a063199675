/*
 * Builds the save-as dialog's path field and its save-as and close buttons, and moves text between
 * the field and the owner. The field takes the focus whenever the dialog gains it.
 */
#include "results/SaveAsDialog.h"

IMSaveAsDialog::IMSaveAsDialog(IMDialog* parent, int layer) : IMResultsDialog(parent, kRect, layer)
{
    pathField = new IMEditBar(this);
    pathField->SetRect(RECT { 30, 28, 330, 48 });
    saveAsButton = CreateButton(30, 79, L"SaveAsButton", L"SaveAsButton", L"SaveAsButtonNuv", L"SaveAsButtonKlick");
    CreateCloseButton(221, 79, saveAsButton);

    ConnectTracked(sigFocusGained, this, [this](const IMEvent&) { return pathField->SetFocus(true); });
}

IMSaveAsDialog::~IMSaveAsDialog() = default;

void IMSaveAsDialog::SetPath(const std::wstring& path)
{
    IMTextEdit* edit = pathField->Edit();
    edit->SetText(path);
    // The caret goes after the last character, for example at 5 for a path of five characters.
    edit->SetCaret(static_cast<int>(path.size()));
    edit->UpdateCaret();
    pathField->ScrollToCaret(IMKeyboardEvent {});
    edit->SetDirty(true);
}

std::wstring IMSaveAsDialog::GetPath() const { return pathField->GetText(); }
