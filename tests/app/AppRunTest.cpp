// The application object: texts, the registry, the instruction and its keys, Retry, the
// results rows; the game is driven through window messages on the headless window.

#include "../game/GameFixture.h"

#include "platform/Text.h"

#include <fstream>
#include <sstream>

using AppRun = GameFixture;

namespace {
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST_F(AppRun, CarriesItsTextsAndRegistersTheGameFirst)
{
    EXPECT_EQ(App::TeacherDescription().size(), 901u);
    EXPECT_EQ(app->description, App::TeacherDescription());
    EXPECT_EQ(app->resourceNumber, L"00734");
    EXPECT_EQ(app->title, L"Игра «Тирлан»");
    EXPECT_EQ(app->windowTitle, L"00734 Игра «Тирлан»");
    EXPECT_EQ(app->nextExerciseName, L"Dialog1");
    // Empty and repeated names are refused; a name sorting first does not jump the queue.
    int calls = 0;
    app->AddExercise(L"", [&](IMDialog*) { ++calls; });
    app->AddExercise(L"Dialog1", [&](IMDialog*) { ++calls; });
    app->AddExercise(L"A", [&](IMDialog*) { ++calls; });
    EXPECT_EQ(app->exercises.size(), 2u);
    EXPECT_EQ(app->nextExerciseName, L"Dialog1");
    // Instance counts uses and answers the same object.
    EXPECT_EQ(App::Instance(L"Application", true), app);
    EXPECT_EQ(App::UseCount(), 2);
    App::ReleaseInstance();
    EXPECT_EQ(App::Current(), app);
}

TEST_F(AppRun, EscDuringTheFirstInstructionStartsTheGameAtOnce)
{
    app->StartPressed(L"");
    Pass();
    EXPECT_TRUE(app->instructionShowing);
    EXPECT_EQ(app->exerciseDialog, nullptr);
    Key(VK_ESCAPE);
    EXPECT_FALSE(app->instructionShowing);
    ASSERT_NE(app->exerciseDialog, nullptr);
    EXPECT_EQ(Game(), app->exerciseDialog);
    EXPECT_EQ(app->nextExerciseName, L"");
    // A second Esc starts nothing more.
    IMDialog* exercise = app->exerciseDialog;
    Key(VK_ESCAPE);
    EXPECT_EQ(app->exerciseDialog, exercise);
}

TEST_F(AppRun, WithoutSpeechTheInstructionWaitsOnItsClosingPageForSpace)
{
    // No sound system here: the closing page comes at once and stays until Space.
    app->StartPressed(L"");
    RunFor(20000);
    EXPECT_TRUE(app->instructionEnded);
    EXPECT_TRUE(app->instructionShowing);
    EXPECT_EQ(app->exerciseDialog, nullptr);
    Key('A');
    EXPECT_EQ(app->exerciseDialog, nullptr);
    Key(VK_SPACE);
    EXPECT_FALSE(app->instructionShowing);
    EXPECT_NE(app->exerciseDialog, nullptr);
}

TEST_F(AppRun, F1CountsOnlyWhenItOpensTheInstructionAfterTheExerciseBegan)
{
    // Before the start and during the first instruction.
    Key(VK_F1);
    Key(VK_F1);  // closes the one just opened
    app->StartPressed(L"");
    Pass();
    Key(VK_F1);
    EXPECT_EQ(app->instructionRepeats, 1);
    Key(VK_ESCAPE);
    ASSERT_NE(app->exerciseDialog, nullptr);
    EXPECT_EQ(app->instructionRepeats, 0);

    // F1 opens it and counts; the next key of any kind closes it, uncounted.
    Key(VK_F1);
    EXPECT_TRUE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 1);
    Key(VK_F1);
    EXPECT_FALSE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 1);
    Key(VK_F1);
    Key('A');
    EXPECT_FALSE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 2);
    // One left open a long time still closes on the next key, and the F1 after counts again.
    Key(VK_F1);
    RunFor(20000);
    EXPECT_TRUE(app->instructionShowing);
    Key(VK_SPACE);
    EXPECT_FALSE(app->instructionShowing);
    Key(VK_F1);
    EXPECT_EQ(app->instructionRepeats, 4);
    // Closing a repeated instruction starts nothing.
    EXPECT_NE(Game(), nullptr);
    EXPECT_EQ(Game(), app->exerciseDialog);
}

