/*
 * Turns command line text into the settings of a StartupSwitches object. The program's own
 * arguments reach Apply one by one, while forwarded text and parameter files are first cut up by
 * NextToken. A /pf switch makes Apply read and parse the named file on the spot, so a later switch
 * in the line can replace what the file set; m_chain holds the files being read and stops endless
 * nesting. MatchesConnection walks the same kind of tokens without setting anything. File problems
 * are kept in m_error while parsing goes on.
 */
#include "designer/cmdline.h"

#include <cstring>

#include "core/odbc/connectstring.h"
#include "core/text/conversions.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

namespace {

// A parameter file longer than this is no parameter file.
constexpr DWORD kMaxParameterFile = 1024 * 1024;

// The parameter is unsigned because 0xA0 is negative in a signed char and would not match.
bool IsBlankChar(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 0xA0;
}

// The switch's value when the token is /name followed by it, else null.
const char* ValueOf(const char* body, const char* name)
{
    // A switch with nothing after its name gives a pointer to the empty rest, not null, so it
    // still counts as found and sets an empty value.
    const size_t n = std::strlen(name);
    return std::strncmp(body, name, n) == 0 ? body + n : nullptr;
}

// The value without one opening and one closing character of a pair.
CString Unwrapped(const char* value, char open, char close)
{
    std::string text(value);
    // Each end is tested by itself, so a value with only an opening quote loses that one. After a
    // lone quote is erased the text is empty, which the second test must catch before back().
    if (!text.empty() && text.front() == open)
        text.erase(0, 1);
    if (!text.empty() && text.back() == close)
        text.pop_back();
    return CString(text.c_str());
}

// Double quotes always; square brackets too in a forwarded line.
CString Unquoted(const char* value, bool brackets)
{
    if (brackets && *value == '[')
        return Unwrapped(value, '[', ']');
    return Unwrapped(value, '"', '"');
}

CString Upper(const CString& text)
{
    CString out = text.Upper();
    out.TrimLeft();
    out.TrimRight();
    return out;
}

std::string SystemText(DWORD error)
{
    char text[512] = {};
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr))
        return "error " + std::to_string(error);
    std::string out(text);
    // System messages end in a full stop and a line break, which would spoil the one-line "file:
    // reason" text.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

}  // namespace

void StartupSwitches::ResetDocuments()
{
    templateCode.Empty();
    reportCode.Empty();
    reportParameters.Empty();
    preview = print = exportSheet = hidden = false;
}

bool StartupSwitches::IsUnattended() const
{
    return hidden || exportSheet || print || (!outputFile.IsBlank() && !preview);
}

// Quotes inside a token stay, for Apply to remove: /rp"a b" /pv gives /rp"a b" and then /pv. A
// token quoted as a whole, as JoinArguments writes it, comes out bare: "/rpa b" gives /rpa b.
CString NextToken(const char** cursor)
{
    const char* p = *cursor;
    while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
    const char* start = p;
    while (*p && !IsBlankChar(static_cast<unsigned char>(*p))) {
        const char c = *p++;
        // After a group the loop goes on, so text right behind the closing character still belongs
        // to the same token.
        if (c != '\'' && c != '"' && c != '[')
            continue;
        // A group runs to its closing character, or to the end of the text.
        const char close = c == '[' ? ']' : c;
        while (*p && *p != close)
            ++p;
        if (*p)
            ++p;
    }
    *cursor = p;
    std::string token(start, static_cast<size_t>(p - start));
    // A lone double quote is first and last character at once; the length test leaves it alone.
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        token.front() = ' ';
        token.back() = ' ';
    }
    CString out(token.c_str());
    out.TrimLeft();
    out.TrimRight();
    return out;
}

// The arguments /pv and /rpa b become /pv "/rpa b", which NextToken splits into the same two
// again. An argument that already holds a double quote is passed on unchanged.
std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        bool blank = false;
        for (const char c : argument)
            blank = blank || IsBlankChar(static_cast<unsigned char>(c));
        // A blank inside: the whole argument in double quotes, which the
        // receiver's tokens drop again.
        line += blank && argument.find('"') == std::string::npos ? '"' + argument + '"' : argument;
    }
    return line;
}

void SwitchParser::ParseArguments(const std::vector<std::string>& arguments)
{
    // Each argument is already one token, so NextToken is not used and blanks inside it need no
    // quotes.
    for (const std::string& argument : arguments)
        Apply(argument.c_str(), false);
}

void SwitchParser::ParseForwarded(const char* text)
{
    if (!text)
        return;
    const char* cursor = text;
    for (CString token = NextToken(&cursor); !token.IsEmpty(); token = NextToken(&cursor))
        Apply(token.GetText(), true);
}

