#pragma once
// The live status of a running game, for the teacher's class view: a small text file in the
// hidden folder ".tirlan-live" of the results folder, named by computer and process only
// ("<computer>-<pid>"), never by the pupil. It is replaced whole (a temporary file renamed
// over it) at each change of stage and each dropped piece, and at least every 30 seconds as a
// heartbeat; it is removed when the game ends or when no named pupil is playing.
//
// The format is versioned plain text, UTF-8, one "key=value" line after the first:
//
//   tirlan-live 1
//   computer=class-07
//   account=pupil3
//   pid=4242
//   pupil=Петя Иванов            (\\, \n, \r, \t and \xHH for other control characters)
//   run-start=1795000000         (seconds since 1970, UTC)
//   stage=puzzle                 (instruction, puzzle, praise, finished, unfinished)
//   puzzle=2                     (1 to 3; 0 outside the puzzles)
//   placed=6
//   pieces=9
//   drags=14
//   extra-clicks=1
//   instruction-calls=0
//   last-piece-moved=1795000340  (0: no piece moved yet)
//   run-end=0                    (when the run finished or was left; 0 while at work)
//   heartbeat=1795000351         (when the file was written)
//
// A reader ignores keys it does not know; a file of a later version ("tirlan-live 2") or
// without the first line is not read as this one.
//
// LiveStatusWriter writes on a thread of its own: the game's calls only store the newest
// state and wake it, so no frame ever waits for the folder. A folder that cannot be written
// costs the class view this game's line and nothing else.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

inline constexpr int kLiveStatusVersion = 1;
// The hidden folder inside the results folder.
inline constexpr const char* kLiveStatusFolder = ".tirlan-live";
// The longest time between two writes of a running game's file.
inline constexpr int kLiveHeartbeatSeconds = 30;

enum class LiveStage { Instruction, Puzzle, Praise, Finished, Unfinished };

struct LiveStatus {
    std::wstring computer {};
    std::wstring account {};
    int64_t pid { 0 };
    std::wstring pupil {};
    int64_t runStart { 0 };
    LiveStage stage { LiveStage::Instruction };
    int puzzle { 0 };
    int placed { 0 };
    int pieces { 0 };
    int drags { 0 };
    int extraClicks { 0 };
    int instructionCalls { 0 };
    int64_t lastPieceMoved { 0 };
    int64_t runEnd { 0 };
    int64_t heartbeat { 0 };
    friend bool operator==(const LiveStatus&, const LiveStatus&) = default;
};

// The file's text for `status`.
std::string FormatLiveStatus(const LiveStatus& status);
// The status a file's text holds; nothing for a damaged, foreign or newer-version file.
std::optional<LiveStatus> ParseLiveStatus(std::string_view text);

// The stage's key word in the file ("puzzle").
std::string_view LiveStageWord(LiveStage stage);

// This computer's name (the host name), and this account's login name.
std::wstring ThisComputerName();
std::wstring ThisAccountName();
// The file name of this process's status: "<computer>-<pid>", with any character that could
// not stand in a file name replaced by "_".
std::string LiveStatusFileName(std::wstring_view computer, int64_t pid);

class LiveStatusWriter {
public:
    // The name the writer thread carries (at most 15 bytes).
    static constexpr const char* kThreadName = "tirlan-live";
    // Keeps the status of this process in `resultsFolder`/.tirlan-live/. Starts its thread.
    explicit LiveStatusWriter(std::filesystem::path resultsFolder);
    // Stops the thread and removes the file.
    ~LiveStatusWriter();
    LiveStatusWriter(const LiveStatusWriter&) = delete;
    LiveStatusWriter& operator=(const LiveStatusWriter&) = delete;

    // The newest state of the game; the thread writes it soon after (the computer, account,
    // pid and heartbeat fields are filled in here). Never waits for the disk.
    void Publish(const LiveStatus& status);
    // No named pupil plays any more: the file goes.
    void Withdraw();

    const std::filesystem::path& FilePath() const { return file; }
    // For tests: waits until everything published so far has been written or given up.
    void WaitIdle();
    // How many writes failed (the folder could not take the file).
    int FailedWrites() const;

private:
    void Run();
    // Writes `text` to the file through a temporary beside it; false when that failed.
    bool WriteFile(const std::string& text);
    void RemoveFile();

    std::filesystem::path folder;
    std::filesystem::path file;
    std::wstring computer;
    std::wstring account;
    int64_t pid { 0 };

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<LiveStatus> pending {};  // the newest state; absent after Withdraw
    bool dirty { false };                  // pending (or its absence) is not on the disk yet
    bool busy { false };                   // the thread is writing
    bool stopping { false };
    int failedWrites { 0 };
    std::thread thread;
};
