// The exports of libcalvex.so that are built: what a host program calls
// after dlopen. Everything else of the library is hidden (exports.map).
// Widths are fixed: BOOL-like results and LONG values are int32_t, bool is
// one byte, handles are pointers; texts are code page 1251.
#pragma once

#include <cstdint>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

#define CALVEX_API extern "C" __attribute__((visibility("default")))

class CTDMClient;

// Result symbols, read by the host right after a call.
CALVEX_API char* calvex_str;
CALVEX_API double calvex_dbt;
CALVEX_API CBinary calvex_blob;

// Load and unload (run by the library's constructor and destructor).
CALVEX_API int32_t calvex_init(void* module);
CALVEX_API int32_t calvex_cleanup();

// Evaluation and results.
CALVEX_API int32_t calvex(const char* text);
CALVEX_API const uint8_t* calvex_getblob(uint32_t& length);
CALVEX_API int32_t kz_copy_result(const char* text);
CALVEX_API int32_t calvex_sqlscript(const char* text, const char* alias);
CALVEX_API int32_t calvex_compile(const char* text);
CALVEX_API int32_t calvex_modulename(const char* name);
CALVEX_API int32_t calvex_errorcount();
CALVEX_API int32_t calvex_errorpos(int32_t index);
CALVEX_API int32_t calvex_errorlevel(int32_t index);
CALVEX_API int32_t calvex_errorissql(int32_t index);
CALVEX_API const char* calvex_errormessage(int32_t index);
CALVEX_API const char* calvex_errormodule(int32_t index);
CALVEX_API const char* calvex_errorsql(int32_t index);
CALVEX_API const char* calvex_errortext(int32_t index);
CALVEX_API int32_t kz_redirectprogressbar(HWND window, uint32_t open, uint32_t step, uint32_t close);
CALVEX_API int32_t kz_redirectwaitwindow(HWND window, uint32_t show, uint32_t second, uint32_t close);
CALVEX_API int32_t kz_clearconcepts();

// Exchange jobs: a package unloaded (kinds by rule, template, SQL request)
// or loaded on a thread of its own. The start calls return the job number
// n (-1 when nothing started); messages 1150-1155 carry lParam n; the
// accessors take n - 1. Copying accessors copy at most size bytes and
// zero-fill the rest (no terminator when the text fills the buffer).
CALVEX_API int32_t kz_exchangedata_out(const char* connect, int32_t owner, const char* branch, const char* file,
                                       int32_t option, const char* text1, const char* text2, const char* text3,
                                       bool flag, const char* errorLog);
CALVEX_API int32_t kz_exchangedata_out_template(const char* connect, int32_t owner, const char* branch,
                                                const char* templateText, const char* file, const char* text3,
                                                const char* errorLog);
CALVEX_API int32_t kz_exchangedata_out_sql(const char* connect, int32_t owner, const char* branch, const char* file,
                                           const char* request, const char* errorLog);
CALVEX_API int32_t kz_exchangedata_in(const char* connect, int32_t owner, const char* branch, const char* file,
                                      const char* database, const char* errorLog);
CALVEX_API int32_t kz_exchangedata_objectscount(int32_t index);
CALVEX_API int32_t kz_exchangedata_currentobject(int32_t index);
CALVEX_API int32_t kz_exchangedata_currentcount(int32_t index);
CALVEX_API int32_t kz_exchangedata_currentline(int32_t index);
CALVEX_API int32_t kz_exchangedata_currentresult(int32_t index);
CALVEX_API bool kz_exchangedata_currentmessage(int32_t index, char* buffer, int32_t size);
CALVEX_API bool kz_exchangedata_branch(int32_t index, char* buffer, int32_t size);
CALVEX_API bool kz_exchangedata_filename(int32_t index, char* buffer, int32_t size);
CALVEX_API bool kz_exchangedata_errorlog(int32_t index, char* buffer, int32_t size);
CALVEX_API bool kz_exchangedata_exists(int32_t index);
CALVEX_API int32_t kz_exchangedata_count();
CALVEX_API bool kz_exchangedata_isout(int32_t index);
CALVEX_API bool kz_exchangedata_sethwndowner(int32_t index, int32_t window);
CALVEX_API bool kz_exchangedata_setdetailedlog(int32_t index, bool flag);
CALVEX_API bool kz_exchangedata_getdetailedlog(int32_t index);
CALVEX_API bool kz_exchangedata_currentfileinfo(int32_t index, char* buffer, int32_t size);
CALVEX_API bool kz_exchangedata_fileinfo(const char* file, char* buffer, int32_t size);
// False, leaving the job, while its thread still runs.
CALVEX_API bool kz_exchangedata_clear(int32_t index);

