#pragma once
// The Theora decoder library, loaded when the first clip opens instead of with the program: the
// start screen shows no clip, and Debian's build of the library brings cairo, pixman and the X
// rendering libraries with it, which cost every start a millisecond or more and about 1 MB.
//
// Loading is safe from any thread; the functions are called by whichever thread decodes.

#include <theora/theora.h>

#include <memory>

struct TheoraLibrary {
    decltype(&::theora_info_init) infoInit;
    decltype(&::theora_info_clear) infoClear;
    decltype(&::theora_comment_init) commentInit;
    decltype(&::theora_comment_clear) commentClear;
    decltype(&::theora_decode_header) decodeHeader;
    decltype(&::theora_decode_init) decodeInit;
    decltype(&::theora_decode_packetin) decodePacketin;
    decltype(&::theora_decode_YUVout) decodeYUVout;
    decltype(&::theora_clear) clear;
};

// Loads the library `soname` anew; null when it cannot be loaded or lacks a function (with one
// diagnostic line).
std::unique_ptr<TheoraLibrary> LoadTheoraLibrary(const char* soname);

// The program's Theora library ("libtheora.so.0"), loaded on the first call and kept; null when
// it cannot be loaded or lacks a function (one diagnostic line then): no clip can play.
const TheoraLibrary* TheoraFunctions();
