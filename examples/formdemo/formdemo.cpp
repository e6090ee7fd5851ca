// formdemo FILE.xml [--layer FILE.xml] [--connect TEXT] [--png FILE] [--seconds N]
// formdemo --connect TEXT --object ID [--png FILE] [--seconds N]
// formdemo --calendar YYYYMMDD [--seconds N]: the calendar drop-down alone
//
// Opens a form of the forms engine and runs it modally: from an XML
// description file (applied when the window is created; --layer applies a
// second one over it, as a customization layer does), or by its object id
// from `metadatadepository` in the database of the ODBC connect string
// TEXT, with its stored customization layers and event scripts. Without a
// connection the form's lists fill from source lists only. On the X
// display (DISPLAY); with --png the form is drawn headless into the file
// and the program ends. --seconds N closes the form after N seconds. The
// modal result and the form's "MessageBoxResult" property are printed.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "automation/factory.h"
#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "examples/example_main.h"
#include "forms/controls/calendar.h"
#include "forms/controls/editboxform.h"
#include "forms/controls/scilexerform.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/window/msgboxwnd.h"
#include "script/evaluate.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

CForm* g_form = nullptr;

void CloseAfterSeconds(int seconds)
{
    if (seconds <= 0)
        return;
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, [](HWND, UINT, UINT_PTR, DWORD) {
        if (g_form && g_form->GetSafeHwnd())
            g_form->EndModalLoop(-2);
        PostMessageA(nullptr, WM_NULL, 0, 0);
    });
}

bool ReadFile(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

void PrintResult(int result, const CEvalValue& property)
{
    CString shown;
    property.Format(shown);
    PrintText("Результат: %d, MessageBoxResult: %s\n", result, shown.GetText());
}

// What the controls hold when the form closes: the text of each text box,
// the chosen item of each combo box and list box, the page of each page
// control.
void PrintControls(CForm& form)
{
    CFormControlsArray* controls = form.GetControls();
    for (int32_t i = 0; controls && i < controls->GetCount(); ++i) {
        CFormControl* entry = controls->GetAt(i);
        CGWnd* wnd = entry ? entry->GetWindow() : nullptr;
        const char* name = entry ? entry->m_objectName.GetText() : "";
        if (auto* box = dynamic_cast<CCTextBox*>(wnd)) {
            PrintText("%s: %s\n", name, box->Text().c_str());
        } else if (auto* combo = dynamic_cast<CCComboBox*>(wnd)) {
            const CCListBox* list = combo->GetList();
            PrintText("%s: %s\n", name, list ? list->GetItemText(list->GetCurSel(), 0).GetText() : "");
        } else if (auto* list = dynamic_cast<CCListBox*>(wnd)) {
            PrintText("%s: %s\n", name, list->GetItemText(list->GetCurSel(), 0).GetText());
        } else if (auto* pages = dynamic_cast<CTabCtrl*>(wnd)) {
            const CTabRecord* page = pages->GetTab(pages->GetCurSel());
            PrintText("%s: %d\n", name, page ? page->id : -1);
        } else if (auto* edit = dynamic_cast<CEdit*>(wnd)) {
            PrintText("%s: %s\n", name, edit->m_text.GetText());
        } else if (auto* code = dynamic_cast<CSciLexerCtrl*>(wnd)) {
            PrintText("%s: %s\n", name, code->m_closingText.GetText());
        }
    }
}

}  // namespace

constexpr UINT kDateChosen = WM_APP + 75;

// The owner of the calendar: prints each date it is sent and ends the run.
struct CalendarOwner : CGWnd {
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == kDateChosen) {
            PrintText("Дата: %s\n", reinterpret_cast<const char*>(l));
            std::fflush(stdout);
            PostQuitMessage(0);
            return 0;
        }
        return CGWnd::WindowProc(message, w, l);
    }
};

