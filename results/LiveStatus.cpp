// The live status file: its text (format and parse), the names it lives under, and the thread
// that keeps it on the disk.

#include "results/LiveStatus.h"

#include "platform/Text.h"
#include "results/ResultsFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every status file starts with this word and the version ("tirlan-live 1"); ParseLiveStatus
// refuses text that does not.
constexpr std::string_view kMagic = "tirlan-live ";

// Indexed by the LiveStage value, so the order must stay that of the enum: LiveStageWord reads by
// index, and ParseLiveStatus turns a found word's position back into the enum.
constexpr std::array<std::string_view, 5> kStageWords { "instruction", "puzzle", "praise", "finished", "unfinished" };

// Backslash escapes for the characters that would break a line: the name is the pupil's, any
// character may be in it.
std::string Escape(std::wstring_view text)
{
    std::string out;
    for (const wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        if (c == U'\\')
            out += "\\\\";
        else if (c == U'\n')
            out += "\\n";
        else if (c == U'\r')
            out += "\\r";
        else if (c == U'\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            constexpr char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[(c >> 4) & 0xF];
            out += digits[c & 0xF];
        } else
            out += WideToUtf8(std::wstring_view(&w, 1));
    }
    return out;
}

// Reverses Escape, gathering UTF-8 bytes and converting them at the end. A lone trailing
// backslash, an unknown escape letter, or a "\x" without two hex digits below 0x80 gives nullopt,
// which makes ParseLiveStatus refuse the whole file.
std::optional<std::wstring> Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // i is at the 'x' and two more characters must follow it, so a value ending in "\x4"
            // fails here.
            if (i + 2 >= text.size())
                return std::nullopt;
            unsigned value = 0;
            const char* first = text.data() + i + 1;
            const auto [end, ec] = std::from_chars(first, first + 2, value, 16);
            if (ec != std::errc() || end != first + 2 || value >= 0x80)
                return std::nullopt;
            out += static_cast<char>(value);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return Utf8ToWide(out);
}

template <class Int>
bool ParseNumber(std::string_view text, Int& value)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

} // namespace

// The stage must be one of the five enum values; there is no range check.
std::string_view LiveStageWord(LiveStage stage) { return kStageWords[static_cast<size_t>(stage)]; }

// Writes the version line, then every key in a fixed order, each line ending in "\n". The final
// newline matters: ParseLiveStatus treats a last line without one as a file cut off.
std::string FormatLiveStatus(const LiveStatus& s)
{
    std::string text = std::string(kMagic) + std::to_string(kLiveStatusVersion) + "\n";
    const auto line = [&text](std::string_view key, const std::string& value) {
        text.append(key).append("=").append(value).append("\n");
    };
    line("computer", Escape(s.computer));
    line("account", Escape(s.account));
    line("pid", std::to_string(s.pid));
    line("pupil", Escape(s.pupil));
    line("run-start", std::to_string(s.runStart));
    line("stage", std::string(LiveStageWord(s.stage)));
    line("puzzle", std::to_string(s.puzzle));
    line("placed", std::to_string(s.placed));
    line("pieces", std::to_string(s.pieces));
    line("drags", std::to_string(s.drags));
    line("extra-clicks", std::to_string(s.extraClicks));
    line("instruction-calls", std::to_string(s.instructionCalls));
    line("last-piece-moved", std::to_string(s.lastPieceMoved));
    line("run-end", std::to_string(s.runEnd));
    line("heartbeat", std::to_string(s.heartbeat));
    return text;
}

