/*
 * Loads cairo's functions into a table on first use. LoadCairoLibrary names each function it
 * needs, and CairoFunctions loads "libcairo.so.2" once and hands out the shared table. The
 * file-opening and lookup work is done by LoadFunctionTable and ResolveFunction.
 */
#include "platform/CairoLibrary.h"

#include "platform/SharedLibrary.h"

std::unique_ptr<CairoLibrary> LoadCairoLibrary(const char* soname)
{
    constexpr const char* what = "printing (cairo)";
    // The `&&` chain stops at the first name that does not resolve, so no later lookups run and
    // the lambda returns false. Each string must be the cairo symbol whose prototype the matching
    // field's decltype copies.
    return LoadFunctionTable<CairoLibrary>(soname, what, [what](void* library, CairoLibrary& cairo) {
        return ResolveFunction(library, "cairo_create", cairo.create, what)
            && ResolveFunction(library, "cairo_destroy", cairo.destroy, what)
            && ResolveFunction(library, "cairo_status", cairo.status, what)
            && ResolveFunction(library, "cairo_status_to_string", cairo.statusToString, what)
            && ResolveFunction(library, "cairo_scale", cairo.scale, what)
            && ResolveFunction(library, "cairo_select_font_face", cairo.selectFontFace, what)
            && ResolveFunction(library, "cairo_set_font_size", cairo.setFontSize, what)
            && ResolveFunction(library, "cairo_font_options_create", cairo.fontOptionsCreate, what)
            && ResolveFunction(library, "cairo_font_options_set_hint_metrics", cairo.fontOptionsSetHintMetrics, what)
            && ResolveFunction(library, "cairo_font_options_set_hint_style", cairo.fontOptionsSetHintStyle, what)
            && ResolveFunction(library, "cairo_set_font_options", cairo.setFontOptions, what)
            && ResolveFunction(library, "cairo_font_options_destroy", cairo.fontOptionsDestroy, what)
            && ResolveFunction(library, "cairo_set_source_rgb", cairo.setSourceRgb, what)
            && ResolveFunction(library, "cairo_font_extents", cairo.fontExtents, what)
            && ResolveFunction(library, "cairo_text_extents", cairo.textExtents, what)
            && ResolveFunction(library, "cairo_move_to", cairo.moveTo, what)
            && ResolveFunction(library, "cairo_show_text", cairo.showText, what)
            && ResolveFunction(library, "cairo_show_page", cairo.showPage, what)
            && ResolveFunction(library, "cairo_recording_surface_create", cairo.recordingSurfaceCreate, what)
            && ResolveFunction(library, "cairo_pdf_surface_create_for_stream", cairo.pdfSurfaceCreateForStream, what)
            && ResolveFunction(library, "cairo_pdf_surface_set_metadata", cairo.pdfSurfaceSetMetadata, what)
            && ResolveFunction(library, "cairo_surface_status", cairo.surfaceStatus, what)
            && ResolveFunction(library, "cairo_surface_finish", cairo.surfaceFinish, what)
            && ResolveFunction(library, "cairo_surface_destroy", cairo.surfaceDestroy, what);
    });
}

const CairoLibrary* CairoFunctions()
{
    // A function-local static is initialised exactly once, even when several threads call at the
    // same time, so the library loads on the first call only. A failed load stays null for the
    // rest of the run and is never retried. The table lives until static destruction at exit.
    static const std::unique_ptr<CairoLibrary> loaded = LoadCairoLibrary("libcairo.so.2");
    return loaded.get();
}
