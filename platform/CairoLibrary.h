#pragma once
// The cairo drawing library, loaded when a printout is first drawn instead of with the program:
// only printing draws with it, and loading it (with pixman and the X rendering libraries it
// brings) cost every start a millisecond or more and about 1 MB of memory, though most runs
// never print.
//
// Called on the user-interface thread (loading is safe from any thread).

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>

struct CairoLibrary {
    decltype(&::cairo_create) create;
    decltype(&::cairo_destroy) destroy;
    decltype(&::cairo_status) status;
    decltype(&::cairo_status_to_string) statusToString;
    decltype(&::cairo_scale) scale;
    decltype(&::cairo_select_font_face) selectFontFace;
    decltype(&::cairo_set_font_size) setFontSize;
    decltype(&::cairo_font_options_create) fontOptionsCreate;
    decltype(&::cairo_font_options_set_hint_metrics) fontOptionsSetHintMetrics;
    decltype(&::cairo_font_options_set_hint_style) fontOptionsSetHintStyle;
    decltype(&::cairo_set_font_options) setFontOptions;
    decltype(&::cairo_font_options_destroy) fontOptionsDestroy;
    decltype(&::cairo_set_source_rgb) setSourceRgb;
    decltype(&::cairo_font_extents) fontExtents;
    decltype(&::cairo_text_extents) textExtents;
    decltype(&::cairo_move_to) moveTo;
    decltype(&::cairo_show_text) showText;
    decltype(&::cairo_show_page) showPage;
    decltype(&::cairo_recording_surface_create) recordingSurfaceCreate;
    decltype(&::cairo_pdf_surface_create_for_stream) pdfSurfaceCreateForStream;
    decltype(&::cairo_pdf_surface_set_metadata) pdfSurfaceSetMetadata;
    decltype(&::cairo_surface_status) surfaceStatus;
    decltype(&::cairo_surface_finish) surfaceFinish;
    decltype(&::cairo_surface_destroy) surfaceDestroy;
};

// Loads the library `soname` anew; null when it cannot be loaded or lacks a function (with one
// diagnostic line).
std::unique_ptr<CairoLibrary> LoadCairoLibrary(const char* soname);

// The program's cairo library ("libcairo.so.2"), loaded on the first call and kept; null when
// it cannot be loaded or lacks a function (one diagnostic line then): nothing can be printed.
const CairoLibrary* CairoFunctions();
