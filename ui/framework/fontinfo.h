// Font descriptions of windows and controls: a LOGFONT in points with a
// scale percentage, laid out for 120 logical pixels per inch, with the
// font's metrics and, while in use, its GDI font.
#pragma once

#include "platform/gdi/wingdi.h"

#include <cstdint>
#include <string>

class CGFontInfo {
public:
    // The system message font at scale 100, with its metrics.
    CGFontInfo();
    ~CGFontInfo() = default;

    void InitSystemDefault();
    // Copies one of the system fonts into `out` (1 message, 2 caption,
    // 3 small caption, 4 status, 5 menu; another kind copies nothing), then
    // rescales the height to 120 pixels per inch from the screen's.
    static void SetFromSystemFont(LOGFONTA* out, int kind);
    void ResetToSystemFont(int kind);
    void SetLogFont(const LOGFONTA* font);
    void CopyFrom(const CGFontInfo& other);
    // `charSet` -1 keeps the current character set.
    void Set(const char* face, int points, bool bold, bool italic, bool underline, bool strikeOut, int charSet);
    void SetFaceName(const char* face);
    void SetPointSize(int points);
    void SetBold(bool bold);
    void SetUnderline(bool underline);
    void SetEscapement(int tenthsOfDegree);
    void SetCharSet(int charSet);
    void SetOrientation(int orientation);
    // A value of 0 or less stores 100; a computed height of 0 becomes -3.
    void SetScale(int percent);
    // Reads the metrics of the font on a screen DC; unchanged when none.
    void UpdateMetrics();

    // Creates the font and selects it into `dc`, remembering the DC and
    // the font it replaced; a font made before is released first.
    HFONT CreateFont(HDC dc);
    // Selects the remembered font back into `dc` (when given), deletes the
    // font and forgets font, previous font and DC.
    void ReleaseFont(HDC dc);
    void ReleaseIfCreated();

    bool IsSameFont(const CGFontInfo& other) const;
    bool DiffersFromLogFont(const CGFontInfo& other) const;
    std::string GetFaceName() const;

    // lfHeight for `points` at `scale` percent.
    static int32_t HeightFor(int points, int scale);
    static int32_t PointsFor(int32_t height, int scale);

    LOGFONTA m_logFont;
    HFONT m_font = nullptr;
    HGDIOBJ m_prevFont = nullptr;
    HDC m_dc = nullptr;
    int32_t m_points = 0;
    int32_t m_scale = 100;
    TEXTMETRICA m_metrics;

private:
    void ApplyHeight();
};

// A screen DC with a font made from the description selected, for
// measuring; the font goes with it.
class CGScreenFontDC {
public:
    explicit CGScreenFontDC(CGFontInfo& font);
    ~CGScreenFontDC();
    CGScreenFontDC(const CGScreenFontDC&) = delete;
    CGScreenFontDC& operator=(const CGScreenFontDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    CGFontInfo& m_font;
    HDC m_dc;
};

// Size of `text` drawn with a font made from `font`, on `dc` or on a screen
// DC; without text it measures "9" and its terminating zero; 0 by 0
// without a font.
SIZE MeasureTextWithFont(const LOGFONTA* font, HDC dc, const char* text);
