#include "results/ResultsFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace ResultsFile {

int WriteAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {

// Closes a descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : fd(descriptor) { }
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }
    // Closes now; returns the errno of a failed close, else 0.
    int Close()
    {
        if (fd < 0)
            return 0;
        const int result = ::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd { -1 };
};

fs::path FolderOf(const fs::path& path)
{
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Renames without replacing: EEXIST when `to` is taken.
int RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot rename atomically without replacing: check, then rename.
    struct stat taken;
    if (::lstat(to.c_str(), &taken) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// ".<name>.tmp-": how the temporaries of saves of `path` begin. Built by appending: GCC 12
// misreads "." + name in optimised builds as an overlapping copy.
std::string TemporaryPrefix(const fs::path& path)
{
    std::string prefix = ".";
    prefix += path.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// Removes the temporaries of earlier saves of `path` whose process has ended (a save killed
// between writing and renaming leaves one). Temporaries of running processes stay.
void RemoveStaleTemporaries(const fs::path& folder, const fs::path& path)
{
    const std::string prefix = TemporaryPrefix(path);
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid()))
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            struct stat info;
            if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ::unlink(it->path().c_str());
        }
    }
}

// Gives the new file `fd` that will replace `path` the old file's mode and group; in a folder
// its group may write (a class's shared folder), read and write for the group as well, whatever
// this account's umask: another pupil's account must be able to read and replace it.
void SetSharedMode(int fd, const fs::path& path, const fs::path& folder)
{
    struct stat created;
    if (::fstat(fd, &created) != 0)
        return;
    mode_t mode = created.st_mode & 07777;  // 0666 less the umask
    gid_t group = created.st_gid;
    struct stat old;
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing) {
        mode = old.st_mode & 07777;
        group = old.st_gid;
    }
    struct stat place;
    if (::stat(folder.c_str(), &place) == 0 && (place.st_mode & S_IWGRP) != 0) {
        mode |= S_IRGRP | S_IWGRP;
        // The folder's group (a setgid folder gives it anyway) unless the file had another.
        if (!replacing)
            group = place.st_gid;
    }
    // A group this account is not in cannot be given; the file then keeps the account's own.
    if (group != created.st_gid)
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), group));
    if (mode != (created.st_mode & 07777))
        ::fchmod(fd, mode);
}

} // namespace

ReadResult ReadWhole(const fs::path& path, std::string& bytes, int& error)
{
    bytes.clear();
    error = 0;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        error = errno;
        return (error == ENOENT || error == ENOTDIR) ? ReadResult::Absent : ReadResult::Unreadable;
    }
    struct stat info;
    if (::fstat(file.Get(), &info) != 0) {
        error = errno;
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return ReadResult::Unreadable;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            bytes.clear();
            return ReadResult::Unreadable;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return ReadResult::Read;
}

int ReplaceWhole(const fs::path& requested, const std::string& bytes)
{
    fs::path path = requested;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            path = resolved;
    }
    if (path.filename().empty())
        return EISDIR;

    // A name of our own beside the target, so that the rename stays within one file system.
    static std::atomic<unsigned> serial { 0 };
    const fs::path folder = FolderOf(path);
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = TemporaryPrefix(path);
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(serial++);
        temporary = folder / name;
        // 0666 less the umask, as for any new file; an existing file's mode is copied below.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    FileDescriptor file(fd);

    int error = 0;
    SetSharedMode(file.Get(), path, folder);
    error = WriteAll(file.Get(), bytes);
    if (error == 0 && ::fsync(file.Get()) != 0)
        error = errno;
    if (const int closeError = file.Close(); error == 0)
        error = closeError;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolder(folder);
    RemoveStaleTemporaries(folder, path);
    return 0;
}

