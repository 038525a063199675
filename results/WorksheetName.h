#pragma once
// How a pupil's name becomes the name of their worksheet. Spreadsheet programs refuse a
// workbook whose sheet names break their rules (at most 31 characters, none of : \ / ? * [ ],
// not blank, no apostrophe at either end) and treat names that differ only in letter case as
// one sheet, so the name is derived:
//
//   - a name that keeps those rules and holds no "~" is its own worksheet name, letters as
//     typed ("Әлия", "Петя Иванов");
//   - any other name becomes its first letters, each forbidden or control character and "~"
//     replaced by "_", followed by " ~" and six letters and digits worked out from the whole
//     name in lower case ("Петя_ 2_б_ ~k3m9qa").
//
// Worksheets are found without regard to letter case, so "anna" and "Anna" continue one
// worksheet. A name that keeps the rules never contains "~" and every other one ends in its
// own code, so two names that differ in more than letter case get two worksheets (the code
// is 30 bits: two such names could meet only if both need a code and the codes agree).

#include <string>
#include <string_view>

// The longest worksheet name spreadsheet programs accept, in UTF-16 units.
inline constexpr size_t kMaxWorksheetName = 31;

// The pupil's name as typed (or pasted), made a name: every Tab, line break and other space
// character becomes a plain space, and the spaces at either end go. Empty when nothing but
// spaces was typed: that is no name.
std::wstring PupilNameFromTyped(std::wstring_view typed);

// The worksheet name for a pupil's name (as PupilNameFromTyped gives it).
std::wstring WorksheetNameFor(std::wstring_view pupilName);

// The text in lower case, letter by letter, whatever the process's locale.
std::wstring FoldCase(std::wstring_view text);

// True when two worksheet names are the same sheet for a spreadsheet program.
bool SameWorksheetName(std::wstring_view a, std::wstring_view b);

// The worksheet this pupil had in files written when names were narrowed to Windows-1251
// and stored unchanged: the name itself when that narrowing kept it and the rules above
// give it another worksheet name; empty otherwise (nothing older to look for, or the
// narrowing merged it with other names, so the old sheet cannot be told to be this pupil's).
std::wstring EarlierWorksheetName(std::wstring_view pupilName);