std::optional<LiveStatus> ParseLiveStatus(std::string_view text)
{
    // The first line must be exactly the magic word and this version: "tirlan-live 2" or
    // "tirlan-live 1x" gives nothing.
    const size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view first = text.substr(0, firstEnd);
    int version = 0;
    if (!first.starts_with(kMagic) || !ParseNumber(first.substr(kMagic.size()), version)
        || version != kLiveStatusVersion)
        return std::nullopt;

    LiveStatus s;
    // The keys that make a status: without any of them the file is not one.
    bool haveComputer = false, havePid = false, havePupil = false, haveStart = false, haveStage = false;
    size_t at = firstEnd + 1;
    // Each further line is "key=value". A line without "=", or a known key whose value does not
    // parse, refuses the whole file; a repeated key overwrites the earlier value.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return std::nullopt; // cut off in the middle of a line
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        bool ok = true;
        // Sets ok and the key's seen flag together, so a text key counts as present only when its
        // value unescapes.
        const auto text = [&](std::wstring& field, bool& seen) {
            const std::optional<std::wstring> v = Unescape(value);
            ok = v.has_value();
            if (ok)
                field = *v;
            seen = ok;
        };
        // Counts and times must be whole non-negative numbers: "-1" parses but fails the sign
        // test.
        const auto count = [&](int& field) { ok = ParseNumber(value, field) && field >= 0; };
        const auto time = [&](int64_t& field) { ok = ParseNumber(value, field) && field >= 0; };
        bool ignored = false;
        if (key == "computer")
            text(s.computer, haveComputer);
        else if (key == "account")
            text(s.account, ignored);
        else if (key == "pupil")
            text(s.pupil, havePupil);
        else if (key == "pid") {
            // The pid must be positive; zero is refused like a garbled value.
            ok = ParseNumber(value, s.pid) && s.pid > 0;
            havePid = ok;
        } else if (key == "run-start") {
            time(s.runStart);
            haveStart = ok;
        } else if (key == "stage") {
            // The word must match an entry of kStageWords exactly, and its index becomes the enum
            // value: "praise" gives LiveStage::Praise.
            const auto found = std::find(kStageWords.begin(), kStageWords.end(), value);
            ok = found != kStageWords.end();
            if (ok)
                s.stage = static_cast<LiveStage>(found - kStageWords.begin());
            haveStage = ok;
        } else if (key == "puzzle")
            ok = ParseNumber(value, s.puzzle) && s.puzzle >= 0 && s.puzzle <= 3;
        else if (key == "placed")
            count(s.placed);
        else if (key == "pieces")
            count(s.pieces);
        else if (key == "drags")
            count(s.drags);
        else if (key == "extra-clicks")
            count(s.extraClicks);
        else if (key == "instruction-calls")
            count(s.instructionCalls);
        else if (key == "last-piece-moved")
            time(s.lastPieceMoved);
        else if (key == "run-end")
            time(s.runEnd);
        else if (key == "heartbeat")
            time(s.heartbeat);
        // Keys of later versions of version 1 are skipped.
        if (!ok)
            return std::nullopt;
    }
    // All five required keys must have appeared, and a file claiming more placed pieces than
    // pieces (placed=10, pieces=9) is refused. Optional keys that are absent keep their zero
    // defaults.
    if (!haveComputer || !havePid || !havePupil || !haveStart || !haveStage || s.placed > s.pieces)
        return std::nullopt;
    return s;
}

std::wstring ThisComputerName()
{
    std::array<char, 256> name {};
    // One byte is held back from gethostname, so the zero-filled array still ends in a terminator
    // when the name is cut; a failure or an empty name gives "localhost".
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0')
        return L"localhost";
    return Utf8ToWide(name.data());
}

std::wstring ThisAccountName()
{
    // The login name of the effective user first, then $USER, then the bare number of the uid,
    // such as "1000".
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return Utf8ToWide(entry->pw_name);
    if (const char* user = std::getenv("USER"); user != nullptr && user[0] != '\0')
        return Utf8ToWide(user);
    return std::to_wstring(::geteuid());
}

// Replaces '/', control bytes and DEL byte by byte in the UTF-8 name: "class/07" with pid 4242
// gives "class_07-4242".
std::string LiveStatusFileName(std::wstring_view computer, int64_t pid)
{
    std::string name = WideToUtf8(computer);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    // Hidden names are the writer's temporaries.
    if (name.empty() || name[0] == '.')
        name.insert(name.begin(), '_');
    // An empty name gives "_-4242" and ".host" gives "_.host-4242", so a status name never begins
    // with '.' like the writer's ".<name>.tmp" temporaries.
    return name + "-" + std::to_string(pid);
}

// ---- the writer ----

