// The colour expressions of descriptions (ParseColorExpression).
#include <cctype>
#include <strings.h>

#include <cstring>

#include "core/text/charclass.h"
#include "forms/formresources.h"
#include "platform/kernel/hexdigit.h"

namespace {

// The value of one run of name characters: hexadecimal after X or 0X,
// decimal otherwise (up to the first character that is not a digit).
uint32_t RunValue(const char* run, size_t n)
{
    // The prefix picks the base and is stepped over: "x1F" and "0x1F" both give 31, while "12a" is
    // decimal and stops at 12.
    size_t i = 0;
    bool hex = false;
    if (n > 0 && (run[0] == 'x' || run[0] == 'X')) {
        hex = true;
        i = 1;
    } else if (n > 1 && run[0] == '0' && (run[1] == 'x' || run[1] == 'X')) {
        hex = true;
        i = 2;
    }
    uint32_t value = 0;
    for (; i < n; ++i) {
        const int d = hex ? HexDigitValue(run[i]) : (run[i] >= '0' && run[i] <= '9' ? run[i] - '0' : -1);
        if (d < 0)
            break;
        value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
    }
    return value;
}

// Up to four components separated by commas; later ones replace the
// fourth. The count of components read goes to *count.
void ReadComponents(const char* p, uint32_t components[4], int* count)
{
    // The index moves on commas and not on values, so an omitted component keeps the caller's 0
    // and still counts: ",5" sets the second one and gives a count of 2.
    int index = 0;
    bool any = false;
    for (;;) {
        const char c = *p;
        if (!c)
            break;
        if (c == ',') {
            index = index < 3 ? index + 1 : 3;
            ++p;
            continue;
        }
        // Characters that are neither commas nor part of a name are passed over, which is how
        // blanks and a closing parenthesis drop out.
        if (!IsNameChar(static_cast<unsigned char>(c))) {
            ++p;
            continue;
        }
        // Two runs with no comma between them land in the same component, and the later one stays.
        const char* start = p;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        components[index] = RunValue(start, static_cast<size_t>(p - start));
        any = true;
    }
    *count = any ? index + 1 : 0;
}

// Red sits in the lowest byte, as COLORREF wants it: 255, 128, 0 gives 0x0080FF. The masks keep a
// component above 255 from spilling into its neighbour.
COLORREF Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

COLORREF FromCmyk(const uint32_t c[4])
{
    // Components count from 0 to 255, not in percent: a colour of 100 with a black of 50 leaves
    // 105. A sum above 254 gives 0, so the unsigned subtraction does not wrap.
    auto channel = [&](uint32_t colour) -> uint32_t { return colour + c[3] > 254 ? 0 : 255 - colour - c[3]; };
    return Rgb(channel(c[0]), channel(c[1]), channel(c[2]));
}

// Hue in degrees, saturation and value in percent (the same arithmetic as
// the usual hsv-to-rgb conversion over fractions).
COLORREF FromHue(const uint32_t c[4])
{
    const double s = c[1] / 100.0;
    const double v = c[2] / 100.0;
    // Without saturation the hue has no effect, and the value alone sets the grey: 50 gives 127.
    if (c[1] == 0) {
        const uint32_t grey = static_cast<uint32_t>(c[2] * 2.55);
        return Rgb(grey, grey, grey);
    }
    // The hue circle is cut into six sectors, f being the position within one. Hue 90 at full
    // saturation and value falls in sector 1 with f = 0.5, so q is 0.5 and the colour is 127, 255,
    // 0.
    const double h = c[0] / 360.0;
    const int sector = static_cast<int>(h * 6.0);
    const double f = h * 6.0 - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    // Hues of 360 and above lie outside the six sectors and give black.
    default: return 0;
    }
    return Rgb(static_cast<uint32_t>(r * 255), static_cast<uint32_t>(g * 255), static_cast<uint32_t>(b * 255));
}

enum class ColorForm { Number, Rgb, Cmyk, Hue };

// The form word at p followed (after blanks) by "(": the form, with p moved
// past the parenthesis.
bool FormWord(const char*& p, const char* word, size_t n)
{
    if (strncasecmp(p, word, n) != 0)
        return false;
    const char* q = p + n;
    while (IsBlankChar(static_cast<unsigned char>(*q)))
        ++q;
    // Until the parenthesis is found p stays where it was, so the caller can try the next word, or
    // take a name that merely begins like one as a resource.
    if (*q != '(')
        return false;
    p = q + 1;
    return true;
}

COLORREF ReadNumberForm(const char* p, ColorForm form)
{
    uint32_t c[4] = {0, 0, 0, 0};
    int count = 0;
    ReadComponents(p, c, &count);
    switch (form) {
    case ColorForm::Rgb: return Rgb(c[0], c[1], c[2]);
    case ColorForm::Cmyk: return FromCmyk(c);
    case ColorForm::Hue: return FromHue(c);
    case ColorForm::Number: break;
    }
    // A single number is the packed colour itself, so "255" is red; with a comma the numbers are
    // channels, so "0,0,255" is blue.
    if (count <= 1)
        return c[0];
    return Rgb(c[0], c[1], c[2]);
}

}  // namespace

// Tries the forms from the most recognisable to the least: a number, a form word with a
// parenthesis, and finally the name of a colour resource. Null or blank text gives 0.
COLORREF ParseColorExpression(const char* text, CFormResources* resources, int32_t locale)
{
    if (!text)
        return 0;
    const char* p = text;
    while (IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return 0;
    // A leading digit or X settles the matter, so the name of a resource cannot begin with either.
    if ((*p >= '0' && *p <= '9') || *p == 'x' || *p == 'X')
        return ReadNumberForm(p, ColorForm::Number);
    if (FormWord(p, "RGB", 3))
        return ReadNumberForm(p, ColorForm::Rgb);
    if (FormWord(p, "CMYK", 4))
        return ReadNumberForm(p, ColorForm::Cmyk);
    if (FormWord(p, "HLS", 3) || FormWord(p, "HSL", 3) || FormWord(p, "HSI", 3))
        return ReadNumberForm(p, ColorForm::Hue);

    // A colour resource, less a value per channel.
    const char* comma = std::strchr(p, ',');
    CString name(p, static_cast<int>(comma ? comma - p : static_cast<long>(std::strlen(p))));
    name.TrimRight();
    COLORREF base = 0;
    if (resources) {
        ResourceRequest request;
        request.type = kResourceColor;
        request.name = name.GetText();
        request.locale = locale;
        request.target = &base;
        request.length = 4;
        request.cache = resources->GetCache(kResourceColor);
        if (!resources->LoadResource(request))
            base = 0;
    }
    // Read as a plain number form: "name, 16" takes 16 from red alone, as the lowest byte, while
    // "name, 16,16,16" takes it from each channel.
    uint32_t less = 0;
    if (comma)
        less = ReadNumberForm(comma + 1, ColorForm::Number);
    COLORREF result = 0;
    // Subtracting byte by byte keeps a borrow out of the next channel: 0xC0C0C0 less 16,16,16
    // gives 0xB0B0B0. Within a channel the result is taken modulo 256.
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = (((base >> shift) & 0xFF) - ((less >> shift) & 0xFF)) & 0xFF;
        result |= channel << shift;
    }
    return result;
}
