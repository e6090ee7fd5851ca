// The service program: its main routine, the service main, the control
// handler, the start-up and the service-level log.
//
// The main routine creates the workers in a fixed order, hands the main
// thread to the service control dispatcher and deletes the workers once the
// dispatcher has returned. The start-up reads the registry settings of the
// service instance, builds the connect string and starts the workers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/svcctl.h"
#include "platform/kernel/windef.h"

class CDSServer;
class CEQDownloader;
class CEQSimplerequest;
class CEQUploader;
class CTDMServer;
class CTRMKServer;
class CTShedule;

// The service's workers in the order of their creation, owned here. The
// main routine creates them before the dispatcher runs and deletes them
// (in this order) after it has returned.
struct DunvaneWorkers {
    DunvaneWorkers();
    ~DunvaneWorkers();
    DunvaneWorkers(const DunvaneWorkers&) = delete;
    DunvaneWorkers& operator=(const DunvaneWorkers&) = delete;

    std::unique_ptr<CTDMServer> tdmServer;           // 1 data-management server
    std::unique_ptr<CEQUploader> uploaderFiles;      // 2 cash-register upload from files
    std::unique_ptr<CEQUploader> uploaderOdbc;       // 3 upload from ODBC sources
    std::unique_ptr<CEQUploader> uploaderProfiles;   // 4 upload by profile scripts
    std::unique_ptr<CEQDownloader> downloader;       // 5 equipment download
    std::unique_ptr<CEQSimplerequest> priceChecker;  // 6 price-checker server
    std::unique_ptr<CTShedule> scheduler;            // 7 job scheduler
    std::unique_ptr<CTRMKServer> nodeServer;         // 8 node exchange server
    // One slot per number of DSPORTS: the port given to the slot's port
    // server, 0 for an empty slot, and the slot's server (null for an empty
    // slot).
    std::vector<int32_t> portServerSlots;
    std::vector<std::unique_ptr<CDSServer>> portServers;
};

// The exit code of a process whose start-up failed (bad settings, a port
// that cannot be listened on), so that systemd sees the failure.
constexpr int kDunvaneStartFailedExit = 2;
// The time the workers have to end after the stop control: less than the
// systemd unit's TimeoutStopSec (30 s), so that the service names what did
// not end before systemd kills it. A worker still running then is logged by
// name and the process exits at once with kDunvaneStopTimedOutExit.
constexpr int kDunvaneStopLimitMs = 25000;
constexpr int kDunvaneStopTimedOutExit = 3;

// The process exit code: 0, 1 when the dispatcher cannot start,
// kDunvaneStartFailedExit, or kDunvaneStopTimedOutExit. Files the process creates get mode 0640 at most.
int DunvaneMain(int argc, char** argv);
void DunvaneServiceMain(DWORD argc, LPSTR* argv);
void DunvaneServiceCtrlHandler(DWORD control);
bool DunvaneInitService(DWORD argc, LPSTR* argv);
// Appends the text as one line (no date) to the service log; returns code.
DWORD DunvaneLogEvent(const char* text, DWORD code);

// State of the running process, for the tests and the program's own use.
const DunvaneWorkers& GetDunvaneWorkers();
std::string GetDunvaneLogFileName();
std::string GetDunvaneInstanceName();

// Session limits handed to every accepted connection; the defaults are the
// protocol's (one-second keep-alive cycles, no idle limit). Tests shorten
// the cycle so that idle sessions end quickly.
struct DunvaneSessionLimits {
    DWORD keepAliveMs = 1000;
    int32_t idleTimeout = 0;
};
void SetDunvaneSessionLimits(const DunvaneSessionLimits& limits);
