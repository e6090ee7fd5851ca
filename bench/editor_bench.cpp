// The code editor on a 100,000-line script, headless, beside plain cairo
// painting the same first screen of text in the same run:
//   open: SCI_SETTEXT of the whole script, colouring and painting the first
//     screen (the lexer styles only what is shown);
//   edit: one character typed in a line in the middle while that part is
//     shown, and the screen painted again: its time and how many
//     characters the lexer styled again.
// Goal: opening under 0.3 s by the median; an edit re-colours only what changed. An
// optional argument sets the number of lines.
#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "ui/editor/editor.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/wndclass.h"

#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int g_lines = 100000;  // set from the size argument
constexpr int kWidth = 1000, kHeight = 700;

std::string Script()
{
    static const char* const block[] = {
        "// расчёт строки документа",
        "FUNCTION Строка(цена, количество)",
        "{",
        "    ЕСЛИ (количество > 0 AND цена != 0)",
        "    {",
        "        сумма = ABS(цена * количество) + 0.5;  /* округление */",
        "        d = {15.03.2024};",
        "    }",
        "    __sql { SELECT code FROM goods WHERE price > @min AND name = [[ 'x' ]] }",
        "    RETURN 'итог: ''' + сумма + \"\";",
        "}",
    };
    std::string text;
    for (int line = 0; line < g_lines; ++line) {
        text += block[line % (sizeof block / sizeof *block)];
        text += "\r\n";
    }
    return text;
}

std::string ToUtf8(const std::string& cp1251)
{
    return Cp1251ToUtf8(cp1251);
}

// The peer: split the text into lines and draw the first screen of them
// with cairo in the same monospaced font and size.
double PeerPaint(const std::string& text, int lineHeight)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    const double median = bench::Median(7, [&] {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                lines.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "Liberation Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int row = 0; row * lineHeight < kHeight && row < static_cast<int>(lines.size()); ++row) {
            cairo_move_to(cr, 62, row * lineHeight + lineHeight - 3);
            cairo_show_text(cr, ToUtf8(lines[row]).c_str());
        }
        cairo_surface_flush(surface);
        cairo_destroy(cr);
    });
    cairo_surface_destroy(surface);
    return median;
}

}  // namespace

int main(int argc, char** argv)
{
    g_lines = static_cast<int>(bench::SizeArgument(argc, argv, 100000));
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    const std::string text = Script();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EditorBenchParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "EditorBenchParent", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND editor = CreateEditorWindow(parent, 1, true);
    if (!editor)
        bench::Fail("editor_bench", "the editor window was not created");
    MoveWindow(editor, 0, 0, kWidth, kHeight, TRUE);
    CCodeEditor& ed = *EditorFromWindow(editor);

    const double open = bench::Median(5, [&] {
        SendMessageA(editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(editor, SCI_EMPTYUNDOBUFFER, 0, 0);
        InvalidateRect(editor, nullptr, FALSE);
        UpdateWindow(editor);
    });
    const double peer = PeerPaint(text, ed.LineHeight());

    // Show the middle, then type there.
    const int middle = g_lines / 2 + 5;
    const int pos = static_cast<int>(SendMessageA(editor, SCI_POSITIONFROMLINE, middle, 0)) + 8;
    SendMessageA(editor, SCI_GOTOPOS, pos, 0);
    UpdateWindow(editor);
    int64_t styledBefore = 0;
    const double edit = bench::Median(7, [&] {
        SendMessageA(editor, SCI_GOTOPOS, pos, 0);
        styledBefore = ed.StyledCharacterCount();
        SendMessageA(editor, WM_CHAR, 'x', 0);
        UpdateWindow(editor);
        SendMessageA(editor, WM_KEYDOWN, VK_BACK, 0);
        UpdateWindow(editor);
    });
    const int64_t restyled = ed.StyledCharacterCount() - styledBefore;

    std::printf("editor_bench: a script of %d lines, %zu bytes, %dx%d window (medians)\n", g_lines, text.size(), kWidth,
                kHeight);
    std::printf("  open, colour and paint the first screen: %8.2f ms\n", open * 1000);
    std::printf("  plain cairo, split into lines and paint:  %8.2f ms\n", peer * 1000);
    std::printf("  type and delete a character mid-script:   %8.2f ms   (both edits, painted)\n", edit * 1000);
    std::printf("  characters styled again for those edits:  %8lld of %zu\n", static_cast<long long>(restyled),
                text.size());
    bench::GoalBelow(("editor open of " + std::to_string(g_lines) + " lines, first screen painted").c_str(),
                     open * 1000, 300, "ms");
    DestroyWindow(parent);
    return 0;
}
