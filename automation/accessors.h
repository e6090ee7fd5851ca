// Small readers that the scripting objects of the select box, the tree
// node, the image selection form and the grid and widget cells use on the
// records those controls embed. Each takes the record it reads, which may
// be null, and returns a copy; a missing record or text gives an empty
// text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

class CCTextBox;
class CEvaluate;

// What a new select box starts with (its own values beside the text box
// it is built on).
struct SelectBoxSettings {
    bool deleteButton = true;
    bool selectButton = true;
    int32_t selectType = 0;
    UINT setValueMessage = 0;  // the number registered for "IGRIDCTRL_MESSAGESETVALUE"
    bool selectionOpen = false;
    int32_t sourceType = 0;
    int32_t chosenCount = 0;
    int32_t sourceContextType = 0;
    int32_t autoCompleteSourceType = 0;
    bool multiSelect = false;
    bool selectFolders = false;
    CString sourceCodeField;
    CString sourceNameField;
    CString folderField;
    CString foldericField;
    COLORREF buttonColor = 0;
    bool fileOpen = true;
    DWORD fileFlags = 0;
    int32_t imageSet = 0;
    int32_t imageWidth = -1;
    int32_t imageHeight = -1;
    // The chosen codes, each in single quotes, comma-separated, or the text
    // last written through codeslist.
    CString codesList;
    CCTextBox* textBox = nullptr;  // the text box part, for the value format
};

enum : int32_t { kSelectTypeDate = 4, kSelectTypeDateTime = 5, kSelectTypeFolder = 7 };

void InitSelectBoxDefaults(SelectBoxSettings* box);
CString GetCodesList(const SelectBoxSettings* box);
CString GetSourceCodeField(const SelectBoxSettings* box);
CString GetSourceNameField(const SelectBoxSettings* box);
// DATE makes the text box show dates only, DATETIME date and time (its
// width, precision and alignment kept); then the select type is stored.
void SetSelectType(SelectBoxSettings* box, int32_t type);

// A column item of a tree node, and the node's texts.
struct TreeColumnItem {
    CString text;
};
struct TreeNodeTexts {
    CString parameter;
    std::vector<TreeColumnItem> columns;
};

CString GetColumnItemText(const TreeColumnItem* item);
// The node's column list first grows with empty items up to the index
// when the index lies at or past its end; a negative index changes
// nothing and gives an empty text.
CString GetColumnText(TreeNodeTexts* node, int32_t column);
CString GetNodeParameter(const TreeNodeTexts* node);

// The image an image selection form's current button stands for: its name
// read as a number, minus 10; -1 when that is negative or there is no
// button (null name).
int32_t SelectedImageOfButton(const char* buttonName);

// The face name of a cell style's font: its 32-byte field up to the first
// zero byte.
CString FontFaceName(const LOGFONTA* font);

// A dynamic format of a grid cell and an image entry; the lists may hold
// empty slots (null).
struct CellDynamicFormat {
    CString fontName;
    CString condition;
};
struct CellImageEntry {
    CString condition;
};
using CellDynamicFormats = std::vector<std::unique_ptr<CellDynamicFormat>>;
using CellImageEntries = std::vector<std::unique_ptr<CellImageEntry>>;

// The first entry whose condition is blank or holds under the evaluator
// (a true logical result, or a number whose integer part is not 0); -1
// without list, entries or evaluator, or when none holds.
int32_t FindSuitableDynamicFormat(const CellDynamicFormats* formats, CEvaluate* evaluator);
CString GetDynamicFormatCondition(const CellDynamicFormats* formats, int32_t index);
// The leading text of an entry: a format's font name, an image entry's
// condition.
CString GetCellEntryText(const CellDynamicFormats* formats, int32_t index);
CString GetCellEntryText(const CellImageEntries* entries, int32_t index);
