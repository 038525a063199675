#pragma once
// The line at the bottom of the window that tells the teacher about the results file (a save
// that failed, a damaged file kept aside). It lies above every screen and below the exit
// dialog, and stays until the text it shows changes. UI thread only.

#include "framework/Forward.h"

#include <string>

class ResultsBanner {
public:
    // Shows `text` (made in `mainWindow` when the text changes, removed when it is empty).
    void Show(IMDialog* mainWindow, const std::wstring& text);
    // The text shown; empty when nothing is.
    const std::wstring& Text() const { return text; }
    // The banner's dialog while it is open, else null.
    IMDialog* Dialog() const { return dialog; }

private:
    IMDialog* dialog { nullptr };
    std::wstring text {};
};