// Transport jobs: every call takes a new index (never reused while the
// library is loaded); messages 1152-1155 carry that index as lParam.
// Texts returned stay valid until unload; a bad index gives 0, false or
// the empty text.
CALVEX_API int32_t kz_exchangeservice_count();
CALVEX_API bool kz_exchangeservice_exists(int32_t index);
CALVEX_API bool kz_exchangeservice_running(int32_t index);
CALVEX_API int32_t kz_exchangeservice_status(int32_t index);
CALVEX_API int32_t kz_exchangeservice_gettype(int32_t index);
CALVEX_API int32_t kz_exchangeservice_getdirection(int32_t index);
CALVEX_API const char* kz_exchangeservice_getname(int32_t index);
CALVEX_API const char* kz_exchangeservice_getnote(int32_t index);
CALVEX_API int32_t kz_exchangeservice_objectscount(int32_t index);
CALVEX_API int32_t kz_exchangeservice_currentobject(int32_t index);
CALVEX_API int32_t kz_exchangeservice_currentcount(int32_t index);
CALVEX_API int32_t kz_exchangeservice_currentline(int32_t index);
CALVEX_API int32_t kz_exchangeservice_currentresult(int32_t index);
// With refresh non-zero the live text is copied first; else the last copy.
CALVEX_API const char* kz_exchangeservice_currentmessage(int32_t index, int32_t refresh);
CALVEX_API bool kz_exchangeservice_clear(int32_t index);
CALVEX_API bool kz_exchangeservice_sethwndowner(int32_t index, int32_t window);
// Mail send jobs: the SMTP client's protocol log (its file name, and on or
// off); false or the empty text for other jobs.
CALVEX_API bool kz_exchangeservice_setlogname(int32_t index, const char* name);
CALVEX_API const char* kz_exchangeservice_getlogname(int32_t index);
CALVEX_API bool kz_exchangeservice_startlog(int32_t index);
CALVEX_API bool kz_exchangeservice_stoplog(int32_t index);
// Mail receive jobs: messages taken from the mailbox, and those that
// failed; 0 for other jobs.
CALVEX_API int32_t kz_pop_recievedcount(int32_t index);
CALVEX_API int32_t kz_pop_failedcount(int32_t index);
// FTP jobs: files counted by a job started with count set.
CALVEX_API int32_t kz_ftp_count(int32_t index);
// FTP jobs; receive and delete look at their low byte only. The index, or
// -1 when no job could be made.
CALVEX_API int32_t kz_ftp_getput(const char* connect, const char* host, const char* user, const char* password,
                                 int32_t owner, const char* local, const char* remoteFolder, const char* masks,
                                 int32_t receive, int32_t deleteFiles, int32_t count);
CALVEX_API int32_t kz_ftp_put(const char* connect, const char* host, const char* user, const char* password,
                              int32_t owner, const char* local, const char* remoteFolder, const char* masks);
CALVEX_API int32_t kz_ftp_get(const char* connect, const char* host, const char* user, const char* password,
                              int32_t owner, const char* local, const char* remoteFolder, const char* masks);
CALVEX_API int32_t kz_ftp_getcount(const char* connect, const char* host, const char* user, const char* password,
                                   int32_t owner, const char* local, const char* remoteFolder, const char* masks);
CALVEX_API int32_t kz_ftp_clear(const char* host, const char* user, const char* password, int32_t owner,
                                const char* remoteFolder, const char* masks);

