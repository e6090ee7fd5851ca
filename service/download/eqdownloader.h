// CEQDownloader: the service worker that downloads reference data to cash
// registers and scales. At every download interval the stored download
// event script decides what goes to which devices; the worker makes the
// cycle's six selection tables and its nineteen job tables, has them
// prepared, and starts one download job (CEQProcessDL) per selected device,
// each with its own thread, connection and evaluator; it waits for every
// job before the cycle ends.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/logs/errorlog.h"
#include "core/workers/basethread.h"
#include "script/evaluate.h"
#include "service/download/jobtables.h"
#include "service/equipment/eqdevice.h"
#include "service/equipment/eqprofiles.h"

class CEQDownloader;
class CEQProcessDL;
class CTable;

// The selection tables of a cycle in order.
enum EQSelection : int32_t {
    kSelGoods,
    kSelDiscountSchemes,
    kSelCards,
    kSelClients,
    kSelDiscounts,
    kSelCashiers,
    kSelCount
};
using EQSelectionNames = std::array<CString, kSelCount>;

// The parts of a download that tests replace: the data preparation of a
// cycle and the goods and scale steps of a device job. The service's own
// answers run the worker's and the job's operations.
class EQDownloadSteps {
public:
    virtual ~EQDownloadSteps() = default;
    virtual bool PrepareData(CEQDownloader& worker, const EQSelectionNames& selection);
    virtual bool DownloadGoods(CEQProcessDL& job);
    virtual bool DownloadScales(CEQProcessDL& job);
};

class CEQDownloader : public CBaseProcessing {
public:
    CEQDownloader();
    // Stops the thread and the jobs (joined) before anything they use goes.
    ~CEQDownloader() override;

    // Stores the log file name, logs the start and starts the thread; true.
    bool Start(const char* logFileName);
    // Asks the running jobs to stop as well.
    void CancelWork() override;
    DWORD Run() override;

    // One cycle after the wait (tests call it directly on a started
    // connection): selection tables, event script, devices, job tables,
    // preparation, jobs. False when the thread must end.
    bool RunCycle();
    // The start-up reads (interval, event script, login values); false when
    // one of them failed.
    bool ReadStartValues();
    // Drops the previous cycle's job tables, names and creates new ones and
    // reads the ten switches.
    bool CreateJobTables();
    // Runs one statement batch on the worker's connection; logs the error
    // text (a default when null), the connection's last error and the
    // statement on failure.
    bool ExecuteStep(const char* sql, const char* errorText = nullptr);
    // The data preparation of a cycle: fills the job tables that the
    // cycle's flags ask for from the dictionaries.
    bool PrepareData(const EQSelectionNames& selection);
    // Expands the active discount schemes of the selection into discount
    // objects.
    bool BuildDiscountObjects(const char* schemeSelection);

    // Goods, barcodes, goods folders and characteristics. A blank selection
    // table means no restriction.
    bool ReadGoods(int32_t mode, const char* selection, const char* filter, bool clear);
    bool ReadBarcodes(const char* selection, bool clear);
    bool ReadGoodsFolders(bool skipPruning, bool clear);
    bool ReadAspects(bool clear);
    // Marks the folders that hold items (directly or below) and deletes the
    // others; without keepRoots the top folders go too.
    bool PruneFolders(const char* items, const char* folders, bool keepRoots);

    // Discount rates, conditions, scheme marking and evaluated discounts.
    bool ReadRateFolders(bool clear, CString* tree);
    bool ReadRates(bool clear);
    bool ReadGoodsRates(const char* selection);
    bool ReadConditions(const char* selection, bool clear);
    bool MarkByFilter(const char* reference, const char* table, const char* mark, const char* filter, bool setUsed);
    bool MarkSchemeFolder(const char* folders, const char* items, bool excluded, const char* scheme, int32_t folderIc,
                          int32_t depth, bool folderObjects, bool setUsed);
    bool EvaluateDiscountObjects();
    bool SetObjectVariables(const char* objectCode, bool folder, int32_t identity, int32_t parent, const char* card,
                            const char* client, const char* goods, double cardSaldo, double cardCounter,
                            double clientSaldo, double clientCounter);

