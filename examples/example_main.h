// What the example programs share around their windows: the options
// (--png FILE, --seconds N), opening the X display, the headless picture of
// a frame, and the message loop that ends when the window closes or the
// seconds have passed.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"

struct ExampleOptions {
    const char* png = nullptr;  // headless: write the window to this file
    int seconds = 0;            // close after this many seconds (0: never)
};

// The value after an option (`--name value`, anywhere on the line), or null.
// printf to standard output for the terminal: the system's CP1251 text
// goes out as UTF-8.
inline void PrintText(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void PrintText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    std::fputs(Cp1251ToUtf8(text).c_str(), stdout);
}

inline const char* ExampleOptionValue(int argc, char** argv, const char* option)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    return nullptr;
}

// Whether an option stands on the line.
inline bool HasExampleOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

// --png FILE and --seconds N, anywhere on the line.
inline ExampleOptions ReadExampleOptions(int argc, char** argv)
{
    ExampleOptions options;
    options.png = ExampleOptionValue(argc, argv, "--png");
    if (const char* seconds = ExampleOptionValue(argc, argv, "--seconds"))
        options.seconds = std::atoi(seconds);
    return options;
}

// Opens the X display unless the program writes a PNG. Without DISPLAY a
// program that may run headless goes on; one that needs X fails.
inline bool OpenExampleDisplay(const char* program, const ExampleOptions& options, bool needsX)
{
    if (options.png || (!needsX && !std::getenv("DISPLAY")) || UseX11Display())
        return true;
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open the X display %s\n", program, display ? display : "(DISPLAY is not set)");
    return false;
}

// Headless: the frame with all its children painted, into the PNG file.
inline BOOL WriteExampleFrame(HWND frame, const char* png)
{
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return WriteWindowToPng(frame, png);
}

// Quits the program's message loop once the seconds have passed.
inline void StartExampleTimer(const ExampleOptions& options)
{
    if (options.seconds > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(options.seconds) * 1000,
                 [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
}

// Runs the messages until the program quits or the seconds have passed.
inline void RunExampleLoop(const ExampleOptions& options)
{
    StartExampleTimer(options);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}
