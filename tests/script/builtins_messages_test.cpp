// The message, message-box, status, progress, window-message and waiting
// built-ins, with the message box handler and the script windows played by
// test doubles that record what they were asked.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "interp_helpers.h"
#include "platform/kernel/msgbox.h"
#include "script/uiservices.h"

namespace {

// Keeps a written trace of the calls it receives. Showing, sending and dispatching append to `log`
// in call order, each entry closed by a semicolon, so a test can compare one string and check the
// order too. Posting leaves no trace there and only fills `queue`.
struct FakeWindows : CScriptWindows {
    std::string log;
    // Set by OpenProgress and cleared by CloseProgress; HasProgress answers from it, so a test can
    // run PROGRESSBAR both with and without an open window.
    bool progress = false;
    std::deque<Message> queue;
    // What window 7 last received, as "kind:text:size". It is a copy, so a check made after the
    // call does not depend on the sender's buffer still being there.
    std::string lastArgument;

    bool OpenProgress(const char* title, int32_t base, const char* subtitle) override
    {
        progress = true;
        log += std::string("open ") + title + " " + std::to_string(base) + " " + subtitle + ";";
        return true;
    }
    bool HasProgress() override { return progress; }
    void SetProgress(int32_t position, const char* subtitle, const char* title) override
    {
        // `title` may be null, meaning that the title stays as it is, and is then left out of the
        // entry; `subtitle` must point to a text, if only an empty one.
        log += "pos " + std::to_string(position) + " " + subtitle + (title ? std::string(" ") + title : "") + ";";
    }
    void CloseProgress() override
    {
        // Closing without an open window leaves no entry, so "close;" in the log proves that a
        // window was there.
        if (progress)
            log += "close;";
        progress = false;
    }
    void ShowStatus(const char* text) override { log += std::string("status ") + text + ";"; }
    void HideStatus() override { log += "hide;"; }
    bool IsOwnWindow(int32_t window) override { return window == 7; }
    int32_t SendWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        log += "send " + std::to_string(window) + " " + std::to_string(message) + ";";
        // Only for window 7 is wParam the address of a record. For other windows it is a plain
        // number, and reading through it would crash.
        if (window == 7) {
            // The in-process record: kind letter, data address, size 12.
            const char* w = reinterpret_cast<const char*>(wParam);
            const void* data = nullptr;
            // The address sits at offset 4, which need not be aligned for a pointer, so it is
            // copied out instead of being read through a cast.
            std::memcpy(&data, w + 4, sizeof data);
            lastArgument = std::string(1, w[0]) + ":" + (w[0] == 'C' ? static_cast<const char*>(data) : "") + ":" +
                           std::to_string(static_cast<int>(static_cast<unsigned char>(w[4 + sizeof data])));
            (void)lParam;
            return 42;
        }
        // The sum shows that both parameters arrived: 5 and 6 give 11.
        return static_cast<int32_t>(wParam + lParam);
    }
    bool PostWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        // The message is queued even for window 0, where the answer is false, so a later
        // TakeMessage can still return it.
        queue.push_back({message, window, static_cast<int32_t>(wParam), static_cast<int32_t>(lParam), 0, 0});
        return window != 0;
    }
    bool TakeMessage(uint32_t number, Message* out) override
    {
        // Takes the oldest match; number 0 matches every message. The copy is made before the
        // erase, which invalidates the iterator, and the loop is left at once.
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (number == 0 || it->message == number) {
                *out = *it;
                queue.erase(it);
                return true;
            }
        return false;
    }
    void DispatchWindowMessage(const Message& message) override
    {
        log += "dispatch " + std::to_string(message.message) + ";";
    }
};

struct WindowsInstalled {
    FakeWindows windows;
    WindowsInstalled() { SetScriptWindows(&windows); }
    // Runs before the member `windows` is destroyed, so the installed pointer never outlives its
    // object.
    ~WindowsInstalled() { SetScriptWindows(nullptr); }
};

