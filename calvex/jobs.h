// The job tables of the exchange entry points: exchange jobs, transport
// jobs (a mail part and an FTP part, each run by a thread of its own) and
// mail server slots. The entry points that fill them are not built yet;
// the library builds the tables and tears them down at unload.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// The argument block of a scheduled exchange step: an integer and a copy of
// a text in a zeroed block of the text's length plus one.
struct ExchangeStepArgs {
    int32_t value = 0;
    char* text = nullptr;
    ~ExchangeStepArgs();
    // False, storing nothing else, when the block cannot be had.
    bool Init(int32_t n, const char* source);
};

struct ExchangeJob {
    CString strings[9];
    CString GetFileText() const { return strings[0]; }
};

struct TransportMailPart {
    CString strings[3];
};

struct TransportFtpPart {
    CString strings[6];
};

struct TransportJob {
    TransportMailPart mail;
    TransportFtpPart ftp;
    std::thread thread;                // ends when the stop event is set
    std::atomic<bool> running{false};  // set by the thread while it works
    CString strings[5];
    ~TransportJob();
};

struct MailServerSlot {
    CString strings[2];
};

struct CJobTables {
    std::vector<ExchangeJob*> exchange;
    std::vector<TransportJob*> transport;
    std::vector<MailServerSlot*> mail;
    // Joins the transport threads (they end on the stop event), waiting at
    // most waitMs for all of them; threads still running are detached and
    // their records kept, so that nothing frees what they use. Then frees
    // every record that no thread uses.
    void Clear(uint32_t waitMs);
};
