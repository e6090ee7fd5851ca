#include "net/branchclient.h"

#include <mutex>

#include "net/tdmclient.h"
#include "platform/kernel/sync.h"

// The session passes its reply events on to the branch access's events.
//
// Every request gets exactly one reply, in order. A caller may send a
// request without waiting for its reply (the rollback after an error), so
// replies are counted: only the reply to the latest request reaches the
// caller's events; older ones are passed over.
class CTDMBranchClient::Session : public CTDMClient {
public:
    explicit Session(CTDMBranchClient* owner) : CTDMClient(nullptr, nullptr), m_owner(owner) {}

    // Called before a request goes out.
    void BeginRequest()
    {
        std::lock_guard<std::mutex> lock(m_replyLock);
        ++m_outstanding;
        m_owner->ResetEvents();  // a reply to an older request may have set them
    }
    void CancelRequest()
    {
        std::lock_guard<std::mutex> lock(m_replyLock);
        if (m_outstanding > 0)
            --m_outstanding;
    }

    void OnEvent(int event) override
    {
        int reply = -1;
        switch (event) {
        case kEventTableResult: reply = kTableReceived; break;
        case kEventError:
        case kEventValueResult:  // the branch access asks for tables only
            reply = kErrorReceived;
            break;
        case kEventBye: reply = kConnectionEnded; break;
        default: return;
        }
        {
            std::lock_guard<std::mutex> lock(m_replyLock);
            if (reply == kConnectionEnded) {
                m_outstanding = 0;
            } else {
                if (m_outstanding > 0)
                    --m_outstanding;
                if (m_outstanding > 0)
                    return;  // the reply to an older request
            }
            if (reply == kErrorReceived)
                m_owner->m_replyError = GetErrorText();
        }
        // Nothing more may land in a table the caller lent for this request.
        SetTargetTable(nullptr);
        SetEvent(m_owner->GetReplyEvent(reply));
    }

private:
    CTDMBranchClient* m_owner;
    std::mutex m_replyLock;
    int m_outstanding = 0;
};

CTDMBranchClient::CTDMBranchClient() : m_session(new Session(this)) {}

CTDMBranchClient::~CTDMBranchClient()
{
    // The session's threads call back into this object: they end first.
    if (m_session->IsConnected())
        m_session->Disconnect();
    m_session->Stop(true);
    delete m_session;
}

CTDMClient& CTDMBranchClient::GetSession()
{
    return *m_session;
}

int CTDMBranchClient::Connect()
{
    m_session->m_host = m_host;
    m_session->m_port = m_port;
    m_session->m_peerBranchCode = m_recipient;
    if (m_session->Connect())
        return 1;
    m_lastError = m_session->m_lastError;
    return 0;
}

bool CTDMBranchClient::IsConnected() const
{
    return m_session->IsConnected();
}

bool CTDMBranchClient::SendSQL(const char* sql, const char* branch)
{
    m_session->BeginRequest();
    m_session->ResetEvents();
    m_session->SetTargetTable(GetResultTable());
    if (m_session->SendSQL(sql, branch))
        return true;
    m_session->CancelRequest();
    m_session->SetTargetTable(nullptr);
    m_socketError = m_session->m_lastError;
    return false;
}

namespace {

CBranchRemoteClient* NewTDMBranchClient()
{
    return new CTDMBranchClient;
}

}  // namespace

void InstallTDMBranchClient()
{
    SetBranchClientFactory(&NewTDMBranchClient);
}