    // Cards, clients, their turnover limits and cashiers.
    bool ReadCards(const char* cardSelection, const char* clientSelection, bool clear);
    bool ReadCardFolders(bool skipPruning, bool clear);
    bool ReadClients(const char* selection, bool clear);
    bool ReadClientFolders(bool skipPruning, bool clear);
    bool LimitCardsByTurnover(const char* scheme, const char* discount);
    bool LimitClientsByTurnover(const char* scheme, const char* discount);
    bool ReadCashiers(const char* selection);

    // The suitable tree of a dictionary object code; a failed query is
    // logged as a message (errorText, its error, the query) and gives false.
    bool ReadSuitableTree(const char* objectCode, const char* errorText, CString* tree);
    // Tests set the flags of a cycle without its event script.
    void SetFlags(const std::array<bool, kFlagCount>& flags) { m_flags = flags; }
    const CString& GetCardTree() const { return m_cardTree; }
    const CString& GetClientTree() const { return m_clientTree; }

    // Drops the job tables of the last cycle (at stop), and the ones a
    // killed process left behind (at start, PostgreSQL only).
    void DropJobTables();
    void SweepLeftJobTables();

    // The instance name (blank: the default instance) names the param rows.
    void SetInstance(const char* instance);
    void SetSteps(std::shared_ptr<EQDownloadSteps> steps) { m_steps = std::move(steps); }
    EQDownloadSteps& Steps() { return *m_steps; }

    CEvaluate& Evaluator() { return m_evaluator; }
    const std::array<CString, kJobTableCount>& JobTables() const { return m_jobTables; }
    const std::array<int32_t, kSwitchCount>& Switches() const { return m_switches; }
    const std::array<bool, kFlagCount>& Flags() const { return m_flags; }
    const CString& GetPrefix() const { return m_prefix; }
    int32_t GetInterval() const { return m_interval; }
    int32_t GetDeviceCount() const;
    // The cycles run so far (for tests and the log).
    int32_t GetCycleCount() const { return m_cycles.load(); }
    int32_t GetCyclesDone() const { return m_cyclesDone.load(); }
    const CString& GetEventScript() const { return m_eventScript; }

    CString m_defaultAccount;
    CString m_defaultViewpoint;
    CString m_workDatabase;
    CString m_loginName;
    CString m_userGroup;
    // Waiting for the database at start: tries and the pause between them.
    int32_t m_connectTries = 100;
    DWORD m_connectPauseMs = 2000;

protected:
    // The evaluator, its error log and the profile scripts follow the
    // worker's connection when it is replaced.
    void ConnectionReplaced() override;

private:
    void FreeDevices();
    bool ReadDevices(const CString& condition);
    void StartJobs();
    void WaitForJobs();
    bool ReadSwitches();

    // The job table of a role.
    const CString& Job(int32_t table) const { return m_jobTables[table]; }
    bool LimitByTurnover(const char* table, const char* alias, const char* turnover, const char* counter,
                         const char* scheme, const char* discount, const char* errorText);
    bool MarkSchemeObject(const CString& objectKind, const CString& mark, const CString& scheme, bool folderObjects,
                          CTable& objects);

    CString m_cardTree;
    CString m_clientTree;
    CString m_instance;
    CString m_prefix = "TDMSUPLOAD";
    int32_t m_interval = 0;
    CString m_eventScript;
    CEvaluate m_evaluator;
    CErrorLog m_errorLog;
    std::unique_ptr<CEQProfileScripts> m_profiles;
    std::shared_ptr<EQDownloadSteps> m_steps;
    std::array<int32_t, kSwitchCount> m_switches{};
    bool m_jobTablesCreated = false;
    std::array<CString, kJobTableCount> m_jobTables;
    std::array<bool, kFlagCount> m_flags{};
    // The devices of the current cycle with their jobs; the lock guards the
    // list against a stop asked from another thread.
    mutable std::mutex m_devicesLock;
    std::vector<std::unique_ptr<EQDeviceEntry>> m_devices;
    std::vector<EQDownloadJobParams> m_jobParams;
    EQJobCounter m_jobCounter;
    std::atomic<int32_t> m_cycles{0};
    std::atomic<int32_t> m_cyclesDone{0};
};
