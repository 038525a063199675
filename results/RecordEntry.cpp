/*
 * Turns a recorded entry into one self-checking text line and back: a payload of tab-separated
 * fields, each escaped so that it holds no tab or line break, preceded by its CRC-32 as eight
 * lowercase hex digits and a space. An entry line is "row", id, workbook path, pupil name, row
 * count, then "E" for each empty row or "R" with label, value and type; a done mark is "done" and
 * an id. DecodeRecordLine accepts a line only when the checksum matches and every field checks.
 * NewRecordEntryId makes the ids, and RecordSteps passes named steps to an atomic hook that a test
 * may set.
 */
#include "results/RecordEntry.h"

#include "platform/Text.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

constexpr char kSeparator = '\t';

// Only backslash, tab, newline and carriage return change, so a field can never split on the
// separator or end the line: a tab inside a name becomes the two characters "\t".
std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Any other escape letter, or a backslash at the very end, makes the field unreadable, and with it
// the whole line.
std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string Field(std::wstring_view text) { return Escaped(WideToUtf8(text)); }

// Always returns at least one field: "" gives one empty field, and "a\t" gives "a" and "".
std::vector<std::string_view> Split(std::string_view text)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find(kSeparator, start);
        fields.push_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

std::string WithChecksum(const std::string& payload)
{
    char crc[16];
    // "%08x " takes nine characters plus the terminator, within the 16-byte buffer; the result is
    // "<crc> <payload>\n".
    std::snprintf(crc, sizeof crc, "%08x ", RecordChecksum(payload));
    return crc + payload + "\n";
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "host";
    // Only letters, digits and '-' stay, so that the id is a plain file name.
    std::string out;
    // Characters other than letters, digits and '-' become '-', and the name stops at 40
    // characters: "class.07" gives "class-07", so the host part adds no '.' to the id.
    for (const char* p = name; *p != '\0' && out.size() < 40; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out += plain ? c : '-';
    }
    return out;
}

// Read by the record's worker while a test may set it.
std::atomic<RecordSteps::Hook> stepHook { nullptr };

} // namespace

std::string NewRecordEntryId()
{
    // The process's identity: its start time (wall clock, microseconds), the computer's name
    // and the process id, taken anew in a forked child, which must not repeat its parent's
    // ids; a counter tells the process's entries apart.
    struct Identity {
        pid_t pid { -1 };
        std::string start {};
        std::string host {};
    };
    static std::mutex lock;
    static Identity identity;
    static unsigned counter = 0;
    std::string start, host;
    unsigned serialNumber = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The identity is made on the first call and again whenever getpid differs from the stored
        // pid, which is how a forked child gets its own start time and pid; the counter carries on
        // and is not reset.
        if (identity.pid != ::getpid()) {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            const auto micros = static_cast<unsigned long long>(now.tv_sec) * 1000000ULL
                + static_cast<unsigned long long>(now.tv_nsec / 1000);
            char text[64];
            std::snprintf(text, sizeof text, "%016llx", micros);
            identity.pid = ::getpid();
            identity.start = text;
            identity.host = HostName() + "-" + std::to_string(identity.pid);
        }
        start = identity.start;
        host = identity.host;
        serialNumber = counter++;
    }
    // The entry's own time (seconds) tells a workbook whether the entry is older than the
    // list of entries it holds (ResultsWorkbook::Fold).
    char serial[40];
    // The counter in at least six decimal digits, a '.', then the current time in ten hex digits.
    // A whole id reads "<16 hex>.000000.<10 hex>.class-07-4242": the '.' at index 16 and a length
    // of at least 26 are what IsRecordEntryId checks.
    std::snprintf(serial, sizeof serial, "%06u.%010llx", serialNumber, static_cast<unsigned long long>(std::time(nullptr)));
    return start + "." + serial + "." + host;
}