std::string g_box;

int PressOk(HWND, const char* text, const char* caption, UINT type)
{
    g_box = std::string(text) + "|" + caption + "|" + std::to_string(type);
    // The low four bits hold the button set: 4100 & 0xF is 4, MB_YESNO, and gives IDNO (7), while
    // 4096 & 0xF is 0 and gives IDOK (1).
    return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
}

TEST(MessageBuiltins, MessagesIntoTheList)
{
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "ADDMESSAGE('Готово')"), "11:Истина");
    EXPECT_EQ(LastCode(ev), "W000");
    EXPECT_EQ(LastText(ev), "Готово");
    EXPECT_EQ(Eval(ev, "ADDMESSAGE('', 'x')"), "11:Истина");
    EXPECT_EQ(LastCode(ev), "W000");
    EXPECT_EQ(ev.GetErrorLog()->GetAt(LogCount(ev) - 1)->source.GetText(), std::string("x"));
    // A text that looks like a code is still stored as the text, and the entry's code stays empty.
    EXPECT_EQ(Eval(ev, "ADDMESSAGE('W999', 'x')"), "11:Истина");
    EXPECT_EQ(LastCode(ev), "");
    EXPECT_EQ(LastText(ev), "W999");
    EXPECT_EQ(Eval(ev, "ADDMESSAGE()"), "11:Истина");
    // One entry for each of the four calls, the one without arguments included.
    EXPECT_EQ(LogCount(ev), 4);
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:0");  // the error variables stay
    // Filters and the maximum count.
    EXPECT_EQ(Eval(ev, "MESSAGELOG('', FALSE, 2)"), "11:Истина");
    // A filtered message is no error: the call still answers true, and only the count shows that
    // nothing was added.
    EXPECT_EQ(Eval(ev, "ADDMESSAGE('dropped')"), "11:Истина");
    EXPECT_EQ(LogCount(ev), 4);
    // Filter 0 lets messages through again. With four entries present and a maximum of five, 'a'
    // still fits and 'b' and 'c' do not.
    EXPECT_EQ(Eval(ev, "MESSAGELOG('', FALSE, 0, 5)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "ADDMESSAGE('a'); ADDMESSAGE('b'); ADDMESSAGE('c')"), "11:Истина");
    const int full = LogCount(ev);  // the fifth entry, then the note that the list is full
    EXPECT_LE(full, 6);
    EXPECT_EQ(Eval(ev, "ADDMESSAGE('d')"), "11:Истина");
    EXPECT_EQ(LogCount(ev), full);
    ExpectE003(std::initializer_list<const char*>{"ADDMESSAGE(1, 2, 3)", "MESSAGELOG()", "MESSAGELOG('', FALSE, 'x')",
                                                  "MESSAGEBOX(1, 2, 3, 4)", "WAIT()", "POSTMESSAGE(1, 'x')"});
}

TEST(MessageBuiltins, MessageBoxesGoThroughTheHandler)
{
    const MessageBoxHandler previous = SetMessageBoxHandler(PressOk);
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "MESSAGEBOX()"), "3:1");
    EXPECT_EQ(g_box, "|Сообщение|4096");
    EXPECT_EQ(Eval(ev, "СООБЩЕНИЕ('Удалить?', 'Вопрос', 4)"), "3:7");
    EXPECT_EQ(g_box, "Удалить?|Вопрос|4100");
    // Handed back because the handler is set for the whole process and would otherwise serve later
    // tests.
    SetMessageBoxHandler(previous);
}

