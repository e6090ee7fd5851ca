/*
 * Keeps a font description as a LOGFONTA together with its size in points and a scale in percent,
 * from which the height at 120 dpi is worked out. The public setters finish with UpdateMetrics,
 * which measures a short-lived font. The font made by CreateFont is separate: it keeps its look
 * when the description changes, until it is created again. CreateFont and ReleaseFont have to be
 * paired, which CGScreenFontDC does for a screen DC.
 */
#include "ui/framework/fontinfo.h"

#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"

#include <cstdlib>
#include <cstring>

namespace {

// The classic non-client fonts at 96 dpi: Tahoma 8 points, the caption
// fonts bold.
LOGFONTA ClassicSystemFont(int kind)
{
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = (kind == 2 || kind == 3) ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = RUSSIAN_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "Tahoma");
    return lf;
}

void CopyFace(LOGFONTA& lf, const char* face)
{
    // Clearing first leaves a terminating zero after the at most LF_FACESIZE - 1 characters
    // copied, and a zero tail that the byte comparison in DiffersFromLogFont relies on. A null
    // face gives an empty name.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
}

}  // namespace

// The scaled points are cut to a whole number before MulDiv rounds: 9 points at 150 percent count
// as 13, giving 22 and so -22.
int32_t CGFontInfo::HeightFor(int points, int scale)
{
    return -MulDiv(points * scale / 100, 120, 72);
}

// The inverse of HeightFor: -17 at 100 percent is 17 * 7200 / 12000 = 10.2, so 10 points. The
// scale must not be 0.
int32_t CGFontInfo::PointsFor(int32_t height, int scale)
{
    return -MulDiv(height, 7200, scale * 120);
}

CGFontInfo::CGFontInfo()
{
    InitSystemDefault();
    UpdateMetrics();
}

// Sets the font handles to null without deleting anything, so a font that was created must be
// released before this call.
void CGFontInfo::InitSystemDefault()
{
    std::memset(&m_logFont, 0, sizeof m_logFont);
    SetFromSystemFont(&m_logFont, 1);
    m_scale = 100;
    m_points = PointsFor(m_logFont.lfHeight, m_scale);
    m_font = nullptr;
    m_prevFont = nullptr;
    m_dc = nullptr;
    std::memset(&m_metrics, 0, sizeof m_metrics);
}

void CGFontInfo::SetFromSystemFont(LOGFONTA* out, int kind)
{
    if (!out)
        return;
    // Another kind leaves *out as it is, but its height is still converted below, so it must be
    // filled in beforehand.
    if (kind >= 1 && kind <= 5)
        *out = ClassicSystemFont(kind);
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 120;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Restates the height from the screen's dpi to 120: at 96 dpi, -11 becomes -1320 / 96 = -13.
    // Without a screen DC 120 is assumed and the height stays.
    if (dpi != 120 && dpi > 0)
        out->lfHeight = out->lfHeight * 120 / dpi;
}

void CGFontInfo::ResetToSystemFont(int kind)
{
    SetFromSystemFont(&m_logFont, kind);
    m_points = PointsFor(m_logFont.lfHeight, m_scale);
    UpdateMetrics();
}

// The reset comes first, so the scale returns to 100 before the points are worked out; a null font
// leaves the system default.
void CGFontInfo::SetLogFont(const LOGFONTA* font)
{
    InitSystemDefault();
    if (font)
        m_logFont = *font;
    m_points = PointsFor(m_logFont.lfHeight, m_scale);
    UpdateMetrics();
}

// Copies the description but not the created font, so two objects never delete the same handle.
void CGFontInfo::CopyFrom(const CGFontInfo& other)
{
    m_logFont = other.m_logFont;
    m_points = other.m_points;
    m_scale = other.m_scale;
    UpdateMetrics();
}

void CGFontInfo::ApplyHeight()
{
    m_logFont.lfHeight = HeightFor(m_points, m_scale);
}

void CGFontInfo::Set(const char* face, int points, bool bold, bool italic, bool underline, bool strikeOut, int charSet)
{
    CopyFace(m_logFont, face);
    m_points = points;
    ApplyHeight();
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    m_logFont.lfItalic = italic;
    m_logFont.lfUnderline = underline;
    m_logFont.lfStrikeOut = strikeOut;
    // -1 keeps the character set already in place.
    if (charSet != -1)
        m_logFont.lfCharSet = static_cast<BYTE>(charSet);
    UpdateMetrics();
}

void CGFontInfo::SetFaceName(const char* face)
{
    CopyFace(m_logFont, face);
    UpdateMetrics();
}

void CGFontInfo::SetPointSize(int points)
{
    m_points = points;
    ApplyHeight();
    UpdateMetrics();
}

void CGFontInfo::SetBold(bool bold)
{
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    UpdateMetrics();
}

void CGFontInfo::SetUnderline(bool underline)
{
    m_logFont.lfUnderline = underline;
    UpdateMetrics();
}

