// Service control. A service runs in the foreground of the process that its
// command line starts: "program -s" or "program -sNAME" is the launch of the
// service named after the dispatcher table's entry (with "$NAME" appended
// for a named instance). The dispatcher runs the service main on a thread of
// its own; SIGTERM and SIGINT deliver the STOP control to the registered
// handler; every status change is written as one line to standard error
// (the journal when systemd runs the program). The dispatcher returns once
// the service has reported SERVICE_STOPPED, or once the service main has
// returned without ever reporting SERVICE_RUNNING.
#pragma once

#include "platform/kernel/windef.h"

#define SERVICE_WIN32_OWN_PROCESS 0x00000010u
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020u
#define SERVICE_WIN32 0x00000030u

#define SERVICE_STOPPED 0x00000001u
#define SERVICE_START_PENDING 0x00000002u
#define SERVICE_STOP_PENDING 0x00000003u
#define SERVICE_RUNNING 0x00000004u

#define SERVICE_ACCEPT_STOP 0x00000001u

#define SERVICE_CONTROL_STOP 0x00000001u
#define SERVICE_CONTROL_INTERROGATE 0x00000004u

#ifndef ERROR_SERVICE_ALREADY_RUNNING
#define ERROR_SERVICE_ALREADY_RUNNING 1056L
#endif
#ifndef ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
#define ERROR_FAILED_SERVICE_CONTROLLER_CONNECT 1063L
#endif
#ifndef ERROR_SERVICE_NOT_IN_EXE
#define ERROR_SERVICE_NOT_IN_EXE 1083L
#endif

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

struct SERVICE_STATUS_HANDLE__;
using SERVICE_STATUS_HANDLE = SERVICE_STATUS_HANDLE__*;

using LPSERVICE_MAIN_FUNCTIONA = void (*)(DWORD dwNumServicesArgs, LPSTR* lpServiceArgVectors);
using LPHANDLER_FUNCTION = void (*)(DWORD dwControl);

struct SERVICE_TABLE_ENTRYA {
    LPSTR lpServiceName;
    LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
};

// Runs the first entry of the table (a null name ends the table) when the
// process was launched as a service; otherwise FALSE with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT. A second dispatcher while one runs
// fails with ERROR_SERVICE_ALREADY_RUNNING.
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable);
// Registers the control handler of the running service; null with
// ERROR_SERVICE_NOT_IN_EXE when no dispatcher runs.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc);
// Records the status (logged when the state changes); FALSE with
// ERROR_INVALID_HANDLE for a handle that is not the running service's.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus);

// The launch: when argv[1] begins with "-s", the process is a service and
// the rest of that argument is its instance name (empty for none). Returns
// true in that case. Without such an argument the dispatcher will fail.
bool SetServiceLaunchFromArgs(int argc, char** argv);
// Sets or clears the launch directly (instance null: not launched).
void SetServiceLaunch(const char* instance);

// Delivers a control to the running service's handler, as a signal does.
// False when no dispatcher runs.
bool PostServiceControl(DWORD control);
// The state last reported by the running service (0 when none runs).
DWORD GetReportedServiceState();
