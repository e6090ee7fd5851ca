/*
 * Finds the server of a branch and keeps one child session per branch to carry packets there.
 * ForwardToBranch asks GetBranchClient for the child, which looks the code up through
 * FindBranchServer, and that loads the shared list if it is empty. The list belongs to the whole
 * process and is guarded by locks, while the children belong to the session that opened them.
 */
#include "net/branchroute.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/workers/branch.h"
#include "net/tdmclient.h"

// LoadBranchServers reads the columns by position, 0 to 3, so their order here must match the
// calls there.
const char* const kBranchServerListSql = "SELECT UPPER( code ) AS code, remoteserver, remotebase, idletimeout\t"
                                         "FROM sprbranch\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                                         "WHERE remoteserver <> '' AND f_online = 1\t\t\t\t\t\t\t\t";

namespace {

using ServerList = std::vector<std::unique_ptr<CBranchServer>>;

// The loaded list: replaced as a whole, never changed in place, so that a
// lookup holds its own reference while the list is cleared or reloaded.
std::mutex g_listLock;
std::shared_ptr<const ServerList> g_servers;
// One load at a time: sessions that need the list while it loads wait for
// that load and take its outcome instead of logging in themselves. Only
// forwarding sessions wait here; no process-wide lock is held across a
// login.
std::mutex g_loadLock;
std::atomic<uint64_t> g_loads{0};  // finished loads

std::shared_ptr<const ServerList> CurrentList()
{
    // The lock covers only the copy of the pointer. The caller then walks the list without a lock,
    // and its reference keeps the list alive even if another thread replaces it.
    std::lock_guard<std::mutex> guard(g_listLock);
    return g_servers;
}

void SetList(std::shared_ptr<const ServerList> list)
{
    std::lock_guard<std::mutex> guard(g_listLock);
    g_servers = std::move(list);
}

}  // namespace

void ClearBranchServers()
{
    SetList(nullptr);
}

int GetBranchServerCount()
{
    const auto list = CurrentList();
    return list ? static_cast<int>(list->size()) : 0;
}

bool LoadBranchServers(const char* connect)
{
    CDatabase database;
    if (!connect || !database.OpenEx(connect, 0))
        return false;
    CTable table;
    if (!table.CreateFromQuery(kBranchServerListSql, &database, nullptr, true))
        return false;
    const int count = table.GetRecCount();
    // Storing null makes the next FindBranchServer try a load again.
    if (count <= 0) {
        SetList(nullptr);
        return false;
    }
    auto list = std::make_shared<ServerList>();
    list->reserve(static_cast<size_t>(count));
    for (int i = table.GoTop(); i < count; i = table.Skip(1)) {
        const CString idle = table.GetFieldText(3);
        auto entry = std::make_unique<CBranchServer>(table.GetFieldText(0).GetText(), table.GetFieldText(1).GetText(),
                                                     table.GetFieldText(2).GetText(), std::atoi(idle.GetText()));
        // Codes are compared whole, so padding blanks from the database would keep a branch from
        // being found.
        entry->m_code.TrimLeft();
        entry->m_code.TrimRight();
        list->push_back(std::move(entry));
    }
    SetList(std::move(list));
    return true;
}

bool FindBranchServer(const char* code, const char* connect, BranchServerInfo& info)
{
    auto list = CurrentList();
    if (!list || list->empty()) {
        // Say two sessions both read 4 here. The first takes the lock, loads and raises the count
        // to 5; the second then gets the lock, sees 5 instead of 4 and skips its own load. The
        // count rises after a failed load too, so waiting sessions share that failure, while a
        // later call starts from 5 and tries again.
        const uint64_t before = g_loads.load();
        std::lock_guard<std::mutex> loading(g_loadLock);
        // A load that ended while this session waited counts for it too.
        if (g_loads.load() == before) {
            LoadBranchServers(connect);
            ++g_loads;
        }
        list = CurrentList();
        if (!list || list->empty())
            return false;
    }
    for (const auto& entry : *list) {
        if (entry->m_code.CompareNoCase(code) != 0)
            continue;
        // The first entry with the code decides: without a host or port the search ends here, and
        // later duplicates are not tried.
        if (entry->m_host.IsBlank() || entry->m_port == 0)
            return false;
        info.code = entry->m_code;
        info.host = entry->m_host;
        info.port = entry->m_port;
        info.idleTimeout = entry->m_idleTimeout;
        return true;
    }
    return false;
}

// --- routing of the sessions ---

CTDMClient* CTDMClient::GetBranchClient(const char* branchCode)
{
    BranchServerInfo server;
    if (!branchCode || !FindBranchServer(branchCode, m_connect, server))
        return nullptr;
    for (CTDMClient* child : m_children) {
        if (child->m_peerBranchCode.CompareNoCase(branchCode) != 0)
            continue;
        // A dropped child is connected again with the host and port now in the list, which may
        // differ from those it was opened with. If that fails it stays among the children for the
        // next attempt.
        if (!child->IsConnected()) {
            child->m_host = server.host;
            child->m_port = static_cast<uint16_t>(server.port);
            if (!child->Connect())
                return nullptr;
        }
        return child;
    }
    auto* child = new CTDMClient(m_logFileName, this);
    child->m_sessionId = m_sessionId;
    child->m_port = static_cast<uint16_t>(server.port);
    child->m_host = server.host;
    child->m_idleTimeout = server.idleTimeout;
    child->m_connect = m_connect;
    child->m_peerBranchCode = branchCode;
    child->m_keepAliveMs = m_keepAliveMs;
    // Only a connected child joins m_children, so a failed one must be deleted here.
    if (!child->Connect()) {
        delete child;
        return nullptr;
    }
    m_children.push_back(child);
    return child;
}

bool CTDMClient::ForwardToBranch(CTDMPacket& packet)
{
    CTDMClient* child = GetBranchClient(packet.m_recipient);
    return child && child->SendPacket(packet);
}

void CTDMClient::FreeChildClients()
{
    std::vector<CTDMClient*> children;
    // The list is emptied before the first delete, so m_children holds no pointer to a child that
    // is already gone.
    children.swap(m_children);
    for (CTDMClient* child : children)
        delete child;
}
