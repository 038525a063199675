/*
 * Turns a pupil's typed name into a worksheet name and compares such names without regard to case.
 * A name that keeps the rules is used as it is. Any other name is cut short, its forbidden
 * characters become "_", and " ~" plus a six-character code made from a hash of the folded name is
 * added. Case folding and space tests use one UTF-8 locale, created once, so the process locale
 * does not change results; when no such locale exists, ASCII and basic Cyrillic fallbacks are
 * used.
 */
#include "results/WorksheetName.h"

#include "results/NarrowText.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

// Listed in IsForbidden, so a name that keeps the rules never holds it and cannot look like a
// coded name.
constexpr wchar_t kCodeMark = L'~';
constexpr size_t kCodeLength = 6;
// " ~" and the code.
constexpr size_t kSuffixLength = 2 + kCodeLength;

bool IsForbidden(wchar_t c)
{
    switch (c) {
    case L':':
    case L'\\':
    case L'/':
    case L'?':
    case L'*':
    case L'[':
    case L']':
    case kCodeMark:
        return true;
    default:
        break;
    }
    const auto u = static_cast<char32_t>(c);
    // Control characters, and what XML cannot hold.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF
        || u > 0x10FFFF;
}

// Characters above the Basic Multilingual Plane take a surrogate pair, so they count as two units
// toward the 31-unit limit.
size_t Utf16Units(wchar_t c) { return static_cast<char32_t>(c) >= 0x10000 ? 2 : 1; }

size_t Utf16Length(std::wstring_view text)
{
    size_t n = 0;
    for (wchar_t c : text)
        n += Utf16Units(c);
    return n;
}

bool IsBlank(std::wstring_view text)
{
    for (wchar_t c : text)
        if (!std::iswspace(static_cast<wint_t>(c)) && c != L'\u00A0' && c != L'\u3000')
            return false;
    return true;
}

bool KeepsTheRules(std::wstring_view name)
{
    if (name.empty() || IsBlank(name) || Utf16Length(name) > kMaxWorksheetName)
        return false;
    if (name.front() == L'\'' || name.back() == L'\'')
        return false;
    for (wchar_t c : name)
        if (IsForbidden(c))
            return false;
    return true;
}

// FNV-1a over the UTF-32 code points, 64 bits.
uint64_t NameHash(std::wstring_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        // Hashes the four bytes of each code point, low byte first, so the hash does not depend on
        // the size of wchar_t.
        auto u = static_cast<uint32_t>(c);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (u >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// Six letters and digits (lower case, no easily confused ones) from 30 bits of the hash.
std::wstring NameCode(std::wstring_view name)
{
    static constexpr wchar_t digits[] = L"0123456789abcdefghjkmnpqrstvwxyz";
    // The hash is taken over the folded name, so "Anna" and "anna" get the same code; the high
    // half is then folded into the low 30 bits that the six 5-bit digits read.
    uint64_t hash = NameHash(FoldCase(name));
    hash ^= hash >> 32;
    std::wstring code;
    for (size_t i = 0; i < kCodeLength; ++i) {
        code.push_back(digits[hash & 31]);
        hash >>= 5;
    }
    return code;
}

locale_t Utf8Locale()
{
    // Built once, on first use; it stays null when neither locale exists, and callers then use
    // their fallbacks.
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            l = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

// Spaces of every kind: what iswspace calls one in a UTF-8 locale, and the no-break spaces it
// leaves out.
bool IsSpace(wchar_t c)
{
    if (c == L' ' || c == L'\u00A0' || c == L'\u2007' || c == L'\u202F' || c == L'\u3000')
        return true;
    const locale_t locale = Utf8Locale();
    if (locale != static_cast<locale_t>(nullptr))
        return ::iswspace_l(static_cast<wint_t>(c), locale) != 0;
    return c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

} // namespace

std::wstring PupilNameFromTyped(std::wstring_view typed)
{
    std::wstring name;
    for (wchar_t c : typed)
        name.push_back(IsSpace(c) ? L' ' : c);
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

std::wstring FoldCase(std::wstring_view text)
{
    std::wstring out(text);
    const locale_t locale = Utf8Locale();
    for (wchar_t& c : out) {
        // Fallback: Cyrillic А..Я move up 0x20 to а..я, and Ѐ..Џ move up 0x50 to ѐ..џ.
        if (locale != static_cast<locale_t>(nullptr))
            c = static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), locale));
        else if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        else if (c >= L'\u0410' && c <= L'\u042F')
            c = static_cast<wchar_t>(c + 0x20);
        else if (c >= L'\u0400' && c <= L'\u040F')
            c = static_cast<wchar_t>(c + 0x50);
    }
    return out;
}

bool SameWorksheetName(std::wstring_view a, std::wstring_view b)
{
    // Each character folds to exactly one character, so names of different lengths can never
    // match.
    return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

std::wstring WorksheetNameFor(std::wstring_view pupilName)
{
    if (KeepsTheRules(pupilName))
        return std::wstring(pupilName);

    std::wstring base;
    size_t units = 0;
    for (wchar_t c : pupilName) {
        const wchar_t kept = IsForbidden(c) ? L'_' : c;
        // Stops at the first character that would not fit. For example, a 40-letter name keeps 23
        // letters, and 23 + " ~" + 6 code characters = 31 units.
        if (units + Utf16Units(kept) > kMaxWorksheetName - kSuffixLength)
            break;
        base.push_back(kept);
        units += Utf16Units(kept);
    }
    // Only the front needs this, because the suffix always ends the name.
    if (!base.empty() && base.front() == L'\'')
        base.front() = L'_';
    // The code is taken from the whole name, not the cut base, so names that share their first 23
    // units still differ.
    return base + L" " + kCodeMark + NameCode(pupilName);
}

std::wstring EarlierWorksheetName(std::wstring_view pupilName)
{
    // A name that keeps the rules is its own worksheet name, so there is no earlier sheet to look
    // for.
    if (pupilName.empty() || KeepsTheRules(pupilName))
        return {};
    // The narrowing turned a double quote into an apostrophe and letters it lacked into "?":
    // an old sheet whose name holds either may hold several pupils.
    if (WidenText(NarrowText(pupilName)) != pupilName || pupilName.find_first_of(L"\"'?") != std::wstring_view::npos)
        return {};
    return std::wstring(pupilName);
}
