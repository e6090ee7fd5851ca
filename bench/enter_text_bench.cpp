// Replace all of "a" by "aa" over a 1 MB script (by default) in the text editor window
// ("Ввод текста"), headless, beside sed 's/a/aa/g' on the same file in the
// same run. The window's replace-all goes on after each inserted text,
// so it ends; its time includes the editor taking the new text.
// Goal: within 10 times sed's. An optional argument sets the script's size
// in KiB (1024 by default).
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/display.h"
#include "report/enter_text.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_enter_text_bench";

std::string Script(size_t bytes)
{
    static const char* const block[] = {
        "// расчёт строки документа; a and b are parameters",
        "FUNCTION Строка(цена, количество, a)",
        "{",
        "    ЕСЛИ (количество > 0 AND цена != 0) { сумма = ABS(цена * количество) + a; }",
        "    __sql { SELECT name, amount FROM sales WHERE area = 'a' }",
        "    RETURN 'итог: ' + сумма;",
        "}",
    };
    std::string text;
    for (int line = 0; text.size() < bytes; ++line) {
        text += block[line % (sizeof block / sizeof *block)];
        text += "\n";
    }
    return text;
}

// An editor window that answers the find dialog itself: Replace all of
// "a" by "aa".
struct ReplacingWindow : CR_EnterText {
    using CR_EnterText::CR_EnterText;
    INT_PTR RunFindDialog(CR_FindReplace&) override { return IDCANCEL; }
};

}  // namespace

int main(int argc, char** argv)
{
    const auto kib = static_cast<size_t>(bench::SizeArgument(argc, argv, 1024));
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    const std::string script = Script(kib * 1024);
    size_t as = 0;
    for (char c : script)
        as += c == 'a' || c == 'A';

    char folder[] = "/tmp/tavro-enter-text-bench-XXXXXX";
    if (!mkdtemp(folder))
        bench::Fail(kProgram, "no scratch folder");
    const std::string file = std::string(folder) + "/script.txt";
    std::ofstream(file, std::ios::binary) << script;

    CGWnd owner;
    owner.CreateEx(0, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, 0);
    // The window as the user opens it, without its modal loop.
    ReplacingWindow window(&owner);
    window.m_text = script.c_str();
    if (!window.Create(MAKEINTRESOURCEA(CR_EnterText::kTemplateId), &owner))
        bench::Fail(kProgram, "the text window was not made");
    HWND editor = window.GetEditor();
    size_t resultLength = 0;
    int replaced = 0;
    const double ours = bench::Median(3, [&] {
        SendMessageA(editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(script.c_str()));
        SendMessageA(editor, SCI_GOTOPOS, 0, 0);
        replaced = EditorReplace(editor, "a", "aa", true);
        resultLength = static_cast<size_t>(SendMessageA(editor, SCI_GETLENGTH, 0, 0));
    });
    const double peer =
        bench::Median(3, [&] { bench::CommandOutput(kProgram, "sed 's/a/aa/g' '" + file + "' > '" + file + ".out'"); });
    std::remove((file + ".out").c_str());
    std::remove(file.c_str());
    rmdir(folder);
    window.DestroyWindow();
    owner.DestroyWindow();

    if (static_cast<size_t>(replaced) != as || resultLength != script.size() + as)
        bench::Fail(kProgram, "replace all gave " + std::to_string(replaced) + " replacements, " +
                                  std::to_string(resultLength) + " bytes");
    std::printf("replace all \"a\" -> \"aa\" over %zu bytes (%zu matches, without case), medians of 3\n", script.size(),
                as);
    std::printf("  text editor window  %8.1f ms\n", ours * 1000);
    std::printf("  sed 's/a/aa/g'      %8.1f ms (a process, reading and writing the file; case-sensitive)\n",
                peer * 1000);
    bench::GoalAtMost("replace all in the text window / sed", ours / peer, 10);
    return 0;
}
