/*
 * An edit box whose value is chosen from a selection window, a calendar or a file or folder
 * dialog, depending on m_selectType. DoSelect opens the chooser, and the result comes back through
 * SetSelectedValue, directly or by way of the registered set-value message that WindowProc
 * handles. The box keeps codes and names beside the shown text; m_storing tells its own writes
 * from other changes, which discard that choice. Text typed by hand is resolved by CheckValue.
 * Dialogs and stored values can lead to the box being destroyed, hence the IsLiveObject tests
 * before members are used again.
 */
#include "forms/select/selectbox.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "forms/controls/calendar.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"

namespace {

// A text that reads as true: a leading number that is not 0, or a first
// letter T, Y, Д or И (either case).
bool TextReadsTrue(const char* text)
{
    // strtol skips leading spaces but the letter test looks at the first byte only: "12", "-1" and
    // " 5" read as true, "0" and " Y" as false.
    if (strtol(text, nullptr, 10) != 0)
        return true;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // Code page 1251: Д 0xC4, д 0xE4, И 0xC8, и 0xE8.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 0xC4 || c == 0xE4 || c == 0xC8 || c == 0xE8;
}

}  // namespace

// Doubles each apostrophe and wraps the code in a pair: O'B becomes 'O''B'. A null code gives ''.
// ParseCodesList undoes this.
CString QuoteCode(const char* code)
{
    std::string out = "'";
    for (const char* p = code ? code : ""; *p; ++p) {
        out += *p;
        if (*p == '\'')
            out += '\'';
    }
    out += '\'';
    return CString(out.c_str());
}

// Reads back a comma-separated list of QuoteCode items: 'A','O''B' gives A and O'B. Characters
// outside the apostrophes are skipped, and an item with no closing apostrophe runs to the end of
// the text.
std::vector<CString> ParseCodesList(const char* list)
{
    std::vector<CString> codes;
    const char* p = list ? list : "";
    while (*p) {
        while (*p && *p != '\'')
            ++p;  // the commas between items
        if (!*p)
            break;
        ++p;
        std::string code;
        while (*p) {
            if (*p == '\'') {
                // A single apostrophe closes the item; of a doubled one the first is skipped and
                // the second is added to the code.
                if (p[1] != '\'')
                    break;
                ++p;  // a doubled apostrophe
            }
            code += *p++;
        }
        if (*p == '\'')
            ++p;
        codes.emplace_back(code.c_str());
    }
    return codes;
}

CSelectBox::CSelectBox()
{
    m_buttonColor = GetSysColor(COLOR_BTNFACE);
    m_setValueMessage = RegisterWindowMessageA("IGRIDCTRL_MESSAGESETVALUE");
}

CSelectBox::~CSelectBox() = default;

CString CSelectBox::Label(const char* name)
{
    return ResourceText(name, m_metadata, true);
}

// Codes, folders, names and the count describe one choice and are emptied together, so that none
// of them outlives the text it belongs to.
void CSelectBox::ForgetChoice()
{
    m_codesList.Empty();
    m_foldersList.Empty();
    m_codeText.Empty();
    m_nameText.Empty();
    m_namesList.Empty();
    m_chosenCount = 0;
}

void CSelectBox::ClearText(bool silent)
{
    if (!m_storing)
        ForgetChoice();
    CFormTextBox::ClearText(silent);
}

void CSelectBox::NotifyChange()
{
    if (!m_storing)
        ForgetChoice();
    CFormTextBox::NotifyChange();
}

void CSelectBox::ShowText(const char* text)
{
    // While the flag is set, ClearText and NotifyChange keep the choice. Without it, a
    // notification raised by SetText would wipe the codes the caller has just stored.
    m_storing = true;
    SetText(text, true);
    m_storing = false;
}

void CSelectBox::StoreDate(const char* code)
{
    CDateTime date;
    ParseDateTime(&date, code, 7);
    const bool dateOnly = m_selectType == kSelectBoxDate;
    if (!dateOnly) {
        // The time of day the box showed stays; only the date changes.
        const CDateTime shown(Text().c_str(), -1);
        date.time = shown.time;
    }
    m_storing = true;
    SetDateValue(date, dateOnly, true);
    m_storing = false;
    // Code and name are both rebuilt from the parsed date in the box's own order and separator, so
    // they need not equal the code passed in.
    m_codeText = dateOnly ? DateToString(date.date, 0, m_dateOrder, m_dateSeparator)
                          : DateTimeToString(date.date, date.time, m_dateOrder, m_dateSeparator);
    m_nameText = m_codeText;
    m_chosenCount = 1;
}