bool IsRecordEntryId(std::string_view id)
{
    // Length 26 to 120, a '.' right after the 16-character start time, and only letters, digits,
    // '-' and '.', so no '/' or space can reach a file name built from an id.
    if (id.size() < 26 || id.size() > 120 || id[16] != '.')
        return false;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

uint32_t RecordChecksum(std::string_view bytes)
{
    // The table of the common reflected CRC-32 (polynomial 0xEDB88320, start and final value all
    // ones), built once on the first call; RecordChecksum("123456789") gives 0xcbf43926.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char b : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string EncodeRecordEntry(const RecordEntry& entry)
{
    std::string payload = "row";
    // A valid id holds none of the escaped characters, so escaping leaves it as it is.
    payload += kSeparator + Escaped(entry.id);
    payload += kSeparator + Field(entry.workbookPath);
    payload += kSeparator + Field(entry.pupilName);
    // The row count tells the decoder how many row groups to expect, so that extra or missing
    // fields reject the line.
    payload += kSeparator + std::to_string(entry.rows.size());
    for (const RecordRow& row : entry.rows) {
        if (row.empty) {
            payload += kSeparator;
            payload += "E";
        } else {
            payload += kSeparator;
            payload += "R";
            payload += kSeparator + Field(row.label);
            payload += kSeparator + Field(row.value);
            payload += kSeparator + Field(row.type);
        }
    }
    return WithChecksum(payload);
}

std::string EncodeDoneMark(const std::string& id) { return WithChecksum("done" + std::string(1, kSeparator) + id); }

RecordLine DecodeRecordLine(std::string_view line)
{
    RecordLine result;
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    // One trailing newline is dropped first; then the line needs eight hex digits, a space and at
    // least one payload byte.
    if (line.size() < 10 || line[8] != ' ')
        return result;
    uint32_t stored = 0;
    for (size_t i = 0; i < 8; ++i) {
        const char c = line[i];
        // Only lowercase hex is accepted, matching what "%08x" writes.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return result;
        stored = stored << 4 | static_cast<uint32_t>(digit);
    }
    const std::string_view payload = line.substr(9);
    // The checksum covers the payload after the space, so a changed byte or a line cut short fails
    // here and returns the default-constructed RecordLine.
    if (RecordChecksum(payload) != stored)
        return result;

    const std::vector<std::string_view> fields = Split(payload);
    if (fields[0] == "done" && fields.size() == 2 && IsRecordEntryId(fields[1])) {
        result.kind = RecordLine::Kind::Done;
        result.doneId = std::string(fields[1]);
        return result;
    }
    if (fields[0] != "row" || fields.size() < 5)
        return result;
    RecordEntry entry;
    const auto id = Unescaped(fields[1]);
    const auto path = Unescaped(fields[2]);
    const auto pupil = Unescaped(fields[3]);
    // The workbook path must not be empty; the pupil name may be.
    if (!id || !path || !pupil || !IsRecordEntryId(*id) || path->empty())
        return result;
    entry.id = *id;
    entry.workbookPath = Utf8ToWide(*path);
    entry.pupilName = Utf8ToWide(*pupil);
    size_t count = 0;
    // Digits only. The check before each digit bounds the count: "10009" passes, "10010" fails at
    // its last digit. An empty field gives zero rows.
    for (char c : fields[4]) {
        if (c < '0' || c > '9' || count > 1000)
            return result;
        count = count * 10 + static_cast<size_t>(c - '0');
    }
    size_t at = 5;
    for (size_t r = 0; r < count; ++r) {
        if (at >= fields.size())
            return result;
        // An "E" row takes one field and an "R" row four; a missing or unknown marker fails the
        // line.
        if (fields[at] == "E") {
            entry.rows.push_back(RecordRow { true, {}, {}, {} });
            ++at;
            continue;
        }
        if (fields[at] != "R" || at + 4 > fields.size())
            return result;
        const auto label = Unescaped(fields[at + 1]);
        const auto value = Unescaped(fields[at + 2]);
        const auto type = Unescaped(fields[at + 3]);
        if (!label || !value || !type)
            return result;
        entry.rows.push_back(RecordRow { false, Utf8ToWide(*label), Utf8ToWide(*value), Utf8ToWide(*type) });
        at += 4;
    }
    // Fields left over after the counted rows reject the line as well.
    if (at != fields.size())
        return result;
    result.kind = RecordLine::Kind::Entry;
    result.entry = std::move(entry);
    return result;
}

namespace RecordSteps {

void SetHook(Hook hook) { stepHook = hook; }

void Reached(const char* step)
{
    // The hook is loaded once, so a SetHook from another thread between the test and the call
    // cannot leave a null to be called.
    if (const Hook hook = stepHook.load(); hook != nullptr)
        hook(step);
}

} // namespace RecordSteps
