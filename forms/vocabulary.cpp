/*
 * Turns the words and numbers of form descriptions into codes and bit masks through constant
 * tables. A value of one word is trimmed and looked up whole; a value of several is split by
 * ForEachWord, and each known word contributes its bits. Anchors and window styles first try a
 * leading number, which replaces the words when it is not zero. No state is kept between calls.
 */
#include "forms/vocabulary.h"

#include <cstdlib>
#include <cstring>

#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "forms/formresources.h"
#include "forms/metadata.h"

namespace {

struct WordCode {
    const char* word;
    int32_t code;
};

// Several words may share a code: LABEL and STATIC both give 5, TAB and PAGEFRAME both give 8.
const WordCode kControlTypes[] = {
    {"BUTTON", 1},     {"TEXTBOX", 2},  {"LISTBOX", 3},      {"COMBOBOX", 4},       {"LABEL", 5}, {"STATIC", 5},
    {"GROUPBOX", 6},   {"SHAPE", 6},    {"TREEVIEW", 7},     {"PAGEFRAME", 8},      {"TAB", 8},   {"GRID", 9},
    {"SCILEXER", 10},  {"WIDGET", 11},  {"IMAGE", 12},       {"FORMSEPARATOR", 13}, {"FORM", 14}, {"EDITBOX", 15},
    {"SELECTBOX", 16}, {"SPINNER", 17}, {"PROGRESSBAR", 18},
};

const WordCode kAnchors[] = {
    {"FIXED_WIDTH", 0x1},       {"FIXEDWIDTH", 0x1},       {"FIXED_LEFT", 0x2},     {"FIXEDLEFT", 0x2},
    {"ABSOLUTE_WIDTH", 0x4},    {"ABSOLUTEWIDTH", 0x4},    {"ABSOLUTE_LEFT", 0x8},  {"ABSOLUTELEFT", 0x8},
    {"RELATIVE_WIDTH", 0x10},   {"RELATIVEWIDTH", 0x10},   {"RELATIVE_LEFT", 0x20}, {"RELATIVELEFT", 0x20},
    {"FIXED_HEIGHT", 0x40},     {"FIXEDHEIGHT", 0x40},     {"FIXED_TOP", 0x80},     {"FIXEDTOP", 0x80},
    {"ABSOLUTE_HEIGHT", 0x100}, {"ABSOLUTEHEIGHT", 0x100}, {"ABSOLUTE_TOP", 0x200}, {"ABSOLUTETOP", 0x200},
    {"RELATIVE_HEIGHT", 0x400}, {"RELATIVEHEIGHT", 0x400}, {"RELATIVE_TOP", 0x800}, {"RELATIVETOP", 0x800},
};

// The CENTRE spellings are folded to CENTER before the lookup.
const WordCode kAlignments[] = {
    {"CENTERCENTER", 0}, {"LEFT", 1},         {"LEFTCENTER", 1}, {"RIGHT", 2},    {"RIGHTCENTER", 2}, {"CENTERTOP", 3},
    {"CENTERBOTTOM", 4}, {"LEFTTOP", 5},      {"LEFTBOTTOM", 6}, {"RIGHTTOP", 7}, {"RIGHTBOTTOM", 8}, {"WIDTHTOP", 9},
    {"WIDTHCENTER", 10}, {"WIDTHBOTTOM", 11}, {"TOP", 4},        {"BOTTOM", 8},
};

const WordCode kSourceKinds[] = {
    {"SPR", 0x1}, {"DICTIONARY", 0x1}, {"LIST", 0x2}, {"QUERY", 0x4}, {"EDIT", 0x8}, {"TREE", 0x10}, {"EVALUATE", 0x80},
};

// The bits in `clear` are removed before those in `set` are added, so a later word can override an
// earlier one that excludes it.
struct StyleWord {
    const char* word;
    uint32_t clear;
    uint32_t set;
};

const StyleWord kStyleWords[] = {
    {"BORDER", 0x400000, 0x800000},
    {"CAPTION", 0, 0xC00000},
    {"CHILD", 0x80000000, 0x40000000},
    {"CHILDWINDOW", 0x80000000, 0x40000000},
    {"CLIPCHILDREN", 0, 0x2000000},
    {"CLIPSIBLINGS", 0, 0x4000000},
    {"DISABLED", 0, 0x8000000},
    {"DLGFRAME", 0x800000, 0x400000},
    {"GROUP", 0, 0x20000},
    {"HSCROLL", 0, 0x100000},
    {"ICONIC", 0, 0x20000000},
    {"MINIMIZE", 0, 0x20000000},
    {"MAXIMIZE", 0, 0x1000000},
    {"MAXIMIZEBOX", 0, 0x10000},
    {"MINIMIZEBOX", 0, 0x20000},
    {"OVERLAPPED", 0, 0},
    {"TILED", 0, 0},
    {"OVERLAPPEDWINDOW", 0, 0xCF0000},
    {"TILEDWINDOW", 0, 0xCF0000},
    {"POPUP", 0x40000000, 0x80000000},
    {"POPUPWINDOW", 0x40400000, 0x80880000},
    {"SIZEBOX", 0, 0x40000},
    {"THICKFRAME", 0, 0x40000},
    {"SYSMENU", 0, 0x80000},
    {"TABSTOP", 0, 0x10000},
    {"VISIBLE", 0, 0x10000000},
    {"VSCROLL", 0, 0x200000},
};

// Entries with code 0 name defaults: they are found but add no bits. These codes are only OR-ed
// in, so no word here takes back the bits of another.
const WordCode kExStyleWords[] = {
    {"ACCEPTFILES", 0x10},
    {"APPWINDOW", 0x40000},
    {"CLIENTEDGE", 0x200},
    {"CONTEXTHELP", 0x400},
    {"CONTROLPARENT", 0x10000},
    {"DLGMODALFRAME", 0x1},
    {"LEFT", 0},
    {"LTRREADING", 0},
    {"RIGHTSCROLLBAR", 0},
    {"LEFTSCROLLBAR", 0x4000},
    {"MDICHILD", 0x40},
    {"NOPARENTNOTIFY", 0x4},
    {"PALETTEWINDOW", 0x188},
    {"RIGHT", 0x1000},
    {"RTLREADING", 0x2000},
    {"STATICEDGE", 0x20000},
    {"TOOLWINDOW", 0x80},
    {"TOPMOST", 0x8},
    {"TRANSPARENT", 0x20},
    {"WINDOWEDGE", 0x100},
    {"LAYERED", 0x80000},
};

// Returns the table entry rather than its code, so that a known word with code 0 stays distinct
// from an unknown one, which gives null.
template <size_t N>
const WordCode* FindWord(const WordCode (&table)[N], const char* word)
{
    for (const WordCode& entry : table)
        if (SameTextNoCase(entry.word, word))
            return &entry;
    return nullptr;
}

// Calls `each` with every word of the text (runs of name characters).
template <typename F>
void ForEachWord(const char* text, F each)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        while (*p && !IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        // Separators at the end of the text leave p equal to start, so no empty word is passed on.
        if (p > start) {
            // The copy supplies the terminating zero and lives only for this call; `each` must not
            // keep the pointer.
            const CString word(start, static_cast<int>(p - start));
            each(word.GetText());
        }
    }
}

