/*
 * Keeps one append-only journal file for each running copy of the program and reads the journal
 * files of other copies. Open creates the file lazily, under a fresh entry id, and takes an
 * exclusive flock that it holds until the object is destroyed or the file is removed. Append and
 * MarkDone write through Write, which syncs each line to disk. They also track in openIds the ids
 * without a done mark, which RemoveIfAllDone consults. Parse turns a file's bytes into its open
 * entries. AdoptEnded and WaitingRows use Parse on other copies' files; AdoptEnded only touches
 * files whose lock it can take.
 */
#include "results/RecordJournal.h"

#include "platform/Debug.h"
#include "platform/Text.h"
#include "results/ResultsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "journal-";
constexpr const char* kSuffix = ".log";

// The name must be strictly longer than prefix plus suffix, so "journal-.log" is rejected. Files
// kept aside as "….log.damaged-<time>" no longer end in ".log", so they are never adopted or
// counted again.
bool IsJournalName(const std::string& name)
{
    const std::string prefix = kPrefix, suffix = kSuffix;
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// Relative values of XDG_STATE_HOME or HOME are ignored. The passwd entry is the last resort. An
// empty result makes Open fail with ENOENT, so nothing is journalled.
fs::path RecordJournal::DefaultFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return fs::path(state) / "tirlan";
    fs::path home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/')
        home = h;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        home = entry->pw_dir;
    if (home.empty())
        return {};
    return home / ".local" / "state" / "tirlan";
}

RecordJournal::RecordJournal(fs::path journalFolder) : folder(std::move(journalFolder)) { }

RecordJournal::~RecordJournal()
{
    if (fd >= 0)
        ::close(fd);
}

// Returns 0 at once once a file is held. Otherwise it returns 0 or an errno, and fd stays -1 on
// failure, so the next Write tries again with a new id.
int RecordJournal::Open()
{
    if (fd >= 0)
        return 0;
    if (folder.empty())
        return ENOENT;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The journal names pupils: it is the account's own.
    ::chmod(folder.c_str(), 0700);
    // Named by an id of its own, so that no other journal opens it.
    const fs::path path = folder / (kPrefix + NewRecordEntryId() + kSuffix);
    // O_NOFOLLOW refuses a symlink planted at the path. 0600 matches the 0700 folder.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return errno;
    // Held while this copy runs: a copy that starts later leaves the file alone.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    // fd and file are set only once the lock is held, so a half-opened file is never written.
    fd = descriptor;
    file = path;
    // Syncing the directory makes the new file's name itself survive a crash, not just its
    // contents.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

int RecordJournal::Write(const std::string& line)
{
    if (const int error = Open(); error != 0)
        return error;
    if (const int error = ResultsFile::WriteAll(fd, line); error != 0)
        return error;
    // fdatasync before reporting success: a 0 from Append means the line is on the disk.
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

int RecordJournal::Append(const RecordEntry& entry)
{
    const int error = Write(EncodeRecordEntry(entry));
    // The id counts as open only when its line was written, and stays open if its done mark fails.
    // RemoveIfAllDone then keeps the file.
    if (error == 0)
        openIds.insert(entry.id);
    return error;
}

int RecordJournal::MarkDone(const std::string& id)
{
    const int error = Write(EncodeDoneMark(id));
    if (error == 0)
        openIds.erase(id);
    return error;
}

// Done marks are gathered over the whole file before filtering, so their position does not matter.
// A repeated entry keeps its first copy. Example: E(a), E(b), D(a), E(b) gives open = [b]. A last
// line without a line break is still decoded; if it was cut short, its checksum fails and it
// counts as damaged.
RecordJournal::Contents RecordJournal::Parse(std::string_view bytes)
{
    Contents contents;
    std::vector<RecordEntry> entries;
    std::set<std::string> done;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        const std::string_view line
            = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? bytes.size() : end + 1;
        if (line.empty())
            continue;
        RecordLine decoded = DecodeRecordLine(line);
        switch (decoded.kind) {
        case RecordLine::Kind::Entry:
            entries.push_back(std::move(decoded.entry));
            break;
        case RecordLine::Kind::Done:
            done.insert(decoded.doneId);
            break;
        case RecordLine::Kind::Damaged:
            contents.damaged = true;
            break;
        }
    }
    std::set<std::string> seen;
    for (RecordEntry& entry : entries) {
        if (done.count(entry.id) == 0 && seen.insert(entry.id).second)
            contents.open.push_back(std::move(entry));
    }
    return contents;
}

std::vector<RecordEntry> RecordJournal::AdoptEnded()
{
    std::map<std::string, RecordEntry> adopted;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        if (path == file || !IsJournalName(path.filename().string()))
            continue;
        // Opened read-write only to take the lock. The contents are read again by path.
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // A journal still locked belongs to a copy that runs.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            continue;
        }
        std::string bytes;
        int error = 0;
        if (ResultsFile::ReadWhole(path, bytes, error) != ResultsFile::ReadResult::Read) {
            ::close(descriptor);
            continue;
        }
        Contents contents = Parse(bytes);
        bool moved = true;
        for (RecordEntry& entry : contents.open) {
            // Into the own journal first: the old file goes only when its entries are safe here.
            if (Append(entry) != 0) {
                moved = false;
                break;
            }
            adopted.emplace(entry.id, std::move(entry));
        }
        if (moved) {
            if (contents.damaged) {
                // The current time keeps names of journals set aside at different moments apart.
                const std::string aside = path.string() + ".damaged-" + std::to_string(std::time(nullptr));
                DebugOutput("results journal " + path.string() + " had damaged lines; kept as " + aside);
                ::rename(path.c_str(), aside.c_str());
            } else {
                ::unlink(path.c_str());
            }
        }
        ::close(descriptor);
    }
    std::vector<RecordEntry> entries;
    // Iterating the map yields the entries in id order, whichever file they came from.
    for (auto& [id, entry] : adopted)
        entries.push_back(std::move(entry));
    return entries;
}

// Takes no locks, so journals of running and ended copies are both counted. Paths are compared
// after lexical normalisation. An entry found in two journals (say 3 rows, mid-adoption) adds 3
// once, through `counted`.
size_t RecordJournal::WaitingRows(const fs::path& folder, const fs::path& workbook)
{
    const fs::path wanted = workbook.lexically_normal();
    std::set<std::string> counted;
    size_t rows = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!IsJournalName(it->path().filename().string()))
            continue;
        std::string bytes;
        int error = 0;
        if (ResultsFile::ReadWhole(it->path(), bytes, error) != ResultsFile::ReadResult::Read)
            continue;
        for (const RecordEntry& entry : Parse(bytes).open) {
            if (fs::path(WideToUtf8(entry.workbookPath)).lexically_normal() != wanted || !counted.insert(entry.id).second)
                continue;
            rows += entry.rows.size();
        }
    }
    return rows;
}

void RecordJournal::RemoveIfAllDone()
{
    // fd < 0 means nothing was ever written, or the file is already gone.
    if (fd < 0 || !openIds.empty())
        return;
    ::unlink(file.c_str());
    ::close(fd);
    fd = -1;
    file.clear();
}
