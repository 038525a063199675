// The game played through window messages: whole runs, snapping, counting, the next arrow.

#include "GameFixture.h"

#include "graphics/PngWriter.h"
#include "platform/Display.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The folder of the test binary, where the screenshots go.
std::filesystem::path BinaryFolder()
{
    std::error_code error;
    // Reading /proc/self/exe works only on Linux; when it fails, the shots go to the current
    // directory instead.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : exe.parent_path();
}

// The share of the pixels inside `r` (canvas coordinates) that differ between two 800 x 600
// shots.
double ChangedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, RECT r)
{
    // The rectangle is clipped to the 800 x 600 canvas first, so one that lies partly off the
    // screen compares only its visible part.
    r = RECT { std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, 800), std::min(r.bottom, 600) };
    // Shots of the wrong size, or a rectangle left empty after clipping, answer 0.0, which makes
    // the EXPECT_GT checks fail.
    if (a.size() != 800u * 600u || b.size() != a.size() || r.right <= r.left || r.bottom <= r.top)
        return 0.0;
    std::size_t changed = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            changed += a[std::size_t(y) * 800 + std::size_t(x)] != b[std::size_t(y) * 800 + std::size_t(x)];
    // The changed count is divided by the area: 4000 changed pixels in a 100 x 50 rectangle give
    // 0.8.
    return double(changed) / double((r.right - r.left) * (r.bottom - r.top));
}

} // namespace

using GameRun = GameFixture;

TEST_F(GameRun, ExactDropsThroughAllThreePuzzlesCountTwentyEightDragsAndReachTheResults)
{
    StartGame(L"");
    const char* names[] = { "picture", "mosaic", "figures" };
    // Where a control's own (0, 0) lies on the canvas.
    const auto CanvasOrigin = [](const IMControl* control) {
        // The lefts and tops of the control and of each parent are added up: a dialog at left 100
        // inside one at left 20 gives x = 120.
        POINT at { 0, 0 };
        for (const IMControl* c = control; c != nullptr; c = c->parent) {
            at.x += c->GetRect().left;
            at.y += c->GetRect().top;
        }
        return at;
    };
    for (int puzzle = 0; puzzle < 3; ++puzzle) {
        ASSERT_EQ(Game()->current, puzzle);
        ASSERT_FALSE(Puzzle()->IsHidden());
        // The next arrow stays disabled until every piece of the current puzzle is placed.
        EXPECT_FALSE(Game()->nextArrow->IsEnabled());
        // Every piece starts whole inside the scatter area.
        for (const auto& slot : Puzzle()->pieces) {
            const RECT r = slot.picture->GetRect();
            EXPECT_GE(r.left, kScatterArea.left);
            EXPECT_GE(r.top, kScatterArea.top);
            EXPECT_LE(r.right, kScatterArea.right);
            EXPECT_LE(r.bottom, kScatterArea.bottom);
        }
        // One more pass, moving the clock on by 1 ms, runs before the pixels are read.
        Pass(1);
        const auto scattered = window->Display()->ReadPixels();
        EXPECT_TRUE(WritePng((BinaryFolder() / (std::string("puzzle-") + names[puzzle] + "-scattered.png")).string(), 800, 600, scattered));

        const int before = Game()->dragCount;
        const int pieces = static_cast<int>(Puzzle()->pieces.size());
        // Every drop is exact, so each drag places one piece and the drag count equals the piece
        // count.
        EXPECT_EQ(SolvePuzzle(), pieces);
        EXPECT_EQ(Game()->dragCount - before, pieces);
        EXPECT_EQ(Puzzle()->remainingPieces, 0);
        EXPECT_TRUE(Game()->nextArrow->IsEnabled());
        EXPECT_FALSE(Game()->wellDone->IsHidden());
        EXPECT_FALSE(Puzzle()->hintPicture->IsHidden());
        for (const auto& slot : Puzzle()->pieces)
            EXPECT_TRUE(slot.picture->IsHidden());

        Pass(1);
        const auto assembled = window->Display()->ReadPixels();
        EXPECT_TRUE(WritePng((BinaryFolder() / (std::string("puzzle-") + names[puzzle] + "-assembled.png")).string(), 800, 600, assembled));
        // On the screen: the finished picture fills the frame that was empty, and the
        // scattered pieces are gone from the left panel.
        const POINT dialogAt = CanvasOrigin(Puzzle());
        const RECT hint = Puzzle()->hintPicture->GetRect();
        const double frameChanged = ChangedShare(scattered, assembled,
            RECT { hint.left + dialogAt.x, hint.top + dialogAt.y, hint.right + dialogAt.x, hint.bottom + dialogAt.y });
        const double panelChanged = ChangedShare(scattered, assembled, kScatterArea);
        // At least 95 % of the frame must change, but only 20 % of the panel, which keeps its own
        // background.
        EXPECT_GT(frameChanged, 0.95) << names[puzzle];
        EXPECT_GT(panelChanged, 0.2) << names[puzzle];
        ClickNextArrow();
    }
    // 9 + 9 + 10 pieces over the three puzzles make 28 drags.
    EXPECT_EQ(app->dragCount, 28);
    EXPECT_EQ(app->extraClickCount, 0);
    // After the third: task completed over the right panel, background above the puzzles.
    IMDialog* exercise = Game();
    ASSERT_NE(exercise, nullptr);
    // The praise picture is 161 x 68 at (498, 243).
    EXPECT_EQ(Game()->wellDone->GetRect(), (RECT { 498, 243, 498 + 161, 243 + 68 }));
    EXPECT_EQ(exercise->GetLayer(Game()->background), 3);
    EXPECT_FALSE(Game()->nextArrow->IsEnabled());
    EXPECT_EQ(app->resultsScreenShows, 0);
    // The praise closes the exercise; the results screen follows.
    RunFor(2300);
    EXPECT_EQ(app->exerciseDialog, nullptr);
    EXPECT_EQ(app->resultsScreenShows, 1);
}

