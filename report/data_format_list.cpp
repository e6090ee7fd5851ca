/*
 * Shows the report's output formats by group and lets the user add, change, delete or load them.
 * The dialog works on its own deep copies: the caller passes formats in with CopyFormatsFrom and
 * takes the result with CopyFormatsTo, so cancelling leaves the caller's set alone. A format is
 * identified by its slot in m_formats, which the format list keeps in its second column. Deleting
 * empties a slot without moving the others, so code that walks m_formats must expect null entries.
 */
#include "report/data_format_list.h"

#include <string>

#include "platform/kernel/msgbox.h"
#include "report/data_format_editor.h"
#include "report/default_formats.h"
#include "report/dialog_frame.h"
#include "report/format_lines.h"
#include "report/list_dialogs.h"
#include "report/template_model.h"
#include "ui/controls/button/button.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/dc.h"

CG_BEGIN_MESSAGE_MAP(CR_DataFormat, CGDialog)
CG_ON_CONTROL(LBN_SELCHANGE, CR_DataFormat::kGroupsId, ListGroup)
CG_ON_COMMAND(CR_DataFormat::kAddId, OnAdd)
CG_ON_COMMAND(CR_DataFormat::kChangeId, OnChange)
CG_ON_CONTROL(LBN_DBLCLK, CR_DataFormat::kFormatsId, OnChange)
CG_ON_COMMAND(CR_DataFormat::kDeleteId, OnDelete)
CG_ON_COMMAND(CR_DataFormat::kLoadId, OnLoad)
CG_END_MESSAGE_MAP()

CR_DataFormat::CR_DataFormat(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Форматы вывода данных"), kTemplateId), parent)
{}

CR_DataFormat::~CR_DataFormat()
{
    // Destroys the window while the control members still exist, before their own destructors run.
    DestroyWindow();
}

void CR_DataFormat::CopyFormatsFrom(const std::vector<std::unique_ptr<ReportDataFormat>>& formats)
{
    m_formats.clear();
    // Null entries are skipped, so slots here may differ from the indexes in the source.
    for (const auto& f : formats)
        if (f)
            m_formats.push_back(CopyDataFormat(*f));
    // Recorded deletions refer to slots of the previous set and would be wrong for the new one.
    m_deleted.clear();
    m_deleted.reserve(m_formats.size());
}

int32_t CR_DataFormat::CopyFormatsTo(std::vector<std::unique_ptr<ReportDataFormat>>& formats) const
{
    // Replaces the caller's content. Emptied slots are left out and later formats move up: if slot
    // 1 of 0, 1, 2 was deleted, two formats are returned at 0 and 1.
    formats.clear();
    for (const auto& f : m_formats)
        if (f)
            formats.push_back(CopyDataFormat(*f));
    return static_cast<int32_t>(formats.size());
}

BOOL CR_DataFormat::OnInitDialog()
{
    PlaceDialog(m_hWnd, 440, 380);
    m_groups = MakeDialogList(this, kGroupsId, 6, 38, 185, 266, 2);
    m_formatList = MakeDialogList(this, kFormatsId, 200, 38, 222, 266, 2);
    m_add = MakeDialogButton(this, kAddId, "", "Добавить формат", kPictureAdd, 200, 10, 23, 23);
    m_change = MakeDialogButton(this, kChangeId, "", "Изменить формат", kPictureChange, 223, 10, 23, 23);
    m_delete = MakeDialogButton(this, kDeleteId, "", "Удалить формат", kPictureDelete, 246, 10, 23, 23);
    m_load = MakeDialogButton(this, kLoadId, "", "Загрузить форматы", 70, 400, 10, 23, 23);
    // Defaults loaded earlier through this object keep the button disabled when the dialog is
    // opened again.
    m_load->EnableWindow(m_defaultsLoaded == 0);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_ok = MakeDialogButton(this, IDOK, "Ввести", "Записать параметры", kPictureOk, 250, client.bottom - 37, 86, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, client.right - 94,
                                client.bottom - 37, 86, 27);
    // Column 1 holds the group number as text. ListGroup and SelectGroup read this key instead of
    // relying on the row position.
    for (int g = 0; g < kFormatGroupCount; ++g) {
        m_groups->AddItem(kFormatGroups[g]);
        m_groups->SetItemText(std::to_string(g).c_str(), g, 1);
    }
    // The first group is selected without listing its formats.
    m_groups->SetCurSel(0, false);
    return CGDialog::OnInitDialog();
}

void CR_DataFormat::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    DrawDialogLabels(this, h, {{"Группы форматов:", RECT{6, 10, 176, 30}, 9}}, true);
}

