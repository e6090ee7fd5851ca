// Fonts: LOGFONT matching through fontconfig, FreeType faces shared by
// every font of the same file, and the metrics (TEXTMETRIC, widths, ABC
// widths) in whole device pixels that measuring and drawing both use.
#include "platform/gdi/gdiobj.h"

#include "platform/kernel/codepage.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace gdi {

namespace {

// Turns a LOGFONT into a realised font: the name is mapped to a family, fontconfig picks a file,
// and the face opened from it supplies glyph indices, widths and metrics for 256 byte codes at one
// vertical device scale. The metric and width queries go through RealizeFont, which tries the font
// object's own instances, then a cache shared between equal descriptions, and builds when both
// miss. It holds one lock throughout, and the static caches beneath depend on that lock. Instances
// hold device pixels, which the queries convert to logical units.
struct Face {
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
    BYTE family = FF_SWISS;
};

std::mutex& FontLock()
{
    static std::mutex m;
    return m;
}

// The Windows face names the system uses, mapped to metric-compatible
// families that are installed with the build.
std::string MapFamily(const LOGFONTA& lf, BYTE* family)
{
    // The length is bounded because a name filling the whole array has no terminator.
    std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, const char*> table[] = {
        {"ms sans serif", "Liberation Sans"},    {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},   {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},           {"arial", "Liberation Sans"},
        {"system", "Liberation Sans"},           {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},          {"fixedsys", "Liberation Mono"},
        {"terminal", "Liberation Mono"},         {"lucida console", "Liberation Mono"},
    };
    // The whole lowercased name must match, and the family class follows from the replacement, not
    // from the request.
    for (auto& [from, to] : table)
        if (lower == from) {
            std::string t = to;
            *family = t == "Liberation Serif" ? FF_ROMAN : t == "Liberation Mono" ? FF_MODERN : FF_SWISS;
            return t;
        }
    // The high four bits carry the family class and the low two the pitch.
    BYTE requested = lf.lfPitchAndFamily & 0xF0;
    // With no name, pitch and class decide: fixed pitch or FF_MODERN is tested first, so it wins
    // over FF_ROMAN.
    if (name.empty()) {
        if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || requested == FF_MODERN) {
            *family = FF_MODERN;
            return "Liberation Mono";
        }
        if (requested == FF_ROMAN) {
            *family = FF_ROMAN;
            return "Liberation Serif";
        }
        *family = FF_SWISS;
        return "Liberation Sans";
    }
    *family = requested ? requested : FF_SWISS;
    // An unlisted name goes to fontconfig as given, which may still substitute another font.
    return name;
}

FT_Library Library()
{
    // Initialised on first use and never released here, so the library still exists when the
    // cached faces are destroyed at exit.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// The faces of the process: one per font file, found by file and by
// request. They are freed at exit; cairo's face holds the FreeType face and
// frees it once cairo lets go of the face itself.
struct FaceCache {
    // Several requests may point to one face, and a request that failed is stored as null.
    std::map<std::tuple<std::string, int, bool>, Face*> byRequest;
    // Each face is entered here once, which is why the destructor walks this map and not the
    // other; walking byRequest could delete a shared face twice.
    std::map<std::pair<std::string, int>, Face*> byFile;
    ~FaceCache()
    {
        for (auto& [file, face] : byFile) {
            cairo_font_face_destroy(face->cairo);
            delete face;
        }
    }
};

// Cairo identifies user data by the address of this key; its contents do not matter.
const cairo_user_data_key_t kFreeTypeFaceKey{};

// Cairo calls this when its font face is finally destroyed, which can be later than the cache's
// own release if something else still references it.
void DoneFreeTypeFace(void* ft)
{
    FT_Done_Face(static_cast<FT_Face>(ft));
}

// The face for a family, weight and slant; shared and kept for the process.
Face* FindFace(const std::string& family, int weight, bool italic, BYTE familyClass)
{
    static FaceCache cache;
    auto& byRequest = cache.byRequest;
    auto& byFile = cache.byFile;
    // The exact weight is part of the key, so 400 and 500 are separate requests, although both ask
    // for a regular font and can end at the same face through byFile.
    auto key = std::make_tuple(family, weight, italic);
    if (auto it = byRequest.find(key); it != byRequest.end())
        return it->second;
    static bool fcReady = FcInit();
    (void)fcReady;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Configuration rules and defaults have to be applied to the pattern before FcFontMatch is
    // called.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    Face* face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file string belongs to the match pattern, so it is copied into the key before that
        // pattern is destroyed. The index separates fonts within one collection file.
        auto fileKey = std::make_pair(std::string(reinterpret_cast<char*>(file)), index);
        if (auto it = byFile.find(fileKey); it != byFile.end()) {
            face = it->second;
        } else {
            FT_Face ft = nullptr;
            if (FT_New_Face(Library(), fileKey.first.c_str(), index, &ft) == 0) {
                cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(ft, 0);
                // Cairo does not take ownership of the FreeType face by itself; attaching it as
                // user data ties its release to cairo's face. If attaching fails the callback is
                // not registered, so both are released by hand, cairo's first.
                if (cairo_font_face_set_user_data(cairoFace, &kFreeTypeFaceKey, ft, DoneFreeTypeFace) !=
                    CAIRO_STATUS_SUCCESS) {
                    cairo_font_face_destroy(cairoFace);
                    FT_Done_Face(ft);
                } else {
                    face = new Face;
                    face->ft = ft;
                    face->cairo = cairoFace;
                    face->family = familyClass;
                    byFile[fileKey] = face;
                }
            }
        }
    }
    if (match)
        FcPatternDestroy(match);
    // A null result is remembered too, so a failing request does not repeat the search.
    byRequest[key] = face;
    return face;
}