// Mail server slots and the transport stop signal (set for good; no
// thread is killed), and the POP3 message filters (at most 99).
CALVEX_API int32_t kz_exchangeservice_servercount();
CALVEX_API bool kz_exchangeservice_stop(bool wait);
CALVEX_API bool kz_exchangeservice_terminate();
CALVEX_API int32_t kz_pop_msgfilterclear();
// Mail messages (the pointer is the handle; null for a blank recipient or
// sender) and mail transport jobs, served one after another by one thread
// per server. Once kz_smtp_send returned an index the message belongs to
// the job. kz_pop_clear deletes the messages its filters match without
// reading them; the stored filters keep their flags.
CALVEX_API void* kz_smtp_createmessage(const char* recipient, const char* sender, const char* senderName);
CALVEX_API void kz_smtp_deletemessage(void* message);
CALVEX_API void kz_smtp_addsubject(void* message, const char* subject);
CALVEX_API bool kz_smtp_addtext(void* message, const char* text);
CALVEX_API bool kz_smtp_addfile(void* message, const char* path);
CALVEX_API int32_t kz_smtp_send(const char* connect, void* message, const char* host, const char* user,
                                const char* password, bool tls, int32_t owner, const char* log, int32_t waitTime,
                                int32_t repeatCount);
CALVEX_API int32_t kz_pop_recieve(const char* connect, const char* host, const char* user, const char* password,
                                  bool tls, int32_t owner, const char* log);
CALVEX_API int32_t kz_pop_clear(const char* host, const char* user, const char* password, bool tls, int32_t owner,
                                const char* log);
CALVEX_API bool kz_pop_msgfilteradd(const char* sender, const char* senderName, const char* subject, const char* folder,
                                    const char* text1, const char* text2, int32_t flags);

// The data source.
CALVEX_API bool kz_sethdbc(void* connection);
CALVEX_API bool kz_setconnectstring(const char* text);

// Named data contexts of the evaluator (a null name: "CALVEX_DLL_CONTEXT").
CALVEX_API int32_t kz_addcontext(const char* query, const char* name);
CALVEX_API bool kz_skipincontext(int32_t cursor, int32_t count, const char* name);
CALVEX_API bool kz_eofcontext(int32_t cursor, const char* name);
CALVEX_API bool kz_removecontext(int32_t cursor, const char* name);
CALVEX_API bool kz_selectcontext(const char* name);
CALVEX_API int32_t kz_reccountcontext(int32_t cursor, const char* name);
CALVEX_API bool kz_bofcontext(int32_t cursor, const char* name);
CALVEX_API bool kz_gotopcontext(int32_t cursor, const char* name);
CALVEX_API bool kz_updatecontext(int32_t cursor, const char* query, const char* name);
// Evaluates the text (a declaration or assignment makes the variable).
CALVEX_API bool kz_addvar(const char* text);
// Deletes the current variables for a new empty dictionary; true.
CALVEX_API bool kz_clearvars();

// Forms from the host: a form run modally from its description (its
// property "MessageBoxResult" as the answer) and the forms engine's Yes/No
// box (6 Yes, 7 No, 0 closed without a button).
// The forms engine over the library's data source and evaluator (the
// connection arguments have no effect); false with a message box when it
// cannot be set up.
CALVEX_API bool kz_initComApplication(const char* branch, const char* server, int32_t port, const char* database,
                                      const char* user, const char* password, const char* driver);
CALVEX_API int32_t kz_comFormDoModal(const char* description);

// Context menus with images: items (a strip id of 0 means no image; a
// parent id puts the item in that item's sub-menu), then the menu tracked
// at the cursor; the chosen id (0 dismissed or no menu) and the first item
// of that id's parameter text (empty when nothing was chosen).
CALVEX_API int32_t kz_menuAddItem(const char* text, int32_t id, const char* parameter, bool isDefault, bool grayed,
                                  bool disabled, bool checked, bool separator, int32_t strip, int32_t image,
                                  int32_t disabledImage, int32_t parentId);
CALVEX_API int32_t kz_menuActivate();
CALVEX_API const char* kz_menuParameter();
CALVEX_API int32_t kz_menuClear();
CALVEX_API int32_t kz_comShowMessageBox(const char* caption, const char* message, const char* detail);

