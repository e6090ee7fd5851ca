// What an upload worker hands to the pass of each register besides its
// device entry (service/equipment/eqdevice.h): the document-code table,
// the cycle's options, and the counter on which the worker waits for the
// passes of a cycle.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/text/cstring.h"

// The worker's mode: where its registers' transactions come from.
enum class EQUploadMode { Files, Odbc, Profiles };

struct EQDeviceEntry;

// The worker mode a register's entry belongs to.
EQUploadMode UploadModeOf(const EQDeviceEntry& entry);

// A document code and the Frontol document kind that maps to it (-1: none).
struct EQDocCodeEntry {
    CString code;
    int32_t kind = -1;
};
// "008" (sales), then the codes whose kinds TDMSUPLOAD_DOCCODE1 to 5 set.
using EQDocCodeTable = std::array<EQDocCodeEntry, 6>;
EQDocCodeTable MakeDocCodeTable();

// The per-cycle switches of the parameter rows.
struct EQUploadOptions {
    bool byKkm = false;
    bool byKs = false;
    bool byFr = false;
    bool gSklad = false;  // warehouse from the goods group
    bool gFirm = false;   // firm from the goods group
    bool date61 = false;  // shift-close date from transaction 61
    bool date63 = false;  // shift-close date from transaction 63
    int32_t timeoutWait = 0;
};

// The passes of a cycle still running. Each pass calls Done exactly once.
class CEQPassCounter {
public:
    void Reset(int32_t count);
    void Done();
    // Waits up to ms for the count to reach 0; true when it has.
    bool WaitAll(uint32_t ms);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int32_t m_running = 0;
};
