// scriptwin: runs a script of the expression language in a program with
// windows, so that MESSAGEBOX, PROGRESSBAR and SYSTEMMESSAGE show their
// windows on the X display; prints the script's value.
//
//   scriptwin FILE       the script in a file (code page 1251)
//   scriptwin -e TEXT    the script given as UTF-8 text
//
// Example: scriptwin -e "PROGRESSBAR('Загрузка', 3); FOR (i = 1; i <= 3;
//   i += 1) { PROGRESSBAR(i, 'Шаг ' + STR(i)); WAIT(500); } PROGRESSBAR();
//   MESSAGEBOX('Готово', 'Пример', 1)"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/logs/errorlog.h"
#include "core/text/charclass.h"
#include "examples/example_main.h"
#include "platform/kernel/codepage.h"
#include "script/evaluate.h"
#include "ui/framework/wndclass.h"
#include "ui/scriptui/scriptwindows.h"

int main(int argc, char** argv)
{
    std::string text;
    if (argc == 3 && std::strcmp(argv[1], "-e") == 0) {
        text = Utf8ToCp1251(argv[2]);
    } else if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "scriptwin: cannot read %s\n", argv[1]);
            return 2;
        }
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    } else {
        std::fprintf(stderr, "usage: scriptwin FILE | -e TEXT\n");
        return 2;
    }
    if (!OpenExampleDisplay("scriptwin", ExampleOptions{}, true))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    InitCaseMaps();
    InstallScriptUiServices();
    CEvaluate evaluator;
    CEvalValue result;
    if (!evaluator.Evaluate(text.c_str(), &result)) {
        if (CErrorLog* log = evaluator.GetErrorLog())
            for (int i = 0; i < log->GetCount(); ++i)
                std::fprintf(stderr, "%s: %s\n", Cp1251ToUtf8(log->GetAt(i)->code.GetText()).c_str(),
                             Cp1251ToUtf8(log->GetAt(i)->text.GetText()).c_str());
        return 1;
    }
    CString shown;
    result.Format(shown, 8);
    std::printf("%s\n", Cp1251ToUtf8(shown.GetText()).c_str());
    return 0;
}