// SQL, files and import, on the bound database or the host's handle.
CALVEX_API bool kz_dosql(const char* sql, const char* caption, bool rollback, bool unused);
CALVEX_API bool kz_decodeanalit(const char* code);
CALVEX_API bool kz_putfile(const char* sql, const char* fileName);
CALVEX_API bool kz_getfile(const char* sql, const char* fileName);
CALVEX_API bool kz_createtablefromcsv(const char* fileName, char separator);
// Fills the RTF file's fields from the row of "spr" + code with that
// identity (-1: the wizard of that code); the text in calvex_str.
CALVEX_API bool kz_processrtf(const char* fileName, const char* code, int32_t identity);
// "server\instance;" of each configured SQL Server data source whose server
// begins with the prefix (null or empty: all), in calvex_str.
CALVEX_API bool kz_sql_serverlist(const char* prefix);

// XML into a temporary table "#" + name on the bound database.
CALVEX_API bool kz_xml_parse(const char* table, const char* xml);
CALVEX_API bool kz_xml_createtable(const char* table);
CALVEX_API void kz_xml_push(int32_t identity);
CALVEX_API void kz_xml_pop();
CALVEX_API int32_t kz_xml_gettop();
CALVEX_API bool kz_xml_decodetag(const char* table, const char* text, int32_t* consumed);
// A new malloc block the caller frees; null on failure.
CALVEX_API char* kz_xml_translate_utf8(const char* text);

// The directory of users and groups (platform/directory/directory.h):
// answers in calvex_str, empty when the object cannot be bound. Groups are
// the GUID itself, then every group it belongs to, depth first, each once.
CALVEX_API bool kz_getadsname(const char* guid);
// The text stays until the next call.
CALVEX_API const char* kz_adsresolvemembers(const char* guid);
CALVEX_API bool kz_getadsparents(const char* guid);
// An empty path: the current user.
CALVEX_API bool kz_getadsguid(const char* path);
// The picked users' and groups' GUIDs, joined by "," (empty: cancelled, or
// no display to ask on); true.
CALVEX_API bool kz_getadspicker();

// Payroll: #zptable and the passes that fill it from #zpcalctable (the
// calculation), from its own lines (derived items) and from #zpempllist
// (contracts), on the bound connection; false at the first failing
// statement, the lines before it staying.
CALVEX_API bool kz_create_zptable();
CALVEX_API bool kz_calczp_updown(bool first, bool second);
CALVEX_API bool kz_calczp_up();
CALVEX_API bool kz_calczp_down();
CALVEX_API bool kz_calczp();
CALVEX_API bool kz_calczp_first();
CALVEX_API bool kz_calczp_second();
CALVEX_API bool kz_calczp_cont();

// Remote queries through the data-management servers of the branches.
CALVEX_API void kz_remoteSetConnectString(const char* text);
CALVEX_API bool kz_remoteConnect(const char* branch, const char* connect);
CALVEX_API int32_t kz_remoteSendSQL(const char* branch, const char* sql, bool wait, bool rollback, CTDMClient** client,
                                    char* error, int32_t errorLength);
CALVEX_API void kz_remoteDisconnect();
CALVEX_API void kz_remoteCleanUp();
CALVEX_API int32_t kz_remoteRecCount(CTDMClient* client);
CALVEX_API int32_t kz_remoteFieldNum(CTDMClient* client, const char* name);
CALVEX_API bool kz_remoteEOF(CTDMClient* client);
CALVEX_API int32_t kz_remoteSkip(CTDMClient* client, int32_t n);
CALVEX_API bool kz_remoteGoTop(CTDMClient* client);
CALVEX_API int32_t kz_remoteGetFieldType(CTDMClient* client, int32_t field);
CALVEX_API bool kz_remoteGetString(CTDMClient* client, int32_t field, char* buffer, int32_t length);
CALVEX_API int32_t kz_remoteGetStringLen(CTDMClient* client, int32_t field);
CALVEX_API bool kz_remoteGetDate(CTDMClient* client, int32_t field, double* out);
CALVEX_API bool kz_remoteGetDateTime(CTDMClient* client, int32_t field, double* out);
CALVEX_API bool kz_remoteGetDouble(CTDMClient* client, int32_t field, double* out);
CALVEX_API bool kz_remoteGetInt(CTDMClient* client, int32_t field, int32_t* out);
CALVEX_API bool kz_remoteGetBool(CTDMClient* client, int32_t field, uint32_t* out);
CALVEX_API bool kz_remoteVarGetString(CTDMClient* client, char* buffer, int32_t length);
CALVEX_API int32_t kz_remoteVarGetStringLen(CTDMClient* client);
CALVEX_API bool kz_remoteVarGetDate(CTDMClient* client, double* out);
CALVEX_API bool kz_remoteVarGetDateTime(CTDMClient* client, double* out);
CALVEX_API bool kz_remoteVarGetDouble(CTDMClient* client, double* out);
CALVEX_API bool kz_remoteVarGetInt(CTDMClient* client, int32_t* out);
CALVEX_API bool kz_remoteVarGetBool(CTDMClient* client, uint32_t* out);

