// The designer's switches: the members they fill, the tokens of a command
// line handed over or read from a parameter file, the switches applied at
// their place in the line (a parameter file's at the /pf that names it),
// and whether a command line names the connection a designer runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/cstring.h"

// What the switches set. The document switches (template, report and its
// parameters, preview, print, export, hidden) are those a hand-over
// replaces.
struct StartupSwitches {
    CString connect;                 // /c, /o, or built by /sd
    CString user;                    // /u
    CString password;                // /ps
    CString server;                  // /sd
    CString port;                    // /pt (at start only)
    CString templateCode;            // /tc
    CString reportCode;              // /rc
    CString reportParameters;        // /rp
    CString logFile;                 // /e
    CString outputFile;              // /n
    uint32_t callerWindow = 0;       // /f: a window of the calling program
    int32_t copies = 0;              // /pc
    bool preview = false;            // /pv
    bool print = false;              // /pr
    bool exportSheet = false;        // /xl
    bool hidden = false;             // /sh
    bool allowLoginChanges = false;  // /al
    bool maximized = false;          // /sm

    // Clears the document switches.
    void ResetDocuments();
    // A run that ends by itself once its report is computed: /sh, /xl,
    // /pr, or /n without /pv.
    bool IsUnattended() const;
};

// The connection string /sd makes: SQL Server's driver, the server and
// the database in, user, password and port left as placeholders.
inline constexpr const char* kServerDatabaseTemplate =
    "DRIVER=SQL SERVER;SERVER=%SERVERNAME%%PORT%;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE=%DATABASENAME%;"
    "AutoTranslate=No";

// Parameter files nest at most this deep.
inline constexpr int kMaxParameterFileDepth = 8;

// Reading switches: where parameter files lead, and the first error met
// (a parameter file that cannot be read, or that names itself).
class SwitchParser {
public:
    explicit SwitchParser(StartupSwitches& target) : m_target(target) {}

    // The program's own arguments (without the program name): every one
    // that begins with '/' is a switch.
    void ParseArguments(const std::vector<std::string>& arguments);
    // A command line handed over, or a parameter file's text: split into
    // tokens, each beginning with '/' a switch, applied as forwarded.
    void ParseForwarded(const char* text);
    // Reads a parameter file and applies its switches as forwarded; with
    // compareOnly it applies nothing and answers MatchesConnection of its
    // text. False for a blank path, a file that cannot be read and one
    // already on the chain of files or deeper than kMaxParameterFileDepth
    // (the error says why).
    bool ReadParameterFile(const char* path, bool compareOnly, const CString& running);
    // Whether the connection the text names (/c or /o; a /pf file's
    // connection) is blank or, upper-cased and trimmed, the running one.
    bool MatchesConnection(const char* text, const CString& running);

    bool Failed() const { return !m_error.empty(); }
    // The first error, as "file: reason".
    const std::string& Error() const { return m_error; }

private:
    void Apply(const char* token, bool forwarded);
    bool ReadFile(const char* path, std::string* text);

    StartupSwitches& m_target;
    std::vector<std::string> m_chain;  // the parameter files being read
    std::string m_error;
};

// The next token of a command line, moving *cursor behind it: blanks
// (9-13, space, 0xA0) are skipped; an apostrophe, a double quote or an
// opening square bracket opens a group that runs to the next apostrophe,
// double quote or closing bracket (or to the end) and may hold blanks. A
// token that begins and ends with a double quote loses both (trimmed).
// Empty at the end of the text.
CString NextToken(const char** cursor);

// The command line as one text for a hand-over: the arguments joined by
// blanks, each holding a blank in double quotes.
std::string JoinArguments(const std::vector<std::string>& arguments);
