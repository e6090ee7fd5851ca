// The requests of a package on the server: on PostgreSQL a run of requests
// that starts outside any transaction goes in one call (a document's
// transaction with its rows, up to its COMMIT), because such a call commits
// or rolls back as a whole. When it fails, nothing of it stayed, and its
// requests run again one by one so that the failing one is named and what
// ran before it stays as it would have.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "exchange/exchangein.h"
#include "platform/tsql/statementscan.h"

namespace {

// Requests and bytes a batch holds at most before it is sent.
constexpr size_t kBatchRequests = 1000;
constexpr size_t kBatchBytes = size_t{4} << 20;

// Between rendered requests: the line end closes a trailing line comment.
constexpr std::string_view kRequestSeparator = "\n;\n";

}  // namespace

bool CExchangeIN::CanJoinRequests() const
{
    return m_current && m_current->GetDialect() == tsql::Dialect::PostgreSQL && m_current->RunsBatches() &&
           !m_detailedLog;
}

bool& CExchangeIN::InTransaction()
{
    return m_current && m_current == m_copy.get() ? m_copyInTransaction : m_mainInTransaction;
}

bool CExchangeIN::RollBackOpenTransactions()
{
    const bool open = m_mainInTransaction || m_copyInTransaction;
    if (m_mainInTransaction && m_database)
        m_database->ExecuteSQL("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    if (m_copyInTransaction && m_copy)
        m_copy->ExecuteSQL("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    m_mainInTransaction = false;
    m_copyInTransaction = false;
    return open;
}

bool CExchangeIN::RunRequest(const std::string& sql, PackageReadLine* line)
{
    if (m_detailedLog)
        WriteErrorLog(nullptr, m_logFileName, "", "", (sql + "\nGO").c_str(), "");
    PendingRequest request;
    request.sql = sql;
    request.line = m_line;
    if (!CanJoinRequests())
        return FlushBatch() && RunAlone(request);

    tsql::PgScan scan;
    if (line && line->rendered && line->renderedFor == m_current->GetDialect()) {
        request.rendered = std::move(line->renderedText);
        scan = std::move(line->scan);
        request.statements = std::move(line->statements);
        request.shaped = true;
    } else {
        const CString rendered = m_current->RenderSQL(sql.c_str());
        request.rendered.assign(rendered.GetText(), static_cast<size_t>(rendered.GetLength()));
        scan = tsql::ScanPostgres(request.rendered);
    }
    // Joined only when the batch stays one transaction: at most one BEGIN,
    // an END only for the batch's own BEGIN and nothing after it, no other
    // transaction control, and a text that ends where it seems to.
    bool joinable = scan.closed && !InTransaction();
    bool open = m_pendingOpen;
    bool ended = false;
    int effect = scan.closed ? 0 : 1;
    for (const tsql::PgStatement statement : scan.statements) {
        if (ended)
            joinable = false;
        switch (statement) {
        case tsql::PgStatement::Begin:
            joinable = joinable && !open;
            open = true;
            effect = 1;
            break;
        case tsql::PgStatement::End:
            joinable = joinable && open;
            open = false;
            ended = true;
            effect = -1;
            break;
        case tsql::PgStatement::Control:
            joinable = false;
            effect = 1;
            break;
        case tsql::PgStatement::Other: break;
        }
    }
    request.transactionEffect = effect;
    if (!joinable)
        return FlushBatch() && RunAlone(request);
    if (open && !m_pendingOpen)
        m_pendingBegin = m_pending.size();
    m_pendingBytes += request.rendered.size() + kRequestSeparator.size();
    m_pending.push_back(std::move(request));
    m_pendingOpen = open;
    if (ended || m_pending.size() >= kBatchRequests || m_pendingBytes >= kBatchBytes)
        return FlushBatch();
    return true;
}

bool CExchangeIN::FlushBatch()
{
    if (m_pending.empty())
        return true;
    std::vector<PendingRequest> pending;
    pending.swap(m_pending);
    const bool open = m_pendingOpen;
    const size_t begin = m_pendingBegin;
    m_pendingOpen = false;
    m_pendingBytes = 0;
    m_pendingBegin = 0;
    // A transaction left open must not take in the requests before its
    // BEGIN: they go first, on their own.
    if (open && begin > 0)
        return SendRequests(pending.data(), begin, false) &&
               SendRequests(pending.data() + begin, pending.size() - begin, true);
    return SendRequests(pending.data(), pending.size(), open);
}

bool CExchangeIN::SendRequests(const PendingRequest* requests, size_t count, bool leavesOpen)
{
    if (count > 1) {
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i)
            bytes += requests[i].rendered.size() + kRequestSeparator.size();
        std::string text;
        text.reserve(bytes);
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += kRequestSeparator;
            text += WithPreparedShapes(requests[i].rendered, requests[i].shaped ? &requests[i].statements : nullptr);
        }
        if (m_current && m_current->ExecuteRendered(text.c_str())) {
            InTransaction() = leavesOpen;
            return true;
        }
        // The requests ran as one transaction, which the failure ended; they
        // run again one by one as written.
        Execute("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
        InTransaction() = false;
        StopPreparedShapes();
    }
    const int reading = m_line;
    for (size_t i = 0; i < count; ++i) {
        m_line = requests[i].line;
        if (!RunAlone(requests[i]))
            return false;
    }
    m_line = reading;
    return true;
}

bool CExchangeIN::RunAlone(const PendingRequest& request)
{
    const bool ran = request.rendered.empty()
                         ? Execute(request.sql)
                         : m_current && m_current->ExecuteRendered(request.rendered.c_str(), request.sql.c_str());
    if (!ran) {
        const CString detail = LastSqlDetail();
        Execute("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
        InTransaction() = false;
        return LogError(-4, detail);
    }
    if (request.transactionEffect > 0)
        InTransaction() = true;
    else if (request.transactionEffect < 0)
        InTransaction() = false;
    return true;
}
