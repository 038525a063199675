#include "game/TirlanDlg.h"

#include "framework/Button.h"
#include "framework/Signal.h"
#include "framework/StaticPicture.h"
#include "game/Levels.h"
#include "game/Random.h"
#include "platform/MessageCodes.h"

IM_SIGNALS2_INLINE_CONNECT_BEGIN

namespace {
// The tint index chosen last by any puzzle; 10 matches none of the three.
constexpr int noTintIndex = 10;
int lastTintIndex = noTintIndex;
} // namespace

int TirlanDlg::LastTintIndex() { return lastTintIndex; }

void TirlanDlg::ResetLastTintIndex() { lastTintIndex = noTintIndex; }

TirlanDlg::TirlanDlg(IMDialog* parent, const RECT& rect, bool tinted)
    : IMDialog(parent, &rect, 0), tinted(tinted)
{
    ChooseTint();
}

TirlanDlg::~TirlanDlg() = default;

void TirlanDlg::ChooseTint()
{
    ReseedFromTicks();
    int index = RandomBelow(static_cast<int>(kTintColours.size()));
    while (index == lastTintIndex)
        index = RandomBelow(static_cast<int>(kTintColours.size()));
    lastTintIndex = index;
    tintColour = kTintColours[static_cast<std::size_t>(index)];
}

void TirlanDlg::SetHeader(const std::wstring& textureName)
{
    CreatePicture(0, 0, textureName, baseLayer + kHeaderLayerOffset, 0xFFFFFFFF);
}

PuzzlePiece* TirlanDlg::AddPiece(const std::wstring& textureName, int targetX, int targetY)
{
    ReseedFromTicks();
    auto* picture = new PuzzlePiece(this, baseLayer + kPieceLayerOffset, POINT { targetX, targetY });
    picture->SetTexture(textureName);
    picture->MoveTo(0, 0);
    picture->SetDirty(true);
    ++remainingPieces;
    if (tinted) {
        picture->colour = tintColour;
        picture->SetDirty(true);
    }
    ScatterPiece(picture);
    const std::size_t index = pieces.size();
    ConnectTracked(picture->sigMouseButton, this, [this, index](const IMMouseEvent& e) {
        return OnPieceButton(e, index);
    });
    ConnectTracked(picture->sigMouseMove, this, [this](const IMMouseEvent& e) { return OnDragMove(e); });
    pieces.push_back(PieceSlot { picture, true });
    return picture;
}

void TirlanDlg::ScatterPiece(IMPicture* picture)
{
    const RECT area = scatterArea ? *scatterArea : kScatterArea;
    // A piece as large as the area (or larger) has no room to move: it goes to the corner.
    const int x = area.left + RandomBelow(area.right - area.left - picture->GetWidth());
    const int y = area.top + RandomBelow(area.bottom - area.top - picture->GetHeight());
    picture->MoveTo(x, y);
}

void TirlanDlg::SetHint(const std::wstring& textureName)
{
    const POINT origin = frameOrigin ? *frameOrigin : kFrameOrigin;
    hintPicture = CreatePicture(origin.x - 1, origin.y, textureName, baseLayer + kHeaderLayerOffset, 0xFFFFFFFF);
    if (hintPicture)
        hintPicture->Hide();
}

void TirlanDlg::CarryDraggedPiece(int x, int y)
{
    draggedPiece->MoveTo(x - grabOffset.x, y - grabOffset.y);
}

long TirlanDlg::OnMouseMove(const IMMouseEvent& event)
{
    IMDialog::OnMouseMove(event);
    // Without the capture the piece hears no moves of its own: a release it never saw.
    if (draggedPiece != nullptr && GetCapture() != draggedPiece)
        CarryDraggedPiece(lastMouseX, lastMouseY);
    return 0;
}

long TirlanDlg::OnDragMove(const IMMouseEvent& event)
{
    // The piece's events are in this dialog's frame, where the piece lives.
    if (draggedPiece != nullptr && event.sender == draggedPiece)
        CarryDraggedPiece(event.x, event.y);
    return 0;
}

long TirlanDlg::OnPieceButton(const IMMouseEvent& event, std::size_t index)
{
    const PieceSlot& slot = pieces[index];
    PuzzlePiece* picture = slot.picture;
    // Right and middle presses count on placed pieces too.
    if ((event.Is(WM_RBUTTONDOWN) || event.Is(WM_MBUTTONDOWN)) && extraClickCounter) {
        ++*extraClickCounter;
        FireSignal(sigPieceMoved, IMEvent(this, 0));
    }
    if (!slot.active)
        return 0;
    if (event.Is(WM_LBUTTONDOWN)) {
        // A piece still held from a release the window never saw goes back among the others.
        if (draggedPiece != nullptr && draggedPiece != picture)
            SetLayer(draggedPiece, baseLayer + kPieceLayerOffset);
        draggedPiece = picture;
        draggedIndex = index;
        const POINT at = picture->GetPosition();
        grabOffset = POINT { event.x - at.x, event.y - at.y };
        SetLayer(picture, baseLayer + kDragLayerOffset);
    } else if (event.Is(WM_LBUTTONUP) && draggedPiece != nullptr) {
        DropPiece(event);
    }
    return 0;
}

void TirlanDlg::DropPiece(const IMMouseEvent& event)
{
    if (dragCounter)
        ++*dragCounter;
    PuzzlePiece* dropped = draggedPiece;
    PieceSlot& slot = pieces[draggedIndex];
    // Back among the pieces, as the last and so the topmost of them.
    SetLayer(dropped, baseLayer + kPieceLayerOffset);
    const POINT origin = frameOrigin ? *frameOrigin : kFrameOrigin;
    draggedPiece = nullptr;
    // The dragged piece is the one placed, whichever piece the release reached.
    const bool placed = slot.active
        && dropped->SnapIfClose(POINT { event.x - grabOffset.x, event.y - grabOffset.y }, origin);
    if (placed) {
        slot.active = false;
        --remainingPieces;
    }
    FireSignal(sigPieceMoved, IMEvent(this, 0));
    if (placed && remainingPieces == 0)
        Complete();
}

void TirlanDlg::Complete()
{
    for (PieceSlot& slot : pieces)
        slot.picture->Hide();
    if (hintPicture) {
        if (tinted) {
            hintPicture->colour = tintColour;
            hintPicture->SetDirty(true);
        }
        hintPicture->Show();
    }
    FireSignal(sigCompleted, IMEvent(this, 0));
}

IM_SIGNALS2_INLINE_CONNECT_END
