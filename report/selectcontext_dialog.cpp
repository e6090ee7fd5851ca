/*
 * Lets the user pick one data context and one template before a report is exported. The
 * constructor registers the frame and keeps the inputs; opening the dialog sizes it, creates the
 * lists and buttons and loads the templates. Context lines map back to their vector by position,
 * template lines by item data. OK turns both selections into m_context and m_templateCode for the
 * caller to read.
 */
#include "report/selectcontext_dialog.h"

#include "core/tables/table.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "ui/controls/button/button.h"
#include "ui/framework/dc.h"

std::vector<ExportTemplateLine> LoadExportTemplates(CDatabase* database, const char* type)
{
    std::vector<ExportTemplateLine> lines;
    // A null connection gives the same empty list as a failed query, so the dialog can still open,
    // without templates.
    if (!database)
        return lines;
    // The type is the program's own "XML" or "DBF".
    const CString sql = CString("SELECT code, name FROM blankovar_xml_templates WHERE type='") + type + "'";
    CTable rows;
    if (!rows.CreateFromQuery(sql, database, nullptr, true))
        return lines;
    for (rows.BeginScan(); rows.GetRecNo() < rows.GetRecCount(); rows.Skip(1)) {
        ExportTemplateLine line;
        line.code = rows.GetFieldText(0);
        line.name = rows.GetFieldText(1);
        line.code.TrimRight();
        line.name.TrimRight();
        lines.push_back(line);
    }
    return lines;
}

namespace {

// Template 182: the frame of the dialog; its controls are made when it
// opens.
void RegisterTemplate()
{
    // The static initialiser runs once per process, so later dialogs reuse the registered
    // template.
    static const bool done = [] {
        DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 283, 202,
                                "Выбор контекста для экспорта", "MS Sans Serif", 8);
        return RegisterDialogResource(MAKEINTRESOURCEA(CR_SelectContext::kTemplateId), t.Bytes().data(),
                                      t.Bytes().size());
    }();
    (void)done;
}

}  // namespace

// The comma expression registers the template before the base constructor receives its id. The
// connection is borrowed and first used on opening, so it must live until then.
CR_SelectContext::CR_SelectContext(CGWnd* parent, std::vector<CString> contexts, const char* type, CDatabase* database)
    : CGDialog((RegisterTemplate(), kTemplateId), parent),
      m_contexts(std::move(contexts)),
      m_type(type),
      m_database(database)
{}

CR_SelectContext::~CR_SelectContext()
{
    // The window goes while the buttons and vectors still exist; members are destroyed only after
    // this body.
    DestroyWindow();
}

HWND CR_SelectContext::AddControl(const char* className, const char* text, DWORD style, const RECT& place, int id)
{
    // The rectangle holds edges, not sizes: {18, 24, 549, 168} makes a control 531 x 144. For a
    // child window the menu argument carries the control id.
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    if (control)
        SendMessageA(control, WM_SETFONT, SendMessageA(m_hWnd, WM_GETFONT, 0, 0), FALSE);
    return control;
}

BOOL CR_SelectContext::OnInitDialog()
{
    // The client area is 567 x 405 pixels whatever the frame takes.
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // Window size minus client size is the frame. A window 430 wide with a client of 424 has 6 of
    // frame and becomes 573 wide.
    SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left - client.right + kClientWidth,
                 window.bottom - window.top - client.bottom + kClientHeight, SWP_NOMOVE | SWP_NOZORDER);

    // The lists come first, above their group frames, so that the mouse
    // reaches them.
    HWND contexts = AddControl("LISTBOX", "", WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY, RECT{18, 24, 549, 168},
                               kContextList);
    HWND templates = AddControl("LISTBOX", "", WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY,
                                RECT{18, 202, 549, 346}, kTemplateList);
    AddControl("BUTTON", " Таблицы для экспорта ", BS_GROUPBOX, RECT{8, 4, 559, 176}, -1);
    AddControl("BUTTON", " Шаблоны ", BS_GROUPBOX, RECT{8, 182, 559, 354}, -1);
    // The list has no LBS_SORT style, so a line's index equals its place in m_contexts; OnOK
    // depends on that.
    for (const CString& name : m_contexts)
        if (contexts)
            SendMessageA(contexts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetText()));
    // The name is shown; the line's data is its place in m_templates, whose
    // code is what OK answers.
    m_templates = LoadExportTemplates(m_database, m_type);
    for (size_t i = 0; i < m_templates.size() && templates; ++i) {
        const LRESULT line =
            SendMessageA(templates, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_templates[i].name.GetText()));
        // A failed LB_ADDSTRING answers a negative value, which must not be used as a line number.
        if (line >= 0)
            SendMessageA(templates, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(i));
    }

    m_ok = std::make_unique<CCButton>(this, IDOK);
    m_cancel = std::make_unique<CCButton>(this, IDCANCEL);
    m_ok->InitPushButton("Продолжить", "Продолжить экспорт отчета", 38);
    m_cancel->InitPushButton("Отмена", "Отменить экспорт отчета", 27);
    for (CCButton* button : {m_ok.get(), m_cancel.get()}) {
        button->SetAlignFlag(1);
        button->SetAutoSize(true);
    }
    RECT r{};
    // The row is laid out from the right edge. A Cancel button of 90 x 25 goes to x 567 - 8 - 90 =
    // 469, y 405 - 10 - 25 = 370; an OK button of 110 then goes to 469 - 8 - 110 = 351.
    if (m_cancel->m_hWnd) {
        ::GetWindowRect(m_cancel->m_hWnd, &r);
        const int cancelWidth = r.right - r.left, height = r.bottom - r.top;
        const int cancelX = kClientWidth - 8 - cancelWidth, y = kClientHeight - 10 - height;
        SetWindowPos(m_cancel->m_hWnd, nullptr, cancelX, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (m_ok->m_hWnd) {
            ::GetWindowRect(m_ok->m_hWnd, &r);
            SetWindowPos(m_ok->m_hWnd, nullptr, cancelX - 8 - (r.right - r.left), y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    CGDialog::OnInitDialog();
    if (contexts)
        ::SetFocus(contexts);
    // FALSE keeps the focus set here; TRUE would let Windows choose the control.
    return FALSE;
}

void CR_SelectContext::OnOK()
{
    // Both answers are reset first, so OK without a selection gives -1 and an empty code.
    m_context = -1;
    m_templateCode.Empty();
    if (HWND contexts = GetDlgItem(m_hWnd, kContextList)) {
        const LRESULT line = SendMessageA(contexts, LB_GETCURSEL, 0, 0);
        m_context = line >= 0 && line < static_cast<LRESULT>(m_contexts.size()) ? static_cast<int32_t>(line) : -1;
    }
    if (HWND templates = GetDlgItem(m_hWnd, kTemplateList)) {
        const LRESULT line = SendMessageA(templates, LB_GETCURSEL, 0, 0);
        if (line >= 0) {
            const LRESULT index = SendMessageA(templates, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
            if (index >= 0 && index < static_cast<LRESULT>(m_templates.size()))
                m_templateCode = m_templates[static_cast<size_t>(index)].code;
        }
    }
    CGDialog::OnOK();
}

void CR_SelectContext::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (dc)
        FillClientBackground(dc->GetSafeHdc());
}