void SwitchParser::Apply(const char* token, bool forwarded)
{
    if (!token || token[0] != '/')
        return;
    const char* body = token + 1;
    StartupSwitches& s = m_target;
    // Switches without a value stand alone.
    const struct {
        const char* name;
        bool* flag;
    } flags[] = {{"pv", &s.preview}, {"pr", &s.print},     {"xl", &s.exportSheet},
                 {"sh", &s.hidden},  {"sm", &s.maximized}, {"al", &s.allowLoginChanges}};
    // These names must match the whole switch: /pvx sets nothing here and, as no name below fits
    // it either, is ignored.
    for (const auto& f : flags)
        if (std::strcmp(body, f.name) == 0) {
            *f.flag = true;
            return;
        }
    // The names below match by prefix and the first hit wins. None of the one-letter names begins
    // a longer one, so their order does not matter now, but a new switch starting with c, u, o, e,
    // n or f must be tested before that letter.
    const char* v = nullptr;
    if ((v = ValueOf(body, "sd"))) {
        // [server:]database; without a server the local one.
        const char* colon = std::strchr(v, ':');
        const CString server = colon ? CString(std::string(v, static_cast<size_t>(colon - v)).c_str()) : "(local)";
        const CString database = colon ? colon + 1 : v;
        s.connect = CString(kServerDatabaseTemplate)
                        .ReplaceNoCase("%SERVERNAME%", server)
                        .ReplaceNoCase("%DATABASENAME%", QuoteConnectValue(database));
        s.server = server;
    } else if ((v = ValueOf(body, "pt"))) {
        if (!forwarded)
            s.port = v;
    } else if ((v = ValueOf(body, "ps"))) {
        s.password = v;
    } else if ((v = ValueOf(body, "tc"))) {
        s.templateCode = v;
    } else if ((v = ValueOf(body, "rc"))) {
        s.reportCode = v;
    } else if ((v = ValueOf(body, "rp"))) {
        s.reportParameters = Unquoted(v, forwarded);
    } else if ((v = ValueOf(body, "pc"))) {
        s.copies = TextToInt(v);
    } else if ((v = ValueOf(body, "pf"))) {
        // The result is not used: a file that cannot be read leaves its reason in m_error, and the
        // switches after it are still applied.
        ReadParameterFile(v, false, CString());
    } else if ((v = ValueOf(body, "c"))) {
        s.connect = Unquoted(v, forwarded);
    } else if ((v = ValueOf(body, "u"))) {
        s.user = v;
    } else if ((v = ValueOf(body, "o"))) {
        s.connect = CString("DSN=") + v;
    } else if ((v = ValueOf(body, "e"))) {
        s.logFile = forwarded ? Unquoted(v, true) : CString(v);
    } else if ((v = ValueOf(body, "n"))) {
        s.outputFile = Unquoted(v, false);
    } else if ((v = ValueOf(body, "f"))) {
        const int32_t window = TextToInt(v);
        s.callerWindow = window > 0 ? static_cast<uint32_t>(window) : 0;
    }
}

bool SwitchParser::ReadFile(const char* path, std::string* text)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = std::string(path) + ": " + SystemText(GetLastError());
        return false;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxParameterFile;
    if (!ok) {
        m_error = std::string(path) + ": the parameter file is longer than 1 MiB";
    } else {
        text->assign(size, '\0');
        DWORD read = 0;
        // An empty file succeeds without a read and holds no switches. A read that brings fewer
        // bytes than the file's size counts as a failure.
        ok = size == 0 || (::ReadFile(file, text->data(), size, &read, nullptr) && read == size);
        if (!ok)
            m_error = std::string(path) + ": " + SystemText(GetLastError());
    }
    CloseHandle(file);
    return ok;
}

bool SwitchParser::ReadParameterFile(const char* path, bool compareOnly, const CString& running)
{
    std::string name(path ? path : "");
    // The opening and closing characters are dropped independently and need not be a pair.
    if (!name.empty() && (name.front() == '"' || name.front() == '\'' || name.front() == '['))
        name.erase(0, 1);
    if (!name.empty() && (name.back() == '"' || name.back() == '\'' || name.back() == ']'))
        name.pop_back();
    if (CString(name.c_str()).IsBlank()) {
        if (m_error.empty())
            m_error = "/pf: no parameter file is named";
        return false;
    }
    // A file already being read, directly or through others, is not read
    // again; nor is one nested deeper than the limit.
    char full[MAX_PATH * 4] = {};
    // The full path is the key, so a relative and an absolute spelling of one file compare equal.
    // If it cannot be had, the name itself serves.
    const std::string key = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr) ? full : name;
    for (const std::string& open : m_chain)
        if (open == key) {
            if (m_error.empty())
                m_error = name + ": the parameter file names itself (directly or through another file)";
            return false;
        }
    // With eight files open, a ninth is refused.
    if (static_cast<int>(m_chain.size()) >= kMaxParameterFileDepth) {
        if (m_error.empty())
            m_error = name + ": parameter files nest deeper than " + std::to_string(kMaxParameterFileDepth);
        return false;
    }
    std::string text;
    if (!ReadFile(name.c_str(), &text))
        return false;
    // The key is on the chain only while the file's text is processed. Two /pf switches in a row
    // may thus name the same file, but a file cannot lead back to itself.
    m_chain.push_back(key);
    bool result = true;
    if (compareOnly)
        result = MatchesConnection(text.c_str(), running);
    else
        ParseForwarded(text.c_str());
    m_chain.pop_back();
    return result;
}

// The last /c or /o in the text counts. With DSN=Sales running, /oSALES becomes DSN=SALES and
// matches, because both sides are upper-cased; a text that names no connection matches too.
bool SwitchParser::MatchesConnection(const char* text, const CString& running)
{
    CString named;
    const char* cursor = text ? text : "";
    for (CString token = NextToken(&cursor); !token.IsEmpty(); token = NextToken(&cursor)) {
        const char* body = token.GetText();
        if (body[0] != '/')
            continue;
        ++body;
        // A parameter file decides at once: its answer is returned, and neither earlier nor later
        // switches of this text count.
        if (const char* v = ValueOf(body, "pf"))
            return ReadParameterFile(v, true, running);
        // /pc, /ps, /pt and the like are no connection.
        if (body[0] == 'c')
            named = Unquoted(body + 1, true);
        else if (body[0] == 'o')
            named = CString("DSN=") + (body + 1);
    }
    const CString mine = Upper(named);
    return mine.IsBlank() || std::strcmp(mine.GetText(), Upper(running).GetText()) == 0;
}
