/*
 * Finds files kept aside next to a workbook, named "<stem> <YYYY-MM-DD HH-MM-SS>[
 * (n)]<extension>". Each may have a hidden note ".<kept name>.why" with when= and why= lines. List
 * scans the workbook's folder, reads each kept file's note, deletes notes whose kept file is gone,
 * and sorts by time. Notice turns that list into the user-facing message. WriteNote writes a note,
 * and NotePathFor ties note names to kept names.
 */
#include "results/KeptAside.h"

#include "platform/Text.h"
#include "results/ResultsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace KeptAside {

namespace {

// How many kept files the notice names; the rest are counted.
constexpr size_t kNamedInNotice = 3;
// A note is a few lines; anything longer is not one of ours.
constexpr size_t kLongestNote = 4096;

// Empty text is not digits.
bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The time in a kept name's "YYYY-MM-DD HH-MM-SS" (local time), or nothing when `stamp` is
// not one.
std::optional<int64_t> StampTime(std::string_view stamp)
{
    // 0123456789012345678
    // 2009-01-01 09-05-00
    if (stamp.size() != 19 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != ' ' || stamp[13] != '-'
        || stamp[16] != '-')
        return std::nullopt;
    // Checks the digit runs: 4 at offset 0, and 2 each at 5, 8, 11, 14 and 17.
    for (size_t at : { 0, 5, 8, 11, 14, 17 })
        if (!AllDigits(stamp.substr(at, at == 0 ? 4 : 2)))
            return std::nullopt;
    struct tm local {};
    local.tm_year = std::stoi(std::string(stamp.substr(0, 4))) - 1900;
    local.tm_mon = std::stoi(std::string(stamp.substr(5, 2))) - 1;
    local.tm_mday = std::stoi(std::string(stamp.substr(8, 2)));
    local.tm_hour = std::stoi(std::string(stamp.substr(11, 2)));
    local.tm_min = std::stoi(std::string(stamp.substr(14, 2)));
    local.tm_sec = std::stoi(std::string(stamp.substr(17, 2)));
    // A value of -1 lets mktime decide daylight saving. Out-of-range fields such as month 13 are
    // normalised rather than rejected.
    local.tm_isdst = -1;
    const time_t when = std::mktime(&local);
    if (when == static_cast<time_t>(-1))
        return std::nullopt;
    return static_cast<int64_t>(when);
}

// Whether `name` is a name KeepAside gives a file kept from `stem` + `extension`:
// "<stem> <stamp><extension>" or "<stem> <stamp> (<n>)<extension>". The stamp's time then.
std::optional<int64_t> KeptNameTime(std::string_view name, std::string_view stem, std::string_view extension)
{
    // The name must hold the stem, a space, 19 stamp characters and the extension. With workbook
    // "marks.xlsx", "marks 2009-01-01 09-05-00 (2).xlsx" passes.
    if (name.size() < stem.size() + 1 + 19 + extension.size() || name.substr(0, stem.size()) != stem
        || name[stem.size()] != ' ' || name.substr(name.size() - extension.size()) != extension)
        return std::nullopt;
    // rest holds the stamp plus any " (n)" suffix.
    std::string_view rest = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - extension.size());
    const std::optional<int64_t> when = StampTime(rest.substr(0, 19));
    if (!when)
        return std::nullopt;
    rest.remove_prefix(19);
    if (rest.empty())
        return when;
    // " (n)"
    if (rest.size() < 4 || rest.substr(0, 2) != " (" || rest.back() != ')' || !AllDigits(rest.substr(2, rest.size() - 3)))
        return std::nullopt;
    // " (2)" passes, while " ()" fails the length-4 test.
    return when;
}

// Newlines in why become spaces so the reason stays on its single why= line.
std::string NoteText(int64_t when, const std::wstring& why)
{
    std::wstring oneLine = why;
    std::replace(oneLine.begin(), oneLine.end(), L'\n', L' ');
    return "tirlan kept aside\nwhen=" + std::to_string(when) + "\nwhy=" + WideToUtf8(oneLine) + "\n";
}

// Reads a note; a damaged or foreign one gives what it can, nothing else.
void ReadNote(const fs::path& note, Entry& entry)
{
    std::string bytes;
    int error = 0;
    // An unreadable note or one over 4096 bytes is ignored, and the entry keeps the time from its
    // file name.
    if (ResultsFile::ReadWhole(note, bytes, error) != ResultsFile::ReadResult::Read || bytes.size() > kLongestNote)
        return;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string_view line(bytes.data() + start, end - start);
        // At most 18 digits keeps stoll within int64. A later when= or why= line overrides an
        // earlier one.
        if (line.substr(0, 5) == "when=" && AllDigits(line.substr(5)) && line.size() <= 5 + 18)
            entry.when = std::stoll(std::string(line.substr(5)));
        else if (line.substr(0, 4) == "why=")
            entry.why = Utf8ToWide(std::string(line.substr(4)));
        // A last line without a newline is still read.
        start = end + 1;
    }
}

