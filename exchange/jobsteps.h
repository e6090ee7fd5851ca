// The exchange job steps that scripts call as external library functions
// (the scheduler's jobs above all): EV_EXCHANGEOUT unloads a branch's
// package by its rule, EV_EXCHANGEIN loads a package; EV_EXCHANGESEND and
// EV_EXCHANGEDELIVER send and receive packages by the delivery services
// (mail and FTP) that a target names. Each runs on the
// calling thread over the caller's ODBC connection and shows its progress
// in the caller's `jobslist` row (the unload and load steps at most one
// row per 2-second tick of a ticker thread that all running steps of the
// process share, the delivery steps on every report), then the final row. Every step returns 1; its result text tells
// what happened. The extension library and the service program both export them.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"
#include "script/objects/dllexchange.h"

class CDatabase;

#define TAVRO_STEP_EXPORT __attribute__((visibility("default")))

extern "C" {
TAVRO_STEP_EXPORT int32_t EV_EXCHANGEOUT(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result,
                                         TavroDllMessage* message, void* hdbc);
TAVRO_STEP_EXPORT int32_t EV_EXCHANGEIN(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result,
                                        TavroDllMessage* message, void* hdbc);
TAVRO_STEP_EXPORT int32_t EV_EXCHANGESEND(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result,
                                          TavroDllMessage* message, void* hdbc);
TAVRO_STEP_EXPORT int32_t EV_EXCHANGEDELIVER(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result,
                                             TavroDllMessage* message, void* hdbc);
}

namespace jobsteps {

// The argument records of a step: an integer read from the value's first
// four bytes whatever its type; a text only of type 30 with a pointer, a
// logical only of type 11. Positions at or past the count are absent.
class StepArguments {
public:
    StepArguments(const TavroDllRecord* records, int32_t count) : m_records(records), m_count(count) {}
    int32_t Integer(int32_t position) const;
    CString Text(int32_t position) const;
    bool IsText(int32_t position) const;
    bool IsLogical(int32_t position) const;
    bool Logical(int32_t position) const;
    int32_t Count() const { return m_count; }

private:
    const TavroDllRecord* At(int32_t position) const;
    const TavroDllRecord* m_records;
    int32_t m_count;
};

// Replaces the step's result text (type 30, malloc'ed), freeing the one set
// before. A null record is ignored.
void SetStepResult(TavroDllRecord* result, const char* text);
// Sets the step's message record (code and a malloc'ed copy of the text).
void SetStepMessage(TavroDllMessage* message, int32_t code, const char* text);

// The UPDATE of a `jobslist` row's progress: the status text trimmed, cut
// to 2048 characters and its apostrophes doubled, and four counters.
CString JobsListUpdate(int32_t identity, const char* status, int32_t total1, int32_t current1, int32_t total2,
                       int32_t current2);

// A delivery target: branch codes, or (after "EXCODE:" or
// "СПОСОБДОСТАВКИ:") service codes up to the first comma, then for sending
// an optional ", ADDRESS:" or ", АДРЕС:" mail address.
struct DeliveryTarget {
    bool serviceCodes = false;
    CString list;
    CString address;
};
DeliveryTarget ParseDeliveryTarget(const char* text);
// The service selection condition of a target (codes occurring in the
// list, the list escaped as an SQL literal).
CString DeliveryCondition(const DeliveryTarget& target, bool outgoing);
// The progress writer of the delivery steps' mail clients: the `jobslist`
// row of the identity, on every call, under the global lock; context is
// the step's CDatabase.
void WriteTransportJobProgress(int identity, UINT message, int* total1, int* current1, int* total2, int* current2,
                               CString* text, int* result, void* context);

// The ticker the running steps share: a tick every 2 seconds while at
// least one step has joined. The interval is shortened by tests.
void JoinTicker();
void LeaveTicker();
uint32_t CurrentTick();
bool TickerRunning();
void SetTickInterval(uint32_t milliseconds);

}  // namespace jobsteps
