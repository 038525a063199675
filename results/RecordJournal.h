#pragma once
// The account's own journal of recorded rows: a folder on the account's own disk
// ($XDG_STATE_HOME/tirlan/, ~/.local/state/tirlan/ by default) where each running copy of the
// program keeps one file, "journal-<an entry id>.log", locked (flock) while it runs.
//
// A row is appended there, with fsync, the moment it is recorded; once its entry has reached
// the results folder a done mark follows it. A copy that starts adopts the journals of copies
// that ended (their file is no longer locked): the entries without a done mark are appended to
// its own journal and the old file goes. A line cut short or damaged loses only itself; a
// journal that had such a line is kept aside as "<name>.damaged-<time>" instead of removed.
//
// Not thread-safe: one owner (the record's worker) calls it, except where stated.

#include "results/RecordEntry.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

class RecordJournal {
public:
    // The journal folder: $XDG_STATE_HOME/tirlan when that is an absolute path, else
    // ~/.local/state/tirlan; empty when there is no home.
    static std::filesystem::path DefaultFolder();

    // A journal in `folder` (made when the first entry is written).
    explicit RecordJournal(std::filesystem::path folder);
    ~RecordJournal();
    RecordJournal(const RecordJournal&) = delete;
    RecordJournal& operator=(const RecordJournal&) = delete;

    // Appends the entry and flushes it to the disk; 0 or the errno.
    int Append(const RecordEntry& entry);
    // Appends the done mark of `id`; 0 or the errno. A mark that is lost only means the entry
    // is delivered again, which the results folder recognises.
    int MarkDone(const std::string& id);

    // The entries of journals whose copy has ended, without a done mark, in id order. They
    // are in this journal now (appended), and the old files are gone or kept aside.
    std::vector<RecordEntry> AdoptEnded();

    // Removes the own file when every entry in it is done (at the end of the run).
    void RemoveIfAllDone();

    // The own file (empty until the first entry is written).
    const std::filesystem::path& File() const { return file; }
    const std::filesystem::path& Folder() const { return folder; }

    // What a journal file holds: its entries without a done mark in file order, and whether
    // any line was damaged.
    struct Contents {
        std::vector<RecordEntry> open {};
        bool damaged { false };
    };
    static Contents Parse(std::string_view bytes);

    // How many rows the journals in `folder` hold, not yet in the results folder, for the
    // workbook at `workbook` (of every copy of this account, running or ended; an entry that
    // stands in two journals while one copy adopts another's counts once). Only reads.
    static size_t WaitingRows(const std::filesystem::path& folder, const std::filesystem::path& workbook);

private:
    int Open();
    int Write(const std::string& line);

    std::filesystem::path folder;
    std::filesystem::path file {};
    int fd { -1 };
    std::set<std::string> openIds {};
};
