// Built-ins of the COM port package: ports of scales, displays and cash
// desk devices opened from a settings text, read without waiting for bytes
// that have not come, written with a time-out.
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_net.h"
#include "script/evaluate.h"

namespace {

CEvalComPort* FindPort(CEvaluate& ev, int32_t handle)
{
    return FindConnection(ev, NetConnectionsOf(ev).comPorts, handle);
}

// COMOPEN(settings text [, log file]): the handle, -1 when the port does
// not open (no message).
bool funcCOMOPEN(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    CString logFile;
    if (argCount == 2 && !TakeText(args[1], &logFile))
        return false;
    CString settings;
    if (!TakeText(args[0], &settings))
        return false;
    CEvalHandleList<CEvalComPort>& list = NetConnectionsOf(ev).comPorts;
    int32_t handle = 0;
    CEvalComPort* port = AddConnection(ev, list, "funcCOMOPEN", &handle);
    if (!port)
        return false;
    if (!port->OpenPort(settings, logFile)) {
        list.Remove(handle);
        (*slot)->SetInt(-1);
        return true;
    }
    (*slot)->SetInt(handle);
    return true;
}

// COMCLOSE(handle).
bool funcCOMCLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return CloseConnection(ev, argCount, slot, NetConnectionsOf(ev).comPorts);
}

// COMREAD(handle [, byte count [, interval in ms]]): the bytes waiting
// (after the interval), all of them for a count of -1.
bool funcCOMREAD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 3) || !args.Pop(ev, argCount))
        return false;
    int32_t count = -1;
    int32_t interval = 0;
    int32_t handle = 0;
    if ((argCount == 3 && !TakeNumber(args[2], &interval)) || (argCount >= 2 && !TakeNumber(args[1], &count)) ||
        !TakeNumber(args[0], &handle))
        return false;
    (*slot)->SetBinary(CBinary());
    if (CEvalComPort* port = FindPort(ev, handle))
        (*slot)->SetBinary(port->ReadBytes(ev, count, interval));
    return true;
}

// COMWRITE(handle, value [, wait in ms]): the bytes written within the
// wait (0 when it was too short: the bytes still go out); W005 with the
// port's error string when the write fails.
bool funcCOMWRITE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount))
        return false;
    int32_t wait = 0;
    int32_t handle = 0;
    if ((argCount == 3 && !TakeNumber(args[2], &wait)) || !TakeNumber(args[0], &handle))
        return false;
    const CBinary bytes = args[1]->GetBytes();
    (*slot)->SetInt(0);
    CEvalComPort* port = FindPort(ev, handle);
    if (!port)
        return true;
    int32_t written = 0;
    if (!port->WriteBytes(bytes, wait, &written))
        ev.ReportErrorAt("W005", true, port->GetErrorString(), nullptr);
    else
        (*slot)->SetInt(written);
    return true;
}

constexpr BuiltinRow kComPortRows[] = {
    {256, funcCOMOPEN},
    {257, funcCOMCLOSE},
    {258, funcCOMREAD},
    {259, funcCOMWRITE},
};

}  // namespace

std::span<const BuiltinRow> ComPortBuiltinRows()
{
    return kComPortRows;
}
