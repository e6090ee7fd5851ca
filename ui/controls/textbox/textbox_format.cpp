// The text box's typed values: formats, the mask letters, the template,
// the typed-character rules of integer, number and logical boxes, and the
// parsing of the text back into the value.
#include "core/text/alloc.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/controls/textbox/textchars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// WriteLogical puts one of these words into a logical box as its text; typing never edits them
// letter by letter, because InsertValueChar swaps the whole word at once.
const char kLogicalTrue[] = "Истина";
const char kLogicalFalse[] = "Ложь";

// The four template letters that stand for a position the user can fill. Any other template
// character is a literal, which NextMaskSlot steps over and InsertTemplateChar refuses to
// overwrite.
bool IsSlot(char t)
{
    return t == '#' || t == '9' || t == 'A' || t == 'X';
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Year 9999, month and day 99, written in the box's layout with every '0'
// turned into '9'.
CString MaskOf(const CCTextBox* box, bool withTime)
{
    if (!box)
        return CString();
    // Written without validation: month and day 99 are no date.
    const uint32_t date = (9999u << 16) | (99u << 8) | 99u;
    char* written = withTime ? DateTimeToText(date, 356400000, box->m_dateOrder, box->m_dateSeparator)
                             : DateToText(date, 0, box->m_dateOrder, box->m_dateSeparator);
    // The text is copied here before the buffer goes to MemRealloc with size 0, so nothing reads
    // that buffer afterwards. A null result counts as an empty text, which SetTemplateText later
    // takes as no template.
    CString text(written ? written : "");
    MemRealloc(written, 0, false);
    text.ReplaceChar('0', '9');
    return text;
}

}  // namespace

CString CCTextBox::GetDateMask(const CCTextBox* box)
{
    return MaskOf(box, false);
}

CString CCTextBox::GetDateTimeMask(const CCTextBox* box)
{
    return MaskOf(box, true);
}

void CCTextBox::PrepareEdgeImages(CCTextBox* box)
{
    if (!box)
        return;
    box->m_images.AddCheckMarkStrip(box->m_colors.GetColor(1), static_cast<COLORREF>(box->m_fillColour),
                                    box->m_colors.GetColor(5), 0xFF07, true, nullptr);
}

// Writes a number the way a number box shows it, with the given separator in place of the point.
// 12.5 with precision 2 and a comma gives "12,50". The separator is written even when there are no
// decimals, so 7 with precision 0 gives "7,". A negative precision counts as 0, and infinity or
// NaN is written as zero.
std::string CCTextBox::NumberText(double value, int precision, char separator)
{
    if (precision < 0)
        precision = 0;
    if (!std::isfinite(value))
        value = 0;
    // The digits, the place of the point and the sign, as _fcvt gives them.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, std::fabs(value));
    std::string fixed = buffer;
    // The sign is decided from the rounded digits, not from the value alone, so no "-0,00"
    // appears: -0.004 with precision 2 prints as "0.00", holds no digit other than zero, and loses
    // its minus.
    const bool negative = value < 0 && fixed.find_first_not_of("0.") != std::string::npos;
    std::string::size_type point = fixed.find('.');
    std::string whole = point == std::string::npos ? fixed : fixed.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : fixed.substr(point + 1);
    if (whole == "0")
        whole.clear();
    std::string out = negative ? "-" : "";
    out += whole.empty() ? "0" : whole;
    out += separator;
    out += decimals;
    return out;
}

// ---- formats and masks --------------------------------------------------------------------------------

void CCTextBox::SetFormat(int type, int width, int precision, int alignment)
{
    m_formatType = type;
    switch (type) {
    case kTextBoxInteger:
        m_formatWidth = width >= 0 ? width : (m_formatWidth >= 0 ? m_formatWidth : 15);
        m_formatPrecision = 0;
        m_alignment = alignment >= 0 ? alignment : 2;
        m_templateActive = false;
        SetText(std::to_string(m_intValue).c_str(), false);
        break;
    case kTextBoxNumber:
        m_formatWidth = width >= 0 ? width : (m_formatWidth >= 0 ? m_formatWidth : 15);
        m_formatPrecision = precision >= 0 ? precision : (m_formatPrecision >= 0 ? m_formatPrecision : 8);
        m_alignment = alignment >= 0 ? alignment : 2;
        m_templateActive = false;
        SetText(NumberText(m_numberValue, m_formatPrecision, m_decimalSeparator).c_str(), false);
        break;
    case kTextBoxLogical:
        m_formatWidth = m_formatPrecision = 0;
        if (alignment >= 0)
            m_alignment = alignment;
        m_templateActive = false;
        WriteLogical(LogicalValue());
        break;
    case kTextBoxDateTime:
    case kTextBoxDate:
        m_formatWidth = m_formatPrecision = 0;
        m_alignment = alignment >= 0 ? alignment : 1;
        // A date box starts as an empty template; the stored date is not written here.
        // SetDateValue fills the text in after it has called this method.
        SetTemplateText(type == kTextBoxDate ? GetDateMask(this) : GetDateTimeMask(this));
        break;
    default:
        m_formatWidth = m_formatPrecision = 0;
        if (alignment >= 0)
            m_alignment = alignment;
        break;
    }
    UpdateView(false, false);
}