TEST_F(AppRun, AHeldKeyCountsOnceAndItsAutoRepeatNeitherOpensNorClosesTheInstruction)
{
    // Key data as the keyboard sends it: a first key-down, then auto-repeats with bit 30 (the
    // key was already down), then the release.
    constexpr int32_t kFirst = 1;
    constexpr int32_t kRepeat = 1 | (1 << 30);
    constexpr auto kRelease = static_cast<int32_t>(0xC0000001u);
    auto hold = [&](uint32_t vk, int repeats, bool release = true) {
        window->InjectMessage(WM_KEYDOWN, vk, kFirst);
        Pass(500);
        for (int i = 0; i < repeats; ++i) {
            window->InjectMessage(WM_KEYDOWN, vk, kRepeat);
            Pass(33);
        }
        if (release)
            window->InjectMessage(WM_KEYUP, vk, kRelease);
        Pass();
    };
    StartGame();
    ASSERT_EQ(app->instructionRepeats, 0);

    // F1 held for about a second: one instruction, one call counted, open all the while.
    hold(VK_F1, 30);
    EXPECT_TRUE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 1);
    // A fresh press of another key still closes it.
    Key(VK_SPACE);
    EXPECT_FALSE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 1);

    // F1 held again while the instruction is open: its press closes it, its repeats do not
    // open it again and are not counted.
    Key(VK_F1);
    ASSERT_TRUE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 2);
    hold(VK_F1, 30);
    EXPECT_FALSE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 2);

    // A key held down from before the instruction opened: its repeats do not close it.
    window->InjectMessage(WM_KEYDOWN, 'A', kFirst);
    Pass();
    Key(VK_F1);
    ASSERT_TRUE(app->instructionShowing);
    for (int i = 0; i < 20; ++i) {
        window->InjectMessage(WM_KEYDOWN, 'A', kRepeat);
        Pass(33);
    }
    EXPECT_TRUE(app->instructionShowing);
    window->InjectMessage(WM_KEYUP, 'A', kRelease);
    Pass();
    EXPECT_TRUE(app->instructionShowing);
    Key('A');
    EXPECT_FALSE(app->instructionShowing);
    EXPECT_EQ(app->instructionRepeats, 3);
}

TEST_F(AppRun, RetryBeforeAnyExerciseOnlyClosesTheExitDialog)
{
    Key(VK_F12);
    ASSERT_NE(app->exitDialog, nullptr);
    Key(VK_F12);  // one exit dialog at a time
    const int starts = app->startScreenShows;
    EXPECT_EQ(app->Restart(), 1);
    EXPECT_EQ(app->exitDialog, nullptr);
    EXPECT_EQ(app->exerciseDialog, nullptr);
    EXPECT_EQ(app->startScreenShows, starts);
    EXPECT_EQ(app->resultsScreenShows, 0);
}

TEST_F(AppRun, RetryDuringTheGameRecordsTheEndAndShowsTheStartScreen)
{
    StartGame();
    Key(VK_F12);
    const int starts = app->startScreenShows;
    EXPECT_EQ(app->Restart(), 0);
    Pass();
    EXPECT_EQ(app->exitDialog, nullptr);
    EXPECT_EQ(app->exerciseDialog, nullptr);
    EXPECT_EQ(app->resultsScreenShows, 1);
    EXPECT_EQ(app->startScreenShows, starts + 1);
    EXPECT_EQ(app->nextExerciseName, L"Dialog1");
}

