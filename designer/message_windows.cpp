/*
 * Two dialogs that build their controls in code rather than in a resource: each constructor
 * registers an empty template before handing its id to the base class. OnInitDialog then sets the
 * size, creates the controls and fills in the data, and OnDraw paints the captions straight onto
 * the client area. The error dialog reads the log entry through a pointer it does not own, so the
 * entry must outlive it. The about box collects its five texts once, while opening, and later
 * paints from that copy without asking the database again.
 */
#include "designer/message_windows.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/tables/table.h"
#include "platform/window/stdctrls.h"
#include "report/dialog_frame.h"
#include "ui/controls/button/button.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"
#include "ui/framework/imagelist.h"

const char* MessageLevelName(int level)
{
    switch (level) {
    case 0: return "Сообщение";
    case 1: return "Предупреждение";
    case 2: return "Ошибка";
    case 3: return "Критическая ошибка";
    default: return "Неопределен";
    }
}

// ---- the error message ----

CR_ErrorMessage::CR_ErrorMessage(CGWnd* parent, const CErrorLogEntry* entry)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Сообщение об ошибке", true), kTemplateId), parent),
      m_entry(entry)
{}

CR_ErrorMessage::~CR_ErrorMessage()
{
    // The window goes while the button members still exist; they are destroyed after this body.
    DestroyWindow();
}

BOOL CR_ErrorMessage::OnInitDialog()
{
    SetWindowTextA(m_hWnd, "Сообщение об ошибке");
    // Sizing can trigger OnSize before the buttons exist, which is why OnSize tests m_ok first.
    PlaceDialog(m_hWnd, kWidth, kHeight);
    for (int id : {kServerTextId, kPlaceId, kSourceId}) {
        // All three boxes start with the same rectangle; LayOut gives each its real place, so it
        // must run after this loop.
        HWND box = CreateWindowExA(
            WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
            9, 118, 100, 53, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        if (box)
            SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    }
    m_handledBox = MakeDialogCheckBox(this, kHandledId, "Сообщение обработано",
                                      "Признак того, что сообщение обработано", 15, 475, 240, 27, m_handled != 0);
    // Both buttons start at 0, 0 and are moved to the lower right corner by LayOut.
    m_ok = MakeDialogButton(this, IDOK, "Ввести", "Ввести выражение", kPictureOk, 0, 0, 90, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, 0, 0, 90, 27);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    LayOut(client.right, client.bottom);
    // With no entry the boxes stay empty and the dialog still opens.
    if (m_entry) {
        // A message from the server: its text, where it came from and the
        // statement; an error of the language: its source with the range.
        const bool fromServer = !m_entry->sqlText.IsEmpty();
        // For a server message, source holds the server's reply and sqlText the statement;
        // otherwise source is the program text and goes into the lower box instead.
        SetDlgItemTextA(m_hWnd, kServerTextId, fromServer ? m_entry->source.GetText() : "");
        SetDlgItemTextA(m_hWnd, kPlaceId, m_entry->module);
        SetDlgItemTextA(m_hWnd, kSourceId, fromServer ? m_entry->sqlText.GetText() : m_entry->source.GetText());
        // Marks the faulty range: position 10 with length 4 selects the characters from 10 up to,
        // but not including, 14.
        if (!fromServer)
            SendDlgItemMessageA(m_hWnd, kSourceId, EM_SETSEL, static_cast<WPARAM>(m_entry->position),
                                static_cast<LPARAM>(m_entry->position + m_entry->length));
    }
    CGDialog::OnInitDialog();
    return TRUE;
}

void CR_ErrorMessage::DoDataExchange(void* context)
{
    DDX_Check(static_cast<CGDataExchange*>(context), kHandledId, m_handled);
    // Reduces any nonzero check state to 1, so the caller reads back just 0 or 1.
    m_handled = m_handled ? 1 : 0;
}

// Anchors the buttons to the lower right corner and stretches the text boxes to the width. With w
// 560 and both buttons 90 wide, Cancel starts at 460 and OK at 365, leaving 5 pixels between them.
void CR_ErrorMessage::LayOut(int w, int h)
{
    // OnSize can arrive when OK exists but Cancel does not yet, so both are checked.
    if (m_cancel && m_cancel->m_hWnd && m_ok && m_ok->m_hWnd) {
        RECT r{};
        ::GetWindowRect(m_cancel->m_hWnd, &r);
        const int cw = r.right - r.left, ch = r.bottom - r.top;
        ::MoveWindow(m_cancel->m_hWnd, w - cw - 10, h - ch - 5, cw, ch, TRUE);
        ::GetWindowRect(m_ok->m_hWnd, &r);
        const int ow = r.right - r.left, oh = r.bottom - r.top;
        ::MoveWindow(m_ok->m_hWnd, w - ow - cw - 15, h - oh - 5, ow, oh, TRUE);
    }
    // Tops and heights are fixed and must match the captions painted in OnDraw; the width alone
    // follows the window, with a 9 pixel margin on each side and never below 0.
    const struct {
        int id, y, height;
    } boxes[] = {{kServerTextId, 118, 53}, {kPlaceId, 199, 53}, {kSourceId, 282, 190}};
    for (const auto& b : boxes)
        if (HWND box = GetDlgItem(m_hWnd, b.id))
            ::MoveWindow(box, 9, b.y, std::max(0, w - 18), b.height, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CR_ErrorMessage::OnSize(UINT type, int cx, int cy)
{
    CGDialog::OnSize(type, cx, cy);
    if (m_ok)
        LayOut(cx, cy);
}

void CR_ErrorMessage::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // The border first, then the labels.
    DrawClientBorder(h, 6);
    // An empty entry replaces a null one, so the label table needs no null checks.
    const CErrorLogEntry empty;
    const CErrorLogEntry& e = m_entry ? *m_entry : empty;
    std::vector<DialogLabel> labels = {
        {"Код сообщения", RECT{11, 18, 131, 38}},
        {e.code, RECT{140, 18, 240, 38}, 8, true},
        {"Статус сообщения", RECT{250, 18, 370, 38}},
        {MessageLevelName(e.level), RECT{380, 18, 560, 38}, 8, true},
        {"Текст сообщения", RECT{11, 47, 511, 67}},
        {e.text, RECT{9, 70, 509, 90}, 8, true},
        {"Сообщение от сервера", RECT{11, 97, 511, 117}, 8, false, !e.sqlText.IsEmpty()},
        {"Место возникновения", RECT{11, 177, 511, 197}},
        {"Текст, вызвавший ошибку", RECT{11, 260, 511, 280}},
    };
    DrawDialogLabels(this, h, labels, false);
}

// ---- the about box ----

CString ShortVersion(const char* version)
{
    unsigned major = 0, minor = 0, build = 0;
    if (!version || std::sscanf(version, "%u.%u.%u", &major, &minor, &build) != 3)
        return CString();
    char text[40];
    std::snprintf(text, sizeof text, "%u.%u.%u", major, minor, build);
    return text;
}

CString CR_DemoInfo::Query()
{
    // The column order must match m_values 1 to 4, which OnInitDialog fills by index. A login with
    // no row in username is shown by its own name through ISNULL.
    return "SELECT (SELECT MAX(value) FROM param WHERE " + ParamNameCondition("DATABASEVERSION") +
           ") AS dbversion, @@SERVERNAME AS servername, DB_NAME() AS db_name, ISNULL((SELECT name FROM username "
           "WHERE code= SUSER_SNAME( )), SUSER_SNAME( ) ) AS username";
}

CR_DemoInfo::CR_DemoInfo(CGWnd* parent, CDatabase* database, const char* version)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "О программе"), kTemplateId), parent),
      m_database(database),
      m_version(version)
{}