// Reads the mask letter by letter, turning on one option for each known letter and skipping the
// rest. The result is the number of characters read, which is the mask's length.
int CCTextBox::SetInputMask(const char* mask)
{
    m_inputMask = mask ? mask : "";
    const char* p = m_inputMask.GetText();
    int i = 0;
    for (; p[i]; ++i) {
        switch (p[i]) {
        case '9': m_maskDigits = true; break;
        case 'A':
        case 'a': m_maskLetters = true; break;
        case 'B':
        case 'b': m_maskWordChars = true; break;
        case '!': m_maskUpper = true; break;
        case 'L':
        case 'l': m_maskLower = true; break;
        case 'K':
        case 'k': m_maskSelectOnFocus = true; break;
        case 'P':
        case 'p':
            // P takes the character after it as the password character, so that one is not read as
            // an option. "9P*" turns digits on, stores '*' and returns 3. A P at the very end has
            // nothing to take and changes nothing.
            if (p[i + 1]) {
                ++i;
                m_passwordChar = p[i];
            }
            break;
        default: break;
        }
    }
    return i;
}

// Makes the template the frame of the text: slots become blanks and literals stay, so "99.99"
// turns into "  .  " with the caret on the first slot. A null or empty template only switches the
// template off and leaves the text alone.
void CCTextBox::SetTemplateText(const char* templ)
{
    if (!templ || !*templ) {
        m_templateActive = false;
        return;
    }
    m_templateActive = true;
    m_template = templ;
    m_text = templ;
    // Taken while the text still equals the template, so the limit is the template's own length
    // and every position in the text matches the same position in the template.
    m_maxLength = TextLength();
    for (char& c : m_text)
        if (c == ' ' || IsSlot(c))
            c = ' ';
    m_selecting = false;
    m_caret = NextMaskSlot(0, true);
    UpdateSelection();
}

// Finds the nearest slot at or after the given position, or at or before it when going back. In
// "99.99", position 2 is the literal, so forward gives 3 and back gives 1. When no slot is found
// the result is the limit, which is one past the last position of an active template.
int CCTextBox::NextMaskSlot(int from, bool forward) const
{
    const char* t = m_template.GetText();
    const int tl = m_template.GetLength();
    const int limit = m_templateActive ? tl : (m_maxLength >= 0 ? m_maxLength : TextLength());
    if (forward) {
        for (int i = std::max(from, 0); i < limit && i < tl; ++i)
            if (IsSlot(t[i]))
                return i;
    } else {
        for (int i = std::min(from, tl - 1); i >= 0; --i)
            if (IsSlot(t[i]))
                return i;
    }
    return limit;
}

// Puts a typed character into the slot under the caret if the slot's letter admits it. The
// character overwrites the blank or the old one and nothing is shifted, so text and template stay
// the same length.
void CCTextBox::InsertTemplateChar(unsigned char ch, bool silent)
{
    const int tl = m_template.GetLength();
    // NextMaskSlot leaves the caret at the template's end once the last slot is filled; further
    // characters are dropped here rather than written past the text.
    if (m_caret >= tl)
        return;
    const char t = m_template.GetText()[m_caret];
    bool ok = false;
    switch (t) {
    case 'X': ok = true; break;
    case '9': ok = IsDigit(ch); break;
    case '#': ok = IsDigit(ch) || ch == ' ' || ch == '+' || ch == '-'; break;
    case 'A': ok = IsLetterChar(ch); break;
    default: break;
    }
    if (!ok)
        return;
    m_text[static_cast<size_t>(m_caret)] = static_cast<char>(ch);
    // Moves on to the next slot and jumps over literals: in "99.99" a digit typed at 1 sends the
    // caret to 3.
    m_caret = NextMaskSlot(m_caret + 1, true);
    if (!silent)
        Notify(EN_UPDATE);
}

