#pragma once
// The game's own choices around its main window, which a plain IMWindow does not make: the
// allocator's tuning, the font face every screen writes in, the skin every screen wears and
// the window icon.

#include <string>

class IMWindow;

// Opens the real main window (full screen unless `windowed`) dressed for the game. Null, with
// a line on standard error saying why, when it cannot be opened.
IMWindow* OpenGameWindow(const std::wstring& title, bool windowed);

// Registers the skin on the drawing device of the open main window (taking the pictures
// OpenGameWindow decoded meanwhile, or decoding them now). Returns how many were registered.
size_t DressInSkin();
