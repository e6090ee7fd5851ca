// The export list of libcalvex.so, and the exports that are not built yet:
// each answers its failure value and says so, never success.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "core/text/cstring.h"

namespace {

using calvextest::Library;

std::set<std::string> ExpectedExports()
{
    std::set<std::string> names;
    // A file that does not open gives an empty set and no error here; the size check in the first
    // test catches that. Each non-empty line is taken whole, so a trailing space would become part
    // of the name.
    std::ifstream in(std::string(TAVRO_TEST_SOURCE) + "/exports.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.insert(line);
    return names;
}

std::set<std::string> DefinedDynamicSymbols()
{
    std::set<std::string> names;
    // The options limit the list to the dynamic table, leave out symbols the library only imports,
    // and demangle C++ names so that they read as in exports.txt.
    const std::string command = std::string("nm -D --defined-only -C ") + TAVRO_CALVEX_LIB;
    FILE* pipe = popen(command.c_str(), "r");
    // Without a pipe the set stays empty, and the caller then reports every expected name as
    // missing.
    if (!pipe)
        return names;
    // A line has to fit in 1023 characters, or fgets would hand it over in pieces and the name
    // would be cut.
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        // The line end has to go, since a name with a newline on it would match nothing in the
        // expected set.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "address type name"
        const size_t first = text.find(' ');
        // The name starts after the second space and runs to the end of the line, because
        // demangled names hold spaces themselves: "0010 T CCalvex::operator=(CCalvex const&)"
        // gives "CCalvex::operator=(CCalvex const&)". If there is no first space, the missing
        // position is passed on and the line is skipped.
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second != std::string::npos)
            names.insert(text.substr(second + 1));
    }
    pclose(pipe);
    return names;
}

TEST(CalvexExports, TheLibraryShowsExactlyItsExports)
{
    const std::set<std::string> expected = ExpectedExports();
    // Guards against a list that was not read: with an empty set the first loop below would have
    // nothing to check.
    ASSERT_GT(expected.size(), 150u);
    const std::set<std::string> defined = DefinedDynamicSymbols();
    for (const std::string& name : expected)
        EXPECT_TRUE(defined.count(name)) << "missing: " << name;
    // The opposite direction finds symbols that became visible without being listed. Two loops
    // rather than one set comparison name each difference separately.
    for (const std::string& name : defined)
        EXPECT_TRUE(expected.count(name)) << "exported but not an export: " << name;
}

// The exports not built yet and how each answers; the text says which one
// was called.
enum class Answer { kNothing, kNull, kFalse, kMinusOne };
// One row per export: the name serves both for the symbol lookup and for the expected text, and
// the answer selects how the returned value is checked.
struct NotBuilt {
    const char* name;
    Answer answer;
};
// None at present: every export is built.
const std::vector<NotBuilt> kNotBuilt = {};