TEST_F(AppRun, AfterTheExerciseClosedRetryOnlyClosesTheExitDialogAndThePraiseClosesNothingGone)
{
    StartGame();
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        SolvePuzzle();
        ClickNextArrow();
    }
    // Retry while the praise runs: the exercise ends now, a new run begins.
    Key(VK_F12);
    EXPECT_EQ(app->Restart(), 0);
    EXPECT_EQ(app->resultsScreenShows, 1);
    StartGame();
    IMDialog* second = app->exerciseDialog;
    RunFor(2500);
    // The first praise's end does not close the second exercise.
    EXPECT_EQ(app->exerciseDialog, second);
    EXPECT_EQ(app->resultsScreenShows, 1);

    // The second game to its end: the praise closes it, the results follow.
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        SolvePuzzle();
        ClickNextArrow();
    }
    RunFor(2300);
    EXPECT_EQ(app->exerciseDialog, nullptr);
    EXPECT_EQ(app->resultsScreenShows, 2);
    // On the results screen Retry only closes the exit dialog.
    Key(VK_F12);
    const int starts = app->startScreenShows;
    EXPECT_EQ(app->Restart(), 1);
    EXPECT_EQ(app->exitDialog, nullptr);
    EXPECT_EQ(app->startScreenShows, starts);
    EXPECT_EQ(app->resultsScreenShows, 2);
}

TEST_F(AppRun, ANamedPupilsRowsReachTheResultsFile)
{
    StartGame(L"Петя");
    ASSERT_NE(app->Workbook(), nullptr);
    const std::filesystem::path file = WideToUtf8(app->Record()->ResultsFilePath());
    // Two misses and one right click besides the exact drops.
    std::size_t index = 0;
    while (!GrabPoint(Puzzle()->pieces[index].picture))
        ++index;
    ASSERT_TRUE(DragPiece(index, 25, 0));
    ASSERT_TRUE(DragPiece(index, 0, -30));
    const auto grab = GrabPoint(Puzzle()->pieces[index].picture);
    ASSERT_TRUE(grab);
    Move(grab->x, grab->y);
    Button(WM_RBUTTONDOWN, grab->x, grab->y, MK_RBUTTON);
    Button(WM_RBUTTONUP, grab->x, grab->y, 0);
    Key(VK_F1);
    Key(VK_F1);
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        SolvePuzzle();
        ClickNextArrow();
    }
    EXPECT_EQ(app->dragCount, 30);
    EXPECT_EQ(app->extraClickCount, 1);
    RunFor(2300);
    EXPECT_EQ(app->resultsScreenShows, 1);
    App::ReleaseInstance();
    const std::string text = ReadFile(file);
    ASSERT_FALSE(text.empty()) << file;
    for (const char* row : { "Время начала работы с упражнением", "Количество перетаскиваний предметов",
             "Количество лишних кликов", "Количество дополнительных вызовов инструкций",
             "Общее время работы с упражнением. с." })
        EXPECT_NE(text.find(row), std::string::npos) << row;
    EXPECT_NE(text.find(">30<"), std::string::npos);
    EXPECT_LT(text.find("Количество перетаскиваний предметов"), text.find("Количество лишних кликов"));
}

TEST_F(AppRun, AnEmptyNameRecordsNothingButTheGameAndResultsRun)
{
    StartGame(L"");
    EXPECT_EQ(app->Workbook(), nullptr);
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        SolvePuzzle();
        ClickNextArrow();
    }
    RunFor(2300);
    EXPECT_EQ(app->resultsScreenShows, 1);
    const std::filesystem::path file = WideToUtf8(app->Record()->ResultsFilePath());
    App::ReleaseInstance();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AppRun, ANamelessPupilAfterANamedOneAddsNothingToTheFirstOnesRecord)
{
    StartGame(L"Петя");
    ASSERT_NE(app->Workbook(), nullptr);
    ASSERT_TRUE(app->Record()->WaitForRecord());
    const std::filesystem::path file = WideToUtf8(app->Record()->ResultsFilePath());
    const std::string petya = ReadFile(file);
    EXPECT_NE(petya.find("Время начала работы с упражнением"), std::string::npos) << "the start row is on the disk";

    // F12, Retry: the start screen again; Enter on an empty field.
    Key(VK_F12);
    app->Restart();
    Pass();
    StartGame(L"");
    EXPECT_EQ(app->Workbook(), nullptr) << "print and save-as have nothing to offer";
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        SolvePuzzle();
        ClickNextArrow();
    }
    RunFor(2300);
    EXPECT_EQ(app->resultsScreenShows, 2);
    ASSERT_TRUE(app->Record()->WaitForRecord());
    const std::string afterRetry = ReadFile(file);
    App::ReleaseInstance();
    EXPECT_EQ(ReadFile(file), afterRetry) << "nothing of the nameless run reaches Петя's sheet";
}