std::optional<fs::path> KeepAside(const fs::path& path, int64_t now, int& error)
{
    const auto calendar = static_cast<time_t>(now);
    struct tm local {};
    if (::localtime_r(&calendar, &local) == nullptr)
        local = tm {};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    for (int copy = 1; copy < 1000; ++copy) {
        std::string name = stem + " " + stamp;
        if (copy > 1)
            name += " (" + std::to_string(copy) + ")";
        const fs::path kept = path.parent_path() / (name + extension);
        error = RenameNoReplace(path, kept);
        if (error == 0) {
            SyncFolder(FolderOf(path));
            return kept;
        }
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

fs::path LockPathFor(const fs::path& path)
{
    std::string name = ".";
    name += path.filename().string();
    name += ".lock";
    return path.parent_path() / name;
}

namespace {

// Threads of this process queue here first: a lock of the same file taken through another
// descriptor of the same process would not exclude them where record locks are per process.
// A plain mutex tried in steps: a timed wait (pthread_mutex_clocklock) is not seen by the
// thread checker, which then reports the unlock as foreign.
std::mutex& ProcessSaveMutex()
{
    static std::mutex mutex;
    return mutex;
}

int SystemLockCall(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

// Read by the record's worker while a test may set it.
std::atomic<LockCall> lockCall { SystemLockCall };

// Tries the record lock once: 0, EAGAIN while another holder has it, or the errno.
int TryLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    // Locks of the open file description, where the kernel has them; else per process (the
    // mutex above keeps this process's threads apart then).
    static std::atomic<bool> descriptionLocks { true };
    for (;;) {
        const int command = descriptionLocks ? F_OFD_SETLK : F_SETLK;
        if (lockCall.load()(fd, command, &lock) == 0)
            return 0;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EINVAL && descriptionLocks) {
            descriptionLocks = false;
            continue;
        }
        return error == EACCES ? EAGAIN : error;
    }
}

} // namespace

void SetLockCallForTesting(LockCall call) { lockCall = call != nullptr ? call : SystemLockCall; }

WorkbookLock::WorkbookLock(std::unique_lock<std::mutex> held, int descriptor)
    : inProcess(std::move(held)), fd(descriptor)
{
}

WorkbookLock::~WorkbookLock()
{
    // Closing the descriptor releases the record lock.
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<WorkbookLock> WorkbookLock::Acquire(const fs::path& path, std::chrono::milliseconds wait, int& error)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    error = 0;
    std::unique_lock<std::mutex> held(ProcessSaveMutex(), std::defer_lock);
    for (auto wait = std::chrono::milliseconds(1); !held.try_lock(); wait = std::min(wait * 2, std::chrono::milliseconds(20))) {
        if (Clock::now() >= deadline) {
            error = ETIMEDOUT;
            return nullptr;
        }
        std::this_thread::sleep_for(wait);
    }
    const fs::path lockPath = LockPathFor(path);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // Every account that shares the folder must be able to lock it, whatever the umask.
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0666) != 0666)
        ::fchmod(fd, 0666);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int result = TryLock(fd);
        if (result == 0)
            return std::unique_ptr<WorkbookLock>(new WorkbookLock(std::move(held), fd));
        if (result != EAGAIN) {
            ::close(fd);
            error = result;
            return nullptr;
        }
        if (Clock::now() >= deadline) {
            ::close(fd);
            error = ETIMEDOUT;
            return nullptr;
        }
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(pause,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) + std::chrono::milliseconds(1)));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

std::optional<FileIdentity> IdentityOf(const fs::path& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
        static_cast<int64_t>(info.st_size),
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

std::wstring OwnerName(uid_t owner)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr && found->pw_name[0] != '\0') {
        std::wstring name;
        for (const char* p = found->pw_name; *p != '\0'; ++p)
            name.push_back(static_cast<unsigned char>(*p) < 0x80 ? static_cast<wchar_t>(*p) : L'?');
        return name;
    }
    return L"с номером " + std::to_wstring(owner);
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

std::wstring NoAccessText(const fs::path& path, const std::wstring& shownPath)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || info.st_uid == ::geteuid())
        return L"У этой учётной записи нет доступа к файлу результатов «" + shownPath + L"».";
    return L"Файл результатов «" + shownPath + L"» принадлежит пользователю " + OwnerName(info.st_uid)
        + L", и у этой учётной записи нет к нему доступа.";
}

std::wstring ErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return L"нет такой папки";
    case ENOTDIR:
        return L"в пути файл вместо папки";
    case EISDIR:
        return L"на этом месте папка";
    case EACCES:
    case EPERM:
        return L"нет доступа";
    case EROFS:
        return L"диск только для чтения";
    case ENOSPC:
    case EDQUOT:
        return L"нет места на диске";
    case ENAMETOOLONG:
        return L"слишком длинное имя";
    case ETIMEDOUT:
        return L"файл занят другой копией программы";
    case ENOLCK:
        return L"папка не поддерживает блокировку файлов";
    default:
        return L"ошибка ввода-вывода";
    }
}

} // namespace ResultsFile