void CGFontInfo::SetEscapement(int tenthsOfDegree)
{
    m_logFont.lfEscapement = tenthsOfDegree;
    UpdateMetrics();
}

void CGFontInfo::SetCharSet(int charSet)
{
    m_logFont.lfCharSet = static_cast<BYTE>(charSet);
    UpdateMetrics();
}

void CGFontInfo::SetOrientation(int orientation)
{
    m_logFont.lfOrientation = orientation;
    UpdateMetrics();
}

void CGFontInfo::SetScale(int percent)
{
    m_scale = percent <= 0 ? 100 : percent;
    ApplyHeight();
    // Height 0 would make GDI choose its default size, so a font scaled down to nothing gets a
    // tiny height instead. m_points is not changed, and scaling back up restores the size.
    if (m_logFont.lfHeight == 0)
        m_logFont.lfHeight = -3;
    UpdateMetrics();
}

// Without a screen DC or a font, m_metrics keeps its earlier values. The old font goes back into
// the DC before the delete, since a selected font must not be deleted.
void CGFontInfo::UpdateMetrics()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    HFONT font = CreateFontIndirectA(&m_logFont);
    if (font) {
        HGDIOBJ old = SelectObject(screen, font);
        GetTextMetricsA(screen, &m_metrics);
        SelectObject(screen, old);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
}

// A font from an earlier call is released first, from the DC it was selected into. With a null dc
// the font is made but not selected, and the caller selects it.
HFONT CGFontInfo::CreateFont(HDC dc)
{
    if (m_font)
        ReleaseFont(m_dc);
    m_font = CreateFontIndirectA(&m_logFont);
    if (m_font && dc) {
        m_prevFont = SelectObject(dc, m_font);
        m_dc = dc;
    }
    return m_font;
}

// dc has to be the one given to CreateFont, because m_prevFont was taken out of that DC.
void CGFontInfo::ReleaseFont(HDC dc)
{
    if (dc && m_prevFont)
        SelectObject(dc, m_prevFont);
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
    m_prevFont = nullptr;
    m_dc = nullptr;
}

void CGFontInfo::ReleaseIfCreated()
{
    if (m_font)
        ReleaseFont(m_dc);
}

// Compares points times scale, not lfHeight: 10 points at 120 percent equal 12 at 100, both 1200.
// Names are compared up to their zero, so bytes behind it do not matter.
bool CGFontInfo::IsSameFont(const CGFontInfo& other) const
{
    const LOGFONTA& a = m_logFont;
    const LOGFONTA& b = other.m_logFont;
    return a.lfCharSet == b.lfCharSet && a.lfClipPrecision == b.lfClipPrecision && a.lfEscapement == b.lfEscapement &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0 &&
           m_points * m_scale == other.m_points * other.m_scale && a.lfItalic == b.lfItalic &&
           a.lfOrientation == b.lfOrientation && a.lfOutPrecision == b.lfOutPrecision &&
           a.lfPitchAndFamily == b.lfPitchAndFamily && a.lfQuality == b.lfQuality && a.lfStrikeOut == b.lfStrikeOut &&
           a.lfUnderline == b.lfUnderline && a.lfWeight == b.lfWeight && a.lfWidth == b.lfWidth;
}

// Compares raw bytes, so unlike IsSameFont it also notices lfHeight and whatever follows the zero
// of the face name.
bool CGFontInfo::DiffersFromLogFont(const CGFontInfo& other) const
{
    return std::memcmp(&m_logFont, &other.m_logFont, sizeof m_logFont) != 0;
}

std::string CGFontInfo::GetFaceName() const
{
    return std::string(m_logFont.lfFaceName, strnlen(m_logFont.lfFaceName, LF_FACESIZE));
}

SIZE MeasureTextWithFont(const LOGFONTA* font, HDC dc, const char* text)
{
    SIZE size{0, 0};
    if (!font)
        return size;
    // Set only when the DC is fetched here, so a DC passed in by the caller is not released at the
    // end.
    HDC screen = nullptr;
    if (!dc)
        dc = screen = GetDC(nullptr);
    if (!dc)
        return size;
    HFONT made = CreateFontIndirectA(font);
    HGDIOBJ old = made ? SelectObject(dc, made) : nullptr;
    // Without text: the digit and its terminating zero, two characters.
    if (text)
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    else
        GetTextExtentPoint32A(dc, "9", 2, &size);
    if (made) {
        SelectObject(dc, old);
        DeleteObject(made);
    }
    if (screen)
        ReleaseDC(nullptr, screen);
    return size;
}

CGScreenFontDC::CGScreenFontDC(CGFontInfo& font) : m_font(font), m_dc(GetDC(nullptr))
{
    m_font.CreateFont(m_dc);
}

// The font must leave the DC before the DC is given back, so the order of these two calls matters.
CGScreenFontDC::~CGScreenFontDC()
{
    m_font.ReleaseFont(m_dc);
    ReleaseDC(nullptr, m_dc);
}