// Gives DD.MM.YYYY HH:MM, for example 01.01.2009 09:05, or empty when localtime_r fails.
std::wstring LocalTimeText(int64_t when)
{
    const auto calendar = static_cast<time_t>(when);
    struct tm local {};
    if (::localtime_r(&calendar, &local) == nullptr)
        return {};
    wchar_t text[64];
    std::swprintf(text, 64, L"%02d.%02d.%04d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
        local.tm_hour, local.tm_min);
    return text;
}

} // namespace

// "/r/marks 2009-01-01 09-05-00.xlsx" gives "/r/.marks 2009-01-01 09-05-00.xlsx.why".
fs::path NotePathFor(const fs::path& kept)
{
    std::string name = ".";
    name += kept.filename().string();
    name += ".why";
    return kept.parent_path() / name;
}

// True when ReplaceWhole reports 0.
bool WriteNote(const fs::path& kept, int64_t when, const std::wstring& why)
{
    return ResultsFile::ReplaceWhole(NotePathFor(kept), NoteText(when, why)) == 0;
}

bool IsKeptName(const std::string& name, const fs::path& workbook)
{
    return KeptNameTime(name, workbook.stem().string(), workbook.extension().string()).has_value();
}

std::vector<Entry> List(const fs::path& workbook)
{
    // A bare file name is scanned in ".".
    const fs::path folder = workbook.parent_path().empty() ? fs::path(".") : workbook.parent_path();
    const std::string stem = workbook.stem().string();
    const std::string extension = workbook.extension().string();
    std::vector<Entry> entries;
    std::vector<fs::path> notes;
    std::error_code ec;
    // An iteration error ends the scan quietly, and entries found so far are kept.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least 6 characters means "." plus one character plus ".why". Notes are gathered for a
        // second pass after all kept files are seen.
        if (name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".why") == 0) {
            notes.push_back(it->path());
            continue;
        }
        const std::optional<int64_t> when = KeptNameTime(name, stem, extension);
        if (!when)
            continue;
        // The time comes from the name until a note's when= overrides it.
        Entry entry { it->path(), *when, {} };
        ReadNote(NotePathFor(it->path()), entry);
        entries.push_back(std::move(entry));
    }
    // A note without its kept file: the teacher moved the file away.
    for (const fs::path& note : notes) {
        const std::string name = note.filename().string();
        // Strips the leading "." and the trailing ".why", which is five characters in all.
        const fs::path kept = folder / name.substr(1, name.size() - 5);
        struct stat info;
        // A note is deleted only when its name fits this workbook's pattern, the kept file is
        // surely absent (ENOENT, not another error), and the note itself is a regular file (lstat
        // does not follow links).
        if (KeptNameTime(kept.filename().string(), stem, extension) && ::lstat(kept.c_str(), &info) != 0
            && errno == ENOENT && ::lstat(note.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(note.c_str());
    }
    // Entries are ordered by time, and ties by path, so the order is stable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.when != b.when ? a.when < b.when : a.file < b.file;
    });
    return entries;
}

std::wstring Notice(const std::vector<Entry>& entries, const std::wstring& shownFolder)
{
    // No entries give an empty notice.
    if (entries.empty())
        return {};
    auto describe = [](const Entry& entry) {
        std::wstring text = L"«" + Utf8ToWide(entry.file.filename().string()) + L"» (отложен "
            + LocalTimeText(entry.when);
        // The reason, when there is one, follows the time after a colon.
        text += entry.why.empty() ? std::wstring(L")") : L": " + entry.why + L")";
        return text;
    };
    if (entries.size() == 1)
        return L"В папке результатов «" + shownFolder + L"» лежит отложенный файл " + describe(entries[0])
            + L". Новые записи идут в новый файл; перенесите отложенный из папки, когда он больше не нужен.";
    std::wstring text = L"В папке результатов «" + shownFolder + L"» лежат отложенные файлы: ";
    // Five entries name the first three and then add the count 2.
    for (size_t i = 0; i < entries.size() && i < kNamedInNotice; ++i)
        text += (i > 0 ? L"; " : L"") + describe(entries[i]);
    if (entries.size() > kNamedInNotice)
        text += L" и ещё " + std::to_wstring(entries.size() - kNamedInNotice);
    return text + L". Новые записи идут в новый файл; перенесите отложенные из папки, когда они больше не нужны.";
}

} // namespace KeptAside
