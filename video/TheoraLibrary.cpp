#include "video/TheoraLibrary.h"

#include "platform/SharedLibrary.h"

std::unique_ptr<TheoraLibrary> LoadTheoraLibrary(const char* soname)
{
    constexpr const char* what = "clips (Theora)";
    void* library = OpenSharedLibrary(soname, what);
    if (library == nullptr)
        return nullptr;
    auto theora = std::make_unique<TheoraLibrary>();
    const bool complete = ResolveFunction(library, "theora_info_init", theora->infoInit, what)
        && ResolveFunction(library, "theora_info_clear", theora->infoClear, what)
        && ResolveFunction(library, "theora_comment_init", theora->commentInit, what)
        && ResolveFunction(library, "theora_comment_clear", theora->commentClear, what)
        && ResolveFunction(library, "theora_decode_header", theora->decodeHeader, what)
        && ResolveFunction(library, "theora_decode_init", theora->decodeInit, what)
        && ResolveFunction(library, "theora_decode_packetin", theora->decodePacketin, what)
        && ResolveFunction(library, "theora_decode_YUVout", theora->decodeYUVout, what)
        && ResolveFunction(library, "theora_clear", theora->clear, what);
    if (!complete) {
        CloseSharedLibrary(library);
        return nullptr;
    }
    return theora;
}

const TheoraLibrary* TheoraFunctions()
{
    static const std::unique_ptr<TheoraLibrary> loaded = LoadTheoraLibrary("libtheora.so.0");
    return loaded.get();
}