// ---- typed values -----------------------------------------------------------------------------------

void CCTextBox::ToggleSign()
{
    // When the selection begins at the very start, a minus is added even if one is there, because
    // the selected text is about to go. With "-5" fully selected the text becomes "--5" and the
    // selection moves to 1; InsertValueChar then deletes it and leaves "-".
    if (m_text.empty() || m_text[0] != '-' || (m_selLength != 0 && m_selStart == 0)) {
        m_text.insert(0, 1, '-');
        m_caret = 1;
        if (m_selLength != 0)
            ++m_selStart;
    } else {
        m_text.erase(0, 1);
        m_caret = 0;
        if (m_selLength != 0 && m_selStart > 0)
            --m_selStart;
    }
    m_selecting = false;
    Notify(EN_UPDATE);
}

// Sets the value and its word together, so m_intValue and the text agree. It neither notifies the
// parent nor marks the box as modified; that is left to the callers.
void CCTextBox::WriteLogical(bool value)
{
    m_intValue = value ? 1 : 0;
    m_text = value ? kLogicalTrue : kLogicalFalse;
    m_caret = 0;
    m_selLength = 0;
    m_selStart = 0;
    m_selecting = false;
}

// Applies the typing rules of the logical, integer and number types. A key that fits no rule
// returns early, leaving the text, the caret and the modified flag as they were.
void CCTextBox::InsertValueChar(unsigned char ch, bool overwrite)
{
    if (m_formatType == kTextBoxLogical) {
        // A space flips the current value; any other key sets it outright, to true if
        // IsLogicalTrueChar accepts the key and to false otherwise.
        WriteLogical(ch == ' ' ? !LogicalValue() : IsLogicalTrueChar(ch));
        Notify(EN_UPDATE);
    } else if (ch == '-' && (m_formatType == kTextBoxInteger || m_formatType == kTextBoxNumber)) {
        ToggleSign();
        if (m_selLength != 0)
            DeleteSelection(false);
    } else if (IsDigit(ch) && (m_formatType == kTextBoxInteger || m_formatType == kTextBoxNumber)) {
        if (m_selLength != 0)
            DeleteSelection(false);
        InsertPlain(ch, false, overwrite);
    } else if (m_formatType == kTextBoxNumber && (ch == 'E' || ch == 'e')) {
        std::string::size_type e = m_text.find_first_of("Ee");
        // A number has at most one exponent letter. If the text already has one, the key only
        // moves the caret behind it; otherwise the letter goes to the end of the text, not to the
        // caret.
        if (e != std::string::npos) {
            m_caret = static_cast<int>(e) + 1;
        } else {
            m_text += static_cast<char>(ch);
            m_caret = TextLength();
        }
        m_selecting = false;
        if (m_selLength != 0)
            DeleteSelection(false);
        Notify(EN_UPDATE);
    } else if (m_formatType == kTextBoxNumber && IsNumberSeparator(ch)) {
        FindDecimalSeparator();
    } else {
        return;  // ignored: nothing changes
    }
    ClampCaret();
    m_modified = true;
}

// The separator key adds no character: it jumps to the decimals and selects them, so the next
// digit can replace them. In "12,50" the separator is at 2, so the caret goes to 3, the anchor to
// 5, and "50" is selected. Without a separator in the text the caret goes to the start.
void CCTextBox::FindDecimalSeparator()
{
    if (m_selLength != 0)
        DeleteSelection(false);
    std::string::size_type sep = m_text.find(m_decimalSeparator);
    if (sep == std::string::npos) {
        m_selecting = false;
        m_caret = 0;
        UpdateSelection();
        return;
    }
    int end = static_cast<int>(sep) + 1;
    // Only digits are taken, so in "1,5E3" the selection covers the 5 and stops before the
    // exponent.
    while (end < TextLength() && IsDigit(static_cast<unsigned char>(m_text[static_cast<size_t>(end)])))
        ++end;
    m_anchor = end;
    m_caret = static_cast<int>(sep) + 1;
    // Selecting mode is on just for this one UpdateSelection, which needs it to span anchor to
    // caret. m_selectedByJump then tells OnChar to keep the selection instead of ending it.
    m_selecting = true;
    UpdateSelection();
    m_selecting = false;
    m_selectedByJump = true;
}

