// CExchangeIN: loads one received exchange package into the database:
// unpacks it, checks every section header against the own database (sender,
// receiver, database version, age), runs the statements of the body,
// applies acknowledgements, keeps the "lastin..." params, writes and sends
// the answer package and moves the received file to ".bak". It also reads
// only the header of a package to describe it, without a database.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/exchangerun.h"
#include "exchange/packagereader.h"

class CExchangeIN : public CExchangeRun {
    CG_DECLARE_DYNAMIC(CExchangeIN)

public:
    // Reads the own branch code and database version (none without a
    // database). mainDatabase is the database the loader returns to.
    CExchangeIN(CDatabase* database, const char* mainDatabase, int jobId);
    ~CExchangeIN() override;

    static const char* GetResultText(int code);

    bool LoadFile(const char* fileName, bool allowMail);
    // The header description of a package; runs no SQL and logs nothing.
    CString GetFileInfo(const char* fileName);
    void SetDetailedLog(bool on) { m_detailedLog = on; }
    bool GetDetailedLog() const { return m_detailedLog; }

    // Unpacks source into target (derived from source when empty).
    bool Decompress(const char* source, const char* target);
    // Key code of a key, emptying the field it will fill.
    int ClassifyKey(const std::string& key);

    bool LogMessage(const char* text);
    bool LogError(int code, const char* detail);
    bool LogException(int code, const char* exceptionText);

    const CString& GetDescription() const { return m_description; }
    const CString& GetBranchCode() const { return m_branchCode; }
    // The database statements run on now: the main one, or the copy after
    // an UPDATE section switched to it.
    CDatabase* CurrentDatabase() const { return m_current; }

private:
    bool ProcessFile(std::FILE* file, bool allowMail);
    bool StartSection();
    bool CheckBranches();
    bool CheckVersion();
    bool CheckAge(const std::string& param);
    bool ApplyAck(bool update);
    void WriteAnswer(bool allowMail, const std::string& answerType);
    bool WriteAnswerLine(std::FILE* file, const char* key, const std::string& value);
    CString CompressAnswer(const char* textFile);
    void FinishAnswer(bool sent);
    void FinishSuccess();

    // Statements on the current connection; "USE name" switches it.
    bool Execute(const std::string& sql);
    // One request of the package: joined to the pending batch where it can
    // be, else run on its own after the batch. False (logged) on a failure.
    // line: the request read ahead, with its text for the server when it
    // was rendered ahead for the current connection's dialect.
    bool RunRequest(const std::string& sql, PackageReadLine* line = nullptr);
    struct PendingRequest;
    // Runs one request by itself; a failure rolls back an open transaction
    // and is logged with the request's line (m_line).
    bool RunAlone(const PendingRequest& request);
    // Sends the pending batch in one call; when it fails (and so changed
    // nothing) its requests run one by one to find and log the failing one.
    bool FlushBatch();
    // Runs requests in one call (one by one after a failure); leavesOpen:
    // they end inside the transaction they opened.
    bool SendRequests(const PendingRequest* requests, size_t count, bool leavesOpen);
    bool CanJoinRequests() const;
    bool& InTransaction();
    // Statements prepared on one connection for the shapes of the requests
    // it ran: a shape seen again is prepared once (outside any transaction)
    // and then run by its name with the literals as arguments, which spares
    // the server parsing and planning it for every row of the package.
    struct PreparedShapes {
        struct Shape {
            int seen = 0;
            std::string name;      // empty: not prepared
            std::string release;   // what drops it
            bool refused = false;  // the server would not prepare it
        };
        std::unordered_map<std::string, Shape> shapes;
        int prepared = 0;
        bool off = false;  // a batch failed: the rest of the load runs as written
    };
    PreparedShapes& Shapes();
    // The shape of key seen once more; null the first time.
    PreparedShapes::Shape* SeenShape(std::string key);
    // Prepares a shape not prepared yet by running make; false when it is not.
    bool MakeShape(PreparedShapes::Shape& shape, const std::string& name, const std::string& make,
                   const std::string& release);
    std::string ShapeName();
    // One statement run by the name of its prepared shape where it can be.
    std::string PreparedStatement(std::string_view statement);
    std::string PreparedStatement(std::string_view statement, bool shaped, const tsql::PgShape& shape);
    // A block run as a call of the function made of its shape where it can
    // be (and that call prepared in turn); any other statement as above.
    std::string PreparedBlock(std::string_view statement, const PackageShapedStatement& shaped);
    // A rendered request with its statements of a prepared shape run by name.
    // shaped: its statements with their shapes worked out already.
    std::string WithPreparedShapes(const std::string& rendered,
                                   const std::vector<PackageShapedStatement>* shaped = nullptr);
    // Drops what was prepared on db (best effort) and forgets it.
    static void ForgetPreparedShapes(CDatabase* db, PreparedShapes& shapes);
    // After a failed batch: what was prepared is dropped and nothing more is.
    void StopPreparedShapes();
    // Rolls back a transaction the package's requests left open on the
    // branch or copy connection; true when there was one.
    bool RollBackOpenTransactions();
    // Only an identifier names a database; detail says why a switch failed.
    bool UseDatabase(const std::string& name, CString& detail);
    bool CreateWorkTables(CDatabase* db);
    bool ReadErrorLogRows(CDatabase* db);
    CString LastSqlDetail() const;
    std::string LineSuffix() const;
    bool ReadLine(std::FILE* file, std::string& line);

    CString m_mainDatabase;
    CString m_branchCode;
    CString m_version;
    CString m_description;

    int m_tableCount = 0;
    std::string m_tableName;
    int m_line = 0;
    int m_total = 0;
    int m_lastKey = 0;
    int m_senderId = 0;
    std::string m_request;
    std::string m_time, m_source, m_destination, m_type, m_period, m_baseVer, m_ruleCode, m_ruleName;

    bool m_answer = false;
    bool m_detailedLog = false;
    bool m_headerComplete = false;
    bool m_infoOnly = false;

    // Requests waiting to be sent together: each with its package line and
    // what it does to the transaction (+1 opens, -1 ends, 0 neither).
    struct PendingRequest {
        std::string sql;
        std::string rendered;  // empty: rendered when run
        bool shaped = false;   // statements holds the shapes of rendered
        std::vector<PackageShapedStatement> statements;
        int line = 0;
        int transactionEffect = 0;
    };
    std::vector<PendingRequest> m_pending;
    size_t m_pendingBytes = 0;
    bool m_pendingOpen = false;  // the batch opened a transaction it has not ended
    size_t m_pendingBegin = 0;   // the request that opened it
    // Whether a transaction may be open on the main or the copy connection
    // (then requests run one by one until it ends).
    bool m_mainInTransaction = false;
    bool m_copyInTransaction = false;
    PreparedShapes m_mainShapes;
    PreparedShapes m_copyShapes;
    int m_loadNumber = 0;  // names this loader's prepared statements apart

    CDatabase* m_current = nullptr;
    std::unique_ptr<CDatabase> m_copy;
    std::string m_copyName;
    PackageLineReader m_lines;
};
