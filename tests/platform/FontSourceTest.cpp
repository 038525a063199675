#include "platform/FontSource.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The extent of an outline's points, to check that a glyph sits where its widths say.
struct Extent {
    double left { 1e9 }, bottom { 1e9 }, right { -1e9 }, top { -1e9 };
    void Add(const IMOutlinePoint& p)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
};

Extent OutlineExtent(const IMGlyphOutline& outline)
{
    Extent e;
    for (const auto& contour : outline.contours) {
        e.Add(contour.start);
        for (const auto& s : contour.segments) {
            const int n = s.kind == IMOutlineSegment::Kind::Line ? 1
                : s.kind == IMOutlineSegment::Kind::Quadratic   ? 2
                                                                : 3;
            for (int i = 0; i < n; ++i)
                e.Add(s.points[i]);
        }
    }
    return e;
}

} // namespace

TEST(FontSource, ArialResolvesToAMetricCompatibleFaceWithCyrillic)
{
    struct Case {
        int32_t weight;
        bool italic;
        const char* fileSuffix;
    };
    const Case cases[] = {
        { 400, false, "LiberationSans-Regular.ttf" },
        { 700, false, "LiberationSans-Bold.ttf" },
        { 400, true, "LiberationSans-Italic.ttf" },
        { 700, true, "LiberationSans-BoldItalic.ttf" },
    };
    for (const auto& c : cases) {
        auto font = IMFontFace::Open(L"Arial", 16, c.weight, c.italic);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FamilyName(), "Liberation Sans");
        EXPECT_TRUE(font->FilePath().ends_with(c.fileSuffix)) << font->FilePath();
        EXPECT_TRUE(font->HasGlyph(U'Ж'));
    }
}

TEST(FontSource, AFamilyWithoutCyrillicFallsBackToOneWithIt)
{
    auto font = IMFontFace::Open(L"No Such Family Anywhere", 20, 400, false);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->HasGlyph(U'я'));
}

TEST(FontSource, PositiveHeightIsTheCellAndNegativeTheCharacterHeight)
{
    for (int32_t h : { 12, 16, 24, 37 }) {
        auto cell = IMFontFace::Open(L"Arial", h, 400, false);
        ASSERT_NE(cell, nullptr);
        const auto& m = cell->Metrics();
        EXPECT_EQ(m.height, h);
        EXPECT_EQ(m.ascent + m.descent, m.height);
        EXPECT_GT(m.ascent, m.descent);
        EXPECT_GT(m.internalLeading, 0) << "the cell is taller than the em";
        EXPECT_GT(m.aveCharWidth, 0);

        auto character = IMFontFace::Open(L"Arial", -h, 400, false);
        ASSERT_NE(character, nullptr);
        const auto& c = character->Metrics();
        EXPECT_GT(c.height, h) << "an em of h pixels needs a taller cell";
        EXPECT_EQ(c.height - c.internalLeading, h);
    }
}

TEST(FontSource, WidthsAndOutlinesAgree)
{
    auto font = IMFontFace::Open(L"Arial", 32, 700, false);
    ASSERT_NE(font, nullptr);
    for (char32_t ch : { U'A', U'Ж', U'g', U'j', U'«' }) {
        IMGlyphOutline outline;
        ASSERT_TRUE(font->Outline(ch, outline));
        EXPECT_TRUE(outline.found);
        ASSERT_FALSE(outline.contours.empty());
        const IMCharWidths w = font->CharWidths(ch);
        EXPECT_GT(w.b, 0u);
        const Extent e = OutlineExtent(outline);
        EXPECT_GE(e.left, w.a - 0.01);
        EXPECT_LE(e.right, w.a + static_cast<double>(w.b) + 0.01);
        EXPECT_GT(e.top, 0.0) << "outlines grow upwards from the baseline";
    }
    // Descenders go below the baseline, within the descent.
    IMGlyphOutline g;
    ASSERT_TRUE(font->Outline(U'g', g));
    const Extent e = OutlineExtent(g);
    EXPECT_LT(e.bottom, 0.0);
    EXPECT_GE(e.bottom, -font->Metrics().descent - 1.0);
}

