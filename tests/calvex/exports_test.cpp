// The export list of libcalvex.so, and the exports that are not built yet:
// each answers its failure value and says so, never success.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "calvex_host.h"
#include "core/text/cstring.h"

namespace {

using calvextest::Library;

std::set<std::string> ExpectedExports()
{
    std::set<std::string> names;
    std::ifstream in(std::string(TAVRO_TEST_SOURCE) + "/exports.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.insert(line);
    return names;
}

std::set<std::string> DefinedDynamicSymbols()
{
    std::set<std::string> names;
    const std::string command = std::string("nm -D --defined-only -C ") + TAVRO_CALVEX_LIB;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "address type name"
        const size_t first = text.find(' ');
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
    ASSERT_GT(expected.size(), 150u);
    const std::set<std::string> defined = DefinedDynamicSymbols();
    for (const std::string& name : expected)
        EXPECT_TRUE(defined.count(name)) << "missing: " << name;
    for (const std::string& name : defined)
        EXPECT_TRUE(expected.count(name)) << "exported but not an export: " << name;
}

// How a not-built export answers.
enum class Answer { kFalse, kTrue, kInt, kNull, kEmptyText, kNothing };

struct NotBuilt {
    const char* name;
    Answer answer;
    intptr_t value = 0;  // for kInt
};

const NotBuilt kNotBuilt[] = {
    {"kz_showInfoWindow", Answer::kNull},
    {"kz_scilexer_createeditor", Answer::kNull},
    {"kz_scilexer_initialiseeditor", Answer::kNothing},
    {"kz_scilexer_setstyle", Answer::kNothing},
    {"kz_scilexer_sendeditor", Answer::kInt, 0},
    {"kz_scilexer_editorcommand", Answer::kInt, 0},
    {"kz_scilexer_settext", Answer::kInt, 0},
    {"kz_scilexer_replace", Answer::kInt, 0},
    {"kz_scilexer_gettext", Answer::kEmptyText},
    {"kz_scilexer_notify", Answer::kInt, 0},
    {"kz_scilexer_keyfromnotify", Answer::kInt, 0},
    {"kz_scilexer_keymodfromnotify", Answer::kInt, 0},
    {"kz_scilexer_find", Answer::kNothing},
    {"kz_scilexer_continuefind", Answer::kNothing},
    {"kz_scilexer_findreplace", Answer::kNothing},
    {"kz_scilexer_continuefindreplace", Answer::kNothing},
    {"kz_scilexer_activateaclist", Answer::kInt, 0},
    {"kz_scilexer_autocomplete", Answer::kInt, 0},
    {"kz_scilexer_autocompletelist", Answer::kEmptyText},
    {"kz_scilexer_getlist", Answer::kEmptyText},
    {"kz_scilexer_getexternal", Answer::kEmptyText},
    {"kz_scilexer_getexternalcount", Answer::kInt, 0},
    {"kz_scilexer_keydown", Answer::kInt, 0},
    {"kz_loadPicture", Answer::kFalse},
    {"kz_setPicture", Answer::kNothing},
    {"kz_setPictureNumber", Answer::kInt, 0},
    {"kz_getTotalWidth", Answer::kInt, 0},
    {"kz_getTotalHeight", Answer::kInt, 0},
    {"kz_getWidth", Answer::kInt, 0},
    {"kz_getHeight", Answer::kInt, 0},
    {"kz_getImageCount", Answer::kInt, 0},
    {"kz_drawPictureInMem", Answer::kInt, 0},
    {"kz_savePicture", Answer::kFalse},
    {"kz_saveImageSet", Answer::kFalse},
};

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
    // C++ exports of the function library, walked by hand below.
    "kz_sql_get(char const*, char const*, bool, bool, CString&)",
    "kz_xml_writetag(CString, int, CString, CString, CString, bool)",
    "kz_xml_decodetagattr(char const*, CString&, CString&, int&)",
};

TEST(CalvexExports, EveryExportIsBuiltOrAnswersThatItIsNot)
{
    std::set<std::string> known(std::begin(kBuilt), std::end(kBuilt));
    for (const NotBuilt& n : kNotBuilt)
        EXPECT_TRUE(known.insert(n.name).second) << "listed twice: " << n.name;
    EXPECT_EQ(known, ExpectedExports());
}

TEST(CalvexExports, NotBuiltExportsAnswerTheirFailureValue)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    // Every argument 0 (null texts and windows, index 0): a call of the
    // integer-register convention every one of them takes.
    using Any = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                              uintptr_t, uintptr_t, uintptr_t, uintptr_t);
    for (const NotBuilt& n : kNotBuilt) {
        SCOPED_TRACE(n.name);
        auto* f = reinterpret_cast<Any>(lib.Symbol(n.name));
        ASSERT_NE(f, nullptr);
        const uintptr_t r = f(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        switch (n.answer) {
        case Answer::kFalse: EXPECT_EQ(r & 0xFF, 0u); break;
        case Answer::kTrue: EXPECT_EQ(r & 0xFF, 1u); break;
        case Answer::kInt: EXPECT_EQ(static_cast<int32_t>(r), static_cast<int32_t>(n.value)); break;
        case Answer::kNull: EXPECT_EQ(r, 0u); break;
        case Answer::kEmptyText:
            ASSERT_NE(r, 0u);
            EXPECT_STREQ(reinterpret_cast<const char*>(r), "");
            break;
        case Answer::kNothing: break;
        }
        EXPECT_EQ(std::string(lib.Str() ? lib.Str() : ""), std::string("Не реализовано: ") + n.name);
    }

    auto sqlGet = reinterpret_cast<bool (*)(const char*, const char*, bool, bool, CString&)>(
        lib.Symbol("_Z10kz_sql_getPKcS0_bbR7CString"));
    ASSERT_NE(sqlGet, nullptr);
    // Without a bound database it answers false and leaves the text.
    CString out("kept");
    EXPECT_FALSE(sqlGet("SELECT 1", "", false, false, out));
    EXPECT_STREQ(out.GetText(), "kept");
}

TEST(CalvexExports, TheOfficeSuiteIsTheOnlyExportTarget)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    const int32_t bits = lib.Function<int32_t()>("kz_report_checkexists")();
    const bool office = std::system("command -v soffice >/dev/null 2>&1") == 0;
    EXPECT_EQ(bits, office ? 2 : 0);
}

}  // namespace
