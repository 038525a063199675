#include "platform/FontSource.h"

#include "platform/Debug.h"
#include "platform/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include <unistd.h>

namespace {

// The one FreeType library of the process; faces are opened from it on the UI thread.
FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            DebugOutput(std::string_view("fonts: FreeType could not be initialised"));
            return static_cast<FT_Library>(nullptr);
        }
        return lib;
    }();
    return library;
}

struct FaceFile {
    std::string path;
    int index { 0 };
};

// Asks fontconfig for the best face of a family, weight and slant; with `ch`, only a face
// that has that character counts. Empty path when none.
std::once_flag fontconfigStarted;
std::atomic<bool> fontconfigRead { false };

FaceFile AskFontconfig(const std::string& family, int32_t weight, bool italic, char32_t ch = 0)
{
    std::call_once(fontconfigStarted, [] {
        FcInit();
        fontconfigRead = true;
    });

    FaceFile result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (ch != 0) {
        if (FcCharSet* wanted = FcCharSetCreate()) {
            FcCharSetAddChar(wanted, static_cast<FcChar32>(ch));
            FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
            FcCharSetDestroy(wanted);  // the pattern holds its own reference
        }
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult matchResult = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult);
    if (match) {
        FcChar8* file = nullptr;
        FcCharSet* has = nullptr;
        int index = 0;
        // The best match may still lack the character (no installed face has it): then none.
        const bool hasCharacter = ch == 0
            || (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has
                && FcCharSetHasChar(has, static_cast<FcChar32>(ch)));
        if (hasCharacter && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            result.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                result.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

// Faces the package depends on (fonts-liberation), found by their file names without asking
// fontconfig: reading the font configuration costs more than the rest of opening the window's
// text. Arial and Liberation Sans share their metrics.
constexpr const char* kLiberationFolder = "/usr/share/fonts/truetype/liberation/";

bool SameAsciiName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The packaged face of `family`, weight and slant, when it is one and its file is readable.
FaceFile PackagedFace(const std::string& family, int32_t weight, bool italic)
{
    if (!SameAsciiName(family, "Arial") && !SameAsciiName(family, "Liberation Sans"))
        return {};
    const bool bold = weight >= 600;
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    FaceFile file { std::string(kLiberationFolder) + "LiberationSans-" + style + ".ttf", 0 };
    if (::access(file.path.c_str(), R_OK) != 0)
        return {};
    return file;
}

// A face that has `ch`, as close to the weight and slant as fontconfig can find.
FaceFile MatchFaceWith(char32_t ch, int32_t weight, bool italic) { return AskFontconfig("sans-serif", weight, italic, ch); }

// Face lookups are remembered for the life of the process: fontconfig is asked once per
// family, weight class and slant.
struct FaceCache {
    std::mutex lock;
    std::map<std::tuple<std::string, bool, bool>, FaceFile> faces;
    // The lookup started by PrepareFontFaces, finished before any other is made.
    std::future<void> prepared;
};

FaceCache& Cache()
{
    static FaceCache cache;
    return cache;
}

FaceFile LookUpFace(FaceCache& cache, const std::string& family, int32_t weight, bool italic)
{
    const auto key = std::make_tuple(family, weight >= 600, italic);
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (auto found = cache.faces.find(key); found != cache.faces.end())
            return found->second;
    }
    FaceFile file = PackagedFace(family, weight, italic);
    if (file.path.empty())
        file = AskFontconfig(family, weight, italic);
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.faces.emplace(key, file).first->second;
}

FaceFile MatchFace(const std::string& family, int32_t weight, bool italic)
{
    FaceCache& cache = Cache();
    if (cache.prepared.valid())
        cache.prepared.get();
    return LookUpFace(cache, family, weight, italic);
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

IMOutlinePoint ToPoint(const FT_Vector* v) { return { v->x / 64.0, v->y / 64.0 }; }

struct DecomposeState {
    IMGlyphOutline* out;
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* state = static_cast<DecomposeState*>(user);
    state->out->contours.push_back(IMOutlineContour { ToPoint(to), {} });
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* state = static_cast<DecomposeState*>(user);
    if (state->out->contours.empty())
        return 1;
    IMOutlineSegment segment;
    segment.kind = IMOutlineSegment::Kind::Line;
    segment.points[0] = ToPoint(to);
    state->out->contours.back().segments.push_back(segment);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* state = static_cast<DecomposeState*>(user);
    if (state->out->contours.empty())
        return 1;
    IMOutlineSegment segment;
    segment.kind = IMOutlineSegment::Kind::Quadratic;
    segment.points[0] = ToPoint(control);
    segment.points[1] = ToPoint(to);
    state->out->contours.back().segments.push_back(segment);
    return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* state = static_cast<DecomposeState*>(user);
    if (state->out->contours.empty())
        return 1;
    IMOutlineSegment segment;
    segment.kind = IMOutlineSegment::Kind::Cubic;
    segment.points[0] = ToPoint(control1);
    segment.points[1] = ToPoint(control2);
    segment.points[2] = ToPoint(to);
    state->out->contours.back().segments.push_back(segment);
    return 0;
}

constexpr char32_t cyrillicProbe = U'Ж';

} // namespace

struct IMFontFace::Impl {
    FT_Face face { nullptr };
    // Faces that lend the glyphs `face` lacks (Tatar, Kazakh, Bashkir letters in a face made
    // for Russian), opened on first need at the same size; by file.
    std::map<std::string, FT_Face> lenders {};
    // Which face draws a character `face` lacks; null when no installed face has it.
    std::map<char32_t, FT_Face> lent {};
    FT_UInt pixelsPerEm { 16 };
    int32_t weight { 400 };
    bool italic { false };
    FT_Face loadedFace { nullptr };
    char32_t loaded { 0 };
    bool hasLoaded { false };
    bool loadedFound { false };

    ~Impl()
    {
        for (auto& [file, lender] : lenders)
            FT_Done_Face(lender);
        if (face)
            FT_Done_Face(face);
    }

    // The face that has `ch`: the own one, or one that lends it; null when none has it.
    FT_Face FaceFor(char32_t ch)
    {
        if (FT_Get_Char_Index(face, ch) != 0)
            return face;
        // Control characters and the like are nobody's glyphs: the box, without a lookup.
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0))
            return nullptr;
        if (auto it = lent.find(ch); it != lent.end())
            return it->second;
        FT_Face lender = nullptr;
        const FaceFile file = MatchFaceWith(ch, weight, italic);
        if (!file.path.empty()) {
            const std::string key = file.path + "#" + std::to_string(file.index);
            if (auto open = lenders.find(key); open != lenders.end()) {
                lender = open->second;
            } else if (FT_New_Face(Library(), file.path.c_str(), file.index, &lender) == 0) {
                if (FT_IS_SCALABLE(lender) && FT_Set_Pixel_Sizes(lender, 0, pixelsPerEm) == 0) {
                    lenders.emplace(key, lender);
                } else {
                    FT_Done_Face(lender);
                    lender = nullptr;
                }
            } else {
                lender = nullptr;
            }
            if (lender != nullptr && FT_Get_Char_Index(lender, ch) == 0)
                lender = nullptr;
        }
        lent.emplace(ch, lender);
        return lender;
    }
};

