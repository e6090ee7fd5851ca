// CEQProcessKKM: one upload pass for one cash register, on its own thread
// and connection. By the worker's mode it reads the register's transaction
// file, its Frontol database over ODBC, or its equipment profile's
// scripts; the Frontol import saves every transaction in frontol__tranzt
// and stages goods lines, payments, clients, cancellations and shift closes
// in the worker's staging table. The pass reports whether it staged data
// and counts itself done on the worker's counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "core/workers/basethread.h"
#include "service/equipment/eqdevice.h"
#include "service/upload/settledfile.h"
#include "service/upload/uploadtypes.h"

class CDatabase;
class CErrorLog;
class CEQProfileScripts;
class CEvaluate;
class CPreparedStatement;
class CTable;
struct FrontolTransaction;

// A fiscal register of the register and the firm it sells for.
struct FiscalRegisterEntry {
    int32_t number = 0;
    CString firm;
};

// The fiscal-register list of a register: fr_list, or when it is empty
// (ex_code, or "0" when that is empty) + ";" + firm; words of identifier
// characters alternate number and firm, up to the first missing number.
std::vector<FiscalRegisterEntry> ParseFiscalRegisters(const char* frList, const char* exCode, const char* firm);

class CEQProcessKKM : public CBaseThread {
public:
    CEQProcessKKM(const char* connect, const EQDeviceEntry& entry, CEQPassCounter* counter, const char* stagingTable,
                  const char* logFileName, const EQDocCodeTable* docCodes, const EQUploadOptions& options);
    // Stops the thread cooperatively (statements cancelled, joined).
    ~CEQProcessKKM() override;

    // Connects and starts the thread; without a connection the pass counts
    // itself done at once. Always true.
    bool Start();
    DWORD Run() override;
    // Cancels statements on both connections of the pass.
    void CancelWork() override;

    // Imports the register's ready transaction file. The file (and its flag
    // file) stay open and locked afterwards: they are given up only by
    // FinishFile, once the posting of what they staged is committed, so that
    // a file whose posting never committed is imported again.
    bool UploadFromFile();
    // After the worker's posting committed: deletes the flag file, or moves
    // the transaction file to its ".bak" name, then writes "@" over the
    // file's first byte and closes it. Nothing when the pass holds no file.
    void FinishFile();
    bool UploadFromOdbc();
    // The register's profile scripts: request the register's data, wait
    // for its answer, take its files one by one; true when every file
    // taken was saved and staged.
    bool UploadByProfile();
    // Moves the lines the profile's actions 245 to 247 put in a local table
    // into frontol__tranzt and the staging table, in one transaction; the
    // register's bookkeeping only moves forward. An empty name: a register
    // that works without files.
    bool StageProfileFile(const char* fileName);
    // The worker's profile-script cache (not owned; shared by the passes).
    void SetProfiles(CEQProfileScripts* profiles) { m_profiles = profiles; }

    // The import of one transaction file read from its start.
    bool ReadTransactionFile(void* fileHandle);
    // The import of one file line, or of every row of a table from the
    // current one (stagingOnly: rows read back from frontol__tranzt).
    bool ImportFrontolLine(const char* line, bool* found, CDateTime* last, int32_t* lastCount);
    // The import of consecutive file lines, as if each went through
    // ImportFrontolLine in turn: saved, looked up and staged in a few
    // statements inside one transaction; when any of them fails, the
    // transaction is rolled back and the lines go one by one.
    bool ImportFrontolLines(const std::vector<CString>& lines, bool* found, CDateTime* last, int32_t* lastCount);
    // How many lines ReadTransactionFile hands to ImportFrontolLines at once.
    size_t m_batchLines = 500;
    // Lines imported one by one after their batch could not go.
    int32_t LinesImportedAlone() const { return m_linesAlone; }
    bool ImportFrontolTable(CTable& table, bool stagingOnly, bool* found, CDateTime* last, int32_t* lastCount);

    CString DocCodeByKind(int32_t kind) const;
    CString FirmByFiscalRegister(int32_t number) const;

    bool HasStagedData() const { return m_staged.load(); }
    const EQDeviceEntry& Register() const { return m_entry; }
    // How long the file pass waits before it looks again at a file written
    // moments ago (tests shorten it).
    uint32_t m_recentMs = 2000;
    uint32_t m_recheckMs = 250;
    // The pause between two polls of a profile register (tests shorten it).
    uint32_t m_pollMs = 1000;

    bool LogError(const char* text);
    bool LogMessage(const char* text);