// The exports that are built.
const char* const kBuilt[] = {
    "calvex",
    "calvex_str",
    "calvex_dbt",
    "calvex_blob",
    "calvex_init",
    "calvex_cleanup",
    "calvex_getblob",
    "kz_copy_result",
    "calvex_sqlscript",
    "calvex_compile",
    "calvex_modulename",
    "calvex_errorcount",
    "calvex_errorpos",
    "calvex_errorlevel",
    "calvex_errorissql",
    "calvex_errormessage",
    "calvex_errormodule",
    "calvex_errorsql",
    "calvex_errortext",
    "kz_redirectprogressbar",
    "kz_redirectwaitwindow",
    "kz_clearconcepts",
    "kz_sethdbc",
    "kz_setconnectstring",
    "kz_addcontext",
    "kz_skipincontext",
    "kz_eofcontext",
    "kz_removecontext",
    "kz_updatecontext",
    "kz_gotopcontext",
    "kz_bofcontext",
    "kz_reccountcontext",
    "kz_selectcontext",
    "kz_clearvars",
    "kz_addvar",
    "kz_comFormDoModal",
    "kz_menuAddItem",
    "kz_menuActivate",
    "kz_menuParameter",
    "kz_menuClear",
    "kz_initComApplication",
    "kz_comShowMessageBox",
    "kz_processrtf",
    "kz_sql_serverlist",
    "kz_dosql",
    "kz_decodeanalit",
    "kz_putfile",
    "kz_getfile",
    "kz_createtablefromcsv",
    "kz_xml_parse",
    "kz_xml_createtable",
    "kz_xml_push",
    "kz_xml_pop",
    "kz_xml_gettop",
    "kz_xml_decodetag",
    "kz_xml_translate_utf8",
    "kz_remoteSetConnectString",
    "kz_remoteConnect",
    "kz_remoteSendSQL",
    "kz_remoteDisconnect",
    "kz_remoteCleanUp",
    "kz_remoteRecCount",
    "kz_remoteFieldNum",
    "kz_remoteEOF",
    "kz_remoteSkip",
    "kz_remoteGoTop",
    "kz_remoteGetFieldType",
    "kz_remoteGetString",
    "kz_remoteGetStringLen",
    "kz_remoteGetDate",
    "kz_remoteGetDateTime",
    "kz_remoteGetDouble",
    "kz_remoteGetInt",
    "kz_remoteGetBool",
    "kz_remoteVarGetString",
    "kz_remoteVarGetStringLen",
    "kz_remoteVarGetDate",
    "kz_remoteVarGetDateTime",
    "kz_remoteVarGetDouble",
    "kz_remoteVarGetInt",
    "kz_remoteVarGetBool",
    "CCalvex::CCalvex()",
    "CCalvex::operator=(CCalvex const&)",
    "kz_report_run",
    "kz_report_rerun",
    "kz_report_checkrun",
    "kz_report_stopexec",
    "kz_report_destroy",
    "kz_report_clear",
    "kz_report_destroywindow",
    "kz_reportsCleanUp",
    "kz_report_hwnd",
    "kz_report_getindex",
    "kz_report_show",
    "kz_report_movewindow",
    "kz_report_movewindow_any",
    "kz_report_command",
    "kz_report_printall",
    "kz_report_print",
    "kz_report_save",
    "kz_report_loadex",
    "kz_report_preview",
    "kz_report_previewclose",
    "kz_report_previewfirst",
    "kz_report_previewlast",
    "kz_report_previewprev",
    "kz_report_previewnext",
    "kz_report_previewtwopages",
    "kz_report_checkexists",
    "kz_getadsname",
    "kz_adsresolvemembers",
    "kz_getadsparents",
    "kz_getadsguid",
    "kz_getadspicker",
    "kz_calczp_cont",
    "kz_calczp_second",
    "kz_calczp_first",
    "kz_calczp",
    "kz_calczp_down",
    "kz_calczp_up",
    "kz_calczp_updown",
    "kz_create_zptable",
    "kz_showInfoWindow",
    // Pictures.
    "kz_loadPicture",
    "kz_setPicture",
    "kz_setPictureNumber",
    "kz_getTotalWidth",
    "kz_getTotalHeight",
    "kz_getWidth",
    "kz_getHeight",
    "kz_getImageCount",
    "kz_drawPictureInMem",
    "kz_savePicture",
    "kz_saveImageSet",
    // The script editor.
    "kz_scilexer_createeditor",
    "kz_scilexer_initialiseeditor",
    "kz_scilexer_setstyle",
    "kz_scilexer_sendeditor",
    "kz_scilexer_editorcommand",
    "kz_scilexer_settext",
    "kz_scilexer_replace",
    "kz_scilexer_gettext",
    "kz_scilexer_notify",
    "kz_scilexer_keyfromnotify",
    "kz_scilexer_keymodfromnotify",
    "kz_scilexer_find",
    "kz_scilexer_continuefind",
    "kz_scilexer_findreplace",
    "kz_scilexer_continuefindreplace",
    "kz_scilexer_activateaclist",
    "kz_scilexer_autocomplete",
    "kz_scilexer_autocompletelist",
    "kz_scilexer_getlist",
    "kz_scilexer_getexternal",
    "kz_scilexer_getexternalcount",
    "kz_scilexer_keydown",
    "kz_exchangedata_out",
    "kz_exchangedata_out_template",
    "kz_exchangedata_out_sql",
    "kz_exchangedata_in",
    "kz_exchangedata_objectscount",
    "kz_exchangedata_currentobject",
    "kz_exchangedata_currentcount",
    "kz_exchangedata_currentline",
    "kz_exchangedata_currentresult",
    "kz_exchangedata_currentmessage",
    "kz_exchangedata_branch",
    "kz_exchangedata_filename",
    "kz_exchangedata_errorlog",
    "kz_exchangedata_exists",
    "kz_exchangedata_count",
    "kz_exchangedata_isout",
    "kz_exchangedata_sethwndowner",
    "kz_exchangedata_setdetailedlog",
    "kz_exchangedata_getdetailedlog",
    "kz_exchangedata_currentfileinfo",
    "kz_exchangedata_fileinfo",
    "kz_exchangedata_clear",
    "EV_EXCHANGEOUT",
    "EV_EXCHANGEIN",
    "EV_EXCHANGESEND",
    "EV_EXCHANGEDELIVER",
    "kz_exchangeservice_count",
    "kz_exchangeservice_exists",
    "kz_exchangeservice_running",
    "kz_exchangeservice_status",
    "kz_exchangeservice_gettype",
    "kz_exchangeservice_getdirection",
    "kz_exchangeservice_getname",
    "kz_exchangeservice_getnote",
    "kz_exchangeservice_objectscount",
    "kz_exchangeservice_currentobject",
    "kz_exchangeservice_currentcount",
    "kz_exchangeservice_currentline",
    "kz_exchangeservice_currentresult",
    "kz_exchangeservice_currentmessage",
    "kz_exchangeservice_clear",
    "kz_exchangeservice_sethwndowner",
    "kz_ftp_count",
    "kz_ftp_getput",
    "kz_ftp_put",
    "kz_ftp_get",
    "kz_ftp_getcount",
    "kz_ftp_clear",
    "kz_exchangeservice_servercount",
    "kz_exchangeservice_stop",
    "kz_exchangeservice_terminate",
    "kz_pop_msgfilterclear",
    "kz_pop_msgfilteradd",
    "kz_exchangeservice_setlogname",
    "kz_exchangeservice_getlogname",
    "kz_exchangeservice_startlog",
    "kz_exchangeservice_stoplog",
    "kz_pop_recievedcount",
    "kz_pop_failedcount",
    "kz_smtp_createmessage",
    "kz_smtp_deletemessage",
    "kz_smtp_addsubject",
    "kz_smtp_addtext",
    "kz_smtp_addfile",
    "kz_smtp_send",
    "kz_pop_recieve",
    "kz_pop_clear",
    // C++ exports of the function library, walked by hand below.
    "kz_sql_get(char const*, char const*, bool, bool, CString&)",
    "kz_xml_writetag(CString, int, CString, CString, CString, bool)",
    "kz_xml_decodetagattr(char const*, CString&, CString&, int&)",
};