// An offset from a piece's exact place, and whether a drop there should snap.
struct SnapCase {
    int dx;
    int dy;
    bool snaps;
};

class GameSnap : public GameFixture, public ::testing::WithParamInterface<SnapCase> { };

TEST_P(GameSnap, DropsLessThanTwentyPixelsOffInBothDirectionsSnapAndEveryDropCounts)
{
    StartGame();
    const SnapCase c = GetParam();
    // The first piece in list order that a press can reach is the one dragged.
    std::size_t index = 0;
    while (!GrabPoint(Puzzle()->pieces[index].picture))
        ++index;
    IMPicture* piece = Puzzle()->pieces[index].picture;
    const PieceEntry& target = TargetOf(0, index);
    ASSERT_TRUE(DragPiece(index, c.dx, c.dy));
    EXPECT_EQ(Game()->dragCount, 1);
    // A piece that snaps is no longer active.
    EXPECT_EQ(Puzzle()->pieces[index].active, !c.snaps);
    EXPECT_EQ(Puzzle()->draggedPiece, nullptr);
    const POINT place { kFrameOrigin.x + target.targetX, kFrameOrigin.y + target.targetY };
    if (c.snaps)
        EXPECT_EQ(piece->GetPosition(), place);
    else
        EXPECT_EQ(piece->GetPosition(), (POINT { place.x + c.dx, place.y + c.dy }));
    // Puzzle 0 has nine pieces, so one snap leaves eight.
    EXPECT_EQ(Puzzle()->remainingPieces, c.snaps ? 8 : 9);
}

// A drop snaps only when both offsets are under 20 in size: (19, 19) snaps, while (20, 0) and (20,
// 19) do not.
INSTANTIATE_TEST_SUITE_P(Offsets, GameSnap, ::testing::Values(
    SnapCase { 19, 19, true }, SnapCase { -19, -19, true }, SnapCase { 19, -19, true }, SnapCase { 0, 0, true },
    SnapCase { 20, 0, false }, SnapCase { -20, 0, false }, SnapCase { 0, 20, false }, SnapCase { 0, -20, false },
    SnapCase { 20, 19, false }, SnapCase { 19, 20, false }));