// "--calendar YYYYMMDD": the calendar drops down from a window at (300,
// 300) of the screen; its place and row height are printed, the chosen
// date when a day is picked.
int RunCalendar(const char* start, const ExampleOptions& options)
{
    if (!OpenExampleDisplay("formdemo", options, true))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CalendarOwner owner;
    if (!owner.CreateEx(0, "Календарь", WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 150, 300, 100, nullptr, 0))
        return 1;
    const unsigned long digits = std::strtoul(start, nullptr, 10);
    CDateTime date(static_cast<uint32_t>((digits / 10000) << 16 | (digits / 100 % 100) << 8 | digits % 100), 0);
    auto* calendar = new CCalendar(&owner, 300, 300, &date, kDateChosen, RGB(255, 255, 255));
    RECT r{};
    GetWindowRect(calendar->GetSafeHwnd(), &r);
    PrintText("calendar: %d %d %d %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top),
              static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), calendar->RowHeight());
    std::fflush(stdout);
    StartExampleTimer(options);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        CGWnd* target = CGWnd::FromHandle(m.hwnd);
        if (target && target->PreTranslateInput(&m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    owner.DestroyWindow();
    CloseX11Display();
    return 0;
}

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (const char* start = ExampleOptionValue(argc, argv, "--calendar"))
        return RunCalendar(start, options);
    const char* connect = ExampleOptionValue(argc, argv, "--connect");
    const char* objectId = ExampleOptionValue(argc, argv, "--object");
    const char* layerFile = ExampleOptionValue(argc, argv, "--layer");
    const char* file = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    if (!file && !(connect && objectId)) {
        std::fprintf(stderr, "usage: formdemo FILE.xml [--png FILE] [--seconds N]\n"
                             "       formdemo --connect TEXT --object ID [--png FILE] [--seconds N]\n");
        return 2;
    }
    std::string description;
    if (file && !ReadFile(file, &description)) {
        std::fprintf(stderr, "formdemo: cannot read %s\n", file);
        return 1;
    }
    std::string layer;
    if (layerFile && !ReadFile(layerFile, &layer)) {
        std::fprintf(stderr, "formdemo: cannot read %s\n", layerFile);
        return 1;
    }
    if (!OpenExampleDisplay("formdemo", options, true))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    // The application object runs the framework's message pump, which
    // shows the form its keys first (Tab, Esc, Ctrl+Enter), as a host's
    // pump does.
    CGWinApp app;
    // A refused input or a script's question shows a message box window.
    if (!options.png)
        UseWindowMessageBoxes();

    CDatabase database;
    std::unique_ptr<CDataSource> source;
    std::unique_ptr<CMetaData> metadata;
    if (connect) {
        if (!database.OpenEx(connect, kOpenNoOdbcDialog)) {
            std::fprintf(stderr, "formdemo: no connection: %s\n",
                         Cp1251ToUtf8(database.GetErrorText().GetText()).c_str());
            return 1;
        }
        source = std::make_unique<CDataSource>(database.GetHandle());
        metadata = std::make_unique<CMetaData>(source.get(), source->GetBranchCode().GetText(), 0, 0);
    } else {
        source = std::make_unique<CDataSource>();  // source lists need no database
    }
    CEvaluate evaluator;
    StoreEnvironment(source.get(), metadata.get(), &evaluator, nullptr, nullptr, nullptr);

    CForm form(source.get(), metadata.get(), &evaluator);
    g_form = &form;
    int result = -1;
    CEvalValue property;
    if (objectId && !form.LoadByObjectId(nullptr, "", objectId, nullptr)) {
        std::fprintf(stderr, "formdemo: the form %s has no description\n", objectId);
        return 1;
    }
    const char* text = file ? description.c_str() : nullptr;
    if (text && !layer.empty()) {
        // The file first, its layer when the window is created.
        if (!form.ApplyDescription(text, 0)) {
            std::fprintf(stderr, "formdemo: %s: %s\n", file,
                         Cp1251ToUtf8(form.GetDescriptionError().GetText()).c_str());
            return 1;
        }
        text = layer.c_str();
    }
    if (options.png) {
        // Headless: the form created and drawn once, into the file.
        if (!form.CreateAutomationObject() || !form.CreateWithParentObject(nullptr, "", text, 0, static_cast<DWORD>(-1),
                                                                           static_cast<DWORD>(-1), nullptr)) {
            std::fprintf(stderr, "formdemo: the form was not created\n");
            return 1;
        }
        ShowWindow(form.GetSafeHwnd(), SW_SHOW);
        RedrawWindow(form.GetSafeHwnd(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const BOOL written = WriteWindowToPng(form.GetSafeHwnd(), options.png);
        form.DestroyWindow();
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return written ? 0 : 1;
    }
    CloseAfterSeconds(options.seconds);
    result = form.ShowModalAndGetProperty(text, static_cast<DWORD>(-1), static_cast<DWORD>(-1), 0, nullptr,
                                          "MessageBoxResult", &property);
    PrintResult(result, property);
    PrintControls(form);
    g_form = nullptr;
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CloseX11Display();
    return 0;
}