TEST_F(AppRun, AFailedSaveIsShownAndClosingAsksBeforeTheRowsAreLost)
{
    std::ofstream(dataHome / "TUVO") << "teacher's notes";
    // The account's journal cannot take the rows either: closing would lose them.
    std::ofstream(dataHome / "state") << "not a folder";
    app->ShowStartScreen();
    Pass();
    EXPECT_NE(app->Banner().Text().find(L"TUVO"), std::wstring::npos) << "the start screen says so at once";
    StartGame(L"Петя");
    ASSERT_NE(app->Record(), nullptr);
    EXPECT_EQ(app->Record()->HeldRows(), 1u);
    EXPECT_NE(app->Banner().Text().find(L"сохранятся"), std::wstring::npos);
    ASSERT_NE(app->Banner().Dialog(), nullptr);

    // Alt+F4: the window stays, the dialog asks.
    window->InjectMessage(WM_CLOSE, 0, 0);
    Pass();
    EXPECT_FALSE(window->IsQuitting());
    ASSERT_NE(app->exitDialog, nullptr);

    // The teacher makes room; the rows go in (tried again every second); Retry closes.
    std::filesystem::remove(dataHome / "TUVO");
    ASSERT_TRUE(app->Record()->WaitForRecord());
    const RECT box = { 332, 200, 468, 400 };
    LeftClick(box.left + 40, box.top + 40);
    Pass();
    EXPECT_TRUE(window->IsQuitting());
    EXPECT_EQ(app->Record()->HeldRows(), 0u);
    const std::string text = ReadFile(dataHome / "TUVO" / "00734 Игра «Тирлан».xls");
    EXPECT_NE(text.find("Время начала работы с упражнением"), std::string::npos);
}

TEST_F(AppRun, RowsTheJournalHoldsLetTheGameCloseWithoutAsking)
{
    std::ofstream(dataHome / "TUVO") << "teacher's notes";
    StartGame(L"Петя");
    ASSERT_NE(app->Record(), nullptr);
    EXPECT_EQ(app->Record()->HeldRows(), 1u);
    EXPECT_NE(app->Banner().Text().find(L"сохранятся"), std::wstring::npos);
    window->InjectMessage(WM_CLOSE, 0, 0);
    Pass();
    EXPECT_TRUE(window->IsQuitting()) << "the row is in the journal: nothing is lost by closing";
    EXPECT_EQ(app->exitDialog, nullptr);
}

TEST_F(AppRun, CloseInTheAskingDialogClosesWithoutTheRows)
{
    std::ofstream(dataHome / "TUVO") << "teacher's notes";
    std::ofstream(dataHome / "state") << "not a folder";
    StartGame(L"Петя");
    app->CloseMainWindow();
    Pass();
    EXPECT_FALSE(window->IsQuitting());
    ASSERT_NE(app->exitDialog, nullptr);
    const RECT box = { 332, 200, 468, 400 };
    LeftClick(box.left + 40, box.top + 100);
    Pass();
    EXPECT_TRUE(window->IsQuitting());
}

TEST_F(AppRun, TheEndOfTheSessionSavesAndClosesWithoutAsking)
{
    StartGame(L"Петя");
    const std::filesystem::path file = WideToUtf8(app->Record()->ResultsFilePath());
    ASSERT_TRUE(PostWindowMessage(App::EndSessionMessage(), 0, 0));
    Pass();
    EXPECT_TRUE(window->IsQuitting());
    ASSERT_TRUE(app->Record()->WaitForRecord());
    EXPECT_NE(ReadFile(file).find("Время начала работы с упражнением"), std::string::npos);
}
