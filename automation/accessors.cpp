/*
 * Reads single texts and numbers out of records kept inside controls, and fills or changes the
 * select box's record. The indexed readers for formats and images share one bounds-checked lookup,
 * so a bad index and a null slot give the same result. A dynamic format is chosen by evaluating
 * conditions in list order until one holds, and the index found can then be passed to the
 * condition and text readers. Reading a tree column can change its record, since it may lengthen
 * the node's list.
 */
#include "automation/accessors.h"

#include <cstdlib>

#include "core/value/evalvalue.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/controls/textbox/textbox.h"

void InitSelectBoxDefaults(SelectBoxSettings* box)
{
    if (!box)
        return;
    // The assignment below resets the whole record, which would also null this pointer, so it is
    // saved first and put back afterwards.
    CCTextBox* textBox = box->textBox;
    *box = SelectBoxSettings{};
    box->textBox = textBox;
    // Windows gives the same number for the same string to all callers in a session, so the sender
    // must register exactly this text.
    box->setValueMessage = RegisterWindowMessageA("IGRIDCTRL_MESSAGESETVALUE");
    box->sourceCodeField = "code";
    box->sourceNameField = "name";
    box->folderField = "folder";
    box->foldericField = "identity_column";
    box->buttonColor = GetSysColor(COLOR_BTNFACE);
    // OFN_EXPLORER, OFN_NOCHANGEDIR, OFN_HIDEREADONLY, OFN_OVERWRITEPROMPT
    box->fileFlags = 0x8000E;
}

CString GetCodesList(const SelectBoxSettings* box)
{
    return box ? box->codesList : CString();
}

CString GetSourceCodeField(const SelectBoxSettings* box)
{
    return box ? box->sourceCodeField : CString();
}

CString GetSourceNameField(const SelectBoxSettings* box)
{
    return box ? box->sourceNameField : CString();
}

void SetSelectType(SelectBoxSettings* box, int32_t type)
{
    if (!box)
        return;
    // Other types leave the text box's format as it is, so going from a date type to 0 does not
    // undo the date format.
    if (box->textBox && type == kSelectTypeDate)
        box->textBox->SetFormat(kTextBoxDate, -1, -1, -1);
    else if (box->textBox && type == kSelectTypeDateTime)
        box->textBox->SetFormat(kTextBoxDateTime, -1, -1, -1);
    box->selectType = type;
}

CString GetColumnItemText(const TreeColumnItem* item)
{
    return item ? item->text : CString();
}

CString GetColumnText(TreeNodeTexts* node, int32_t column)
{
    if (!node || column < 0)
        return CString();
    // With 2 columns, asking for column 4 grows the list to 5 items and returns an empty text.
    // Growth may move the items, so pointers into the list do not survive it.
    if (static_cast<size_t>(column) >= node->columns.size())
        node->columns.resize(static_cast<size_t>(column) + 1);
    return node->columns[static_cast<size_t>(column)].text;
}

CString GetNodeParameter(const TreeNodeTexts* node)
{
    return node ? node->parameter : CString();
}

int32_t SelectedImageOfButton(const char* buttonName)
{
    // "17" gives 7 and "10" gives 0. Text without leading digits reads as 0, so it ends as -1 like
    // a null name.
    const long image = (buttonName ? std::strtol(buttonName, nullptr, 10) : 0) - 10;
    return image < 0 ? -1 : static_cast<int32_t>(image);
}

CString FontFaceName(const LOGFONTA* font)
{
    if (!font)
        return CString();
    size_t n = 0;
    // The length test comes first because a name that fills all 32 bytes has no zero byte to stop
    // at.
    while (n < sizeof font->lfFaceName && font->lfFaceName[n])
        ++n;
    return CString(font->lfFaceName, static_cast<int>(n));
}

namespace {

template <typename Entry>
const Entry* EntryAt(const std::vector<std::unique_ptr<Entry>>* list, int32_t index)
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size())
        return nullptr;
    return (*list)[static_cast<size_t>(index)].get();
}

// A format's condition holds: blank, a true logical result or a number
// whose integer part is not 0.
bool ConditionHolds(const CString& condition, CEvaluate& evaluator)
{
    if (condition.IsBlank())
        return true;
    CEvalValue result;
    // A condition that cannot be evaluated counts as not holding, so the search moves on to the
    // next format.
    if (!evaluator.Evaluate(condition, &result))
        return false;
    if (result.GetType() == kEvalLogical)
        return result.IsTrue();
    if (result.IsNumeric())
        return result.GetInt() != 0;
    return false;
}

}  // namespace

int32_t FindSuitableDynamicFormat(const CellDynamicFormats* formats, CEvaluate* evaluator)
{
    if (!formats || !evaluator)
        return -1;
    for (size_t i = 0; i < formats->size(); ++i) {
        const CellDynamicFormat* format = (*formats)[i].get();
        // Null slots are skipped but still counted, so the result is a position in the list
        // itself.
        if (format && ConditionHolds(format->condition, *evaluator))
            return static_cast<int32_t>(i);
    }
    return -1;
}

CString GetDynamicFormatCondition(const CellDynamicFormats* formats, int32_t index)
{
    const CellDynamicFormat* format = EntryAt(formats, index);
    return format ? format->condition : CString();
}

CString GetCellEntryText(const CellDynamicFormats* formats, int32_t index)
{
    const CellDynamicFormat* format = EntryAt(formats, index);
    return format ? format->fontName : CString();
}

CString GetCellEntryText(const CellImageEntries* entries, int32_t index)
{
    const CellImageEntry* entry = EntryAt(entries, index);
    return entry ? entry->condition : CString();
}