// A single word with the blanks around it removed.
CString TrimmedWord(const char* word)
{
    CString text(word ? word : "");
    text.TrimLeft();
    text.TrimRight();
    return text;
}

}  // namespace

int32_t DescriptionInt(const char* text)
{
    if (!text)
        return 0;
    const int32_t n = TextToInt(text);
    // Reached for "0" as well as for words, so the first character decides: "True" gives 1, "0"
    // stays 0. No blanks are skipped before this test.
    if (n == 0 && IsLogicalTrueChar(static_cast<unsigned char>(*text)))
        return 1;
    return n;
}

bool DescriptionBool(const char* text)
{
    return IsTrueText(text);
}

bool ControlTypeFromName(const char* word, int32_t* code)
{
    const CString trimmed = TrimmedWord(word);
    const WordCode* found = FindWord(kControlTypes, trimmed.GetText());
    if (!found)
        return false;
    // A caller that only wants to know whether the word is a control type may pass null.
    if (code)
        *code = found->code;
    return true;
}

uint32_t AnchorFromNames(const char* text)
{
    if (!text)
        return 0;
    const int32_t number = TextToInt(text);
    // "130" is taken as the bits 0x82 directly. The words FIXEDLEFT and FIXEDTOP give the same
    // through 0x2 | 0x80. A plain "0" falls through to the words, finds none and also ends as 0.
    if (number != 0)
        return static_cast<uint32_t>(number);
    uint32_t bits = 0;
    ForEachWord(text, [&](const char* word) {
        if (const WordCode* found = FindWord(kAnchors, word))
            bits |= static_cast<uint32_t>(found->code);
    });
    return bits;
}

int32_t AlignmentFromName(const char* word)
{
    CString trimmed = TrimmedWord(word);
    // "CentreTop" becomes CENTERTop, which matches CENTERTOP and gives 3.
    const CString folded = trimmed.ReplaceNoCase("CENTRE", "CENTER");
    const WordCode* found = FindWord(kAlignments, folded.GetText());
    // An unknown word gives the same 0 as CENTERCENTER, so the caller cannot tell the two apart.
    return found ? found->code : 0;
}

// Unlike AnchorFromNames, this takes no leading number. LIST and TREE together give 0x2 | 0x10 =
// 0x12, and null gives 0 because ForEachWord then visits nothing.
uint32_t SourceTypeFromName(const char* text)
{
    uint32_t bits = 0;
    ForEachWord(text, [&](const char* word) {
        if (const WordCode* found = FindWord(kSourceKinds, word))
            bits |= static_cast<uint32_t>(found->code);
    });
    return bits;
}

void ParseWindowStyleNames(const char* text, uint32_t* style, uint32_t* exStyle, bool numericToExStyle)
{
    if (!text || !style || !exStyle)
        return;
    const char* p = text;
    while (IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
    // Base 10 only: "0x10" stops at the x, reads as 0 and goes on to the word lookup. A negative
    // number keeps its bit pattern, so -2147483648 becomes 0x80000000.
    const long number = std::strtol(p, nullptr, 10);
    if (number != 0) {
        (numericToExStyle ? *exStyle : *style) = static_cast<uint32_t>(number);
        // Words after a number that is not zero are ignored, and the other of the two styles keeps
        // its value.
        return;
    }
    ForEachWord(text, [&](const char* word) {
        for (const StyleWord& entry : kStyleWords) {
            if (SameTextNoCase(entry.word, word)) {
                *style = (*style & ~entry.clear) | entry.set;
                // Leaves the lambda, ending this word only; ForEachWord goes on with the next.
                return;
            }
        }
        // Only words missing from kStyleWords get here; one unknown to both tables changes
        // nothing.
        if (const WordCode* found = FindWord(kExStyleWords, word))
            *exStyle |= static_cast<uint32_t>(found->code);
    });
}
