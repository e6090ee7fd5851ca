// Remote query entry points: SQL sent to a branch's data-management server
// and the answer read back record by record or as a single value.
#include "calvex/remote.h"

#include <cstring>

#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/tables/table.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "net/branchroute.h"
#include "net/tdmclient.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/trynew.h"
#include "platform/window/winuser.h"

namespace {

constexpr const char* kRemoteConnectFailed = "Не удалось подключиться к удаленному серверу.";
constexpr const char* kRemoteConnectionLost = "Произошел разрыв соединения с удаленным сервером.";
// How long the answer to the ROLLBACK after a failed request is waited for.
constexpr DWORD kRollbackWaitMs = 5000;
// The wait is cut into slices of one second so that the thread's messages are handled in between;
// an Esc is therefore noticed up to about a second late.
constexpr DWORD kRemoteWaitSliceMs = 1000;
constexpr UINT kVirtualKeyEscape = 0x1B;

// Copies at most length - 1 bytes and always ends the text (length > 0).
void CopyRemoteError(char* buffer, int32_t length, const char* text)
{
    if (!buffer || length <= 0)
        return;
    // One byte is kept for the terminator: with length 5 and the text "abcdef", n is 4, "abcd" is
    // copied and buffer[4] ends it. A null text gives an empty one.
    const size_t n = std::min(std::strlen(text ? text : ""), static_cast<size_t>(length - 1));
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

CString StoredConnectString()
{
    CCalvexState& s = Calvex();
    // The returned copy is made before the guard goes, so the caller can use the text without
    // holding the lock.
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.connectString;
}

// Drops pending key-downs (true when one was Esc), then dispatches every
// other pending message of the thread.
bool PumpWhileWaiting()
{
    MSG msg{};
    bool escape = false;
    // Key-downs are taken out first and not dispatched, so typing during the wait does not reach
    // the host's windows. On Esc the function returns at once and leaves the other messages in the
    // queue.
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
        if (msg.wParam == kVirtualKeyEscape)
            escape = true;
    }
    if (escape)
        return true;
    // Dispatching runs the host's window procedures inside the wait, so host code can be entered
    // again before kz_remoteSendSQL has returned.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return false;
}

CTable* ResultTable(CTDMClient* client)
{
    CTable* table = client ? client->GetResultTable() : nullptr;
    // A table that is not open counts as none, so callers need only test for null.
    return table && table->IsTableOpen() ? table : nullptr;
}

// Fields count from 0: with 3 fields, 0 to 2 pass and 3 is refused. A null table is refused too,
// which lets FieldValue pass on ResultTable's answer untested.
bool FieldInRange(CTable* table, int32_t field)
{
    return table && field >= 0 && field < table->GetFieldCount();
}

bool FieldValue(CTDMClient* client, int32_t field, CEvalValue& value)
{
    CTable* table = ResultTable(client);
    // The range test comes first because it also covers a null table, on which IsEof must not be
    // called. On failure the value is left as it was.
    if (!FieldInRange(table, field) || table->IsEof())
        return false;
    table->GetFieldAsValue(field, &value);
    return true;
}

bool ResultValue(CTDMClient* client, CEvalValue& value)
{
    if (!client)
        return false;
    const CBinary image = client->GetResultValueImage();
    // An empty image means there is no single value to read, so nothing is decoded.
    if (image.GetLength() == 0)
        return false;
    return CEvalValue::Deserialize(&value, image.GetData(), image.GetLength());
}

double JulianOf(const CEvalValue& value, bool withTime)
{
    const CDateTime d = value.GetDate();
    double day = static_cast<double>(DateToJulian(d.date));
    // The time counts milliseconds, and 86400000 of them make a day: 43200000 (noon) adds 0.5 to
    // the day number.
    if (withTime)
        day += static_cast<double>(d.time) / 86400000.0;
    return day;
}

// Copies the text with a terminator at buffer[length]: the buffer holds
// length + 1 bytes.
bool CopyValueText(const CEvalValue& value, char* buffer, int32_t length)
{
    if (!buffer || length < 0)
        return false;
    CString text;
    value.Format(text, 8);
    // Longer text is cut: "Hello" with length 3 gives "Hel" and a terminator at buffer[3]. Length
    // 0 is allowed and writes the terminator alone.
    const size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(length));
    std::memcpy(buffer, text.GetText(), n);
    buffer[n] = '\0';
    // For shorter text this is a second terminator: "ab" with length 5 ends at buffer[2],
    // buffer[5] is cleared too, and the bytes between keep their old content.
    buffer[length] = '\0';
    return true;
}