    // A goods card as the import reads it (found false: no card has the
    // code).
    struct GoodsCard {
        bool found = false;
        CString code;
        CString category;
        CString name;
        CString ed;
        CString kodn;
        CString sklad;
        CString edWeight;
        CString edLitres;
        double weight = 0;
        double litres = 0;
    };
    // The goods of a staged line before the warehouse and firm rules, and
    // the message the lookup gives (a variant no card matches).
    struct StagedGoods {
        CString docCode;
        CString nn;
        CString sCode;
        CString nnname;
        CString ed;
        CString kodn;
        CString sklad;
        CString firm;
        CString message;
    };
    // A step of a batch's staging: a text of statements, or (rows > 0) the
    // prepared INSERT of that many staged lines with their values.
    struct StagingStep {
        CString sql;
        size_t rows = 0;
        std::vector<CString> values;
    };

private:
    // The save step: true and *ident (0 when nothing was saved), or false
    // after a logged error; *skip when the transaction's copy is already
    // posted.
    bool SaveTransaction(const FrontolTransaction& t, int32_t* ident, bool* skip);
    // The stage step of one transaction; false after a failed goods lookup.
    bool StageTransaction(const FrontolTransaction& t, int32_t ident, bool* found);
    bool StageGoodsLine(const FrontolTransaction& t, int32_t ident);
    // The goods of a sold line; false after a logged failed query. Cards
    // and variants are read once per pass.
    bool ResolveGoods(const FrontolTransaction& t, StagedGoods* out);
    bool FindGoodsCard(const CString& nn, GoodsCard* card);
    // Reads the cards of several goods codes in one query.
    bool ReadGoodsCards(const std::vector<CString>& codes);
    // A cheque (fiscal register, number, shift) as the record keeps it.
    using ChequeKey = std::tuple<int32_t, int32_t, int32_t>;
    // The batched import of lines; false (nothing of them kept) when any
    // statement failed or the lines cannot go together.
    bool ImportBatch(const std::vector<CString>& lines, bool* found, CDateTime* last, int32_t* lastCount);
    // The staging statements of a batch's saved transactions (idents: the
    // saved copies' identities, 0 for none), in an order of the same
    // effect, as texts of several statements each to run in turn, and the
    // cheques whose lines they insert; false after a failed goods lookup.
    bool StagingBatch(const std::vector<const FrontolTransaction*>& ts, const std::vector<int32_t>& idents,
                      std::vector<StagingStep>* batch, bool* anyGoods, std::set<ChequeKey>* stagedCheques);
    // Statement texts: the saved copy's INSERT up to VALUES and one row of
    // it; the staging INSERT's column list and one row; the statement of a
    // transaction that is no goods line (empty when it changes nothing).
    static CString SaveInsertHead();
    CString SaveValues(const FrontolTransaction& t) const;
    // The values of that row as texts, added to *out (a row's parameters
    // of the prepared INSERT), and the INSERT of rows rows of parameters.
    void SaveParameters(const FrontolTransaction& t, std::vector<CString>* out) const;
    static CString SaveInsertSql(size_t rows);
    // Prepared INSERTs by their row count; the one of rows rows (text sql),
    // made on first use; null after a failed preparation.
    using PreparedInserts = std::map<size_t, std::unique_ptr<CPreparedStatement>>;
    CPreparedStatement* PreparedInsert(PreparedInserts* made, const CString& sql, size_t rows);
    CString StagingInsertHead() const;
    // summabn: the line's non-cash amount as SQL text.
    CString StagingValues(const FrontolTransaction& t, int32_t ident, const StagedGoods& goods,
                          const char* summabn = "0") const;
    // The values of that row as texts, added to *out, and the INSERT of
    // rows rows of parameters.
    void StagingParameters(const FrontolTransaction& t, int32_t ident, const StagedGoods& goods, const char* summabn,
                           std::vector<CString>* out) const;
    CString StagingInsertSql(size_t rows) const;
    CString StageStatement(const FrontolTransaction& t) const;
    bool ExecuteLogged(const CString& sql);
    // The first column of the first row as text ("" without a row); false
    // after a logged failure.
    bool QueryText(const CString& sql, CString* out);
    bool UpdateLastRead(const CDateTime& last, int32_t lastCount);
    // Starts the record of the cheques this pass has staged lines of: kept
    // only when the staging table holds no line of the register yet.
    void BeginStagedCheques();
    static ChequeKey ChequeOf(const FrontolTransaction& t);
    // Whether the staging table may hold lines of the cheque.
    bool MayHoldCheque(const ChequeKey& cheque) const;
    void LogSkippedPosted();

    CString m_connect;
    const EQDeviceEntry& m_entry;  // the worker's, outlives the pass
    CEQPassCounter* m_counter;     // not owned
    CString m_stagingTable;
    CString m_logFileName;
    const EQDocCodeTable* m_docCodes;  // not owned
    EQUploadOptions m_options;

    std::mutex m_connectionLock;  // guards the two pointers against CancelWork
    CDatabase* m_database = nullptr;
    CDatabase* m_frontol = nullptr;
    // The prepared INSERTs of saved copies and of staged lines on
    // m_database.
    PreparedInserts m_saveStatements;
    PreparedInserts m_stageStatements;
    std::vector<FiscalRegisterEntry> m_fiscalRegisters;
    bool m_fiscalListFailed = false;
    std::atomic<bool> m_staged{false};
    // The file the pass imported and its flag file, held until FinishFile.
    CSettledFile m_file;
    CSettledFile m_flag;
    bool m_counted = false;
    int32_t m_skippedPosted = 0;
    std::map<std::string, GoodsCard> m_cards;       // by trimmed maincode
    std::map<std::string, StagedGoods> m_variants;  // by kind, code and aspect values
    // While a batch runs, messages and errors wait here: a batch that
    // fails is done again line by line, which gives them anew.
    bool m_holdLog = false;
    int32_t m_linesAlone = 0;
    std::vector<CString> m_heldMessages;
    // The cheques of the lines this pass has put in the staging table, while
    // m_chequesKnown: payments and cancellations of other cheques find no
    // line there and need no statement.
    bool m_chequesKnown = false;
    std::set<ChequeKey> m_stagedCheques;
    CEQProfileScripts* m_profiles = nullptr;  // the worker's
    std::unique_ptr<CErrorLog> m_errors;
    std::unique_ptr<CEvaluate> m_evaluator;
};
