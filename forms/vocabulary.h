// The fixed words of form descriptions: control type names, anchor modes,
// alignment positions, data-source kinds, window style names, and the keys
// every control understands with the code each reports to the control.
// Words compare whole and without regard to case (the code page 1251
// upper-case table, so Cyrillic letters fold too); a list of words is the
// runs of name characters (IsNameChar) of the value.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class CMetaData;

// Control type codes of descriptions (ControlTypeFromName).
enum ControlType : int32_t {
    kControlButton = 1,
    kControlTextBox = 2,
    kControlListBox = 3,
    kControlComboBox = 4,
    kControlLabel = 5,
    kControlGroupBox = 6,
    kControlTreeView = 7,
    kControlPageFrame = 8,
    kControlGrid = 9,
    kControlSciLexer = 10,
    kControlWidget = 11,
    kControlImage = 12,
    kControlFormSeparator = 13,
    kControlForm = 14,
    kControlEditBox = 15,
    kControlSelectBox = 16,
    kControlSpinner = 17,
    kControlProgressBar = 18,
};

// The value conventions of descriptions: the leading decimal number, or 1
// for a true word (first letter T, Y, Д or И) whose number is 0.
int32_t DescriptionInt(const char* text);
// Not 0 as a number, or a true word.
bool DescriptionBool(const char* text);

// False for an unknown word (the code is left alone).
bool ControlTypeFromName(const char* word, int32_t* code);
// A leading number that is not 0 is the bits; otherwise the words OR-ed.
uint32_t AnchorFromNames(const char* text);
// One word; 0 for an unknown one.
int32_t AlignmentFromName(const char* word);
// The words OR-ed (unknown words add nothing).
uint32_t SourceTypeFromName(const char* text);
// Applies the style and extended-style words in order; a leading number
// (after blanks and a sign) that is not 0 replaces the style, or with
// `numericToExStyle` the extended style, as a whole.
void ParseWindowStyleNames(const char* text, uint32_t* style, uint32_t* exStyle, bool numericToExStyle);

// The values the common keys deliver into the description reader's record
// of one control; the control applies them by the reported code.
struct DescriptionRecord {
    CMetaData* metadata = nullptr;  // for resource texts and image sets
    int32_t layout = 0;
    int32_t left = 0;
    int32_t width = 0;
    int32_t top = 0;
    int32_t height = 0;
    bool border = false;
    bool noBorder = false;
    int32_t borderStyle = 0;
    int32_t alignment = 0;
    uint32_t foreColor = 0;
    uint32_t backColor = 0;
    uint32_t disabledForeColor = 0;
    uint32_t disabledBackColor = 0;
    int32_t transparentColor = 0;
    int32_t transparent = 0;
    CString toolTip;
    CString fontName;
    int32_t fontSize = 0;
    int32_t fontBold = 0;
    int32_t fontItalic = 0;
    int32_t fontUnderline = 0;
    int32_t fontStrikeout = 0;
    int32_t fontCharSet = 0;
    bool readOnly = false;
    bool hideSelection = false;
    int32_t imageSet = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t mark = 0;
    uint32_t sourceType = 0;
    CString branchList;
    CString source;
    CString sourceResult;
    CString sourceXml;
    bool integralHeight = false;
    bool visible = false;
    bool enabled = false;
    bool autoSize = false;
    CString text;
    int32_t commandId = 0;
    bool showMenuOnCursor = false;
    bool allowDragAndDrop = false;
};

// One common key: the value goes into the record and *code names what the
// control is to apply. False for a key not in the table and for a blank
// key or value. With `resourceTexts` a text value beginning with "@" is the
// text resource of that name.
bool ParseCommonControlProperty(const char* key, const char* value, DescriptionRecord* record, int32_t* code,
                                bool resourceTexts);
// The text resource named after the "@" of a value (the user's locale),
// else the value itself.
CString ResourceText(const char* value, CMetaData* metadata, bool resourceTexts);