TEST_F(GameRun, RightAndMiddleClicksCountOnPiecesPlacedOrNotButNotElsewhere)
{
    StartGame();
    std::size_t index = 0;
    while (!GrabPoint(Puzzle()->pieces[index].picture))
        ++index;
    ASSERT_TRUE(DragPiece(index, 0, 0));
    IMPicture* placed = Puzzle()->pieces[index].picture;
    // The placed piece must still be reachable by a press, or the clicks below would land
    // elsewhere.
    const auto onPlaced = GrabPoint(placed);
    ASSERT_TRUE(onPlaced);

    struct Click {
        uint32_t down;
        uint32_t up;
        uint32_t flags;
    };
    const Click right { WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON };
    const Click middle { WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON };
    auto click = [&](const Click& c, int x, int y) {
        Move(x, y);
        Button(c.down, x, y, c.flags);
        Button(c.up, x, y, 0);
        Pass();
    };
    click(right, onPlaced->x, onPlaced->y);
    click(middle, onPlaced->x, onPlaced->y);
    EXPECT_EQ(Game()->extraClickCount, 2);

    // The background between the panels, the empty frame's far corner, the header.
    const POINT nowhere[] = { { 380, 300 }, { 740, 440 }, { 400, 30 } };
    for (const POINT p : nowhere) {
        click(right, p.x, p.y);
        click(middle, p.x, p.y);
    }
    EXPECT_EQ(Game()->extraClickCount, 2);

    // An active piece counts too; double clicks count nothing and pick nothing up.
    std::size_t other = 0;
    // Only a piece that is still active and can be grabbed is chosen here.
    while (!Puzzle()->pieces[other].active || !GrabPoint(Puzzle()->pieces[other].picture))
        ++other;
    const auto onOther = GrabPoint(Puzzle()->pieces[other].picture);
    click(right, onOther->x, onOther->y);
    EXPECT_EQ(Game()->extraClickCount, 3);
    Move(onOther->x, onOther->y);
    // None of the three double-click messages may count as a click or start a drag.
    for (uint32_t dbl : { WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK })
        Button(dbl, onOther->x, onOther->y, 0);
    Pass();
    EXPECT_EQ(Game()->extraClickCount, 3);
    EXPECT_EQ(Puzzle()->draggedPiece, nullptr);

    // A left click on the placed piece does nothing at all.
    const POINT before = placed->GetPosition();
    LeftClick(onPlaced->x, onPlaced->y);
    Move(onPlaced->x + 30, onPlaced->y + 30);
    Pass();
    EXPECT_EQ(placed->GetPosition(), before);
    EXPECT_EQ(Puzzle()->draggedPiece, nullptr);
    EXPECT_EQ(Game()->dragCount, 1);
}

TEST_F(GameRun, AReleaseOutsideTheWindowLeavesThePieceOnTheCursorUntilAPressAndRelease)
{
    StartGame();
    std::size_t index = 0;
    while (!GrabPoint(Puzzle()->pieces[index].picture))
        ++index;
    IMPicture* piece = Puzzle()->pieces[index].picture;
    const POINT grab = *GrabPoint(piece);
    const POINT start = piece->GetPosition();
    Move(grab.x, grab.y);
    Button(WM_LBUTTONDOWN, grab.x, grab.y, MK_LBUTTON);
    Move(grab.x + 100, grab.y - 50, MK_LBUTTON);
    // The button goes up outside the window: no message arrives. The mouse comes back.
    Move(grab.x + 150, grab.y + 20);
    Pass();
    EXPECT_EQ(Puzzle()->draggedPiece, piece);
    // The piece moves exactly as far as the mouse did from the grab point: (150, 20).
    EXPECT_EQ(piece->GetPosition(), (POINT { start.x + 150, start.y + 20 }));
    EXPECT_EQ(Game()->dragCount, 0);
    // A press and release drops the piece, and only this drop counts as a drag.
    LeftClick(grab.x + 150, grab.y + 20);
    EXPECT_EQ(Puzzle()->draggedPiece, nullptr);
    EXPECT_EQ(Game()->dragCount, 1);
    Move(grab.x, grab.y);
    Pass();
    // Once dropped, the piece stays where it is when the mouse moves away.
    EXPECT_EQ(piece->GetPosition(), (POINT { start.x + 150, start.y + 20 }));
}

TEST_F(GameRun, AReleaseSeenOutsideTheWindowLeavesThePieceInsideAndOnTheCursor)
{
    StartGame();
    // The first piece, in list order, that a press reaches.
    auto grabbable = std::find_if(Puzzle()->pieces.begin(), Puzzle()->pieces.end(),
        [this](const TirlanDlg::PieceSlot& slot) { return GrabPoint(slot.picture).has_value(); });
    ASSERT_NE(grabbable, Puzzle()->pieces.end());
    IMPicture* piece = grabbable->picture;
    const POINT grab = *GrabPoint(piece);
    const POINT start = piece->GetPosition();
    Button(WM_LBUTTONDOWN, grab.x, grab.y, MK_LBUTTON);
    Move(grab.x + 40, grab.y + 10, MK_LBUTTON);
    // Out of the window with the button down, and let go there.
    Move(-30, grab.y + 10, MK_LBUTTON);
    // The button goes up at x = -30, outside the canvas.
    Button(WM_LBUTTONUP, -30, grab.y + 10, 0);
    Pass();
    // The move to x = -30 did not shift the piece, which stays at its last position inside the
    // window, (40, 10) from the start.
    EXPECT_EQ(piece->GetPosition(), (POINT { start.x + 40, start.y + 10 }));
    EXPECT_EQ(Puzzle()->draggedPiece, piece);
    EXPECT_EQ(Game()->dragCount, 0);
    // Back in the window it follows the mouse until a press and release on a piece.
    Move(grab.x + 150, grab.y + 20);
    Pass();
    EXPECT_EQ(piece->GetPosition(), (POINT { start.x + 150, start.y + 20 }));
    LeftClick(grab.x + 150, grab.y + 20);
    EXPECT_EQ(Puzzle()->draggedPiece, nullptr);
    EXPECT_EQ(Game()->dragCount, 1);
}

