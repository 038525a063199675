// The journal and the drop files store each entry as one checksummed line: what was written
// reads back the same, and a line cut short or damaged is recognised and costs only itself.
#include "results/RecordDrops.h"
#include "results/RecordEntry.h"
#include "results/RecordJournal.h"

#include "ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace results_test;

// Builds an entry with a fresh id and a fixed workbook path, so tests differ only in the pupil and
// rows they pass.
RecordEntry Entry(const std::wstring& pupil, std::vector<RecordRow> rows)
{
    return RecordEntry { NewRecordEntryId(), L"/school/класс 5Б/00734 Игра «Тирлан».xls", pupil, std::move(rows) };
}

// One String row of a start time is enough for an entry whose round trip and id order can be
// checked.
RecordEntry StartEntry(const std::wstring& pupil)
{
    return Entry(pupil, { RecordRow { false, L"Время начала работы с упражнением", L"01-January-2009 09:05", L"String" } });
}

// Reduces entries to their ids so a whole expected list, order included, is compared in one
// EXPECT_EQ.
std::vector<std::string> Ids(const std::vector<RecordEntry>& entries)
{
    std::vector<std::string> ids;
    for (const RecordEntry& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

TEST(RecordEntryLine, EveryTextComesBackAsItWasWritten)
{
    // The pupil and row texts hold tabs, backslash sequences that look escaped, quotes and CR/LF,
    // and one row is flagged true with empty fields, so an encoding that splits on these
    // characters or unescapes twice fails the equality below.
    const RecordEntry awkward = Entry(L"Ира\tНова\\n \"Әлия\"\r\n",
        { RecordRow { false, L"метка\\t", L"значение\n2", L"Number" }, RecordRow { true, {}, {}, {} },
            RecordRow { false, L"", L"", L"String" } });
    const std::string line = EncodeRecordEntry(awkward);
    // Exactly one '\n': any line break inside a text must be escaped, and the terminating line
    // break belongs to the encoded line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line, whatever the texts hold";
    const RecordLine read = DecodeRecordLine(line);
    ASSERT_EQ(read.kind, RecordLine::Kind::Entry);
    EXPECT_EQ(read.entry, awkward);

    // A done mark carries only the id, and decoding it must give Kind::Done, not an entry.
    const RecordLine done = DecodeRecordLine(EncodeDoneMark(awkward.id));
    ASSERT_EQ(done.kind, RecordLine::Kind::Done);
    EXPECT_EQ(done.doneId, awkward.id);
}

TEST(RecordEntryLine, IdsAreUniqueFileNamesInTheOrderTheyWereMade)
{
    std::string previous;
    // A thousand ids made back to back must rise strictly; previous starts empty, so the first
    // check only needs a non-empty id.
    for (int i = 0; i < 1000; ++i) {
        const std::string id = NewRecordEntryId();
        ASSERT_TRUE(IsRecordEntryId(id)) << id;
        EXPECT_EQ(id.find('/'), std::string::npos);
        // Strict less-than between consecutive ids means string order is creation order, which the
        // adoption test relies on when it sorts by id.
        EXPECT_LT(previous, id);
        previous = id;
    }
    // Ids become file names, so an empty string, a path with "..", an id with a slash in its tail
    // and a lone letter must all be refused.
    for (const char* bad : { "", "../../etc/passwd", "0006628491ac8281.000000.a/b", "x" })
        EXPECT_FALSE(IsRecordEntryId(bad)) << bad;
}

TEST(RecordEntryLine, AForkedProcessNeverRepeatsItsParentsIds)
{
    // Made before the fork, so the child inherits whatever state produced it.
    const std::string before = NewRecordEntryId();
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sends its id down the pipe and leaves with _exit, skipping the gtest teardown and
    // exit handlers copied from the parent; exit code 0 only if the whole id was written.
    if (child == 0) {
        const std::string id = NewRecordEntryId();
        ::_exit(::write(pipe[1], id.data(), id.size()) == static_cast<ssize_t>(id.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    char buffer[256] = {};
    // The parent closed its write end first, so this read ends once the child's copy closes; at
    // most 255 bytes are taken, leaving a zero at the end.
    const ssize_t got = ::read(pipe[0], buffer, sizeof buffer - 1);
    ::close(pipe[0]);
    int status = 0;
    // The child is reaped before any assertion can return early.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(got, 0);
    const std::string childs(buffer, static_cast<size_t>(got));
    const std::string parents = NewRecordEntryId();
    EXPECT_NE(childs, parents);
    // The text after the last '-' must differ: the child puts its own process id there, not one
    // remembered from the parent.
    EXPECT_NE(childs.substr(childs.rfind('-')), parents.substr(parents.rfind('-'))) << "the child's own process id";
    // The part from the first '.' on must also differ from the id the parent made before forking.
    EXPECT_NE(childs.substr(childs.find('.')), before.substr(before.find('.')));
}

TEST(RecordEntryLine, AnyDamagedOrCutLineIsRecognised)
{
    const std::string line = EncodeRecordEntry(Entry(L"Петя",
        { RecordRow { false, L"Количество перетаскиваний предметов", L"31", L"Number" }, RecordRow { true, {}, {}, {} } }));
    // Every byte but the final line break is tried twice: the line cut just before it (at 0, an
    // empty string) and the line with one bit flipped there.
    for (size_t at = 0; at + 1 < line.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        EXPECT_EQ(DecodeRecordLine(line.substr(0, at)).kind, RecordLine::Kind::Damaged) << "cut there";
        // Flipping the lowest bit, the ASCII case bit and the high bit changes a digit or letter,
        // its case, or a UTF-8 byte's class; each must fail the checksum or the format.
        for (const unsigned char flip : { 0x01, 0x20, 0x80 }) {
            std::string damaged = line;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            EXPECT_EQ(DecodeRecordLine(damaged).kind, RecordLine::Kind::Damaged);
        }
    }
}

// Each test gets its own temporary folder; journals points at state/tirlan below it, which does
// not exist yet, so the journal must create it.
class JournalTest : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path journals = folder.path / "state" / "tirlan";
};

TEST_F(JournalTest, OpenEntriesAreThoseWithoutADoneMark)
{
    RecordJournal journal(journals);
    const RecordEntry first = StartEntry(L"Петя"), second = StartEntry(L"Маша"), third = StartEntry(L"Коля");
    // Append and MarkDone return 0 on success and an errno value otherwise, as the ENOTDIR test
    // shows.
    ASSERT_EQ(journal.Append(first), 0);
    ASSERT_EQ(journal.Append(second), 0);
    ASSERT_EQ(journal.MarkDone(first.id), 0);
    ASSERT_EQ(journal.Append(third), 0);
    // Masked to the permission bits, the created folder must be exactly owner read, write and
    // search.
    EXPECT_EQ(fs::status(journals).permissions() & fs::perms::all, fs::perms::owner_all) << "pupils' names: the account's own";
    // Parsing the file's bytes alone gives what a later process would see.
    const RecordJournal::Contents contents = RecordJournal::Parse(ReadFile(journal.File()));
    EXPECT_FALSE(contents.damaged);
    // The done mark removes the first entry; the other two keep their append order.
    ASSERT_EQ(contents.open.size(), 2u);
    EXPECT_EQ(contents.open[0], second);
    EXPECT_EQ(contents.open[1], third);
}

TEST_F(JournalTest, AJournalCutAnywhereKeepsEveryWholeEntryBeforeTheCut)
{
    RecordJournal journal(journals);
    std::vector<RecordEntry> entries;
    std::vector<size_t> ends;
    for (const wchar_t* pupil : { L"Петя", L"Маша", L"Коля" }) {
        entries.push_back(StartEntry(pupil));
        ASSERT_EQ(journal.Append(entries.back()), 0);
        // ends[i] is the file size after entry i, the offset just past its line break.
        ends.push_back(fs::file_size(journal.File()));
    }
    const std::string bytes = ReadFile(journal.File());
    // Every prefix, from empty to the whole file, is parsed.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        const RecordJournal::Contents contents = RecordJournal::Parse(bytes.substr(0, cut));
        // A line is whole with or without its line break.
        size_t whole = 0;
        // Entry i is whole once the cut reaches ends[i] - 1, its last byte before the line break;
        // if the first line ends at 100, cuts of 99 and 100 both keep it.
        while (whole < ends.size() && ends[whole] - 1 <= cut)
            ++whole;
        ASSERT_EQ(contents.open.size(), whole) << "cut at " << cut;
        for (size_t i = 0; i < whole; ++i)
            EXPECT_EQ(contents.open[i], entries[i]);
        const size_t lineStart = whole == 0 ? 0 : ends[whole - 1];
        // Damage is reported exactly when bytes of an unfinished line follow the last whole one; a
        // cut at a line start, or at 0, is clean.
        EXPECT_EQ(contents.damaged, cut > lineStart) << "cut at " << cut;
    }
    // A damaged middle line costs only its own entry.
    std::string damaged = bytes;
    // Flips one bit 12 bytes into the second line, leaving the first and third lines intact.
    damaged[ends[0] + 12] ^= 0x04;
    const RecordJournal::Contents contents = RecordJournal::Parse(damaged);
    EXPECT_TRUE(contents.damaged);
    // The entries on both sides of the damaged line survive, in order.
    EXPECT_EQ(Ids(contents.open), (std::vector<std::string> { entries[0].id, entries[2].id }));
}

TEST_F(JournalTest, AJournalOfACopyThatEndedIsAdoptedAndOneThatRunsIsLeftAlone)
{
    // The delivered entry is marked done in that file, so only the other two stay open there.
    RecordEntry ended1 = StartEntry(L"Петя"), ended2 = StartEntry(L"Маша"), delivered = StartEntry(L"Коля");
    fs::path endedFile;
    {
        RecordJournal ended(journals);
        ASSERT_EQ(ended.Append(ended1), 0);
        ASSERT_EQ(ended.Append(delivered), 0);
        ASSERT_EQ(ended.MarkDone(delivered.id), 0);
        ASSERT_EQ(ended.Append(ended2), 0);
        endedFile = ended.File();
    }
    // A running copy's journal: its file stays locked.
    const fs::path running = journals / "journal-0006628491ac8281.running-1.log";
    WriteFile(running, EncodeRecordEntry(StartEntry(L"Ваня")));
    const int runningFd = ::open(running.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(runningFd, LOCK_EX), 0);
    // A damaged journal of an ended copy: its whole entries are adopted, the file kept aside.
    const RecordEntry beforeDamage = StartEntry(L"Оля");
    const fs::path damagedFile = journals / "journal-0006628491ac8281.ended-2.log";
    // One good entry, then a malformed line, then the first 20 bytes of another entry with no line
    // break: damaged in the middle and cut at the end.
    WriteFile(damagedFile, EncodeRecordEntry(beforeDamage) + "0badc0de row\tgarbage\n" + EncodeRecordEntry(StartEntry(L"Юля")).substr(0, 20));

    RecordJournal journal(journals);
    // This copy's own journal file is made here; the end of the test finds the adopted entries in
    // it.
    ASSERT_EQ(journal.Append(StartEntry(L"Света")), 0);
    const std::vector<RecordEntry> adopted = journal.AdoptEnded();
    // Sorted, because adoption returns entries by id, which is creation order.
    std::vector<std::string> expected { ended1.id, ended2.id, beforeDamage.id };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Ids(adopted), expected) << "in id order, without the entry that was delivered";
    EXPECT_FALSE(fs::exists(endedFile));
    EXPECT_FALSE(fs::exists(damagedFile));
    bool keptAside = false;
    // The kept-aside name carries a suffix after ".damaged-", so only its prefix is matched.
    for (const auto& entry : fs::directory_iterator(journals))
        keptAside |= entry.path().filename().string().rfind("journal-0006628491ac8281.ended-2.log.damaged-", 0) == 0;
    EXPECT_TRUE(keptAside);
    EXPECT_TRUE(fs::exists(running));
    // The adopted entries are in the own journal now: a crash after adopting loses nothing.
    const RecordJournal::Contents own = RecordJournal::Parse(ReadFile(journal.File()));
    // Four: this copy's own entry and the three adopted ones.
    EXPECT_EQ(own.open.size(), 4u);
    ::close(runningFd);
}

TEST_F(JournalTest, TheOwnJournalGoesWhenEveryEntryIsDone)
{
    RecordJournal journal(journals);
    const RecordEntry entry = StartEntry(L"Петя");
    ASSERT_EQ(journal.Append(entry), 0);
    const fs::path file = journal.File();
    // An open entry remains, so the file must stay.
    journal.RemoveIfAllDone();
    EXPECT_TRUE(fs::exists(file)) << "an open entry keeps it";
    ASSERT_EQ(journal.MarkDone(entry.id), 0);
    journal.RemoveIfAllDone();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenSaysWhy)
{
    // A plain file named state makes creating state/tirlan fail; the constructor does not report
    // it, the first Append returns ENOTDIR.
    WriteFile(folder.path / "state", "a file where the folder should be");
    RecordJournal journal(journals);
    EXPECT_EQ(journal.Append(StartEntry(L"Петя")), ENOTDIR);
}

TEST(RecordDropFiles, ADropIsWholeAndNamedByItsEntryAndDamagedFilesAreSkipped)
{
    TempFolder folder;
    const fs::path workbook = folder.path / "results.xls";
    const RecordEntry first = StartEntry(L"Петя"), second = StartEntry(L"Маша");
    // Written in reverse order; List returns drops by entry id, not by when they were written.
    ASSERT_EQ(RecordDrops::Write(workbook, second), 0);
    ASSERT_EQ(RecordDrops::Write(workbook, first), 0);
    // Writing the same entry again uses the same file name, so no extra drop appears.
    ASSERT_EQ(RecordDrops::Write(workbook, first), 0) << "delivered twice: the same file";
    // A cut copy of the first line, then a whole copy under a new id that does not match the entry
    // inside; List skips both.
    WriteFile(RecordDrops::FolderFor(workbook) / (NewRecordEntryId() + ".row"), EncodeRecordEntry(first).substr(0, 30));
    WriteFile(RecordDrops::FolderFor(workbook) / (NewRecordEntryId() + ".row"), EncodeRecordEntry(first));
    int error = -1;
    const std::vector<RecordDrops::Drop> drops = RecordDrops::List(workbook, error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(drops.size(), 2u) << "a cut file and one under another entry's name are not folded";
    EXPECT_EQ(drops[0].entry, first);
    EXPECT_EQ(drops[1].entry, second);
    // The two drops and the two planted files make four; any other visible name would be a
    // left-over temporary.
    EXPECT_EQ(VisibleEntries(RecordDrops::FolderFor(workbook)).size(), 4u) << "no temporary is left behind";
    // Removing by id deletes the first entry's drop, leaving only the second.
    RecordDrops::Remove(workbook, first.id);
    EXPECT_EQ(RecordDrops::List(workbook, error).size(), 1u);
}

} // namespace