int32_t ValueTextLength(const CEvalValue& value)
{
    CString text;
    // Formatted with the same argument as in CopyValueText, so that the length matches the text
    // copied there. The terminator is not counted.
    value.Format(text, 8);
    return text.GetLength();
}

}  // namespace

CTDMClient* GetRemoteClient(const char* branch, const char* connect, const char* logName, bool create)
{
    CCalvexState& s = Calvex();
    if (IsBlankText(branch))
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        // The server list is read only when it is empty and a client may be created; a mere lookup
        // with an empty list ends here.
        if (GetBranchServerCount() == 0 && (!create || !LoadBranchServers(connect ? connect : "")))
            return nullptr;
    }
    BranchServerInfo info;
    if (!FindBranchServer(branch, connect, info) || info.host.IsBlank() || info.port == 0)
        return nullptr;
    // The branch code alone, compared without regard to case, picks the client. The connect text
    // and log name play no part, so an existing client keeps those it was made with.
    for (CRemotePoolEntry& entry : s.remoteClients) {
        if (entry.branch.CompareNoCase(branch) != 0)
            continue;
        if (!entry.client->IsConnected()) {
            // Host and port are taken from the current server entry before connecting again, as it
            // may differ from the one the client was made with. If connecting fails, the client
            // stays in the pool for a later try.
            entry.client->m_host = info.host;
            entry.client->m_port = static_cast<uint16_t>(info.port);
            if (!entry.client->Connect())
                return nullptr;
        }
        return entry.client;
    }
    if (!create)
        return nullptr;
    auto* client = TryNew<CTDMClient>(logName ? logName : kTdmLogFileName, nullptr);
    if (!client)
        return nullptr;
    client->m_host = info.host;
    client->m_port = static_cast<uint16_t>(info.port);
    client->m_idleTimeout = info.idleTimeout;
    client->m_connect = connect ? connect : "";
    client->m_peerBranchCode = branch;
    // The client joins the pool only once connected, so a failed first attempt leaves no entry
    // behind.
    if (!client->Connect()) {
        delete client;
        return nullptr;
    }
    try {
        // Growing the pool can throw; the client then has no owner yet and is deleted here.
        s.remoteClients.push_back({CString(branch), client});
    } catch (...) {
        delete client;
        return nullptr;
    }
    return client;
}

void RemoteDisconnectAll()
{
    // The entries stay in the pool, so client pointers already handed to the host remain valid,
    // unlike after RemoteDeleteAll.
    for (CRemotePoolEntry& entry : Calvex().remoteClients)
        entry.client->Disconnect();
}

void RemoteDeleteAll()
{
    std::vector<CRemotePoolEntry> clients;
    // The pool is emptied before the first client is deleted, so it does not hold a pointer to a
    // deleted one. Pointers the host got from kz_remoteSendSQL are invalid afterwards.
    clients.swap(Calvex().remoteClients);
    for (CRemotePoolEntry& entry : clients)
        delete entry.client;
    // The next client reads the branch servers again.
    ClearBranchServers();
}

void kz_remoteSetConnectString(const char* text)
{
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.connectString = IsBlankText(text) ? "" : text;
    // Set for a blank text as well: the flag says that a connect string was given, not that it has
    // content.
    s.hasConnectString = true;
}

bool kz_remoteConnect(const char* branch, const char* connect)
{
    if (!Calvex().ready)
        return false;
    // A blank connect text falls back on the one stored by kz_remoteSetConnectString.
    const CString text = IsBlankText(connect) ? StoredConnectString() : CString(connect);
    return GetRemoteClient(branch, text, nullptr, true) != nullptr;
}

