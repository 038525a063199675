// The live status file: its text read back, what a reader refuses, and the writer's thread
// keeping the file in the folder.

#include "ResultsTestSupport.h"

#include "results/LiveStatus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace results_test;

namespace {

// Every field is set, and the values fit the rules a reader checks: puzzle 2, 6 of 9 pieces
// placed, and times that run start, last move, heartbeat. The tests below change one field at a
// time from this.
LiveStatus Sample()
{
    LiveStatus s;
    s.computer = L"class-07";
    s.account = L"pupil3";
    s.pid = 4242;
    s.pupil = L"Петя Иванов";
    s.runStart = 1795000000;
    s.stage = LiveStage::Puzzle;
    s.puzzle = 2;
    s.placed = 6;
    s.pieces = 9;
    s.drags = 14;
    s.extraClicks = 1;
    s.instructionCalls = 2;
    s.lastPieceMoved = 1795000340;
    s.heartbeat = 1795000351;
    return s;
}

// Reads the file's bytes unchanged in binary mode, so the parser sees exactly what the writer
// left.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace

TEST(LiveStatusText, EveryFieldSurvivesTheFile)
{
    LiveStatus s = Sample();
    // Formatting and then parsing must give back an equal LiveStatus, field by field.
    EXPECT_EQ(ParseLiveStatus(FormatLiveStatus(s)), s);
    // A name is data: line breaks, backslashes, control characters and letters of any script.
    s.pupil = L"a\\n\nb\r\tc\x01\x7f=Әлия/../x";
    s.computer = L"pc\n2";
    s.stage = LiveStage::Unfinished;
    s.runEnd = 1795000400;
    const std::string text = FormatLiveStatus(s);
    // The raw line breaks in pupil and computer must be written as escapes, so the text keeps a
    // fixed 16 lines and none is split by the data.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_EQ(ParseLiveStatus(text), s);
}

TEST(LiveStatusText, DamagedForeignAndNewerFilesAreNotRead)
{
    const std::string good = FormatLiveStatus(Sample());
    // Replaces the first match of `from` in the good text, so each case breaks one rule and keeps
    // the rest; every `from` must occur in that text.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Range cases sit just past an edge: puzzle 4 where 2 is valid, and placed 10 against 9
    // pieces.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "empty", "" },
        { "no first line", good.substr(good.find('\n') + 1) },
        { "newer version", replaced("tirlan-live 1", "tirlan-live 2") },
        { "foreign magic", replaced("tirlan-live 1", "tirlan-dead 1") },
        { "cut in a line", good.substr(0, good.size() - 3) },
        { "line without =", replaced("drags=14", "drags14") },
        { "number with letters", replaced("drags=14", "drags=14x") },
        { "negative count", replaced("drags=14", "drags=-1") },
        { "huge number", replaced("pid=4242", "pid=99999999999999999999999") },
        { "zero pid", replaced("pid=4242", "pid=0") },
        { "unknown stage", replaced("stage=puzzle", "stage=napping") },
        { "puzzle out of range", replaced("puzzle=2", "puzzle=4") },
        { "more placed than pieces", replaced("placed=6", "placed=10") },
        { "bad escape", replaced("pupil=", "pupil=\\q") },
        { "escape at the end", replaced("pupil=Петя Иванов", "pupil=Петя\\") },
        { "short hex escape", replaced("pupil=Петя Иванов", "pupil=\\x4") },
        { "no pupil", replaced("pupil=Петя Иванов\n", "") },
        { "no stage", replaced("stage=puzzle\n", "") },
    };
    for (const auto& [name, text] : cases)
        EXPECT_FALSE(ParseLiveStatus(text).has_value()) << name;
    // Keys a later release adds to version 1 are skipped.
    EXPECT_EQ(ParseLiveStatus(good + "mood=cheerful\n"), Sample());
}

