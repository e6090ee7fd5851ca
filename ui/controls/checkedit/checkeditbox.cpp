#include "ui/controls/checkedit/checkeditbox.h"

#include <string>

CString CheckEditSampleText()
{
    std::string text;
    for (int line = 1; line <= 28; ++line) {
        if (line > 1)
            text += "\r\n";
        text += std::to_string(line) + ". ";
        const int greetings = line == 8 ? 10 : 1;
        for (int i = 0; i < greetings; ++i)
            text += i ? " Hello World!!!" : "Hello World!!!";
    }
    return CString(text.c_str());
}

CheckEditLayout LayOutCheckEdit(int width, int height, SIZE okSize, SIZE cancelSize)
{
    CheckEditLayout l{};
    const int cancelX = width - cancelSize.cx - 10, cancelY = height - cancelSize.cy - 5;
    l.cancel = RECT{cancelX, cancelY, cancelX + cancelSize.cx, cancelY + cancelSize.cy};
    const int okX = width - okSize.cx - cancelSize.cx - 15, okY = height - okSize.cy - 5;
    l.ok = RECT{okX, okY, okX + okSize.cx, okY + okSize.cy};
    l.edit = RECT{4, 4, width - 4, 4 + height - cancelSize.cy - 20};
    return l;
}

int RunCheckEditBox(HWND, CString* error)
{
    if (error)
        *error = "Проверка EditBox: окно диалога не построено (нет диалогов и многострочного поля ввода).";
    return -1;
}