// Sends the SQL through the branch's pooled client and, with wait set, stays until an answer
// comes. Returns 1 when sent without waiting, 0 when a table or a value has arrived, -2 when the
// server answered with an error, and -1 when there was no connection, sending failed, the
// connection ended or Esc was pressed. The error buffer is written only for the negative results.
int32_t kz_remoteSendSQL(const char* branch, const char* sql, bool wait, bool rollback, CTDMClient** out, char* error,
                         int32_t errorLength)
{
    if (!Calvex().ready || !sql) {
        CopyRemoteError(error, errorLength, kRemoteConnectFailed);
        return -1;
    }
    CTDMClient* client = GetRemoteClient(branch, StoredConnectString(), "dive.log", true);
    if (!client) {
        CopyRemoteError(error, errorLength, kRemoteConnectFailed);
        return -1;
    }
    // Handed out before sending, so the caller has the client even if the request fails; on the
    // earlier returns *out is not touched.
    if (out)
        *out = client;
    // Must come before sending: an event still set by an earlier request would be taken for this
    // one's answer, and a reset after sending could lose a quick answer.
    client->ResetEvents();
    if (!client->SendSQL(sql, branch)) {
        CopyRemoteError(error, errorLength, client->m_lastError);
        return -1;
    }
    if (!wait)
        return 1;
    // The order fixes the meaning of the index below: 0 table, 1 value, 2 error, 3 end of the
    // connection.
    const HANDLE events[4] = {client->GetEvent(CTDMClient::kEventTableResult),
                              client->GetEvent(CTDMClient::kEventValueResult),
                              client->GetEvent(CTDMClient::kEventError), client->GetEvent(CTDMClient::kEventBye)};
    for (;;) {
        const DWORD rc = WaitForMultipleObjects(4, events, FALSE, kRemoteWaitSliceMs);
        if (rc == WAIT_TIMEOUT) {
            if (PumpWhileWaiting()) {
                CopyRemoteError(error, errorLength, kRemoteConnectionLost);
                return -1;
            }
            continue;
        }
        const DWORD which = rc - WAIT_OBJECT_0;
        if (which == 0 || which == 1)
            return 0;
        if (which == 2) {
            // The text is fetched before ROLLBACK goes out, so that the caller gets the error of
            // its own request.
            const CString text = client->GetErrorText();
            // The answer to ROLLBACK is waited for (a while): taken later,
            // it would stand for the answer to the next request.
            client->ResetEvents();
            // How this wait ends is not looked at: whether ROLLBACK succeeds, fails or times out,
            // the first error is reported with -2.
            if (rollback && client->SendSQL("ROLLBACK", branch))
                WaitForMultipleObjects(4, events, FALSE, kRollbackWaitMs);
            CopyRemoteError(error, errorLength, text);
            return -2;
        }
        // Reached for the end of the connection and also for a failed wait, whose return value
        // gives an index outside 0 to 2.
        CopyRemoteError(error, errorLength, kRemoteConnectionLost);
        return -1;
    }
}

void kz_remoteDisconnect()
{
    RemoteDisconnectAll();
}

void kz_remoteCleanUp()
{
    RemoteDeleteAll();
}

int32_t kz_remoteRecCount(CTDMClient* client)
{
    CTable* table = ResultTable(client);
    return table ? table->GetRecCount() : 0;
}

int32_t kz_remoteFieldNum(CTDMClient* client, const char* name)
{
    CTable* table = ResultTable(client);
    return table && name ? table->GetFieldIndex(name) : 0;
}

bool kz_remoteEOF(CTDMClient* client)
{
    CTable* table = ResultTable(client);
    // Records count from 0: with 3 records, numbers 0 to 2 are records and 3 is the end. No open
    // table also answers true, so a reading loop stops at once.
    return !table || table->GetRecNo() >= table->GetRecCount();
}

int32_t kz_remoteSkip(CTDMClient* client, int32_t n)
{
    CTable* table = ResultTable(client);
    return table ? table->Skip(n) : -1;
}

bool kz_remoteGoTop(CTDMClient* client)
{
    CTable* table = ResultTable(client);
    if (!table)
        return false;
    table->GoTop();
    return table->GetRecNo() == 0;
}

