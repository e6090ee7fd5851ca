// What the socket, FTP, HTTP and COM port built-ins share: the connection
// lists of the evaluator, the E021 report for a number that names no open
// connection, and reading their arguments.
#pragma once

#include <cstdint>

#include "core/value/evalvalue.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/net_connections.h"
#include "script/evaluate.h"

// E021 "Указан неверный идентификатор соединения '%s'" with the number.
void ReportUnknownConnection(CEvaluate& evaluator, int32_t handle);

// The object of a handle in a list; null after E021.
template <class T>
T* FindConnection(CEvaluate& evaluator, CEvalHandleList<T>& list, int32_t handle)
{
    T* item = list.Get(handle);
    if (!item)
        ReportUnknownConnection(evaluator, handle);
    return item;
}

// A new object in the list with its handle; null after F003 "what" when it
// cannot be made.
template <class T>
T* AddConnection(CEvaluate& evaluator, CEvalHandleList<T>& list, const char* what, int32_t* handle)
{
    *handle = list.Add();
    T* item = list.Get(*handle);
    if (!item)
        evaluator.ReportErrorAt("F003", false, what, nullptr);
    return item;
}

// The close built-ins (handle): true when the handle named an object, which
// is now closed and gone; false after E021.
template <class T>
bool CloseConnection(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, CEvalHandleList<T>& list)
{
    CBuiltinArgs args;
    int32_t handle = 0;
    if (argCount != 1 || !args.Pop(evaluator, argCount) || !TakeNumber(args[0], &handle))
        return false;
    (*slot)->SetLogical(0);
    if (FindConnection(evaluator, list, handle)) {
        list.Remove(handle);
        (*slot)->SetLogical(1);
    }
    return true;
}
