// CEQProcessDL: the download job of one device and cycle. It runs on its own
// thread with its own connection and evaluator: the device's initialisation
// and preparation actions, then the steps the cycle's flags ask for (goods,
// cards, clients, discounts, cashiers; a scale only its scale step), and
// hands the produced files to the device's delivery service. It signals its
// completion whatever happens, also when it cannot start.
#pragma once

#include <cstdint>
#include <memory>

#include "core/logs/errorlog.h"
#include "core/workers/basethread.h"
#include "script/evaluate.h"
#include "service/download/jobtables.h"

class CEQProfileScripts;
class EQCompletion;
class EQDownloadSteps;
struct EQActionResult;
struct EQDeviceEntry;

// The device's texts a job works on (a copy of its entry's).
struct EQDeviceTexts {
    CString code, name, type, frList, warehouse, externalCode, firm, inputFolder, flagFilePath, profile,
        exchangeServiceOut, email;
};

class CEQProcessDL : public CBaseProcessing {
public:
    // Copies what it needs of the entry and the parameters (either may be
    // null: the job is then not ready and only signals its completion).
    CEQProcessDL(const char* connect, const EQDeviceEntry* entry, CEQProfileScripts* profiles,
                 const EQDownloadJobParams* params, const char* logFileName, EQDownloadSteps* steps);
    ~CEQProcessDL() override;

    // Connects and starts the thread. False when the job is not ready; no
    // connection or no thread signals the completion at once.
    bool Start();
    // Also asks the evaluator to stop (a looping script ends).
    void CancelWork() override;
    DWORD Run() override;

    // Shared operations of the steps.
    bool RunInitScript();
    bool RunPrepareScript();
    bool RunProfileAction(int32_t action, int32_t errorTextAction);
    bool BuildFrTable();
    // The device context: equipment and КОДОБОРУДОВАНИЯ.
    const CString& DeviceContext() const { return m_deviceContext; }
    // The first row of the device's sprequipment row as variables named by
    // the upper-cased column names.
    bool LoadDeviceVariables();

    // Steps.
    bool DownloadDiscounts(int32_t kind);
    // Goods to a register: a private copy of the goods table with the
    // device's stock, prices, action flags and PLU numbers, offered row by
    // row to the profile.
    bool DownloadGoods();
    // Goods to a scale: as one prepared table or row by row.
    bool DownloadScales();
    bool DownloadCashiers();
    bool DeliverFiles();
    // Delivers the produced files and logs the step's outcome.
    void FinishStep(const char* title);

    CEvaluate& Evaluator() { return m_evaluator; }
    CEQProfileScripts* Profiles() const { return m_profiles; }
    const EQDeviceTexts& Device() const { return m_device; }
    EQDownloadJobParams& Params() { return m_params; }
    const CString& Profile() const { return m_device.profile; }
    int32_t GetResult() const { return m_result; }

private:
    bool RunStartAction(int32_t action, const char* prefix);
    // The goods step's standard sequence after the price preparation;
    // false when the copy cannot be read.
    bool GoodsSequence(const CString& copy);
    // The error text of a failed action, or the fallback naming the device.
    CString ActionError(const EQActionResult& result) const;

    EQDeviceTexts m_device;
    CString m_deviceContext;        // made once: every action runs it
    CEQProfileScripts* m_profiles;  // the worker's
    EQDownloadSteps* m_steps;       // the worker's
    EQDownloadJobParams m_params;
    CEvaluate m_evaluator;
    CErrorLog m_errorLog;
    bool m_ready = false;
    EQCompletion* m_completion = nullptr;  // the entry's
    int32_t m_result = 0;
};
