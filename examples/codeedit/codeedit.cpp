// codeedit: the code editor on a script of the expression language, with
// colouring, folding (click the boxes in the margin), completion and call
// tips from the language's help texts and a few sample functions, concepts
// and constants.
//
//   Ctrl+Space        the completion list with every entry
//   Ctrl+Shift+Space  only the entries that start with the word
//   F1 / Ctrl+F1      the call tip of the word before the caret / key help
//   F3                find the next "ЕСЛИ"
//
//   codeedit                  on $DISPLAY, until closed
//   codeedit --seconds N      closes itself after N seconds
//   codeedit --png FILE       headless: paints once and writes the window
#include "core/tables/table.h"
#include "examples/example_main.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "script/helptexts.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/wndclass.h"

#include <string>

namespace {

const char kScript[] = "// Наценка по группам товаров\r\n"
                       "FUNCTION Наценка(цена, группа)\r\n"
                       "{\r\n"
                       "    /* группы 1 и 2 - своя наценка */\r\n"
                       "    ЕСЛИ (группа == 1)\r\n"
                       "    {\r\n"
                       "        RETURN цена * 1.2;\r\n"
                       "    }\r\n"
                       "    IF группа == 2 AND НДС > 0\r\n"
                       "    {\r\n"
                       "        RETURN ABS(цена) * 1.1;\r\n"
                       "    }\r\n"
                       "    RETURN цена;\r\n"
                       "}\r\n"
                       "\r\n"
                       "d = {15.03.2024};\r\n"
                       "s = 'Товар ''А''' + \"!\";\r\n"
                       "__sql {\r\n"
                       "    SELECT code, name FROM goods WHERE price > @min AND name = [[ s ]]\r\n"
                       "}\r\n"
                       "x = ЦЕНА + Наценка(10, 1);\r\n";

// The word rows the database would give: the language's help rows and a
// few sample concepts and constants.
bool LoadDemoWords()
{
    CTable rows;
    if (rows.Create("words(name text, description_ text, fulldescr text, note text, flag int)", true) != 0)
        return false;
    auto add = [&](const std::string& name, const char* description, const char* full, const char* note, int flag) {
        rows.AppendBlank();
        rows.SetFieldText(0, name.c_str());
        rows.SetFieldText(1, description);
        rows.SetFieldText(2, full);
        rows.SetFieldText(3, note);
        rows.SetFieldInt(4, flag);
    };
    for (const HelpRow* row = HelpRows(); *row->signature; ++row)
        add(HelpRowName(*row), row->signature, row->fullText, row->summary, 12);
    add("ABS", "ABS(Число)", "", "Абсолютное значение числа.", 12);
    add("ЦЕНА", "Базовое понятие. Поле: price\nТип: N", "", "Цена товара", 11);
    add("НДС", "Константа. Значение: 20\nТип: N", "", "", 20);
    return BuildEditorWordLists(rows) != nullptr;
}

HWND g_editor = nullptr;
const char* g_list = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_CREATE: g_editor = CreateEditorWindow(hwnd, 100, true); return g_editor ? 0 : -1;
    case WM_SIZE: MoveWindow(g_editor, 0, 0, LOWORD(l), HIWORD(l), TRUE); return 0;
    case WM_SETFOCUS: SetFocus(g_editor); return 0;
    case WM_NOTIFY: EditorOnNotify(g_editor, reinterpret_cast<const SCNotification*>(l)); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, msg, w, l);
    }
}

// The host's keys, looked at before the editor sees them.
bool HostKey(const MSG& m)
{
    if (m.message != WM_KEYDOWN || m.hwnd != g_editor)
        return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (m.wParam == VK_SPACE && ctrl) {
        if (shift)
            EditorCompleteWord(g_editor, g_list);
        else
            ShowAutoComplete(g_editor, g_list);
        return true;
    }
    if (m.wParam == VK_F1) {
        if (ctrl)
            ShowEditorHelp(g_editor);
        else
            EditorShowCallTip(g_editor, 2, -1, false, shift);
        return true;
    }
    if (m.wParam == VK_F3) {
        EditorFindNext(g_editor, "ЕСЛИ", true, shift, 0);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("codeedit", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    if (!LoadDemoWords())
        std::fprintf(stderr, "codeedit: the word lists were not built\n");
    g_list = LoadEditorWordLists(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "CodeEditDemo";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "CodeEditDemo", "Редактор сценария", WS_OVERLAPPEDWINDOW, 40, 40, 720, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    if (!frame || !g_editor) {
        std::fprintf(stderr, "codeedit: the window was not created\n");
        return 1;
    }
    SendMessageA(g_editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(kScript));
    SendMessageA(g_editor, SCI_EMPTYUNDOBUFFER, 0, 0);
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    SetFocus(g_editor);
    if (options.png) {
        BOOL written = WriteWindowToPng(frame, options.png);
        DestroyWindow(frame);
        return written ? 0 : 1;
    }
    StartExampleTimer(options);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (HostKey(m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (IsWindow(frame))
        DestroyWindow(frame);
    CloseX11Display();
    return 0;
}