LONG Round(double v)
{
    return static_cast<LONG>(std::lround(v));
}

std::unique_ptr<FontInstance> Build(const LOGFONTA& lf, double scaleY)
{
    BYTE familyClass = FF_SWISS;
    std::string family = MapFamily(lf, &familyClass);
    // A weight of zero means no preference and becomes FW_NORMAL.
    int weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    Face* face = FindFace(family, weight, lf.lfItalic != 0, familyClass);
    if (!face)
        return nullptr;
    FT_Face ft = face->ft;
    double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    double winAscent = os2 ? os2->usWinAscent : ft->ascender;
    // FreeType's descender is negative below the baseline, so the fallback negates it to match the
    // positive usWinDescent.
    double winDescent = os2 ? os2->usWinDescent : -ft->descender;
    // Negative heights are the em size, positive ones the cell height,
    // zero a 12-point cell; sizes are whole pixels per em.
    double height = std::fabs(static_cast<double>(lf.lfHeight)) * scaleY;
    // With 1000 units per em, ascent 900 and descent 300, a height of -20 at scale 1 gives 20
    // pixels per em, while a cell height of 24 gives 24 * 1000 / 1200, also 20.
    double ppem = lf.lfHeight < 0 ? height : (lf.lfHeight == 0 ? 16 : height) * upem / (winAscent + winDescent);
    // The minimum of one keeps the scale factor s above zero, as it is a divisor for the width
    // below.
    ppem = std::max(1.0, std::round(ppem));
    double s = ppem / upem;
    double avgUnits = os2 && os2->xAvgCharWidth ? os2->xAvgCharWidth : upem / 2;
    // A positive lfWidth asks for an average character width. If the natural average is 500 units
    // at s = 0.02, or 10 pixels, a width of 8 at scale 1 stretches x by 0.8.
    double xscale = lf.lfWidth > 0 ? lf.lfWidth * scaleY / (avgUnits * s) : 1.0;

    auto fi = std::make_unique<FontInstance>();
    fi->face = face->cairo;
    cairo_matrix_init_scale(&fi->matrix, ppem * xscale, ppem);
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        char16_t u = Cp1251ToUnicode(static_cast<unsigned char>(c));
        // A character the font lacks gives index 0, and the missing-glyph shape is then measured
        // like any other.
        FT_UInt g = FT_Get_Char_Index(ft, u);
        fi->glyphs[b] = g;
        // Unscaled loading yields font units, so rounding happens once, after both scale factors.
        // A glyph that fails to load keeps its initial widths.
        if (FT_Load_Glyph(ft, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            continue;
        const FT_Glyph_Metrics& m = ft->glyph->metrics;
        int advance = Round(m.horiAdvance * s * xscale);
        fi->widths[b] = advance;
        int a = Round(m.horiBearingX * s * xscale);
        int w = Round(m.width * s * xscale);
        fi->abc[b].abcA = a;
        fi->abc[b].abcB = static_cast<UINT>(std::max(w, 0));
        // C is the remainder, so A + B + C equals the advance exactly. An advance of 10.4, A of
        // 0.6 and B of 8.6 round to 10, 1 and 9, leaving C at 0; rounding the true rest of 1.2
        // would make the sum 11.
        fi->abc[b].abcC = advance - a - std::max(w, 0);
    }
    TEXTMETRICA& tm = fi->tm;
    tm.tmAscent = Round(winAscent * s);
    tm.tmDescent = Round(winDescent * s);
    // Adding the rounded parts keeps the height equal to ascent plus descent.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(ppem));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    if (hhea) {
        // The cell may already contain part of the line gap. With a gap of 150, a cell of 1200
        // units and an hhea height of 1100, 50 units remain; a negative remainder becomes zero
        // below.
        double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        tm.tmExternalLeading = std::max<LONG>(0, Round(gap * s));
    }
    tm.tmAveCharWidth = Round(avgUnits * s * xscale);
    tm.tmMaxCharWidth = Round((ft->bbox.xMax - ft->bbox.xMin) * s * xscale);
    tm.tmWeight = weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // TMPF_FIXED_PITCH set means a variable-pitch font.
    tm.tmPitchAndFamily =
        static_cast<BYTE>((FT_IS_FIXED_WIDTH(ft) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | face->family);
    // The default charset is reported as Russian, in line with the code page 1251 mapping used for
    // the glyphs.
    tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? RUSSIAN_CHARSET : lf.lfCharSet;
    // FreeType measures the underline position upwards, so it is negated into a distance below the
    // baseline, at least one pixel.
    fi->underlinePos = std::max(1.0, std::round(-ft->underline_position * s));
    fi->underlineSize = std::max(1.0, std::round(ft->underline_thickness * s));
    // The negative sign places the strikeout above the baseline. Without a font value, 0.26 em is
    // used: at 20 pixels per em that is 5.2, giving -5.
    fi->strikePos = -std::round((os2 && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : upem * 0.26) * s);
    fi->strikeSize = std::max(1.0, std::round((os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : upem / 20.0) * s));
    return fi;
}

}  // namespace

