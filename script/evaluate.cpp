#include "script/evaluate.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/charclass.h"
#include "core/errorlog.h"
#include "script/tokens.h"

CG_IMPLEMENT_DYNAMIC(CEvaluate, CObject)

CEvaluate::CEvaluate() = default;

CEvaluate::~CEvaluate()
{
    if (m_ownsErrorLog)
        delete m_errorLog;
}

CErrorLog* CEvaluate::SetErrorLog(CErrorLog* log)
{
    if (m_ownsErrorLog && m_errorLog != log)
        delete m_errorLog;
    m_errorLog = log;
    m_ownsErrorLog = false;
    return log;
}

bool CEvaluate::EnsureErrorLog()
{
    if (!m_errorLog) {
        m_errorLog = new (std::nothrow) CErrorLog;
        m_ownsErrorLog = m_errorLog != nullptr;
    }
    return m_errorLog != nullptr;
}

bool CEvaluate::Compile(const char* text, CEvalProgram* program)
{
    if (!program)
        return false;
    int32_t code = 0, position = 0, length = 0, end = 0;
    if (m_compiler.Compile(text, program, code, position, length, end))
        return true;
    const char* source = text ? text : "";
    const int32_t size = static_cast<int32_t>(std::strlen(source));
    if (position < 0 || position > size)
        position = size;
    if (length < 0 || length > size - position)
        length = size - position;
    const CString span(source + position, length);
    ReportError(CEvalCompiler::ErrorKey(code), false, position, span, nullptr, source);
    return false;
}

CString CEvaluate::FormatPosition(const char* source, int32_t position)
{
    int line = 1;
    int column = 1;
    if (source && position >= 0) {
        const char* p = source;
        auto step = [&] {
            if (*p++ == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        };
        for (int32_t i = 0; i < position && *p; ++i)
            step();
        while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
            step();
    }
    char text[64];
    std::snprintf(text, sizeof text, " (строка %d, символ %d)", line, column);
    return CString(text);
}

void CEvaluate::ReportError(const char* code, bool raw, int32_t position, const char* message, const char* detail,
                            const char* source)
{
    if (!code)
        code = "";
    const CString where = raw ? CString() : FormatPosition(source, position);
    m_lastKey = code;
    if (!EnsureErrorLog()) {
        m_lastMessage = m_sourceLabel;
        m_lastMessage += where;
        m_lastMessage += ": ";
        m_lastMessage += detail ? detail : "";
        m_lastMessage += " ";
        m_lastMessage += message ? message : "";
        return;
    }
    if (raw) {
        m_errorLog->AddMessage(code, m_sourceLabel, detail ? detail : "", message ? message : "");
        const CErrorLogEntry& last = m_errorLog->GetTemplate();
        m_lastMessage = m_sourceLabel;
        m_lastMessage += ": ";
        m_lastMessage += last.text;
        m_lastMessage += "\r\n";
        m_lastMessage += last.source;
        m_lastMessage += "\r\n";
        m_lastMessage += CString(last.sqlText).Left(250);
        return;
    }
    // The argument: the message without leading blanks, every blank a space.
    const char* m = message ? message : "";
    int32_t skipped = 0;
    while (m[skipped] && IsBlankChar(static_cast<unsigned char>(m[skipped])))
        ++skipped;
    CString argument(m + skipped);
    for (int i = 0; i < argument.GetLength(); ++i)
        if (IsBlankChar(static_cast<unsigned char>(argument.GetData()[i])))
            argument.GetData()[i] = ' ';
    CString module = m_sourceLabel;
    module += where;
    m_errorLog->AddError(code, module, position < 0 ? 0 : position + skipped, source ? source : "", argument,
                         nullptr, position < 0 ? 0 : -1);
    m_lastMessage = m_sourceLabel;
    m_lastMessage += where;
    m_lastMessage += ": ";
    m_lastMessage += m_errorLog->GetTemplate().text;
}
