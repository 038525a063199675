/*
 * Sets up the puzzle exercise on top of the shared application flow. The constructor fills the
 * start screen's number, title and teacher text, and Init registers one factory, "Dialog1", that
 * builds a GameDialog and wires its two signals. Progress signals become live-status updates. The
 * last arrow copies the game's counters into the app, writes them to the record and shows the
 * praise. FillLiveProgress reads the counters back, from the running game while one exists and
 * from the copies after it.
 */
#include "app/App.h"

#include "game/Game.h"
#include "game/Levels.h"
#include "game/TirlanDlg.h"

#include <memory>

namespace {
// The description for the teacher: the three puzzles, the snapping of dropped pieces, what is
// counted and the keys.
const std::wstring teacherDescription =
        L"Это упражнение — игра-пазл из трёх заданий, которые ученик решает одно за другим. "
        L"Сначала звучит инструкция; рука с мышью показывает, как перетаскивать детали. В "
        L"первом задании собирают цветную картинку из девяти частей, во втором — мозаику из "
        L"девяти одноцветных деталей с фигурными краями, а в третьем — квадрат из десяти "
        L"геометрических фигур. Детали лежат вразброс слева; их переносят мышью в рамку справа. "
        L"Деталь, отпущенная рядом со своим местом (ближе 20 точек по каждой оси), сама встаёт "
        L"на место и больше не двигается. Когда все детали на местах, появляется готовая "
        L"картинка, а зелёная стрелка открывает следующее задание. Программа считает, сколько "
        L"раз детали перетаскивали, сколько было лишних щелчков правой или средней кнопкой по "
        L"деталям, сколько раз ученик вызывал инструкцию повторно, а также время начала и "
        L"длительность работы. Клавиша F1 повторяет инструкцию, F12 открывает окно выхода.";
} // namespace

const std::wstring& App::TeacherDescription() { return teacherDescription; }

App::App() { SetInfo(L"00734", L"Игра «Тирлан»", teacherDescription); }

App::~App() = default;

void App::Init()
{
    AddExerciseDialog(L"Dialog1", [this](IMDialog* parent) -> IMDialog* {
        auto* game = new GameDialog(parent);
        // A new game zeroes the app's copies, so a snapshot taken after an earlier game has closed
        // never carries its figures into this one.
        dragCount = 0;
        extraClickCount = 0;
        // A piece dropped, an extra click or the next puzzle: the class view hears of it. Only
        // a drop counts as a moved piece.
        auto drags = std::make_shared<int>(0);
        // The shared int remembers the drag count seen at the previous signal. With 2 seen and the
        // game at 3, the signal was a drop and 3 is stored; a later signal still at 3, such as an
        // extra click, reports no moved piece.
        ConnectTracked(game->sigProgress, game, [this, game, drags](const IMEvent&) {
            const bool dropped = game->dragCount != *drags;
            *drags = game->dragCount;
            ExerciseProgressed(dropped);
            return 0L;
        });
        ConnectTracked(game->sigLastArrow, game, [this, game](const IMEvent&) {
            // Copied before RecordGameStatistics, which writes these app members, not the game's,
            // into the workbook.
            dragCount = game->dragCount;
            extraClickCount = game->extraClickCount;
            RecordGameStatistics();
            return 0L;
        });
        return game;
    });
}

void App::RecordGameStatistics()
{
    if (workbook)
        workbook->RecordGameStatistics(dragCount, extraClickCount);
    UpdateResultsBanner();
    PublishLiveStatus(LiveStage::Praise);
    // ShowPraiseAt closes the running exercise when its callback runs; with "Dialog1" the only
    // exercise registered, RunNextExercise then finds no next name and shows the results screen.
    ShowPraiseAt(137, 100);
}

void App::FillLiveProgress(LiveStatus& status) const
{
    status.drags = dragCount;
    status.extraClicks = extraClickCount;
    const auto* game = dynamic_cast<const GameDialog*>(exerciseDialog);
    // After the game has closed, exerciseDialog is null, and the figures copied at the last arrow
    // stand. Once the run has reached praise or its end, the puzzle number is the last level.
    if (game == nullptr) {
        if (status.stage == LiveStage::Praise || status.stage == LiveStage::Finished)
            status.puzzle = static_cast<int>(kLevelCount);
        return;
    }
    status.drags = game->dragCount;
    status.extraClicks = game->extraClickCount;
    // current counts from 0; the status counts puzzles from 1.
    status.puzzle = game->current + 1;
    if (const TirlanDlg* puzzle = game->CurrentPuzzle()) {
        status.pieces = static_cast<int>(puzzle->pieces.size());
        status.placed = puzzle->PlacedPieces();
    }
}
