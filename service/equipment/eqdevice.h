// EQDeviceEntry: one cash register or scale of a download or upload run,
// with the completion its job signals and the job itself. A worker keeps
// an array of entries; each job works on a copy of the entry's texts.
//
// EQJobCounter lets a worker wait for every job of its run: each entry's
// completion is attached to the counter, and signalling it (once) counts
// the job as ended, however many jobs there are.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/text/cstring.h"
#include "core/workers/basethread.h"

class EQJobCounter {
public:
    // Expects n more jobs.
    void Add(int32_t n);
    // One job ended.
    void Done();
    // Waits until every job expected has ended, or ms have passed (INFINITE:
    // no limit); true when none is left.
    bool Wait(DWORD ms);
    int32_t GetPending() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    int32_t m_pending = 0;
};

// A manual-reset completion: unsignalled when made, signalled once by the
// job when it ends (later signals change nothing).
class EQCompletion {
public:
    explicit EQCompletion(EQJobCounter* counter = nullptr) : m_counter(counter) {}
    void Signal();
    bool IsSignalled() const;
    // Waits up to ms (INFINITE: no limit); true when signalled.
    bool Wait(DWORD ms);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled = false;
    EQJobCounter* m_counter;  // not owned
};

struct EQDeviceEntry {
    EQDeviceEntry() = default;
    // Stops and deletes the jobs (download job first) before the texts go.
    ~EQDeviceEntry();
    EQDeviceEntry(const EQDeviceEntry&) = delete;
    EQDeviceEntry& operator=(const EQDeviceEntry&) = delete;

    bool fileFlag = false;                         // f_fileflag (upload)
    bool checkDone = false;                        // f_checkdone (upload)
    bool noSaveTrans = false;                      // f_notsavetrans (upload)
    bool odbcMode = false;                         // the entry belongs to the ODBC upload worker
    bool profileMode = false;                      // driven by an equipment profile (always so for downloads)
    CString code;                                  // sprequipment.code
    CString name;                                  // name
    CString type;                                  // type: 'ККМ' or 'ВЕСЫ'
    CString frList;                                // fr_list
    CString warehouse;                             // sklad
    CString cashDeskCode;                          // kskod
    CString externalCode;                          // ex_code
    CString firm;                                  // firm
    CString inputFolder;                           // path_in
    CString flagFilePath;                          // path_flag_in
    CString odbcSource;                            // odbcname
    CString connectString;                         // connectstring
    CString profile;                               // profile (equipment profile code)
    CString exchangeServiceOut;                    // exchangeservice_out
    CString email;                                 // email
    std::unique_ptr<EQCompletion> completion;      // made by the worker
    std::unique_ptr<CBaseProcessing> uploadJob;    // the entry's upload pass
    std::unique_ptr<CBaseProcessing> downloadJob;  // the entry's download job
};
