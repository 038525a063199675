#pragma once
// GameDialog: the exercise "Dialog1", the game screen: background, three puzzle dialogs
// stacked (one shown at a time), the well-done picture and the next arrow, and the advance
// from one puzzle to the next. It owns the game's two counters, which its puzzles count into;
// the next arrow after the third puzzle fires sigLastArrow, on which the application records
// them.

#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/Effects.h"

#include <array>

class TirlanDlg;

class GameDialog : public IMDialog {
public:
    // The game over the whole of `parent`: every piece scattered, puzzle 1 shown, counters 0.
    explicit GameDialog(IMDialog* parent);
    ~GameDialog() override;

    // The click on the enabled next arrow: the next puzzle, or after the third sigLastArrow,
    // the task-completed picture and the background raised over the puzzles.
    long NextPuzzle(const IMMouseEvent& event);
    // The puzzle on the screen.
    TirlanDlg* CurrentPuzzle() const { return puzzles[static_cast<std::size_t>(current)]; }

    // Fired by the next arrow after the third puzzle, before anything on the screen changes.
    IMEventSignal sigLastArrow;
    // Fired when a piece was dropped or clicked (the counters may have changed) and when the
    // next puzzle comes.
    IMEventSignal sigProgress;

    std::array<TirlanDlg*, 3> puzzles {};
    int current { 0 };
    IMButtonBase<IMStateView>* nextArrow { nullptr };
    IMPicture* wellDone { nullptr };
    IMPicture* background { nullptr };
    // Completed drags and right or middle presses on pieces, over all three puzzles.
    int dragCount { 0 };
    int extraClickCount { 0 };

private:
    TirlanDlg* CreatePuzzle(std::size_t level);
    // A disabled next arrow on `puzzle` whose click leads on.
    IMButtonBase<IMStateView>* CreateNextArrow(TirlanDlg* puzzle);
    // A puzzle was completed: when it is the one on the screen, the arrow and well done.
    void PuzzleCompleted(TirlanDlg* puzzle);
};
