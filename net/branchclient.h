// The data-management session as the remote client of the branch access
// (branches of connection type 1): a request goes to the branch's
// data-management server and the reply events of the session become the
// reply events the branch access waits on.
//
// InstallTDMBranchClient makes NewBranchClient build this client; a program
// that reaches branches over the network calls it once at start-up.
#pragma once

#include "core/workers/branch.h"

class CTDMClient;

class CTDMBranchClient : public CBranchRemoteClient {
public:
    CTDMBranchClient();
    ~CTDMBranchClient() override;

    // Connects the session to m_host:m_port; 1 on success, otherwise 0 with
    // the socket error in m_lastError.
    int Connect() override;
    bool IsConnected() const override;
    // Sends the request; the next table image goes into the result table
    // (GetResultTable). False with m_socketError when it cannot be sent.
    bool SendSQL(const char* sql, const char* branch) override;

    CTDMClient& GetSession();

private:
    class Session;
    Session* m_session;
};

void InstallTDMBranchClient();
