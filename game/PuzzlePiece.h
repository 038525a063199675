#pragma once
// PuzzlePiece: one piece of a puzzle. It knows its place (relative to the frame's corner) and
// jumps there when dropped close enough to it.

#include "framework/StaticPicture.h"

class PuzzlePiece : public IMStaticPictureBase<IMTextureView> {
public:
    // A piece on `layer` of `parent` whose place is `target`, relative to the frame's corner.
    PuzzlePiece(IMDialog* parent, int layer, POINT target);

    // Moves to its place and answers true when `corner`, where its top-left corner was
    // dropped, lies less than 20 pixels from the place in x and in y (the frame's corner at
    // `frameOrigin`); otherwise stays where it is.
    bool SnapIfClose(POINT corner, POINT frameOrigin);

    const POINT target;
};
