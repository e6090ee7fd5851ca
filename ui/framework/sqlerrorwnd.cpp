/*
 * Shows SQL error reports in a message box and hands log entries to the application object, when
 * there is one.
 */
#include "ui/framework/sqlerrorwnd.h"

#include "core/base/process.h"
#include "platform/kernel/msgbox.h"
#include "ui/framework/app.h"

void CSQLErrorWindowSink::ShowMessage(const char* message, const char* caption)
{
    MessageBoxA(nullptr, message, caption, MB_ICONERROR);
}

void CSQLErrorWindowSink::WriteLogEntry(const char* entry)
{
    if (CGWinApp* app = GetApp())
        app->WriteLogLine(entry);
}