void CSelectBox::SetSelectedValue(const char* code, const char* name)
{
    code = code ? code : "";
    name = name ? name : "";
    // The base text is about to change by choice, not by typing; CheckValue acts only on modified
    // text.
    SetModified(false);
    switch (m_selectType) {
    case kSelectBoxSource:
    case kSelectBoxCustom:
        ++m_chosenCount;
        if (m_multiSelect) {
            // Multi-selection appends. Choosing A named Ann, then O'B named Bob, gives the codes
            // list 'A','O''B', the shown text "Ann, Bob", one name per line in m_namesList, and
            // the list label in place of a single code.
            m_codeText = m_codeText.IsEmpty() ? CString(code) : Label("@Sys_CodeListLabel");
            if (!m_nameText.IsEmpty())
                m_nameText += ", ";
            m_nameText += name;
            if (!m_codesList.IsEmpty())
                m_codesList += ",";
            m_codesList += QuoteCode(code);
            if (!m_namesList.IsEmpty())
                m_namesList += "\r\n";
            m_namesList += name;
        } else {
            m_codeText = code;
            m_nameText = name;
            m_codesList = QuoteCode(code);
            m_namesList = name;
        }
        ShowText(m_nameText.GetText());
        break;
    case kSelectBoxLogical:
        m_codeText = code;
        ShowText(name);
        m_chosenCount = 1;
        break;
    case kSelectBoxDate:
    case kSelectBoxDateTime: StoreDate(code); break;
    default:
        m_codeText = code;
        ShowText(code);
        m_chosenCount = 1;
        break;
    }
    // Repeated because storing the text may have set the flag again; a chosen value must not be
    // validated as typed text.
    SetModified(false);
}

void CSelectBox::AddSelectedFolder(int32_t number, const char* name)
{
    if (m_selectType != kSelectBoxSource && m_selectType != kSelectBoxCustom)
        return;
    name = name ? name : "";
    const CString numberText(std::to_string(number).c_str());
    if (m_multiSelect) {
        // The first folder shows its own name, and from the second pick on labels stand for both
        // code and name. Folders 3 and 7 give the folders list "3,7", while their names go to
        // m_namesList, which is shared with the chosen codes.
        m_codeText = Label(m_codeText.IsEmpty() ? "@Sys_CodeFolderLabel" : "@Sys_CodeListLabel");
        m_nameText = m_nameText.IsEmpty() ? CString(name) : Label("@Sys_NameListLabel");
        if (!m_foldersList.IsEmpty())
            m_foldersList += ",";
        m_foldersList += numberText;
        if (!m_namesList.IsEmpty())
            m_namesList += "\r\n";
        m_namesList += name;
    } else {
        m_codeText = Label("@Sys_CodeFolderLabel");
        m_nameText = name;
        m_foldersList = numberText;
        m_namesList = name;
    }
    ShowText(m_nameText.GetText());
}

bool CSelectBox::DoSelect()
{
    switch (m_selectType) {
    case kSelectBoxSource:
    case kSelectBoxLogical: return OpenSelection(false);
    case kSelectBoxDate:
    case kSelectBoxDateTime: return ShowCalendar();
    case kSelectBoxFile: return SelectFile();
    case kSelectBoxFolder: return SelectFolder();
    case kSelectBoxImage: return SelectImage();
    default: return true;  // none and CUSTOM: the scripts choose
    }
}

// Turns typed text into a value of the box's kind. A logical text becomes the true or false label,
// and a date is parsed and written back in the box's format. Only the source kind can return
// false, when OpenSelection does.
bool CSelectBox::ValidateTypedText()
{
    switch (m_selectType) {
    case kSelectBoxSource:
        if (m_acSourceType == 0)
            return true;  // autocomplete is off: the text stays
        return OpenSelection(true);
    case kSelectBoxLogical:
        ReplaceText(
            Label(TextReadsTrue(Text().c_str()) ? "@Sys_LogicalTrueLabel" : "@Sys_LogicalFalseLabel").GetText());
        return true;
    case kSelectBoxDate:
    case kSelectBoxDateTime: {
        CDateTime date;
        ParseDateTime(&date, Text().c_str(), m_dateOrder);
        SetDateValue(date, m_selectType == kSelectBoxDate, true);
        return true;
    }
    default: return true;
    }
}

BOOL CSelectBox::CanEnter()
{
    // Starts each visit unmodified, so that CheckValue looks only at changes made after entry.
    SetModified(false);
    return TRUE;
}

BOOL CSelectBox::CheckValue()
{
    // Untouched or empty text is accepted without a lookup, so leaving an empty box opens no
    // selection.
    if (!IsModified() || Text().empty())
        return TRUE;
    const bool resolved = ValidateTypedText();
    MoveCaretToEnd();
    return resolved ? TRUE : FALSE;
}