TEST(MessageBuiltins, StatusAndProgressWindows)
{
    {
        CEvaluate ev;  // without windows (a service): nothing shown, nothing said
        EXPECT_EQ(Eval(ev, "PROGRESSBAR('Загрузка', 200)"), "30:Загрузка");
        EXPECT_EQ(Eval(ev, "SYSTEMMESSAGE('Идет расчет')"), "30:Идет расчет");
        EXPECT_EQ(LogCount(ev), 0);
        EXPECT_EQ(Eval(ev, "SENDMESSAGE(1, 2)"), "3:0");  // undeliverable: said
        EXPECT_EQ(LastCode(ev), "W000");
    }
    // Declared before the evaluator, so it is destroyed after it and the windows stay installed
    // for the evaluator's whole life.
    WindowsInstalled w;
    CEvaluate ev;
    // A number moves the position and a text opens the window. The log compared below starts with
    // "open", which proves that this call recorded nothing.
    EXPECT_EQ(Eval(ev, "PROGRESSBAR(10)"), "3:10");  // no window: nothing changes
    EXPECT_EQ(Eval(ev, "PROGRESSBAR('Загрузка', 200)"), "30:Загрузка");
    EXPECT_EQ(Eval(ev, "PROGRESSBAR(50, 'Строка 50')"), "3:50");
    EXPECT_EQ(Eval(ev, "PROGRESSBAR(60, 'Строка 60', 'Выгрузка')"), "3:60");
    EXPECT_EQ(Eval(ev, "PROGRESSBAR()"), "11:Истина");
    EXPECT_EQ(Eval(ev, "SYSTEMMESSAGE('Идет расчет')"), "30:Идет расчет");
    EXPECT_EQ(Eval(ev, "SYSTEMMESSAGE('Готово')"), "30:Готово");
    EXPECT_EQ(Eval(ev, "SYSTEMMESSAGE()"), "11:Истина");
    EXPECT_EQ(w.windows.log, "open Загрузка 200 ;pos 50 Строка 50;pos 60 Строка 60 Выгрузка;close;"
                             "status Идет расчет;status Готово;hide;");
}

TEST(MessageBuiltins, WindowMessagesAndWaiting)
{
    WindowsInstalled w;
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "SENDMESSAGE(3, 1024, 5, 6)"), "3:11");
    EXPECT_EQ(Eval(ev, "SENDMESSAGE(7, 1024, 'текст')"), "3:42");
    EXPECT_EQ(w.windows.lastArgument, "C:текст:12");
    EXPECT_EQ(Eval(ev, "POSTMESSAGE(0, 1234)"), "11:Ложь");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Eval(ev, ("POSTMESSAGE(9, 1234, " + std::to_string(i) + ", 10)").c_str()), "11:Истина");
    EXPECT_EQ(Eval(ev, "POSTMESSAGE(9, 256) AND POSTMESSAGE(9, 15)"), "11:Истина");
    // One call takes every queued 1234, including the one posted to window 0, and the variables
    // keep the last: wParam 3, window 9. That is why the same call answers false next.
    EXPECT_EQ(Eval(ev, "PROCESSEVENTS(1234)"), "11:Истина");
    EXPECT_EQ(Var(ev, "_LASTMESSAGE_MSG") + Var(ev, "_LASTMESSAGE_WPARAM") + Var(ev, "_LASTMESSAGE_PT_WND"),
              "3:12343:33:9");
    EXPECT_EQ(Eval(ev, "PROCESSEVENTS(1234)"), "11:Ложь");
    // A call that finds nothing resets the variable instead of leaving the earlier 1234 in it.
    EXPECT_EQ(Var(ev, "_LASTMESSAGE_MSG"), "3:0");
    // Input is dropped, the rest dispatched.
    EXPECT_EQ(Eval(ev, "PROCESSEVENTS()"), "11:Истина");
    EXPECT_NE(w.windows.log.find("dispatch 15;"), std::string::npos);
    EXPECT_EQ(w.windows.log.find("dispatch 256;"), std::string::npos);
    EXPECT_EQ(Eval(ev, "WAIT(-5)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "ОЖИДАНИЕ(1)"), "11:Истина");
}

}  // namespace