int32_t kz_remoteGetFieldType(CTDMClient* client, int32_t field)
{
    CTable* table = ResultTable(client);
    if (!FieldInRange(table, field))
        return 0;
    // The answer is the letter's character code, so 'C' arrives as 67. 0 stands for a type not
    // listed as well as for a missing table or field.
    switch (table->GetFieldType(field)) {
    case FIELD_CHAR:
    case FIELD_TEXT: return 'C';
    case FIELD_INT:
    case 8:
    case 9: return 'I';
    case FIELD_FLOAT:
    case FIELD_DOUBLE: return 'B';
    case FIELD_DATETIME: return 'T';
    case FIELD_LOGICAL: return 'L';
    default: return 0;
    }
}

bool kz_remoteGetString(CTDMClient* client, int32_t field, char* buffer, int32_t length)
{
    CEvalValue value;
    return buffer && FieldValue(client, field, value) && CopyValueText(value, buffer, length);
}

// Meant to go before kz_remoteGetString: the buffer needs one byte more than this length, so 6
// bytes for a result of 5. An unreadable field gives 0, just like an empty text.
int32_t kz_remoteGetStringLen(CTDMClient* client, int32_t field)
{
    CEvalValue value;
    return FieldValue(client, field, value) ? ValueTextLength(value) : 0;
}

// Gives the whole day number without the time of day; kz_remoteGetDateTime adds it as a fraction.
// *out is written only when true is returned.
bool kz_remoteGetDate(CTDMClient* client, int32_t field, double* out)
{
    CEvalValue value;
    if (!out || !FieldValue(client, field, value))
        return false;
    *out = JulianOf(value, false);
    return true;
}

bool kz_remoteGetDateTime(CTDMClient* client, int32_t field, double* out)
{
    CEvalValue value;
    if (!out || !FieldValue(client, field, value))
        return false;
    *out = JulianOf(value, true);
    return true;
}

bool kz_remoteGetDouble(CTDMClient* client, int32_t field, double* out)
{
    CEvalValue value;
    if (!out || !FieldValue(client, field, value))
        return false;
    *out = value.GetDouble();
    return true;
}

bool kz_remoteGetInt(CTDMClient* client, int32_t field, int32_t* out)
{
    CEvalValue value;
    if (!out || !FieldValue(client, field, value))
        return false;
    *out = value.GetInt();
    return true;
}

bool kz_remoteGetBool(CTDMClient* client, int32_t field, uint32_t* out)
{
    return kz_remoteGetInt(client, field, reinterpret_cast<int32_t*>(out));
}

// The kz_remoteVar functions read the single-value answer instead of the table, so they take no
// field and do not depend on the current record. Each call decodes the value again. Buffer sizes
// follow the same rule as for kz_remoteGetString.
bool kz_remoteVarGetString(CTDMClient* client, char* buffer, int32_t length)
{
    CEvalValue value;
    return buffer && ResultValue(client, value) && CopyValueText(value, buffer, length);
}

int32_t kz_remoteVarGetStringLen(CTDMClient* client)
{
    CEvalValue value;
    return ResultValue(client, value) ? ValueTextLength(value) : 0;
}

bool kz_remoteVarGetDate(CTDMClient* client, double* out)
{
    CEvalValue value;
    if (!out || !ResultValue(client, value))
        return false;
    *out = JulianOf(value, false);
    return true;
}

bool kz_remoteVarGetDateTime(CTDMClient* client, double* out)
{
    CEvalValue value;
    if (!out || !ResultValue(client, value))
        return false;
    *out = JulianOf(value, true);
    return true;
}

bool kz_remoteVarGetDouble(CTDMClient* client, double* out)
{
    CEvalValue value;
    if (!out || !ResultValue(client, value))
        return false;
    *out = value.GetDouble();
    return true;
}

bool kz_remoteVarGetInt(CTDMClient* client, int32_t* out)
{
    CEvalValue value;
    if (!out || !ResultValue(client, value))
        return false;
    *out = value.GetInt();
    return true;
}

bool kz_remoteVarGetBool(CTDMClient* client, uint32_t* out)
{
    // The integer is stored as it comes, not reduced to 0 or 1; a null out is refused by the
    // called function.
    return kz_remoteVarGetInt(client, reinterpret_cast<int32_t*>(out));
}
