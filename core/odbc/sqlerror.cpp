/*
 * Builds the text of a failed SQL statement's report and hands it to the installed sink, all
 * within the constructor of the form object. The sink is a process-wide atomic pointer, read once
 * per report. Without one, a report that is not quiet still gets its message box.
 */
#include "core/odbc/sqlerror.h"

#include <atomic>

#include "core/base/process.h"
#include "core/text/alloc.h"
#include "core/text/datetime.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/msgbox.h"

CG_IMPLEMENT_DYNAMIC(CSQLErrorForm, CObject)

namespace {

std::atomic<CSQLErrorSink*> g_sink{nullptr};

const char kCaption[] = "Сообщение об ошибке";

}  // namespace

void CSQLErrorSink::ShowMessage(const char* message, const char* caption)
{
    MessageBoxA(nullptr, message, caption, MB_ICONERROR);
}

CSQLErrorSink* SetSQLErrorSink(CSQLErrorSink* sink)
{
    // The pointer is only borrowed: nothing here deletes a sink, so it must outlive the reports
    // that may use it.
    return g_sink.exchange(sink);
}

CSQLErrorSink* GetSQLErrorSink()
{
    return g_sink.load();
}

void CSQLErrorLogFile::WriteLogEntry(const char* entry)
{
    if (m_fileName.IsEmpty() || !entry)
        return;
    // Held until the file is closed, so another holder of this lock cannot write between the seek
    // to the end and the write.
    CGlobalLockGuard guard;
    HANDLE f = CreateFileA(m_fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(f, entry, static_cast<DWORD>(std::char_traits<char>::length(entry)), &written, nullptr);
    CloseHandle(f);
}

CString CSQLErrorForm::ComposeMessage(const char* title, const char* errorText, const char* sql)
{
    CString m(title ? title : "");
    m += "\r\n";
    m += errorText ? errorText : "";
    m += "\r\nSQL предложение:\r\n";
    m += sql ? sql : "";
    m += "\r\n";
    return m;
}

CString CSQLErrorForm::ComposeLogEntry(const char* message)
{
    CString entry = ReplicateChar('-', 65);
    entry += "\r\n";
    char* today = TodayShortDateText();  // the local date
    // Without a date text its line stays empty, and the message still starts on the third line.
    if (today) {
        entry += today;
        MemRealloc(today, 0, false);
    }
    entry += "\r\n";
    entry += message ? message : "";
    return entry;
}

CSQLErrorForm::CSQLErrorForm(const char* title, const char* errorText, const char* sql, bool quiet)
{
    const CString message = ComposeMessage(title, errorText, sql);
    CSQLErrorSink* sink = GetSQLErrorSink();
    if (!quiet) {
        if (sink)
            sink->ShowMessage(message, kCaption);
        else
            MessageBoxA(nullptr, message, kCaption, MB_ICONERROR);
    }
    // Comes after the box, so with the default ShowMessage the entry is written only once the user
    // dismisses it.
    if (sink)
        sink->WriteLogEntry(ComposeLogEntry(message));
}

CSQLErrorForm::~CSQLErrorForm() = default;