TEST(CalvexExports, EveryExportIsBuiltOrAnswersThatItIsNot)
{
    // Both tables go into the same set, so a name is reported when it is repeated within one table
    // and also when it stands in both. Moving an export from one to the other means deleting the
    // old row.
    std::set<std::string> known;
    for (const char* name : kBuilt)
        EXPECT_TRUE(known.insert(name).second) << "listed twice: " << name;
    for (const NotBuilt& n : kNotBuilt)
        EXPECT_TRUE(known.insert(n.name).second) << "listed twice: " << n.name;
    // Compares in both directions at once: a name in exports.txt but in neither table fails, and
    // so does a table row whose export is no longer in the file.
    EXPECT_EQ(known, ExpectedExports());
}

TEST(CalvexExports, NotBuiltExportsAnswerTheirFailureValueAndSaySo)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    // Every argument 0 (null texts, messages and windows): a call of the
    // integer-register convention every one of them takes.
    using Any = intptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t);
    // While kNotBuilt is empty this loop has no rounds, and the test comes down to loading the
    // library. A row added to the table is checked without further code.
    for (const NotBuilt& n : kNotBuilt) {
        SCOPED_TRACE(n.name);
        auto* f = reinterpret_cast<Any>(lib.Symbol(n.name));
        // Fatal, because the next step calls through this pointer.
        ASSERT_NE(f, nullptr);
        const intptr_t r = f(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        switch (n.answer) {
        case Answer::kNothing: break;
        case Answer::kNull: EXPECT_EQ(r, 0); break;
        // A bool result fills only the low byte of the return register, and the bits above it may
        // hold anything. With 0x1200 returned, the mask leaves 0, which is false.
        case Answer::kFalse: EXPECT_EQ(r & 0xFF, 0); break;
        // Only the low 32 bits belong to an int32_t result. Read as a 64-bit value,
        // 0x00000000FFFFFFFF would be 4294967295; the cast turns it back into -1.
        case Answer::kMinusOne: EXPECT_EQ(static_cast<int32_t>(r), -1); break;
        }
        // A null text is replaced by an empty one, since std::string must not be built from a null
        // pointer; the comparison then fails in the normal way.
        EXPECT_EQ(std::string(lib.Str() ? lib.Str() : ""), std::string("Не реализовано: ") + n.name);
    }
}

TEST(CalvexExports, TheSqlTextExportKeepsItsTextWithoutADatabase)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    // The lookup needs the mangled name, unlike the demangled spelling in the tables. It encodes
    // the parameter types, so a changed signature changes this string as well. The return type is
    // not part of it, so the bool in the cast must be kept in step by hand.
    auto sqlGet = reinterpret_cast<bool (*)(const char*, const char*, bool, bool, CString&)>(
        lib.Symbol("_Z10kz_sql_getPKcS0_bbR7CString"));
    ASSERT_NE(sqlGet, nullptr);
    // Without a bound database it answers false and leaves the text.
    CString out("kept");
    // The last argument is passed by reference, so the text put in beforehand shows whether the
    // failed call wrote to it.
    EXPECT_FALSE(sqlGet("SELECT 1", "", false, false, out));
    EXPECT_STREQ(out.GetText(), "kept");
}

TEST(CalvexExports, TheOfficeSuiteIsTheOnlyExportTarget)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    // The answer is a set of bits and is compared as a whole below, so an additional target would
    // fail the test too.
    const int32_t bits = lib.Function<int32_t()>("kz_report_checkexists")();
    // The shell's "command -v" ends with 0 when soffice is found on the PATH, and its output is
    // thrown away. The expected value therefore depends on the machine: 2 with the program
    // installed, 0 without it.
    const bool office = std::system("command -v soffice >/dev/null 2>&1") == 0;
    EXPECT_EQ(bits, office ? 2 : 0);
}

}  // namespace
