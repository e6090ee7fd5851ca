// Amounts in Russian words.
#include "core/text/amount_words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text/charclass.h"

namespace {

// Digit words carry their leading blank.
const char* const kUnitWords[10] = {"",      " один",  " два",  " три",    " четыре",
                                    " пять", " шесть", " семь", " восемь", " девять"};
const char* const kTeenWords[10] = {" десять",     " одиннадцать", " двенадцать", " тринадцать",   " четырнадцать",
                                    " пятнадцать", " шестнадцать", " семнадцать", " восемнадцать", " девятнадцать"};
const char* const kTensWords[10] = {
    "",          "", " двадцать", " тридцать", " сорок", " пятьдесят", " шестьдесят", " семьдесят", " восемьдесят",
    " девяносто"};
const char* const kHundredWords[10] = {"",         " сто",      " двести",  " триста",    " четыреста",
                                       " пятьсот", " шестьсот", " семьсот", " восемьсот", " девятьсот"};

// Group words by group (1 thousands ... 4 trillions) and form.
const char* const kGroupWords[5][3] = {
    {"", "", ""},
    {"тысяча", "тысячи", "тысяч"},
    {"миллион", "миллиона", "миллионов"},
    {"миллиард", "миллиарда", "миллиардов"},
    {"триллион", "триллиона", "триллионов"},
};

constexpr double kAmountLimit = 1e15;

// 0 for the form "one", 1 for "two to four", 2 for "many".
int FormIndex(int value)
{
    if (value == 1)
        return 0;
    if (value >= 2 && value <= 4)
        return 1;
    return 2;
}

// Writes one group of three digits; returns its form value (the value of
// the last non-zero part written, 0 for a group of zeros).
int WriteGroup(CString& text, int digits, int group, int gender)
{
    int h = digits / 100;
    int t = digits / 10 % 10;
    int u = digits % 10;
    int form = 0;
    if (h) {
        text += kHundredWords[h];
        form = h * 100;
    }
    if (t == 1) {
        text += kTeenWords[u];
        return 10 + u;
    }
    if (t >= 2) {
        text += kTensWords[t];
        form = t * 10;
    }
    bool feminine = group == 1 || (group == 0 && gender == kAmountFeminine);
    if (u == 1)
        text += feminine ? " одна" : (group == 0 && gender == kAmountNeuter ? " одно" : " один");
    else if (u == 2)
        text += feminine ? " две" : " два";
    else if (u)
        text += kUnitWords[u];
    return u ? u : form;
}

// The fraction f scaled by ten `digits` times and rounded half up, as
// decimal digits with a "0" in front of a single digit. The scaling stops
// once the value can no longer change (0 or infinite).
CString FractionText(double f, int digits)
{
    for (int i = 0; i < digits && f != 0 && std::isfinite(f); ++i)
        f *= 10;
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::floor(f + 0.5));
    CString out;
    if (text[1] == 0)
        out = "0";
    out += text;
    return out;
}

}  // namespace

CString AmountInWords(double x, const char* unitOne, const char* unitFew, const char* unitMany, int fractionDigits,
                      int gender)
{
    double a = std::fabs(x);
    if (!(a < kAmountLimit))
        return CString();
    int64_t whole = static_cast<int64_t>(a);

    CString fraction;
    if (fractionDigits > 0)
        fraction = FractionText(a - static_cast<double>(whole), fractionDigits);

    CString text;
    int digitCount = 1;
    for (int64_t v = whole; v >= 10; v /= 10)
        ++digitCount;
    int groups = (digitCount + 2) / 3;
    int64_t scale = 1;
    for (int g = 1; g < groups; ++g)
        scale *= 1000;
    int unitForm = 0;
    for (int g = groups - 1; g >= 0; --g, scale /= 1000) {
        int digits = static_cast<int>(whole / scale % 1000);
        int form = WriteGroup(text, digits, g, gender);
        if (text.IsBlank())
            text = "ноль";
        if (g == 0)
            unitForm = form;
        else if (form) {
            text += ' ';
            text += kGroupWords[g][FormIndex(form)];
        }
        text.TrimLeft();
        text.TrimRight();
    }
    if (x < 0)
        text = "минус " + text;

    // The unit word always follows a blank, even an empty one.
    const char* units[3] = {unitOne, unitFew, unitMany};
    const char* unit = units[FormIndex(unitForm)];
    text += ' ';
    text += unit ? unit : "";
    text += ' ';
    text += fraction;
    return text;
}

CString RubleAmountInWords(double x, int fractionDigits)
{
    CString text = AmountInWords(x, "рубль", "рубля", "рублей", 0, kAmountMasculine);
    if (text.IsEmpty())
        return text;
    text.GetData()[0] = ToUpperChar(static_cast<unsigned char>(text.GetData()[0]));
    const double a = std::fabs(x);
    const CString kopecks = FractionText(a - static_cast<double>(static_cast<int64_t>(a)), fractionDigits);
    text += kopecks;
    if (fractionDigits == 2) {
        const int k = std::atoi(kopecks.GetText());
        const int last = k % 10;
        if ((k >= 11 && k <= 19) || last == 0 || last >= 5)
            text += " копеек";
        else if (last == 1)
            text += " копейка";
        else
            text += " копейки";
    }
    return text;
}

const char* PluralForm(int64_t n, const char* one, const char* few, const char* many)
{
    uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    unsigned last = static_cast<unsigned>(m % 10);
    unsigned lastTwo = static_cast<unsigned>(m % 100);
    if (lastTwo >= 10 && lastTwo <= 20)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}
