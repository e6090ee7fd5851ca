// CDSServer: the script-driven port server. It listens on one port of
// DSPORTS; every accepted connection runs, on a thread of its own with its
// own database connection and evaluator, the script of the port's profile
// (type "ДСЕРВЕР" in spreqprofiles, its action script in speceqprofiles).
// The script adopts the socket (__SOCKET) with the socket built-ins and
// speaks whatever protocol the port serves; the connection is closed when
// the script ends.
#pragma once

#include <cstdint>

#include "service/host/listeningworker.h"

class CDatabase;

class CDSServer : public CListeningWorker {
public:
    CDSServer(const char* logFileName, int32_t port, const char* connect, const char* instance);
    ~CDSServer() override;

    // False (with its message) for a port below 1; otherwise starts the
    // accept thread and returns true.
    bool Start();
    // Ends the accept loop (seen within a poll step), stops the running
    // scripts and joins their threads.
    int Stop(bool force) override;
    // Binds and serves: 0 after a stop, 1 when the port cannot be opened.
    DWORD Run() override;
    // One accepted connection.
    void ConnectionThread(SOCKET socket);

    // The statement that reads the port's script.
    CString ScriptQuery() const;

private:
    // "<time> <service> Ошибка: text" to the log file and to errorlog.
    void LogConnectionError(CDatabase* database, const CString& text);
};