// Stores the value and writes its text. A box that is neither integer nor logical becomes an
// integer box on the way. The undo steps are dropped, so nothing typed earlier can be undone past
// a set value.
void CCTextBox::SetIntegerValue(int value, bool redraw)
{
    ClearText(true);
    ClearUndo();
    m_intValue = value;
    if (m_formatType != kTextBoxInteger && m_formatType != kTextBoxLogical) {
        m_formatType = kTextBoxInteger;
        m_formatWidth = m_formatWidth >= 0 ? m_formatWidth : 15;
        m_formatPrecision = 0;
        m_alignment = 2;
        m_templateActive = false;
    }
    if (m_formatType == kTextBoxLogical) {
        // Only the low byte decides which word is shown: 256 shows the false word. WriteLogical
        // reduces m_intValue to 0 or 1, so the full value is put back right after it.
        WriteLogical((value & 0xFF) != 0);
        m_intValue = value;
    } else {
        m_text = std::to_string(value);
    }
    m_caret = TextLength();
    m_selecting = false;
    MoveCaretHome();
    UpdateView(redraw, redraw);
    OnValueSet();
}

// Does for numbers what SetIntegerValue does for integers. m_numberValue keeps the value as given,
// while the text shows it rounded to the box's precision: 1.005 stays stored even if two decimals
// are displayed.
void CCTextBox::SetNumberValue(double value, bool redraw)
{
    ClearText(true);
    ClearUndo();
    m_numberValue = value;
    if (m_formatType != kTextBoxNumber) {
        m_formatType = kTextBoxNumber;
        m_formatWidth = m_formatWidth >= 0 ? m_formatWidth : 15;
        m_formatPrecision = m_formatPrecision >= 0 ? m_formatPrecision : 8;
        m_alignment = 2;
        m_templateActive = false;
    }
    m_text = NumberText(value, m_formatPrecision, m_decimalSeparator);
    m_caret = TextLength();
    m_selecting = false;
    MoveCaretHome();
    UpdateView(redraw, redraw);
    OnValueSet();
}

// Shows a date in the box. dateOnly matters only if the box is not a date box yet; one that
// already is keeps its own type, with or without time.
void CCTextBox::SetDateValue(const CDateTime& value, bool dateOnly, bool redraw)
{
    ClearText(true);
    ClearUndo();
    m_dateValue.Assign(value);
    // The format comes first, because SetFormat replaces the text with the blank template and
    // would wipe out a date written before it.
    if (m_formatType != kTextBoxDate && m_formatType != kTextBoxDateTime)
        SetFormat(dateOnly ? kTextBoxDate : kTextBoxDateTime, -1, -1, -1);
    m_dateValue.Validate();
    CString text = m_formatType == kTextBoxDateTime
                       ? DateTimeToString(m_dateValue.date, m_dateValue.time, m_dateOrder, m_dateSeparator)
                       : DateToString(m_dateValue.date, 0, m_dateOrder, m_dateSeparator);
    std::string s = text.GetText();
    s.resize(std::min<size_t>(s.size(), m_formatType == kTextBoxDateTime ? 19 : 10));
    // Read-only is lifted around SetText and then restored, so that the flag does not stand in the
    // way of a value set by the program.
    const bool readOnly = m_readOnly;
    m_readOnly = false;
    SetText(s.c_str(), false);
    m_readOnly = readOnly;
    m_caret = TextLength();
    MoveCaretHome();
    UpdateView(redraw, redraw);
    OnValueSet();
}

void CCTextBox::ReplaceText(const char* text)
{
    ClearUndo();
    if (m_formatType != kTextBoxText)
        m_formatType = kTextBoxText;
    const bool readOnly = m_readOnly;
    m_readOnly = false;
    SetText(text, true);
    m_readOnly = readOnly;
    MoveCaretHome();
    OnValueSet();
}

namespace {

// Whole digits a number keeps exactly: beyond them a double changes what
// was typed (1234567890123456789 would come back as ...451136).
constexpr int kMaxWholeDigits = 15;

}  // namespace

