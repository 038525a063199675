/*
 * Builds the game screen and moves it from puzzle to puzzle. The constructor creates the hidden
 * well-done picture, the background and all three puzzles, and shows only the first. Each puzzle
 * gets pointers to this dialog's two counters and to the shared frame origin and scatter area, and
 * its completion and piece-moved signals are connected back here. PuzzleCompleted enables the
 * arrow and shows well done only for the puzzle on the screen. NextPuzzle, run by the arrow's
 * click, shows the next puzzle with a new disabled arrow; after the last puzzle it fires
 * sigLastArrow and shows the final picture.
 */
#include "game/Game.h"

#include "framework/StaticPicture.h"
#include "game/Levels.h"
#include "game/TirlanDlg.h"
#include "sound/ProgramSound.h"

#include <string>

namespace {
// The places and textures of the screen outside the puzzles.
constexpr POINT nextArrowAt { 142, 497 };
constexpr POINT wellDoneAt { 499, 497 };
constexpr POINT taskDoneAt { 498, 243 };
constexpr POINT backgroundAt { 0, 60 };
constexpr int wellDoneLayer = 4;
constexpr int raisedBackgroundLayer = 3;
// The spoken prompts of puzzles 2 and 3.
constexpr const wchar_t* promptSounds[] = { nullptr, L"145", L"146" };

// Textures and sounds are named by their decimal number, so 106 becomes L"106".
std::wstring Name(int texture) { return std::to_wstring(texture); }
} // namespace

GameDialog::GameDialog(IMDialog* parent) : IMDialog(parent, nullptr, 0)
{
    wellDone = CreatePicture(wellDoneAt.x, wellDoneAt.y, L"137", wellDoneLayer, 0xFFFFFFFF);
    if (wellDone)
        wellDone->Hide();
    background = CreatePicture(backgroundAt.x, backgroundAt.y, L"102", 0, 0xFFFFFFFF);

    puzzles[0] = CreatePuzzle(0);
    // Only the first puzzle gets an arrow here; NextPuzzle makes one on each later puzzle as it
    // comes.
    nextArrow = CreateNextArrow(puzzles[0]);
    for (std::size_t i = 1; i < kLevelCount; ++i) {
        puzzles[i] = CreatePuzzle(i);
        puzzles[i]->Hide();
    }
}

GameDialog::~GameDialog() = default;

TirlanDlg* GameDialog::CreatePuzzle(std::size_t index)
{
    const LevelEntry& level = kLevels[index];
    const RECT whole { 0, 0, 800, 600 };
    auto* puzzle = new TirlanDlg(this, whole, level.tinted);
    // All three puzzles count into the same two fields, so the totals cover the whole game.
    puzzle->dragCounter = &dragCount;
    puzzle->extraClickCounter = &extraClickCount;
    puzzle->SetHeader(Name(level.header));
    puzzle->frameOrigin = &kFrameOrigin;
    puzzle->scatterArea = &kScatterArea;
    for (std::size_t i = 0; i < level.pieceCount; ++i) {
        const PieceEntry& piece = level.pieces[i];
        puzzle->AddPiece(Name(piece.texture), piece.targetX, piece.targetY);
    }
    puzzle->SetHint(Name(level.hint));
    // The puzzle is captured so that PuzzleCompleted can ignore a completion from a puzzle that is
    // not on the screen.
    ConnectTracked(puzzle->sigCompleted, this, [this, puzzle](const IMEvent&) {
        PuzzleCompleted(puzzle);
        return 0L;
    });
    // Relayed as sigProgress so that listeners of the game see the counter changes of any puzzle.
    ConnectTracked(puzzle->sigPieceMoved, this, [this](const IMEvent&) {
        FireSignal(sigProgress, IMEvent(this, 0));
        return 0L;
    });
    return puzzle;
}

IMButtonBase<IMStateView>* GameDialog::CreateNextArrow(TirlanDlg* puzzle)
{
    // The arrow is created in the puzzle dialog, so it hides and shows with that puzzle.
    IMButtonBase<IMStateView>* button = puzzle->CreateButton(nextArrowAt.x, nextArrowAt.y, L"101", L"105", L"101", L"101", 0);
    if (button == nullptr)
        return nullptr;
    button->Disable();
    ConnectTracked(button->sigClick, this, [this](const IMMouseEvent& e) { return NextPuzzle(e); });
    return button;
}

void GameDialog::PuzzleCompleted(TirlanDlg* puzzle)
{
    if (puzzle != CurrentPuzzle())
        return;
    if (nextArrow)
        nextArrow->Enable();
    if (wellDone)
        wellDone->Show();
}

long GameDialog::NextPuzzle(const IMMouseEvent& event)
{
    // With three levels, clicks made while current is 0 or 1 advance; a click while current is 2
    // ends the game.
    if (current < static_cast<int>(kLevelCount) - 1) {
        if (wellDone)
            wellDone->Hide();
        ++current;
        TirlanDlg* puzzle = CurrentPuzzle();
        // The previous arrow stays, disabled, on its hidden puzzle.
        nextArrow = CreateNextArrow(puzzle);
        for (TirlanDlg* each : puzzles) {
            if (each == puzzle)
                each->Show();
            else
                each->Hide();
        }
        // current is 1 or 2 here, so the null first entry of promptSounds is never played.
        PlayProgramSound(promptSounds[current]);
        FireSignal(sigProgress, IMEvent(this, 0));
        return 0;
    }
    IMControl* clicked = event.sender;
    FireSignal(sigLastArrow, IMEvent(this, 0));
    if (wellDone) {
        wellDone->SetTexture(L"138");
        wellDone->MoveTo(taskDoneAt.x, taskDoneAt.y);
    }
    // Layer 3 lies above the puzzles' layer 0, so the background covers them, while the picture on
    // layer 4 stays above it.
    if (background)
        SetLayer(background, raisedBackgroundLayer);
    // Disabling the arrow that was clicked keeps a second click from repeating the ending.
    if (clicked)
        clicked->Disable();
    return 0;
}
