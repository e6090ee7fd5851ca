// The window form of SQL error reports: a message box with the error icon
// (unless the report is quiet) and the dated entry in the application's log
// file. The application object installs it while it lives.
#pragma once

#include "core/odbc/sqlerror.h"

class CSQLErrorWindowSink : public CSQLErrorSink {
public:
    // MessageBoxA without an owner, caption "Сообщение об ошибке", MB_ICONERROR.
    void ShowMessage(const char* message, const char* caption) override;
    // Through the application's log-file line writer; dropped without an
    // application object or an open log file.
    void WriteLogEntry(const char* entry) override;
};