TEST_F(GameRun, ADroppedPieceLiesAboveEveryOtherPiece)
{
    StartGame();
    TirlanDlg* puzzle = Puzzle();
    // Drop each grabbable piece in turn onto the middle of the area, off its place.
    for (int round = 0; round < 3; ++round) {
        std::size_t index = 0;
        // Pieces that are already the hit at (190, 280) are skipped, so each round drops a
        // different piece over the earlier ones.
        while (!GrabPoint(puzzle->pieces[index].picture) || puzzle->FindChildAt(190, 280) == puzzle->pieces[index].picture)
            ++index;
        IMPicture* piece = puzzle->pieces[index].picture;
        const POINT grab = *GrabPoint(piece);
        const POINT at = piece->GetPosition();
        // These coordinates put the piece's centre on (190, 280): a 100-wide piece grabbed 10 px
        // from its left gives x = 150, so its left edge lands at 140.
        const int x = 190 - piece->GetWidth() / 2 + (grab.x - at.x);
        const int y = 280 - piece->GetHeight() / 2 + (grab.y - at.y);
        Move(grab.x, grab.y);
        Button(WM_LBUTTONDOWN, grab.x, grab.y, MK_LBUTTON);
        // A piece being dragged sits on layer 3, and the drop puts it back on layer 2.
        EXPECT_EQ(puzzle->GetLayer(piece), 3);
        Move(x, y, MK_LBUTTON);
        Button(WM_LBUTTONUP, x, y, 0);
        Pass();
        EXPECT_EQ(puzzle->GetLayer(piece), 2);
        // The dropped piece is last in the layer-2 list, which makes it the one FindChildAt
        // answers at that point.
        EXPECT_EQ(puzzle->GetChildren().at(2).back(), piece);
        EXPECT_EQ(puzzle->FindChildAt(190, 280), piece);
    }
}

TEST_F(GameRun, TheDisabledNextArrowDoesNothing)
{
    StartGame();
    ClickNextArrow();
    EXPECT_EQ(Game()->current, 0);
    EXPECT_FALSE(Puzzle()->IsHidden());
    EXPECT_TRUE(Game()->puzzles[1]->IsHidden());
}

TEST_F(GameRun, AClickOnATransparentCornerReachesThePieceBelow)
{
    StartGame();
    // The first two puzzles, nine pieces each, are solved so that the third one is shown.
    ASSERT_EQ(SolvePuzzle(), 9);
    ClickNextArrow();
    ASSERT_EQ(SolvePuzzle(), 9);
    ClickNextArrow();
    ASSERT_EQ(Game()->current, 2);
    TirlanDlg* puzzle = Puzzle();
    // Lay every piece over the one added first, then look for a point inside a later piece's
    // box where that piece is transparent and the first one shows.
    IMPicture* below = puzzle->pieces[0].picture;
    below->MoveTo(60, 120);
    std::optional<POINT> corner;
    IMPicture* above = nullptr;
    for (std::size_t i = 1; i < puzzle->pieces.size() && !corner; ++i) {
        above = puzzle->pieces[i].picture;
        above->MoveTo(60, 120);
        Pass();
        const RECT r = above->GetRect();
        for (int y = r.top; y < r.bottom && !corner; y += 2)
            for (int x = r.left; x < r.right && !corner; x += 2)
                if (!above->HitTest(x, y) && below->HitTest(x, y) && Reaches(x, y, below))
                    corner = POINT { x, y };
        if (!corner)
            above->MoveTo(600, 600);
    }
    ASSERT_TRUE(corner) << "no piece of the third puzzle has a transparent corner over another";
    ASSERT_GT(puzzle->GetChildren().at(2).size(), 1u);
    Move(corner->x, corner->y);
    Button(WM_LBUTTONDOWN, corner->x, corner->y, MK_LBUTTON);
    // The press goes through the transparent corner and picks up the piece underneath.
    EXPECT_EQ(puzzle->draggedPiece, below);
    Button(WM_LBUTTONUP, corner->x, corner->y, 0);
    Pass();
}