bool CSelectBox::ShowCalendar()
{
    const int height = GetClientSize().cy;
    const int b = height - 6;
    // In a client area of 120 by 24 this is the point 111, 12: half of 18 in from the right edge,
    // at mid-height. The calendar is given screen coordinates.
    POINT pt{GetClientSize().cx - b / 2, height / 2};
    ClientToScreen(GetSafeHwnd(), &pt);
    CDateTime shown;
    ParseDateTime(&shown, Text().c_str(), m_dateOrder);
    const COLORREF back = m_colors.GetColor(1);
    // The calendar owns itself and hands the day back with the set-value
    // message.
    new CCalendar(this, pt.x, pt.y, shown.date ? &shown : nullptr, m_setValueMessage, back);
    // Returns while the calendar is still open; the chosen day arrives later in WindowProc.
    return true;
}

bool CSelectBox::SelectFile()
{
    m_selectionOpen = true;
    CString chosen;
    bool accepted = false;
    if (CGFileDialogRunner runner = GetFileDialogRunner()) {
        // An installed runner answers in place of the dialog window.
        CGFileDialogRequest request;
        request.open = m_fileOpen;
        request.flags = m_fileFlags;
        // The runner takes the filter as parts ended by NUL, with one more NUL closing the list:
        // "Text|*.txt" becomes Text, NUL, *.txt, NUL, NUL.
        for (const char* p = m_fileFilter.GetText(); *p; ++p)
            request.filter += *p == '|' ? '\0' : *p;
        request.filter += '\0';
        request.filter += '\0';
        strncpy(request.file, m_fileDefName.GetText(), sizeof(request.file) - 1);
        accepted = runner(request) == IDOK;
        // The runner may have filled the whole buffer, so the end is set again before it is read
        // as a string.
        request.file[sizeof(request.file) - 1] = '\0';
        chosen = request.file;
    } else {
        CGFileDialog dialog(m_fileOpen ? TRUE : FALSE, m_fileDefExt.IsEmpty() ? nullptr : m_fileDefExt.GetText(),
                            m_fileDefName.IsEmpty() ? nullptr : m_fileDefName.GetText(), m_fileFlags,
                            m_fileFilter.IsEmpty() ? nullptr : m_fileFilter.GetText(), nullptr);
        accepted = dialog.DoModal() == IDOK;
        chosen = dialog.GetPathName();
    }
    // The box can be destroyed while the dialog runs; after that not even m_selectionOpen may be
    // written.
    if (!IsLiveObject(this))
        return false;
    if (accepted) {
        // Drops the former choice first, since SetSelectedValue replaces only the code and text
        // for a file.
        ClearText(true);
        SetSelectedValue(chosen.GetText(), nullptr);
        MoveCaretToEnd();
    }
    m_selectionOpen = false;
    return true;
}

bool CSelectBox::SelectFolder()
{
    // The title is the form resources' text; without one the dialog keeps
    // its own caption rather than showing the resource's name.
    CString title;
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    if (!resources ||
        !resources->LoadText(m_fileOpen ? "Sys_GetFolderOpenFileTitle" : "Sys_GetFolderSaveFileTitle", &title))
        title.Empty();
    CGFolderDialog dialog(nullptr, title.GetText(), this);
    m_selectionOpen = true;
    const bool accepted = dialog.DoModal() == IDOK;
    if (!IsLiveObject(this))
        return false;
    // Reset before the answer is looked at, so a cancelled dialog does not leave the box marked as
    // selecting.
    m_selectionOpen = false;
    if (!accepted)
        return false;
    std::string path = dialog.GetFolderPath();
    // A folder value ends in a slash: /home/docs is stored as /home/docs/.
    if (path.empty() || path.back() != '/')
        path += '/';
    ClearText(true);
    SetSelectedValue(path.c_str(), nullptr);
    MoveCaretToEnd();
    return true;
}

LRESULT CSelectBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registration yields 0 on failure, and 0 is also WM_NULL, so an unregistered message must not
    // match.
    if (message == m_setValueMessage && m_setValueMessage != 0) {
        const char* text = reinterpret_cast<const char*>(lParam);
        // SOURCE and LOGICAL store through the selection window instead.
        if (text && m_selectType >= kSelectBoxCustom && m_selectType <= kSelectBoxImage &&
            m_selectType != kSelectBoxLogical)
            SetSelectedValue(text, nullptr);
        // Storing the value can set off handlers that destroy the box, so this comes before the
        // caret, view and focus calls.
        if (!IsLiveObject(this))
            return 0;
        MoveCaretHome();
        UpdateView(true, true);
        SetFocus();
        return 0;
    }
    if (message == WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == kSelectBoxClear) {
            ClearText(false);
            return 0;
        }
        if (id == kSelectBoxSelect) {
            // Nothing of the box is used after this call, because it may be gone when a dialog
            // returns.
            DoSelect();
            return 0;
        }
    }
    return CFormTextBox::WindowProc(message, wParam, lParam);
}