// Tells whether the typed text cannot become a value of the box's type, without changing the box.
// ParseValue asks it before storing anything, and CheckValue asks it for the message to show. The
// message is written only on refusal and may be null; a plain text box never refuses.
bool CCTextBox::RefusesTypedText(CString* message) const
{
    std::string refusal;
    const std::string& text = m_text;
    switch (m_formatType) {
    case kTextBoxInteger: {
        std::string digits;
        bool negative = false;
        for (char c : text) {
            if (c == '-')
                negative = !negative;
            else if (IsDigit(static_cast<unsigned char>(c)))
                digits += c;
        }
        // Leading zeros do not count towards the length. For "000" the search finds nothing, the
        // minimum picks the full size 3, and all digits go, which the next line reads as 0.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        const long double value = digits.empty() ? 0 : std::strtold(digits.c_str(), nullptr);
        // More than ten digits cannot fit in 32 bits; ten digits are compared as a wider value, so
        // nothing overflows here. The two limits differ by one: "-2147483648" passes and
        // "2147483648" is refused.
        if (digits.size() > 10 || (negative ? -value < INT32_MIN : value > INT32_MAX))
            refusal = "Число не помещается в поле: допустимы числа от -2147483648 до 2147483647.";
        break;
    }
    case kTextBoxNumber: {
        // The whole part: the digits before the decimal point or the
        // exponent, leading zeros aside; an exponent moves the point.
        int whole = 0;
        bool inWhole = true;
        std::string kept;
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (IsNumberSeparator(u) || c == 'E' || c == 'e')
                inWhole = false;
            // Zeros count only after another digit has been seen, so "007,5" has one whole digit
            // and "0,5" has none.
            if (IsDigit(u) && inWhole && (whole > 0 || c != '0'))
                ++whole;
            if (IsNumberSeparator(u))
                kept += '.';
            else if (c == '-' || c == 'E' || c == 'e' || IsDigit(u))
                kept += c;
        }
        const double value = StrToDouble(kept.c_str());
        // The digit count alone would miss exponents: "1E20" has one whole digit but is refused
        // for its size. Size alone would miss "1234567890123456E-5", which is refused for its 16
        // digits.
        if (whole > kMaxWholeDigits || !std::isfinite(value) || std::fabs(value) >= 1e15)
            refusal = "Число не помещается в поле: не более " + std::to_string(kMaxWholeDigits) + " цифр до запятой.";
        break;
    }
    case kTextBoxDate:
    case kTextBoxDateTime: {
        // A box with no digit typed holds no date, which is allowed.
        if (std::none_of(text.begin(), text.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); }))
            break;
        CDateTime parsed;
        ParseDateTime(&parsed, text.c_str(), m_dateOrder);
        // A zero date after parsing is the sign that the typed digits form no date.
        if (parsed.date == 0) {
            CString shown(text.c_str());
            // Unfilled slots at the end are blanks, and they would leave a gap before the full
            // stop in the message.
            shown.TrimRight();
            refusal = std::string("Такой даты нет: ") + shown.GetText() + ". Введите существующую дату.";
        }
        break;
    }
    default: break;
    }
    if (refusal.empty())
        return false;
    if (message)
        *message = refusal.c_str();
    return true;
}

// Turns the text into the stored value and, through the matching Set method, rewrites the text in
// standard form: "1234,5" becomes "1234,50" at precision 2. Refused text stays as typed and the
// old value is kept. Since those methods drop the undo steps, so does a successful parse.
void CCTextBox::ParseValue()
{
    if (RefusesTypedText(nullptr))
        return;
    CString trimmed(m_text.c_str());
    trimmed.TrimLeft();
    trimmed.TrimRight();
    std::string kept;
    switch (m_formatType) {
    case kTextBoxInteger:
        for (const char* p = trimmed.GetText(); *p; ++p)
            if (*p == '-' || IsDigit(static_cast<unsigned char>(*p)))
                kept += *p;
        SetIntegerValue(TextToInt(kept.c_str()), true);
        break;
    case kTextBoxNumber:
        for (const char* p = trimmed.GetText(); *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            // Every accepted separator becomes a point and other characters, such as spaces
            // between digit groups, are dropped; RefusesTypedText builds its number by the same
            // rule.
            if (IsNumberSeparator(c))
                kept += '.';
            else if (c == '-' || c == 'E' || c == 'e' || IsDigit(c))
                kept += static_cast<char>(c);
        }
        SetNumberValue(StrToDouble(kept.c_str()), true);
        break;
    // The text of a logical box needs no parsing, because WriteLogical already set m_intValue when
    // the key was typed.
    case kTextBoxLogical: SetIntegerValue(m_intValue, true); break;
    case kTextBoxDate:
    case kTextBoxDateTime: {
        CDateTime parsed;
        ParseDateTime(&parsed, m_text.c_str(), m_dateOrder);
        SetDateValue(parsed, m_formatType == kTextBoxDate, true);
        break;
    }
    default: break;
    }
}
