// CEQUploader: the service worker that brings the sales of cash registers
// into the product database. One runs per mode (files, ODBC sources,
// equipment profiles). Every interval it rebuilds its staging table,
// selects the registers of its mode, runs one pass per register
// (CEQProcessKKM) on threads of their own, waits for all of them and, when
// a pass staged data, posts the staging table into documents. A register's
// transaction file is moved away only after that posting committed, so a
// service killed before the commit imports the file again at its next
// cycle: saved copies are replaced, copies already posted are skipped.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/workers/basethread.h"

class CEQProfileScripts;
class CEvaluate;
#include "service/upload/documentgroup.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/uploadtypes.h"

// Seconds a posting spent per statement kind (a benchmark sets it).
struct EQPostingTimes {
    double lineInserts = 0;
    double barcodeQueries = 0;
    double barcodeInserts = 0;
};

class CEQUploader : public CBaseProcessing {
public:
    // Profile set: profile mode; otherwise ODBC mode when odbc is set, else
    // files.
    CEQUploader(bool odbc, bool profile);
    // Stops the passes and the thread cooperatively and drops the staging
    // table.
    ~CEQUploader() override;

    void SetInstance(const char* instance);
    // Stores the log file name, logs the start and starts the thread; true.
    bool Start(const char* logFileName);
    DWORD Run() override;

    // Recreates the staging table and reads the per-cycle parameters.
    bool ReadParameters();
    // Turns the staging table into documents, all of them in one
    // transaction: true when the pass was committed (nothing to post
    // included), false after a logged failure and a rollback. A worker
    // whose posting failed keeps its staged rows for the next cycle (the
    // ODBC and profile workers; the files worker reads its files again).
    bool PostDocuments();
    // The account list of the document kind and the currency code; false
    // after a logged failure.
    bool LoadDocumentDefaults(const char* code);

    // The builders of the document kinds: each fills the header, lines,
    // barcodes and totals of the document just created for the group;
    // false after a logged failure.
    bool FillDocument008(const EQDocumentGroup& group);
    bool FillDocument001(const EQDocumentGroup& group);
    bool FillDocument002(const EQDocumentGroup& group);
    bool FillDocument003(const EQDocumentGroup& group);
    bool FillDocument019(const EQDocumentGroup& group);
    bool FillDocument046(const EQDocumentGroup& group);
    bool FillDocument007(const EQDocumentGroup& group);

    EQUploadMode GetMode() const { return m_mode; }
    const CString& GetStagingTable() const { return m_stagingTable; }
    const EQDocCodeTable& GetDocCodes() const { return m_docCodes; }
    const EQUploadOptions& GetOptions() const { return m_options; }
    const CString& GetAccountList() const { return m_accountList; }
    const CString& GetCurrency() const { return m_currency; }
    // Whether the last posting failed (its rows wait for the next one).
    bool HasUnpostedRows() const { return m_unposted; }
    // Cycles whose passes have all ended.
    int32_t GetCompletedCycles() const { return m_completedCycles.load(); }

    // Waiting for the database at start: tries and the pause between them.
    int32_t m_connectTries = 100;
    DWORD m_connectPauseMs = 2000;
    // The unit of the interval parameter (a second; tests shorten it).
    DWORD m_intervalUnitMs = 1000;
    // Handed to the file passes (see CEQProcessKKM).
    uint32_t m_recentMs = 2000;
    uint32_t m_recheckMs = 250;
    uint32_t m_pollMs = 1000;
    // When set, the posting adds its statement times there.
    EQPostingTimes* m_postingTimes = nullptr;

private:
    // One cycle: select the registers and start their passes. False when
    // the thread must end (a failed register query).
    bool StartCycle(bool* started);
    // After a cycle's posting, files mode: a committed posting lets every
    // pass give up its file (moved or flagged as done); a failed one keeps
    // the files for the next cycle and drops their staged rows, which the
    // files give again.
    void FinishPosting(bool posted);
    // Waits for the cycle's passes; false when a stop came first.
    bool WaitForPasses();
    void StopPasses();
    void DropStagingTable();
    bool ReadInt(const char* suffix, int32_t* out, bool logAsError);
    // The goods builders' shared frame; the kind decides the variations.
    bool FillGoodsDocument(const EQDocumentGroup& group);
    bool FillPackingLines(const EQDocumentGroup& group, const CString& lines);
    bool FillCountedLines(const EQDocumentGroup& group);
    // Inserts a document's lines: the INSERT up to VALUES and one row per
    // line; *idents gets the lines' identities in their order. Logs and
    // returns false when an insert fails or answers fewer identities.
    bool InsertDocumentLines(const CString& head, const std::vector<CString>& rows, std::vector<int32_t>* idents);
    // Runs the barcode query of a document's lines (its rows carry the key
    // columns, kolp and barcode) and inserts the barcode rows of each line,
    // found by the key columns, with the line's identity.
    bool WriteDocumentBarcodes(const EQDocumentGroup& group, const CString& barcodeSql,
                               const std::vector<std::string>& key, const std::vector<EQDocumentLine>& lines,
                               const std::vector<int32_t>& idents, EQBarcodeRows kind);
    // Where the time of a statement kind adds up (null: not measured).
    double* PostingClock(double EQPostingTimes::*kind) const;
    // The identities of the staged rows by the columns that link a
    // document to its imported transactions (see MarkingKey).
    bool ReadStagedIdentities();
    // Kind, day, registers, shift, firm, warehouse and cash desk, as the
    // group's texts are (escaped, trailing blanks cut).
    static std::string MarkingKey(const CString& doccode, int32_t day, const CString& kkmcode, int32_t frCode,
                                  int32_t ksnum, const CString& firm, const CString& sklad, const CString& kskod);
    // One posting step inside the transaction: rolls back on failure.
    bool PostGroup(EQDocumentGroup& group, CEvaluate& evaluator);
    // Runs a statement through a record set; logs and returns false on
    // failure.
    bool RunRecordsetQuery(const CString& sql);
    // Runs a statement; false, with the error text and the failed SQL
    // logged, when the connection reports an error.
    bool ExecuteChecked(const CString& sql);

    EQUploadMode m_mode;
    CString m_prefix = "TDMSUPLOAD";
    CString m_stagingTable;
    EQDocCodeTable m_docCodes;
    EQUploadOptions m_options;
    CString m_eventScript;
    // The registers of the cycle; each pass works on its entry.
    std::vector<std::unique_ptr<EQDeviceEntry>> m_registers;
    std::vector<std::unique_ptr<CEQProcessKKM>> m_passes;
    CEQPassCounter m_counter;
    std::unique_ptr<CEQProfileScripts> m_profiles;
    // The generation of the connection the cache reads through (a pointer
    // would not do: a new connection may take the old one's address).
    uint64_t m_profilesGeneration = 0;
    std::atomic<int32_t> m_completedCycles{0};
    bool m_stagingCreated = false;
    bool m_unposted = false;
    CString m_docCode;
    std::map<std::string, CString> m_stagedIdents;  // by MarkingKey: "1, 2, 3"
    CString m_accountList;
    CString m_currency;
};
