#pragma once
// One recording moment of one pupil (a start row, the two counters, the closing rows) as it
// travels from the game to the workbook: first into the account's journal, then into a drop
// file of its own in the results folder, then folded into the workbook (results/README.md).
//
// Every entry carries an id that no other copy of the program, on this computer or another,
// can choose: "<process start, µs, 16 hex>.<counter>.<entry time, s, 10 hex>.<computer>-<pid>".
// Ids of one process sort in the order it recorded its entries, and earlier processes first.
//
// An entry is stored as one line of text with a checksum, so that a line cut short or damaged
// on the disk is recognised and skipped instead of misread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordRow {
    bool empty { false };
    std::wstring label {};
    std::wstring value {};
    std::wstring type {};
    friend bool operator==(const RecordRow&, const RecordRow&) = default;
};

struct RecordEntry {
    std::string id {};
    // The workbook the rows belong in, as a full path.
    std::wstring workbookPath {};
    std::wstring pupilName {};
    std::vector<RecordRow> rows {};
    friend bool operator==(const RecordEntry&, const RecordEntry&) = default;
};

// A new id for an entry of this process (thread-safe).
std::string NewRecordEntryId();
// Whether `id` has the form NewRecordEntryId gives: it is then safe as a file name.
bool IsRecordEntryId(std::string_view id);

// The CRC-32 (IEEE) of `bytes`.
uint32_t RecordChecksum(std::string_view bytes);

// The entry as one line: "<crc> row <fields>\n", fields separated by tabs and escaped.
std::string EncodeRecordEntry(const RecordEntry& entry);
// "<crc> done <id>\n": the entry with that id has reached the results folder.
std::string EncodeDoneMark(const std::string& id);

// What one stored line holds: an entry, a done mark, or nothing usable (damaged).
struct RecordLine {
    enum class Kind { Damaged, Entry, Done };
    Kind kind { Kind::Damaged };
    RecordEntry entry {};
    std::string doneId {};
};
// Decodes one line (without its line break).
RecordLine DecodeRecordLine(std::string_view line);

// Points between the steps of moving an entry to the workbook, named for tests that stop or
// slow a process there ("journal-written", "drop-written", "journal-done", "workbook-read",
// "workbook-replaced", "drop-removed"). Nothing happens at them unless a test installed a hook.
namespace RecordSteps {
using Hook = void (*)(const char* step);
void SetHook(Hook hook);
void Reached(const char* step);
} // namespace RecordSteps
