// The report of a failed SQL statement: one message made of a title, the
// error text and the SQL text, shown in a message box unless quiet, and
// always appended, dated under a dash line, to the application's log.
//
// The report goes through a sink so that code without the window framework
// (the service) can report too: the application object installs one that
// writes its log file; without a sink the log entry is dropped.
#pragma once

#include "core/base/object.h"
#include "core/text/cstring.h"

class CSQLErrorSink {
public:
    virtual ~CSQLErrorSink() = default;
    // The window form: a message box with the error icon.
    virtual void ShowMessage(const char* message, const char* caption);
    // Appends one log entry (it ends with CR LF).
    virtual void WriteLogEntry(const char* entry) = 0;
};

// Installs the process's sink (null: none); returns the previous one.
CSQLErrorSink* SetSQLErrorSink(CSQLErrorSink* sink);
CSQLErrorSink* GetSQLErrorSink();

// A sink that appends log entries to a file, under the global lock.
class CSQLErrorLogFile : public CSQLErrorSink {
public:
    explicit CSQLErrorLogFile(const char* fileName) : m_fileName(fileName) {}
    void WriteLogEntry(const char* entry) override;
    const CString& GetFileName() const { return m_fileName; }

private:
    CString m_fileName;
};

class CSQLErrorForm : public CObject {
    CG_DECLARE_DYNAMIC(CSQLErrorForm)

public:
    // Makes the whole report.
    CSQLErrorForm(const char* title, const char* errorText, const char* sql, bool quiet);
    ~CSQLErrorForm() override;

    // message = title CR LF error CR LF "SQL предложение:" CR LF sql CR LF.
    static CString ComposeMessage(const char* title, const char* errorText, const char* sql);
    // 65 dashes CR LF, today's date CR LF, then the message.
    static CString ComposeLogEntry(const char* message);
};
