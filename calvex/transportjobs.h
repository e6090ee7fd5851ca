// The transport job table shared by the FTP jobs and its accessors: a slot
// search under the state's lock and the lookup of a job by its index.
#pragma once

#include <cstdint>

#include "calvex/jobs.h"

// Stores the job in a new or empty element of the table; its index, or -1
// (the job is then not stored).
int32_t StoreTransportJob(TransportJob* job);
// The job at an index, or null; the caller holds the state's lock.
TransportJob* TransportJobAt(int32_t index);

// The package delivery's FTP variant as an FTP put job (no owner window);
// installed while the library is ready.
int32_t StartPackageFtpJob(const char* connect, const char* host, const char* user, const char* password,
                           const char* local, const char* folder, const char* name);
