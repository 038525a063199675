/*
 * Creates a text label in this dialog, sized to its laid-out text, then moves it to (x, y).
 */
#include "widgets/TextLabel.h"

#include "framework/Dialog.h"

IMStaticPictureBase<IMTextView>* IMDialogBase<IMEmptyView>::CreateText(int x, int y, const std::wstring& text,
    int layer)
{
    auto* label = new IMStaticPictureBase<IMTextView>(this, layer);
    label->SetText(text);
    label->SetRect(label->GetSourceRect());
    label->MoveTo(x, y);
    return label;
}
