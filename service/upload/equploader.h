// CEQUploader: the service worker that brings the sales of cash registers
// into the product database. One runs per mode (files, ODBC sources,
// equipment profiles). Every interval it rebuilds its staging table,
// selects the registers of its mode, runs one pass per register
// (CEQProcessKKM) on threads of their own, waits for all of them and, when
// a pass staged data, posts the staging table into documents.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/workers/basethread.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/uploadtypes.h"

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
    // Turns the staging table into documents (not built yet: logs and
    // leaves the rows).
    bool PostDocuments();

    EQUploadMode GetMode() const { return m_mode; }
    const CString& GetStagingTable() const { return m_stagingTable; }
    const EQDocCodeTable& GetDocCodes() const { return m_docCodes; }
    const EQUploadOptions& GetOptions() const { return m_options; }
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

private:
    // One cycle: select the registers and start their passes. False when
    // the thread must end (a failed register query).
    bool StartCycle(bool* started);
    // Waits for the cycle's passes; false when a stop came first.
    bool WaitForPasses();
    void StopPasses();
    void DropStagingTable();
    bool ReadInt(const char* suffix, int32_t* out, bool logAsError);

    EQUploadMode m_mode;
    CString m_prefix = "TDMSUPLOAD";
    CString m_stagingTable;
    EQDocCodeTable m_docCodes;
    EQUploadOptions m_options;
    CString m_eventScript;
    std::vector<EQUploadRegister> m_registers;
    std::vector<std::unique_ptr<CEQProcessKKM>> m_passes;
    CEQPassCounter m_counter;
    std::atomic<int32_t> m_completedCycles{0};
    bool m_stagingCreated = false;
};
