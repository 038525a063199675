#pragma once
// The file operations under the results record: reading a whole file, replacing a file so
// that it reaches the disk whole or not at all, and moving an unusable file out of the way
// without touching any other file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

struct flock;

namespace ResultsFile {

enum class ReadResult { Read, Absent, Unreadable };

// Writes all of `bytes` to `fd`, going on after interruptions; 0 or the errno.
int WriteAll(int fd, std::string_view bytes);

// Flushes the entries of `folder` (a rename in it) to the disk; a folder that cannot be
// opened is left as it is.
void SyncFolder(const std::filesystem::path& folder);

// Reads the whole regular file at `path` into `bytes`. Absent when there is no entry at the
// path (or a part of its folder is missing or not a folder); Unreadable for anything else
// that stops the read, a folder in place of the file included. `error` gets the errno.
ReadResult ReadWhole(const std::filesystem::path& path, std::string& bytes, int& error);

// Writes `bytes` to a new file beside `path`, flushes it to the disk and renames it over
// `path`. On failure the old file is untouched, nothing is left behind and the errno is
// returned; 0 means success. A symbolic link at `path` is followed, not replaced. After a
// success, temporaries that earlier saves of `path` left when their process died are removed.
// The new file keeps the old one's mode and group; in a folder its group may write, it is
// readable and writable for the group whatever the umask.
int ReplaceWhole(const std::filesystem::path& path, const std::string& bytes);

// Renames the entry at `path` to a name beside it with the local date and time of `now`
// before the extension ("name 2009-01-01 09-05-00.xls"), adding " (2)", " (3)" ... when that
// name is taken. Never replaces an existing entry. Returns the new path, or nothing with
// `error` set.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path, int64_t now, int& error);

// The hidden lock file beside `path`: ".<name>.lock".
std::filesystem::path LockPathFor(const std::filesystem::path& path);

// An exclusive lock on the lock file of a workbook, held while the object lives. It is a POSIX
// record lock, so copies of the program on other computers that share the folder (over a
// file system that supports locks) wait for it as well as copies on this one; threads of one
// process wait for each other too. The lock file itself is left in place: removing it would
// let a waiting copy lock a file that a new copy no longer sees.
class WorkbookLock {
public:
    // Waits at most `wait` for the lock of `path`'s lock file. Null with `error` set when the
    // lock file cannot be opened or made (its errno) or the wait ran out (ETIMEDOUT).
    static std::unique_ptr<WorkbookLock> Acquire(
        const std::filesystem::path& path, std::chrono::milliseconds wait, int& error);
    ~WorkbookLock();
    WorkbookLock(const WorkbookLock&) = delete;
    WorkbookLock& operator=(const WorkbookLock&) = delete;

private:
    WorkbookLock(std::unique_lock<std::mutex> inProcess, int fd);
    std::unique_lock<std::mutex> inProcess;
    int fd { -1 };
};

// The call that takes a record lock (fcntl by default). Tests put in one that excludes nobody
// or that the file system refuses (ENOLCK), as some network file systems do; set it before
// any thread starts.
using LockCall = int (*)(int fd, int command, struct flock* lock);
void SetLockCallForTesting(LockCall call);

// What tells one version of a file from another: a save renames a new file over the old one,
// so a changed file has another inode, size or time.
struct FileIdentity {
    uint64_t device { 0 };
    uint64_t inode { 0 };
    int64_t size { -1 };
    int64_t modifiedNs { 0 };
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of the file at `path` (symbolic links followed); nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// A few words on an errno for the screen.
std::wstring ErrorText(int error);

// Whether `error` says that this account may not do what it tried (EACCES, EPERM).
bool IsPermissionError(int error);
// The login name of the account `owner`; "с номером <uid>" when the system knows none.
std::wstring OwnerName(uid_t owner);
// The sentence for a results file at `path` (shown as `shownPath`) that this account may not
// read or replace: it names the account the file belongs to.
std::wstring NoAccessText(const std::filesystem::path& path, const std::wstring& shownPath);

} // namespace ResultsFile