void CR_DataFormat::ListGroup()
{
    m_formatList->ResetContent();
    const int row = m_groups->GetCurSel();
    if (row >= 0 && row < m_groups->GetCount()) {
        const int group = ParseRowKey(m_groups->GetItemText(row, 1));
        // The list shows one group, so its rows do not match slots. If slots 0 and 3 belong to the
        // group, rows 0 and 1 carry the keys "0" and "3".
        for (size_t slot = 0; slot < m_formats.size(); ++slot) {
            const ReportDataFormat* f = m_formats[slot].get();
            if (!f || f->groupType != group)
                continue;
            m_formatList->AddItem(f->name);
            m_formatList->SetItemText(std::to_string(slot).c_str(), m_formatList->GetCount() - 1, 1);
        }
        if (m_formatList->GetCount() > 0)
            m_formatList->SetCurSel(0, false);
    }
    m_formatList->Refresh();
}

void CR_DataFormat::SelectGroup(int group)
{
    // Looks for the row by its key. If no row has this group, the selection stays and the current
    // group is listed again.
    for (int row = 0; row < m_groups->GetCount(); ++row)
        if (ParseRowKey(m_groups->GetItemText(row, 1)) == group) {
            m_groups->SetCurSel(row, false);
            break;
        }
    ListGroup();
}

int CR_DataFormat::SelectedSlot() const
{
    const int row = m_formatList->GetCurSel();
    if (m_formatList->GetCount() == 0 || row < 0 || row >= m_formatList->GetCount())
        return -1;
    const int slot = ParseRowKey(m_formatList->GetItemText(row, 1));
    // The key is checked against the array and the slot against null, so callers may dereference
    // m_formats at any result other than -1.
    return KeyInArray(slot, m_formats.size()) && m_formats[slot] ? slot : -1;
}

INT_PTR CR_DataFormat::RunEditor(CR_EditDataFormat& editor)
{
    return editor.DoModal();
}

void CR_DataFormat::OnAdd()
{
    auto format = std::make_unique<ReportDataFormat>();
    const int row = m_groups->GetCurSel();
    // Without a selected group the new format starts in group 1.
    format->groupType = row >= 0 ? ParseRowKey(m_groups->GetItemText(row, 1), 1) : 1;
    CR_EditDataFormat editor(this);
    // The editor writes into the new format's lines directly. The format is not in m_formats yet,
    // so on cancel it is freed with everything typed into it.
    editor.m_lines = &format->lines;
    editor.m_group = format->groupType;
    if (RunEditor(editor) != IDOK)
        return;
    format->name = editor.m_name;
    format->groupType = editor.m_group;
    // Taken before the move, after which format is null. The user may have changed the group in
    // the editor, so the list switches to the group finally chosen.
    const int group = format->groupType;
    m_formats.push_back(std::move(format));
    SelectGroup(group);
}

void CR_DataFormat::OnChange()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    // The editor works on a copy, which replaces the format on OK only.
    std::unique_ptr<ReportDataFormat> copy = CopyDataFormat(*m_formats[slot]);
    CR_EditDataFormat editor(this);
    editor.m_lines = &copy->lines;
    editor.m_name = copy->name;
    editor.m_group = copy->groupType;
    if (RunEditor(editor) != IDOK)
        return;
    copy->name = editor.m_name;
    copy->groupType = editor.m_group;
    // The changed copy takes the same slot, so the keys in column 1 stay valid and only the name
    // cell needs rewriting.
    m_formats[slot] = std::move(copy);
    m_formatList->SetItemText(m_formats[slot]->name, m_formatList->GetCurSel(), 0);
    m_formatList->Refresh();
}

void CR_DataFormat::OnDelete()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    // Recorded counting from one: deleting slot 4 stores 5.
    m_deleted.push_back(slot + 1);
    // The slot is emptied, not erased. Erasing it would shift later formats and make the keys of
    // the remaining rows point to the wrong ones.
    m_formats[slot].reset();
    m_formatList->DeleteItem(m_formatList->GetCurSel());
    m_formatList->Refresh();
}

void CR_DataFormat::OnLoad()
{
    // Loading replaces the whole set, including formats the user added; it does not merge. The
    // result is kept in m_defaultsLoaded, which OnInitDialog tests.
    m_formats.clear();
    m_defaultsLoaded = AddDefaultDataFormats(&m_formats);
    m_groups->SetCurSel(0, false);
    ListGroup();
    m_load->EnableWindow(FALSE);
}