TEST(LiveStatusText, FileNamesAreComputerAndProcessOnly)
{
    // Characters such as '/' and line breaks become '_'; a leading dot gets a '_' before it, so
    // the file is not hidden; an empty name becomes '_'.
    EXPECT_EQ(LiveStatusFileName(L"class-07", 4242), "class-07-4242");
    EXPECT_EQ(LiveStatusFileName(L"a/b\nc", 7), "a_b_c-7");
    EXPECT_EQ(LiveStatusFileName(L".hidden", 7), "_.hidden-7");
    EXPECT_EQ(LiveStatusFileName(L"", 7), "_-7");
}

TEST(LiveStatusWriterThreads, KeepsTheNewestStateAndRemovesTheFileAtTheEnd)
{
    TempFolder folder;
    fs::path file;
    {
        // The writer writes on its own thread, so every check on the file below is made only after
        // WaitIdle.
        LiveStatusWriter writer(folder.path);
        file = writer.FilePath();
        EXPECT_EQ(file.parent_path(), folder.path / ".tirlan-live");
        EXPECT_EQ(file.filename().string(), LiveStatusFileName(ThisComputerName(), ::getpid()));
        LiveStatus s = Sample();
        // Ten publishes in a row; only the newest state, placed 9, has to reach the file.
        for (int placed = 0; placed <= 9; ++placed) {
            s.placed = placed;
            writer.Publish(s);
        }
        writer.WaitIdle();
        const std::optional<LiveStatus> read = ParseLiveStatus(ReadText(file));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->placed, 9);
        EXPECT_EQ(read->pupil, L"Петя Иванов");
        // The process's own identity, whatever the caller said.
        EXPECT_EQ(read->pid, ::getpid());
        EXPECT_EQ(read->computer, ThisComputerName());
        EXPECT_GT(read->heartbeat, 0);
        // Readable for the teacher's account; no temporary left.
        struct stat entry {};
        ASSERT_EQ(::stat(file.c_str(), &entry), 0);
        // The file is 0644: the owner can write it, and every other account can read it.
        EXPECT_EQ(entry.st_mode & 0777, 0644u);
        // Exactly one entry in the live folder means the write left no temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

        // No named pupil any more: the file goes, and comes back with the next one.
        writer.Withdraw();
        writer.WaitIdle();
        EXPECT_FALSE(fs::exists(file));
        writer.Publish(s);
        writer.WaitIdle();
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(writer.FailedWrites(), 0);
    }
    // Destroying the writer removes its file, just as Withdraw does.
    EXPECT_FALSE(fs::exists(file));
}

TEST(LiveStatusWriterThreads, AFolderThatCannotBeWrittenCostsOnlyTheFile)
{
    TempFolder folder;
    // A file where the folder should be stops root too.
    std::ofstream(folder.path / "file") << "x";
    // A plain file stands where the folder should be, so creating the live folder inside it fails.
    LiveStatusWriter writer(folder.path / "file");
    writer.Publish(Sample());
    writer.WaitIdle();
    // The failed write is counted; it does not throw, and nothing is left at the file's path.
    EXPECT_EQ(writer.FailedWrites(), 1);
    EXPECT_FALSE(fs::exists(writer.FilePath()));

    // A missing results folder is no different.
    LiveStatusWriter nowhere(folder.path / "gone");
    nowhere.Publish(Sample());
    nowhere.WaitIdle();
    EXPECT_EQ(nowhere.FailedWrites(), 1);
}

TEST(LiveStatusWriterThreads, TheSharedFolderTakesTheResultsFolderPermissions)
{
    TempFolder folder;
    fs::permissions(folder.path, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read
            | fs::perms::others_exec);
    // A umask of 077 would remove every group and other bit; the 0775 checked below therefore
    // comes from the results folder, not from the umask.
    const mode_t old = ::umask(077);
    {
        LiveStatusWriter writer(folder.path);
        writer.Publish(Sample());
        writer.WaitIdle();
    }
    ::umask(old);
    struct stat entry {};
    ASSERT_EQ(::stat((folder.path / ".tirlan-live").c_str(), &entry), 0);
    EXPECT_EQ(entry.st_mode & 0777, 0775u);
}