TEST(FontSource, BlankAndMissingCharactersAreHarmless)
{
    auto font = IMFontFace::Open(L"Arial", 16, 400, false);
    ASSERT_NE(font, nullptr);

    IMGlyphOutline space;
    ASSERT_TRUE(font->Outline(U' ', space));
    EXPECT_TRUE(space.contours.empty());
    const IMCharWidths sw = font->CharWidths(U' ');
    EXPECT_EQ(sw.b, 0u);
    EXPECT_GT(sw.a + static_cast<int32_t>(sw.b) + sw.c, 0);

    // A character no installed face has (a private-use one above the Basic Multilingual
    // Plane): the face's missing-glyph box.
    IMGlyphOutline missing;
    font->Outline(U'\U0010FFFD', missing);
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(font->HasGlyph(U'\U0010FFFD'));
    const IMCharWidths mw = font->CharWidths(U'\U0010FFFD');
    EXPECT_GT(mw.a + static_cast<int32_t>(mw.b) + mw.c, 0);
}

TEST(FontSource, LettersTheFaceLacksAreLentByAnotherFace)
{
    // Tatar, Kazakh and Bashkir names: letters a face made for Russian may lack.
    auto font = IMFontFace::Open(L"Arial", 16, 400, false);
    ASSERT_NE(font, nullptr);
    for (const char32_t letter : { U'Ә', U'ә', U'Ө', U'ө', U'Ү', U'Ң', U'Һ', U'Ғ' }) {
        SCOPED_TRACE(static_cast<uint32_t>(letter));
        EXPECT_TRUE(font->HasGlyph(letter));
        IMGlyphOutline outline;
        ASSERT_TRUE(font->Outline(letter, outline));
        EXPECT_TRUE(outline.found);
        EXPECT_FALSE(outline.contours.empty());
        const IMCharWidths w = font->CharWidths(letter);
        EXPECT_GT(w.b, 0u);
        // At the face's own size: as wide as a Russian letter, give or take.
        const IMCharWidths russian = font->CharWidths(U'Д');
        EXPECT_LT(w.b, russian.b * 2);
        EXPECT_GT(w.b * 2, russian.b);
    }
    // The face's own letters still come from it.
    IMGlyphOutline own;
    ASSERT_TRUE(font->Outline(U'Ж', own));
    EXPECT_TRUE(own.found);
}

// The faces are looked up on a thread of their own while the window opens; the first face
// opened takes what that thread found, and a letter lent by another face is looked up after it.
TEST(FontSourceThreads, FacesLookedUpWhileTheWindowOpensServeTheFirstOpen)
{
    PrepareFontFaces({ L"Arial" });
    PrepareFontFaces({ L"Arial" }); // started once
    auto regular = IMFontFace::Open(L"Arial", 16, 400, false);
    auto bold = IMFontFace::Open(L"Arial", 16, 700, false);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(regular->FilePath().ends_with("LiberationSans-Regular.ttf")) << regular->FilePath();
    EXPECT_TRUE(bold->FilePath().ends_with("LiberationSans-Bold.ttf")) << bold->FilePath();
    EXPECT_TRUE(regular->HasGlyph(U'Ә'));
    IMGlyphOutline lent;
    ASSERT_TRUE(regular->Outline(U'Ә', lent));
    EXPECT_FALSE(lent.contours.empty());
}

// Arial's faces come from the packaged files: opening them, as the first screen does, reads
// no font configuration (a fresh process, since other tests here ask fontconfig).
TEST(FontSourceDeathTest, ArialOpensWithoutReadingTheFontConfiguration)
{
    EXPECT_EXIT(
        {
            PrepareFontFaces({ L"Arial" });
            auto regular = IMFontFace::Open(L"Arial", 16, 400, false);
            auto bold = IMFontFace::Open(L"Arial", 12, 700, false);
            const bool packaged = regular && bold && regular->FilePath().ends_with("LiberationSans-Regular.ttf")
                && bold->FilePath().ends_with("LiberationSans-Bold.ttf") && regular->HasGlyph(U'Ж');
            std::_Exit(packaged && !FontConfigurationRead() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A letter the face lacks is still lent by another, found through fontconfig.
    auto regular = IMFontFace::Open(L"Arial", 16, 400, false);
    ASSERT_NE(regular, nullptr);
    IMGlyphOutline lent;
    ASSERT_TRUE(regular->Outline(U'Ә', lent));
    EXPECT_FALSE(lent.contours.empty());
    EXPECT_TRUE(FontConfigurationRead());
}