std::unique_ptr<IMFontFace> IMFontFace::Open(const std::wstring& family, int32_t height, int32_t weight,
    bool italic)
{
    FT_Library library = Library();
    if (!library)
        return nullptr;

    // The requested family first; when it cannot show Russian text, a face that can.
    const std::string requested = WideToUtf8(family);
    const std::string candidates[] = { requested, "Liberation Sans", "DejaVu Sans", "sans-serif" };
    std::unique_ptr<IMFontFace> font(new IMFontFace());
    font->impl = std::make_unique<Impl>();
    for (const auto& name : candidates) {
        const FaceFile file = MatchFace(name, weight, italic);
        if (file.path.empty())
            continue;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0)
            continue;
        if (!FT_IS_SCALABLE(face) || FT_Get_Char_Index(face, cyrillicProbe) == 0) {
            FT_Done_Face(face);
            continue;
        }
        font->impl->face = face;
        font->filePath = file.path;
        font->familyName = face->family_name ? face->family_name : "";
        break;
    }
    if (!font->impl->face) {
        DebugOutput(L"fonts: no face found for \"" + family + L"\"");
        return nullptr;
    }

    FT_Face face = font->impl->face;
    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    double winAscent = face->ascender;
    double winDescent = -face->descender;
    double lineGap = 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (hhea)
        lineGap = std::max(0.0,
            hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender)));
    if (winAscent + winDescent <= 0) {
        winAscent = unitsPerEm * 0.8;
        winDescent = unitsPerEm * 0.2;
    }

    if (height == 0)
        height = 16;
    IMTextMetrics& m = font->metrics;
    int32_t pixelsPerEm = 0;
    if (height > 0) {
        // A cell height: the em is the part of the cell that the design's em takes.
        pixelsPerEm = std::max(1, Round(height * unitsPerEm / (winAscent + winDescent)));
        m.height = height;
        m.ascent = Round(height * winAscent / (winAscent + winDescent));
        m.descent = height - m.ascent;
    } else {
        pixelsPerEm = -height;
        m.ascent = Round(winAscent * pixelsPerEm / unitsPerEm);
        m.descent = Round(winDescent * pixelsPerEm / unitsPerEm);
        m.height = m.ascent + m.descent;
    }
    m.internalLeading = std::max(0, m.height - pixelsPerEm);
    m.externalLeading = Round(lineGap * pixelsPerEm / unitsPerEm);
    m.aveCharWidth = os2 ? Round(os2->xAvgCharWidth * pixelsPerEm / unitsPerEm) : pixelsPerEm / 2;
    m.maxCharWidth = Round(face->max_advance_width * pixelsPerEm / unitsPerEm);

    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)) != 0) {
        DebugOutput(std::string_view("fonts: the face cannot be scaled to that size"));
        return nullptr;
    }
    font->impl->pixelsPerEm = static_cast<FT_UInt>(pixelsPerEm);
    font->impl->weight = weight;
    font->impl->italic = italic;
    return font;
}

