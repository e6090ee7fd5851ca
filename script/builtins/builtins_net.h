// What the socket, FTP, HTTP and COM port built-ins share: the connection
// lists of the evaluator, the E021 report for a number that names no open
// connection, and reading their arguments.
#pragma once

#include <cstdint>

#include "core/value/evalvalue.h"
#include "script/connections.h"

class CEvaluate;

// E021 "Указан неверный идентификатор соединения '%s'" with the number.
void ReportUnknownConnection(CEvaluate& evaluator, int32_t handle);
// The number of a numeric argument; false for any other type.
bool TakeNumber(const CEvalValue* value, int32_t* out);
// The text of a string argument; false for any other type.
bool TakeText(const CEvalValue* value, CString* out);
