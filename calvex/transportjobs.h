// The transport job table shared by the FTP jobs and its accessors: a slot
// search under the state's lock and the lookup of a job by its index.
#pragma once

#include <cstdint>

#include "calvex/jobs.h"
#include "exchange/packagedelivery.h"

// Stores the job in a new or empty element of the table; its index, or -1
// (the job is then not stored).
int32_t StoreTransportJob(TransportJob* job);
// The job at an index, or null; the caller holds the state's lock.
TransportJob* TransportJobAt(int32_t index);

// Posts a job's progress message to its owner window when that still
// exists: the one poster of the exchange, FTP and mail jobs.
bool PostJobMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A job's own connection, opened with the call's connect string; null for
// an empty string or when it does not open (the clients only log through
// it, so the job goes on without).
CDatabase* OpenJobDatabase(const char* connect);

// Hands a new owner window to a mail job and its client; false for other
// jobs. The caller holds the job's client lock.
bool CalvexMailJobSetOwner(TransportJob& job, HWND window);

// The package delivery's mail variant as a mail send job (no owner window,
// no log): a message to the recipient with the subject, the text and the
// package attached; installed while the library is ready.
int32_t StartPackageMailJob(const PackageMail& mail);

// The package delivery's FTP variant as an FTP put job (no owner window);
// installed while the library is ready.
int32_t StartPackageFtpJob(const char* connect, const char* host, const char* user, const char* password,
                           const char* local, const char* folder, const char* name);
