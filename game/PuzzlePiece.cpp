/*
 * Implements the snap test: the dropped corner is compared with the frame origin plus the stored
 * target, and the piece moves onto that point when both gaps are small.
 */
#include "game/PuzzlePiece.h"

#include "game/Levels.h"

#include <cstdlib>

PuzzlePiece::PuzzlePiece(IMDialog* parent, int layer, POINT target)
    : IMStaticPictureBase<IMTextureView>(parent, layer), target(target)
{
}

bool PuzzlePiece::SnapIfClose(POINT corner, POINT frameOrigin)
{
    const int dx = corner.x - target.x - frameOrigin.x;
    const int dy = corner.y - target.y - frameOrigin.y;
    if (std::abs(dx) >= kSnapDistance || std::abs(dy) >= kSnapDistance)
        return false;
    MoveTo(frameOrigin.x + target.x, frameOrigin.y + target.y);
    return true;
}