namespace {

// Realised fonts are shared by every font object of the same description
// and device scale, so that fonts made for each paint (report cells make
// one or more per cell) measure their glyphs once.
struct InstanceKey {
    LOGFONTA log;
    double scaleY;
    bool operator<(const InstanceKey& other) const
    {
        if (scaleY != other.scaleY)
            return scaleY < other.scaleY;
        // The order is bytewise, which suffices for a map but makes names case-sensitive and
        // counts every byte, including those past the name's terminator.
        return std::memcmp(&log, &other.log, sizeof log) < 0;
    }
};

std::shared_ptr<const FontInstance> SharedInstance(const LOGFONTA& lf, double scaleY)
{
    static std::map<InstanceKey, std::shared_ptr<const FontInstance>> cache;
    InstanceKey key{};
    std::memcpy(&key.log, &lf, sizeof lf);
    // Escapement and orientation turn the drawing, not the metrics; the face
    // name counts up to its end.
    key.log.lfEscapement = key.log.lfOrientation = 0;
    const size_t n = strnlen(key.log.lfFaceName, LF_FACESIZE);
    // Leftover bytes after the terminator would otherwise make equal descriptions compare as
    // different.
    std::memset(key.log.lfFaceName + n, 0, LF_FACESIZE - n);
    key.scaleY = scaleY;
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::shared_ptr<FontInstance> built = Build(lf, scaleY);
    if (!built)
        return nullptr;
    // Set before the instance is shared as const; RealizeFont compares it to find the instance
    // again.
    built->scaleKey = scaleY;
    // Bounded: fonts in use keep their instances when the cache is emptied.
    if (cache.size() >= 256)
        cache.clear();
    cache.emplace(key, built);
    return built;
}

}  // namespace

