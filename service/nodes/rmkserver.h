// CTRMKServer: the node exchange server. Its own thread accepts online
// connections from other nodes on RMKPORT and hands each to an online
// transfer worker; its exchange thread, once a second, unloads this node's
// data into node files, delivers ready files online (and by mail or FTP),
// fetches files and loads received ones. Other programs ask for an
// immediate pass through the prepare event and see it begin and end
// through the begin and complete events.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/workers/basethread.h"
#include "net/tcplisten.h"
#include "platform/kernel/winsock.h"
#include "service/nodes/noderecord.h"

class CFtpClient;
class CTRMKULClient;
class CDateTime;
class CTable;

class CTRMKServer : public CBaseProcessing {
public:
    CTRMKServer();
    ~CTRMKServer() override;

    // The node exchange settings of the service.
    void Configure(const char* logFileName, int32_t exchangeInterval, int32_t deliveryInterval, const char* ownCode,
                   const char* folder, bool deleteFiles);
    // Ports 1 to 65535 listen on m_listenAddress (blank: every interface);
    // 0 (or a port out of range) gives no listener. The accept loop and the
    // exchange thread start in every case; false only when the address is
    // wrong or the port cannot be bound.
    bool Start(int32_t port);
    // Ends the accept loop and the exchange thread and closes the listener.
    int Stop(bool force) override;
    // Ends the exchange thread: -1 when there is none, else 1.
    int StopExchange(bool force);
    DWORD Run() override;
    void CancelWork() override;

    // The steps of the exchange thread.
    void Exchange();
    void Deliver(bool pendingOnly);
    void TransferOnline();
    bool DeliverFile(const CString& peer, const CString& path);
    bool Receive();
    // Loads the next received file; false when none is left, or when the
    // connection went during a load (the file stays for the next pass).
    bool LoadNextFile();
    // False when the load failed because the connection went: nothing is
    // reported to the sender then.
    bool LoadReceivedFile(const char* path);
    bool SetExchangeDateOut(const CDateTime& date, const char* node);
    // Whether the file's date is newer than the node's last received one
    // (*newer); false when the question failed (reported).
    bool IsNewerThanReceived(const CDateTime& date, const char* node, bool* newer);
    // Logs the failure and sends it to the node as an error node file.
    void ReportNodeError(const char* node, const char* text);
    // Whether no unload for the peer is running.
    bool IsNodeIdle(const char* peer) const { return m_unloads->IsPeerIdle(peer); }
    // Waits until no unload runs (tests).
    void WaitForUnloads() { m_unloads->WaitIdle(); }

    bool IsListening() const { return m_socket != INVALID_SOCKET; }
    int GetBoundPort() const { return m_boundPort; }
    // The address the listener is bound to, dotted; empty without one.
    std::string GetBoundAddress() const;
    // Where RMKPORT is bound and whom it accepts (empty: every client); set
    // before Start. A client outside the list is closed at accept, logged
    // and counted; an accepted peer must name a node of sprexchangenodes
    // (and connect from its address where the row gives one) before any
    // file moves.
    std::string m_listenAddress;
    CClientAllowList m_allowedClients;
    int64_t GetRefusedClients() const { return m_refusedClients.load(); }
    const CString& GetFolder() const { return m_folder; }
    const CString& GetOwnCode() const { return m_ownCode; }
    // Passes run so far (requested and timed).
    int GetPassCount() const { return m_passes.load(); }
    // Poll of the online workers (tests shorten it).
    int32_t m_workerPollMs = 1000;

private:
    void ExchangeThread();
    bool WaitForDatabase(CDatabase*& slot);
    void ReadOwnNode();
    CRMKNodeRecord MakeRecord() const;
    bool QueryNodeList();
    // The nodes a peer may connect as (every node but this one); null
    // when the list cannot be read.
    std::shared_ptr<const std::vector<CKnownNode>> QueryKnownNodes();
    void CloseListener();
    // A query into a local table on the exchange connection; a failure is
    // logged as failPrefix, the error text, " " and the statement.
    bool RunQuery(const CString& sql, CTable& table, const CString& failPrefix);
    // Connects in passive mode to the FTP server of the row's first four
    // columns (host, port, user, password); a failure is logged.
    bool ConnectFtp(CFtpClient& client, CTable& row, const CString& prefix);

    SOCKET m_socket = INVALID_SOCKET;
    int m_boundPort = 0;
    in_addr m_boundAddress{};
    std::atomic<int64_t> m_refusedClients{0};
    CString m_ownCode;
    CString m_serviceIn;
    CString m_serviceOut;
    CString m_folder;
    CString m_incomingMask;
    int32_t m_exchangeInterval = 0;
    int32_t m_deliveryInterval = 0;
    bool m_deleteFiles = false;
    // Tick counts (ms) of the last unload and the last full delivery; -1
    // before the first.
    int64_t m_lastExchange = -1;
    int64_t m_lastDelivery = -1;
    HANDLE m_incomingSearch = nullptr;
    std::thread m_exchangeThread;
    CDatabase* m_exchangeDatabase = nullptr;  // owned
    HANDLE m_exchangeStop = nullptr;          // manual reset: one request ends every wait
    HANDLE m_prepareEvent = nullptr;
    HANDLE m_beginEvent = nullptr;
    HANDLE m_completeEvent = nullptr;
    bool m_noRowsLogged = false;
    std::atomic<int> m_passes{0};
    // The node list of the online transfer, read at the first call and then
    // at every 12th; a failed query leaves the counter, so the next call
    // reads again. Used by the exchange thread only.
    struct OnlineNode {
        CString code;
        CString host;
        int32_t port = 0;
    };
    std::vector<OnlineNode> m_nodeList;
    int m_nodeListCalls = 11;
    std::shared_ptr<CNodeWorkerGroup> m_accepted;
    std::shared_ptr<CNodeWorkerGroup> m_outgoing;
    std::shared_ptr<CNodeWorkerGroup> m_unloads;
    // The load in progress, stopped by a stop request.
    std::atomic<CTRMKULClient*> m_currentLoader{nullptr};
    std::mutex m_loaderLock;
};
