// CEQSimplerequest: the price-checker server. Price checkers (devices of
// type 'ПРАЙС' in sprequipment) connect on PCPORT, send one scanned
// barcode and get back the goods' name and price, or the text of their
// display expression: in a 93-byte frame followed by the ready frame after
// PCTIMEOUT seconds, or as an ESC-framed text. Every connection is answered
// on a thread of its own (at most m_maxConnections at once); all of them
// use the server's one database connection, whose lock serialises their
// statements.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>

#include "service/host/listeningworker.h"

class CDatabase;
class CEvaluate;

// What one request found (Part of the answer and of the display
// expression's variables).
struct PriceCheckData {
    CString code;
    CString sklad;
    CString expression;
    CString firm;
    CString shortName;
    CString article;
    double price = 0;
    CString expressionText;
};

class CEQSimplerequest : public CListeningWorker {
public:
    CEQSimplerequest();
    ~CEQSimplerequest() override;

    // False with its message for a port of 0 or less; otherwise starts the
    // listener's thread and returns true.
    bool Start(const char* logFileName, int32_t port, int32_t displayTime);
    DWORD Run() override;
    // One connection: one request and its answer.
    void HandleRequest(SOCKET socket, const std::string& peer);

    // The goods code of a barcode: weight-barcode templates first, then the
    // goods barcodes; empty when none is found or a query fails.
    static CString LookupBarcode(const char* barcode, CDatabase* database, const char* logFileName);
    // Everything an answer needs, in order: goods code, device, goods and
    // price, display expression. False when the goods query failed (no
    // answer). The display expression's evaluator joins scripts (when
    // given) while it runs.
    static bool CollectData(const CString& barcode, const std::string& peer, CDatabase* database, PriceCheckData* data,
                            CRunningScripts* scripts = nullptr);
    // One error line to errorlog (and to the log file when one is named).
    static void WriteError(const char* text, CDatabase* database, const char* logFileName);

    // How long a connection may take to send its request.
    DWORD m_receiveTimeoutMs = 10000;

private:
    // The shared connection, reconnected when it does not answer; false
    // when the database cannot be reached.
    bool UseConnection(std::shared_lock<std::shared_mutex>& reader);
    // Sleeps ms in short steps; false when a stop came first.
    bool Pause(DWORD ms);
    static void Send(SOCKET socket, const std::string& bytes);

    int32_t m_displayTime = 0;
    std::shared_mutex m_databaseLock;  // exclusive while the connection is replaced
};
