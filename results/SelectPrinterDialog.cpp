/*
 * Builds the printer dialog from a caption, a list of the given names in order and the print and
 * close buttons, then selects the default printer. SelectedPrinter reads the list's selection
 * back.
 */
#include "results/SelectPrinterDialog.h"

IMSelectPrinterDialog::IMSelectPrinterDialog(IMDialog* parent, const std::vector<std::wstring>& printers,
    const std::wstring& defaultPrinter, int layer)
    : IMResultsDialog(parent, kRect, layer)
{
    caption = CreateText(30, 38, L"Выберите принтер:");
    caption->SetTextColour(0xFF000000);
    list = new IMList(this);
    list->SetRect(RECT { 30, 58, 330, 158 });
    printButton = CreateButton(30, 179, L"PrintButton", L"PrintButton", L"PrintButtonNuv", L"PrintButtonKlick");
    CreateCloseButton(221, 179, printButton);

    for (const std::wstring& name : printers)
        list->AddItem(name);
    // An empty default skips the scan, so an empty list item is never picked as the default.
    if (!defaultPrinter.empty()) {
        for (IMTextLabel* item : list->Items()) {
            if (item->GetText() == defaultPrinter)
                list->Select(item);
        }
    }
}

IMSelectPrinterDialog::~IMSelectPrinterDialog() = default;

std::wstring IMSelectPrinterDialog::SelectedPrinter() const
{
    const IMTextLabel* item = list->Selected();
    return item ? item->GetText() : std::wstring {};
}