CR_DemoInfo::~CR_DemoInfo()
{
    DestroyWindow();
}

BOOL CR_DemoInfo::OnInitDialog()
{
    SetWindowTextA(m_hWnd, "О программе");
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // The difference between window and client size is the frame. Adding it to the wanted client
    // size yields the outer size, for example 586 - 570 + 570 = 586.
    PlaceDialog(m_hWnd, window.right - window.left - client.right + kClientWidth,
                window.bottom - window.top - client.bottom + kClientHeight);
    ::GetClientRect(m_hWnd, &client);
    // The program version needs no connection, so it is set before the query.
    m_values[0] = ShortVersion(m_version);
    // Without a connection, or when the query fails, the four values stay
    // empty and the box opens all the same.
    CTable row;
    // The order of the tests matters: the pointer first, then the open connection, and only then
    // the query.
    if (m_database && m_database->IsOpen() && row.CreateFromQuery(Query(), m_database, nullptr, true) &&
        row.GetRecCount() > 0) {
        row.BeginScan();
        for (int i = 0; i < 4; ++i) {
            // Column i goes to slot i + 1, because slot 0 holds the program version.
            m_values[static_cast<size_t>(i) + 1] = row.GetFieldText(i);
            m_values[static_cast<size_t>(i) + 1].TrimRight();
        }
    }
    m_picture = std::make_unique<CGImageList>();
    m_picture->LoadBitmapStrip(nullptr, kPictureId, 593, 370, RGB(255, 0, 255), 0);
    // Uses the client size read again after PlaceDialog. At 570 by 360 the button stands at 498,
    // 321, leaving 9 pixels on the right and 12 below.
    m_ok = MakeDialogButton(this, IDOK, "OK", "Закрыть окно", -1, client.right - 72, client.bottom - 39, 63, 27);
    m_ok->m_colors.SetColor(1, RGB(123, 160, 210));
    m_ok->m_colors.SetColor(2, RGB(255, 255, 255));
    CGDialog::OnInitDialog();
    return TRUE;
}

void CR_DemoInfo::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    // Without the picture the captions and values are still drawn.
    if (HBITMAP picture = m_picture ? m_picture->GetStripBitmap(kPictureId) : nullptr) {
        HDC source = CreateCompatibleDC(h);
        HGDIOBJ old = SelectObject(source, picture);
        // Leaves a 2 pixel margin and cuts the picture off where the client area is smaller.
        BitBlt(h, 2, 2, std::min<int>(593, client.right - 4), std::min<int>(370, client.bottom - 4), source, 0, 0,
               SRCCOPY);
        // The bitmap must leave the memory DC before that DC is deleted; the bitmap itself is kept
        // for the next paint.
        SelectObject(source, old);
        DeleteDC(source);
    }
    // The captions of the values, then the values at x 350.
    const char* captions[] = {"Версия программы:", "Версия базы данных:", "Сервер:", "База данных:", "Пользователь:"};
    // One row per caption, in the order of m_values; the wider gap after 52 separates the versions
    // from the connection data.
    const int rows[] = {18, 52, 120, 154, 188};
    std::vector<DialogLabel> labels;
    for (size_t i = 0; i < 5; ++i) {
        labels.push_back({captions[i], RECT{190, rows[i], 345, rows[i] + 20}, 8, true});
        labels.push_back({m_values[i], RECT{350, rows[i], 580, rows[i] + 20}, 8, true});
    }
    DrawDialogLabels(this, h, labels, true);
}