LiveStatusWriter::LiveStatusWriter(fs::path resultsFolder)
    : folder(std::move(resultsFolder) / kLiveStatusFolder)
    , computer(ThisComputerName())
    , account(ThisAccountName())
    , pid(static_cast<int64_t>(::getpid()))
{
    // The file name is fixed for the writer's life, from the host name and pid read once in the
    // initializers.
    file = folder / LiveStatusFileName(computer, pid);
    // The thread starts only once file is set, since Run's writes and removal use it.
    thread = std::thread([this] { Run(); });
    // Named before anyone can look: a debugger, ps -L or a test tells it apart at once.
    ::pthread_setname_np(thread.native_handle(), kThreadName);
}

// stopping is set under the lock so that the thread's wait sees it, then the thread is joined. Run
// leaves its loop without writing a state still pending and removes the file.
LiveStatusWriter::~LiveStatusWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

// Copies the whole status and puts this process's computer, account and pid over the caller's. A
// second Publish before the thread gets to it replaces the first, so only the newest state is
// written.
void LiveStatusWriter::Publish(const LiveStatus& status)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = status;
        pending->computer = computer;
        pending->account = account;
        pending->pid = pid;
        dirty = true;
    }
    wake.notify_all();
}

// With nothing pending and nothing waiting to be written, the file is already gone or was never
// written, so the thread is not woken.
void LiveStatusWriter::Withdraw()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!pending && !dirty)
            return;
        pending.reset();
        dirty = true;
    }
    wake.notify_all();
}

// busy covers the time the thread writes with the lock released; without it WaitIdle could return
// after dirty was cleared but before the file reached the disk.
void LiveStatusWriter::WaitIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return (!dirty && !busy) || stopping; });
}

int LiveStatusWriter::FailedWrites() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return failedWrites;
}

void LiveStatusWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // A heartbeat when nothing changed for a while: the same state, a new time.
        const bool changed = wake.wait_for(lock, std::chrono::seconds(kLiveHeartbeatSeconds),
            [this] { return dirty || stopping; });
        // A stop wins over a pending change.
        if (stopping)
            break;
        // A timeout with no state (withdrawn or never published) needs no file; a timeout with one
        // rewrites the same state with a new heartbeat. So a live file is rewritten about 30
        // seconds after its last write at the latest.
        if (!changed && !pending)
            continue;
        // The state is copied and dirty cleared under the lock, then the lock is dropped for the
        // disk work so Publish never waits for it; a Publish during the write sets dirty again,
        // and the next round writes it.
        std::optional<LiveStatus> state = pending;
        dirty = false;
        busy = true;
        lock.unlock();
        bool ok = true;
        if (state) {
            // The heartbeat is set on the copy only, at the moment of writing.
            state->heartbeat = NowSeconds();
            ok = WriteFile(FormatLiveStatus(*state));
        } else {
            // An absent state (after Withdraw) removes the file; a failed removal is not counted.
            RemoveFile();
        }
        lock.lock();
        busy = false;
        if (!ok)
            ++failedWrites;
        idle.notify_all();
    }
    lock.unlock();
    // The file goes once the loop ends, with the lock released, and idle is woken so that a
    // WaitIdle caller is not left blocked.
    RemoveFile();
    lock.lock();
    idle.notify_all();
}

bool LiveStatusWriter::WriteFile(const std::string& text)
{
    // The folder is shared by every pupil's account: it takes the results folder's
    // permissions (a group folder stays writable for the group, whatever the umask).
    struct stat parent {};
    // Only a folder this call created gets permission bits copied from the results folder (07777
    // keeps setgid and sticky too); a folder that already existed is left as it is.
    if (::mkdir(folder.c_str(), 0777) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0)
        ::chmod(folder.c_str(), parent.st_mode & 07777);

    // The temporary sits in the same folder, so the rename replaces the status file in one step
    // and a reader sees the old or the new text whole.
    const fs::path temporary = folder / ("." + file.filename().string() + ".tmp");
    // O_NOFOLLOW makes open fail if the temporary's name is a symbolic link; O_TRUNC clears a
    // temporary left by an earlier failed write.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    // The teacher's account reads it, whatever this account's umask.
    ::fchmod(fd, 0644);
    bool ok = ResultsFile::WriteAll(fd, text) == 0;
    if (::close(fd) != 0)
        ok = false;
    // A failed write, close or rename unlinks the temporary and returns false, which Run counts in
    // failedWrites.
    if (ok && ::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

// A failed unlink, such as when no file was written yet, is ignored.
void LiveStatusWriter::RemoveFile() { ::unlink(file.c_str()); }