// Returns null when the DC has no font selected or no face can be opened. The font object shares
// ownership of the result, so emptying the shared cache does not invalidate the pointer.
const FontInstance* RealizeFont(DC* dc)
{
    Font* f = dc->st.font;
    if (!f)
        return nullptr;
    double scaleY = dc->ScaleY();
    std::lock_guard<std::mutex> g(FontLock());
    // A font used at several scales gathers one instance for each; the small tolerance absorbs
    // floating-point noise in the scale.
    for (auto& fi : f->instances)
        if (std::fabs(fi->scaleKey - scaleY) < 1e-9 && fi->face)
            return fi.get();
    // Instances are keyed by the scale they were built for.
    std::shared_ptr<const FontInstance> fi = SharedInstance(f->log, scaleY);
    if (!fi)
        return nullptr;
    f->instances.push_back(std::move(fi));
    return f->instances.back().get();
}

Font::~Font() = default;

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    if (!lf)
        return nullptr;
    auto* f = new Font;
    f->log = *lf;
    // Forcing the last byte to zero limits names to LF_FACESIZE - 1 characters and guarantees
    // termination.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    Register(f);
    return HandleOf<HFONT>(f);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face)
{
    // Zero filling supplies the terminator when strncpy copies the maximum length, and leaves the
    // name empty when face is null, so pitch and family choose the font.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

namespace {

// Device lengths back to logical ones.
LONG LogX(DC* dc, double v)
{
    // The scale is device units per logical unit: 15 pixels at scale 1.5 give 10.
    return static_cast<LONG>(std::lround(v / dc->ScaleX()));
}
LONG LogY(DC* dc, double v)
{
    return static_cast<LONG>(std::lround(v / dc->ScaleY()));
}

}  // namespace

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !tm)
        return FALSE;
    const FontInstance* fi = RealizeFont(dc);
    if (!fi)
        return FALSE;
    *tm = fi->tm;
    // In MM_TEXT the device values are returned unconverted.
    if (dc->st.mapMode != MM_TEXT) {
        tm->tmHeight = LogY(dc, fi->tm.tmHeight);
        tm->tmAscent = LogY(dc, fi->tm.tmAscent);
        // Taking the difference keeps ascent plus descent equal to height. At scale 2, ascent 15
        // and height 20 become 8 and 10, so descent is 2; converting 5 directly would round to 3.
        tm->tmDescent = tm->tmHeight - tm->tmAscent;
        tm->tmInternalLeading = LogY(dc, fi->tm.tmInternalLeading);
        tm->tmExternalLeading = LogY(dc, fi->tm.tmExternalLeading);
        tm->tmAveCharWidth = LogX(dc, fi->tm.tmAveCharWidth);
        tm->tmMaxCharWidth = LogX(dc, fi->tm.tmMaxCharWidth);
    }
    return TRUE;
}

BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, int* widths)
{
    DC* dc = DCFrom(hdc);
    // The tables have 256 entries, so codes above 255 and reversed ranges are refused before
    // anything is written.
    if (!dc || !widths || first > last || last > 255)
        return FALSE;
    const FontInstance* fi = RealizeFont(dc);
    if (!fi)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = LogX(dc, fi->widths[c]);
    return TRUE;
}

BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, ABC* abc)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !abc || first > last || last > 255)
        return FALSE;
    const FontInstance* fi = RealizeFont(dc);
    if (!fi)
        return FALSE;
    for (UINT c = first; c <= last; ++c) {
        ABC v = fi->abc[c];
        v.abcA = LogX(dc, v.abcA);
        v.abcB = static_cast<UINT>(LogX(dc, v.abcB));
        // C is again the remainder, this time in logical units, so the sum matches what
        // GetCharWidth32A reports.
        v.abcC = LogX(dc, fi->widths[c]) - v.abcA - static_cast<int>(v.abcB);
        abc[c - first] = v;
    }
    return TRUE;
}

int GetTextFaceA(HDC hdc, int count, LPSTR face)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !dc->st.font)
        return 0;
    // This is the name stored in the font object, not the family it was mapped to, and no font is
    // realised to answer.
    const char* name = dc->st.font->log.lfFaceName;
    int len = static_cast<int>(strnlen(name, LF_FACESIZE));
    // A null buffer asks for the required size, terminator included.
    if (!face)
        return len + 1;
    if (count <= 0)
        return 0;
    // One byte is kept for the terminator: "Arial" with a count of 5 is cut to "Aria" and the
    // result is 5.
    int n = std::min(len, count - 1);
    std::memcpy(face, name, static_cast<size_t>(n));
    face[n] = 0;
    return n + 1;
}
