/*
 * Resolves the nine libtheora entry points the video view calls from a shared library opened at
 * run time. LoadTheoraLibrary fills a fresh table through LoadFunctionTable, and TheoraFunctions
 * opens "libtheora.so.0" once and returns the same table, or null, to every caller.
 */
#include "video/TheoraLibrary.h"

#include "platform/SharedLibrary.h"

std::unique_ptr<TheoraLibrary> LoadTheoraLibrary(const char* soname)
{
    constexpr const char* what = "clips (Theora)";
    return LoadFunctionTable<TheoraLibrary>(soname, what, [what](void* library, TheoraLibrary& theora) {
        // The && chain stops at the first name that fails to resolve, so no later lookups run once
        // one is missing.
        return ResolveFunction(library, "theora_info_init", theora.infoInit, what)
            && ResolveFunction(library, "theora_info_clear", theora.infoClear, what)
            && ResolveFunction(library, "theora_comment_init", theora.commentInit, what)
            && ResolveFunction(library, "theora_comment_clear", theora.commentClear, what)
            && ResolveFunction(library, "theora_decode_header", theora.decodeHeader, what)
            && ResolveFunction(library, "theora_decode_init", theora.decodeInit, what)
            && ResolveFunction(library, "theora_decode_packetin", theora.decodePacketin, what)
            && ResolveFunction(library, "theora_decode_YUVout", theora.decodeYUVout, what)
            && ResolveFunction(library, "theora_clear", theora.clear, what);
    });
}

const TheoraLibrary* TheoraFunctions()
{
    // A function-local static is initialised once, and concurrent first calls wait for that one
    // load; a failed load stays null for the rest of the run and is never retried.
    static const std::unique_ptr<TheoraLibrary> loaded = LoadTheoraLibrary("libtheora.so.0");
    return loaded.get();
}
