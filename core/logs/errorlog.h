// The error log: WriteErrorLog writes one record to the errorlog table
// and/or a log file; CErrorLog is the expression language's list of
// numbered messages, each written at once to a log stream or file and to
// errorlog.
#pragma once

#include <cstdint>
#include <vector>

#include "core/logs/messages.h"
#include "core/text/cstring.h"

class CDatabase;
class CFile;

// One record: an INSERT into errorlog (level 0 for codes starting with W,
// else 3; the texts trimmed and escaped) when database is given, and the
// message as one line of the log file when logFileName is not blank (the
// file is rotated first when it has grown to 10 MiB). Failures are silent.
void WriteErrorLog(CDatabase* database, const char* logFileName, const char* errorText, const char* errorModule,
                   const char* message, const char* code);

// The statement WriteErrorLog runs (the code is escaped like the texts).
CString ErrorLogInsertSql(const char* code, const char* errorText, const char* errorModule, const char* message);

struct CErrorLogEntry {
    CString code;          // catalogue code; empty for a free text
    CString source;        // the program or expression the message is about
    CString module;        // module, report or script
    CString sqlText;       // statement of an SQL error
    CString text;          // message text
    int32_t level = 0;     // 0 message, 1 warning, 2 error, 3 fatal error
    int32_t position = 0;  // in the source; 0 when none
    int32_t length = 0;    // of the marked part of the source
};

// Filter options of CErrorLog.
enum : uint32_t {
    kLogSkipMinorWarnings = 1,  // warnings other than W000
    kLogSkipWarnings = 2,       // all warnings
    kLogSkipMessages = 4,       // entries filed by AddMessage
    kLogSkipErrors = 8,         // errors and fatal errors (E and F codes)
};

class CErrorLog {
public:
    CErrorLog();
    virtual ~CErrorLog();
    CErrorLog(const CErrorLog&) = delete;
    CErrorLog& operator=(const CErrorLog&) = delete;

    void SetDatabase(CDatabase* database);
    void SetLogFileName(const char* name);
    // Kind 1: the log file name; kind 2: the last source text.
    void SetText(int kind, const char* text);
    void SetMaxCount(int n);
    // An attached open log stream takes the lines meant for the log file.
    void SetLogStream(CFile* stream) { m_stream = stream; }

    bool AddError(const char* code, const char* module, int position, const char* source,
                  const char* argument1 = nullptr, const char* argument2 = nullptr, int length = -1);
    bool AddMessage(const char* code, const char* module, const char* sqlText, const char* source, int length = -1);
    bool Add(const char* code, const char* module, int position, const char* argument1, const char* argument2,
             int length);
    bool WriteEntry(int i);

    // -1: all entries; otherwise those whose level is at least level.
    int GetCount(int level = -1) const;
    CErrorLogEntry* GetAt(int i) const;
    void RemoveAll();
    static const EvalMessageEntry* FindMessage(const char* code) { return FindEvalMessage(code); }

    // The line of an entry as it goes to a log stream:
    // module(position) :kind code: text.
    static CString FormatLine(const CErrorLogEntry& entry);

    const CErrorLogEntry& GetTemplate() const { return m_template; }
    int GetMaxCount() const { return m_maxCount; }
    bool IsFull() const { return m_full; }
    const CString& GetLastSource() const { return m_lastSource; }
    const CString& GetLogFileName() const { return m_logFileName; }
    uint32_t GetOutputs() const { return m_outputs; }

    uint32_t m_options = 0;  // kLogSkip... bits, set by the owner

private:
    bool Filtered(const char* code) const;
    void WriteToTable(const CErrorLogEntry& entry);

    CErrorLogEntry m_template;
    std::vector<CErrorLogEntry*> m_entries;
    int32_t m_maxCount = 100;
    bool m_full = false;
    CDatabase* m_database = nullptr;  // not owned
    CFile* m_stream = nullptr;        // not owned
    CString m_lastSource;
    CString m_logFileName;
    uint32_t m_outputs = 0;  // bit 0 log file, bit 1 database
};