// Reports in the host's windows, by slot (0-999). A run goes on a thread of
// its own; kz_report_destroy stops it on another and then posts message
// 1167 (wParam: the view's window) to the parent, which destroys the window.
CALVEX_API int32_t kz_report_run(const char* report, const char* parameters, const char* connect, HWND parent,
                                 bool embedded);
CALVEX_API int32_t kz_report_rerun(int32_t slot, const char* parameters);
CALVEX_API int32_t kz_report_checkrun(int32_t slot);
CALVEX_API int32_t kz_report_stopexec(int32_t slot);
CALVEX_API void kz_report_destroy(int32_t slot);
CALVEX_API void kz_report_clear(int32_t slot);
CALVEX_API int32_t kz_report_destroywindow(HWND window);
CALVEX_API int32_t kz_reportsCleanUp();
CALVEX_API HWND kz_report_hwnd(int32_t slot);
CALVEX_API int32_t kz_report_getindex(HWND window);
CALVEX_API void kz_report_show(int32_t slot, int32_t command);
CALVEX_API void kz_report_movewindow(int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
CALVEX_API int32_t kz_report_movewindow_any(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
CALVEX_API intptr_t kz_report_command(int32_t slot, int32_t command);
CALVEX_API intptr_t kz_report_printall(int32_t slot);
CALVEX_API intptr_t kz_report_print(int32_t slot);
// The print-setup window with its live preview of the whole report (the
// argument is accepted and not used); nothing for an empty slot or a run
// still going.
CALVEX_API void kz_report_preview(int32_t slot, int32_t argument);
CALVEX_API void kz_report_save(int32_t slot, const char* file);
CALVEX_API void kz_report_loadex(int32_t slot, int32_t kind);
// Which outside programs the exports can hand a report to (bit 1: the
// office suite the exports run for both spreadsheet kinds; bit 0, a
// spreadsheet program of its own, is never present here).
CALVEX_API int32_t kz_report_checkexists();
CALVEX_API int32_t kz_report_previewclose(HWND window);
CALVEX_API intptr_t kz_report_previewfirst(HWND window);
CALVEX_API intptr_t kz_report_previewlast(HWND window);
CALVEX_API intptr_t kz_report_previewprev(HWND window);
CALVEX_API intptr_t kz_report_previewnext(HWND window);
CALVEX_API intptr_t kz_report_previewtwopages(HWND window);

// C++ exports the host's function library names.
// The first column of the first row of the query into out (left as it is
// without a row); false when the query fails, its error in the last SQL
// error text.
__attribute__((visibility("default"))) bool kz_sql_get(const char* sql, const char* message, bool, bool, CString& out);
__attribute__((visibility("default"))) int32_t kz_xml_writetag(CString table, int parent, CString type, CString object,
                                                               CString value, bool close);
__attribute__((visibility("default"))) bool kz_xml_decodetagattr(const char* text, CString& name, CString& value,
                                                                 int& consumed);

// An exported class the host's function library names; it has no data.
class __attribute__((visibility("default"))) CCalvex {
public:
    CCalvex();
    CCalvex& operator=(const CCalvex& other);
};
