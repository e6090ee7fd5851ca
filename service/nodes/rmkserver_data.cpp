// The exchange thread's data steps: unloading for every peer, loading the
// received node files one at a time, and the exchange dates they move.
#include <cstring>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/timeapi.h"
#include "service/nodes/ioclient.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/nodesql.h"
#include "service/nodes/rmkserver.h"
#include "service/nodes/ulclient.h"

void CTRMKServer::Exchange()
{
    // The exchange thread's own connection: the accept loop checks and
    // replaces m_database on its thread, and one connection replaced by two
    // threads would be deleted under the other's statement.
    if (!CheckConnection(m_exchangeDatabase))
        return;
    CRMKNodeRecord record = MakeRecord();
    record.group = m_unloads;
    // The own code is checked at start: only [0-9A-Za-z_-] goes into SQL.
    const CString sql = CString("SELECT code FROM sprexchangenodes\t\t\t") + "WHERE notavail = 0 AND code <> '" +
                        m_ownCode + "' AND\t\t\t" + "hlevel <> (SELECT hlevel FROM sprexchangenodes\t\t\t" +
                        "WHERE code = '" + m_ownCode + "')";
    CTable peers;
    if (!peers.CreateFromQuery(sql, m_exchangeDatabase, nullptr, true)) {
        LogError((CString("Запрос списка узлов: ") + peers.GetErrorText() + " " + sql).GetText());
        return;
    }
    const int count = peers.IsTableOpen() ? peers.GetRecCount() : 0;
    for (int i = count > 0 ? peers.GoTop() : 0; i < count; i = peers.Skip(1)) {
        const CString peer = TrimmedNodeText(peers.GetFieldText(0));
        if (!IsValidNodeCode(peer)) {
            LogError((CString("Узел ") + peer + ": неверный код узла.").GetText());
            continue;
        }
        if (!IsNodeIdle(peer))
            continue;
        record.peerCode = peer;
        CTRMKIOClient::StartUnload(record);
    }
    m_lastExchange = static_cast<int64_t>(GetTickCount64());
}

bool CTRMKServer::LoadNextFile()
{
    m_incomingMask = m_folder + "*_" + m_ownCode + "*.dex";
    CString path;
    if (!FindNextFileName(m_incomingSearch, m_incomingMask, path))
        return false;
    CTRMKPacket header;
    if (!header.LoadHeader(path) || !IsValidNodeCode(header.GetNodeCode())) {
        // A damaged header, or a sender code that could change statements
        // or file names.
        if (m_deleteFiles)
            DeleteFileWithRetry(path, false);
        else
            MoveFileWithRetry(path, path + ".load_error");
        return true;
    }
    const CString sender = header.GetNodeCode();
    if (header.GetType() == kNodeData) {
        UseDayMonthDates(m_exchangeDatabase);
        SetExchangeDateOut(header.GetFirstDate(), sender);
        bool newer = false;
        const bool asked = IsNewerThanReceived(header.GetSecondDate(), sender, &newer);
        // The connection went during the question or the load: the file
        // stays for the next pass, which connects again and loads it whole
        // (a file taken for old because its question failed would be lost).
        if ((!asked && !m_exchangeDatabase->ExecuteSQL("SELECT 1")) || (newer && !LoadReceivedFile(path))) {
            FindClose(m_incomingSearch);
            m_incomingSearch = nullptr;
            return false;
        }
    } else if (header.GetType() == kNodeErrorText) {
        CTRMKPacket packet;
        if (packet.LoadFromFile(path))
            LogError(CString(reinterpret_cast<const char*>(packet.GetData()), packet.GetDataLength()).GetText());
    }
    if (m_deleteFiles)
        DeleteFileWithRetry(path, false);
    else
        MoveFileWithRetry(path, path + ".loaded");
    return true;
}

bool CTRMKServer::LoadReceivedFile(const char* path)
{
    CRMKLoadRecord record;
    record.database = m_exchangeDatabase;
    record.ownCode = m_ownCode;
    record.path = path;
    record.logFileName = m_logFileName;
    auto* loader = new CTRMKULClient(record);
    {
        std::lock_guard<std::mutex> hold(m_loaderLock);
        m_currentLoader = loader;
    }
    bool connected = true;
    if (!loader->HasError()) {
        loader->Load();
        if (!loader->HasError())
            SetExchangeDateOut(loader->GetFirstDate(), loader->GetSender());
        else if (!(connected = m_exchangeDatabase->ExecuteSQL("SELECT 1")))
            LogError((CString("Узел:") + m_ownCode + " <= " + loader->GetSender() + ". " + loader->GetErrorText() +
                      " Файл будет загружен повторно.")
                         .GetText());
        else
            ReportNodeError(loader->GetSender(), loader->GetErrorText());
    }
    {
        std::lock_guard<std::mutex> hold(m_loaderLock);
        m_currentLoader = nullptr;
    }
    delete loader;
    return connected;
}

bool CTRMKServer::SetExchangeDateOut(const CDateTime& date, const char* node)
{
    const CString text = NodeDateText(date);
    const CString sql = CString("IF NOT EXISTS( SELECT * FROM exchangenodesinfo WHERE node= '") + node +
                        "' )\tINSERT INTO exchangenodesinfo ( node, exchangedate_out )\tVALUES( '" + node + "', '" +
                        text + "' )\tELSE\tUPDATE exchangenodesinfo SET\texchangedate_out= '" + text +
                        "'  \tWHERE node= '" + node + "'";
    if (m_exchangeDatabase->ExecuteSQL(sql))
        return true;
    ReportNodeError(node, (m_exchangeDatabase->GetErrorText() + " " + sql).GetText());
    return false;
}

bool CTRMKServer::IsNewerThanReceived(const CDateTime& date, const char* node, bool* newer)
{
    *newer = false;
    const CString sql =
        CString("SELECT exchangedate_in AS startdate\t\tFROM exchangenodesinfo\t\tWHERE node = '") + node + "'";
    CDateTime held;
    CString error;
    if (!QueryNodeDate(m_exchangeDatabase, sql, 0, held, nullptr, error)) {
        ReportNodeError(node, error);
        return false;
    }
    *newer = held.IsEmpty() || held.IsLess(date);
    return true;
}

void CTRMKServer::ReportNodeError(const char* node, const char* text)
{
    LogError((CString("Узел:") + m_ownCode + " => " + node + ". " + text).GetText());
    const CTRMKPacket packet(kNodeErrorText, m_ownCode, static_cast<int32_t>(std::strlen(text)), text);
    packet.SaveAsNodeFile(node, m_folder);
}