IMFontFace::~IMFontFace() = default;

bool IMFontFace::HasGlyph(char32_t ch) const { return impl->FaceFor(ch) != nullptr; }

bool IMFontFace::LoadGlyph(char32_t ch)
{
    if (impl->hasLoaded && impl->loaded == ch)
        return impl->loadedFound;
    impl->hasLoaded = true;
    impl->loaded = ch;
    // A character no face has loads glyph 0 of the own face, its missing-glyph box.
    FT_Face lender = impl->FaceFor(ch);
    impl->loadedFace = lender != nullptr ? lender : impl->face;
    const FT_UInt index = FT_Get_Char_Index(impl->loadedFace, ch);
    impl->loadedFound = FT_Load_Glyph(impl->loadedFace, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0;
    return impl->loadedFound;
}

IMCharWidths IMFontFace::CharWidths(char32_t ch)
{
    IMCharWidths widths;
    if (!LoadGlyph(ch))
        return widths;
    FT_GlyphSlot slot = impl->loadedFace->glyph;
    const int32_t advance = Round(slot->advance.x / 64.0);
    FT_BBox box {};
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
        FT_Outline_Get_CBox(&slot->outline, &box);
        const int32_t left = static_cast<int32_t>(std::floor(box.xMin / 64.0));
        const int32_t right = static_cast<int32_t>(std::ceil(box.xMax / 64.0));
        widths.a = left;
        widths.b = static_cast<uint32_t>(std::max(right - left, 0));
        widths.c = advance - left - static_cast<int32_t>(widths.b);
    } else {
        // A blank glyph: all of the advance is space after an empty box.
        widths.a = 0;
        widths.b = 0;
        widths.c = advance;
    }
    return widths;
}

bool IMFontFace::Outline(char32_t ch, IMGlyphOutline& out)
{
    out = IMGlyphOutline {};
    if (!LoadGlyph(ch))
        return false;
    out.found = HasGlyph(ch);
    FT_GlyphSlot slot = impl->loadedFace->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline_Funcs funcs {};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    DecomposeState state { &out };
    if (FT_Outline_Decompose(&slot->outline, &funcs, &state) != 0) {
        out.contours.clear();
        return false;
    }
    return true;
}

bool FontConfigurationRead() { return fontconfigRead; }

void PrepareFontFaces(const std::vector<std::wstring>& families)
{
    FaceCache& cache = Cache();
    if (cache.prepared.valid())
        return;
    std::vector<std::string> names;
    for (const std::wstring& family : families) {
        std::string name = WideToUtf8(family);
        // A packaged face needs no thread: it is found at once when first opened.
        if (PackagedFace(name, 400, false).path.empty() || PackagedFace(name, 700, false).path.empty())
            names.push_back(std::move(name));
    }
    if (names.empty())
        return;
    cache.prepared = std::async(std::launch::async, [names = std::move(names), &cache] {
        for (const std::string& name : names) {
            LookUpFace(cache, name, 400, false);
            LookUpFace(cache, name, 700, false);
        }
    });
}
