// Built-ins of the sockets package: raw TCP connections that send the
// bytes of values and receive bytes as values of a chosen type.
#include <cstring>
#include <memory>

#include "core/text/charclass.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_net.h"
#include "script/evaluate.h"

namespace {

// The wait when a script gives no fourth argument: 10 seconds.
constexpr int32_t kReceiveTimeoutMs = 10000;
constexpr int32_t kDefaultConnectPort = 0;

// SOCKETCONNECT(server text or socket number [, port [, log flag or log
// file name]]): the socket id, or -1 with the error variables set.
bool funcSOCKETCONNECT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    // The handlers here write into the value *slot already points at, so the caller must supply
    // one.
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 3) || !args.Pop(ev, argCount))
        return false;
    bool log = false;
    CString logName;
    if (argCount == 3) {
        // A text names the log and switches logging on, even when it is empty; a logical only
        // switches it, leaving the name empty. Other types fail the call.
        if (args[2]->IsString()) {
            logName = args[2]->GetText();
            log = true;
        } else if (args[2]->IsLogical()) {
            log = args[2]->IsTrue();
        } else {
            return false;
        }
    }
    // Only the connect by server text uses the port and the log name; attaching to a socket number
    // ignores both.
    const int32_t port = argCount >= 2 ? args[1]->GetInt() : kDefaultConnectPort;
    // Owned here until AddSocket takes it over, so each early return destroys the object.
    std::unique_ptr<CSocketConnection> socket(TryNew<CSocketConnection>());
    if (!socket) {
        ev.ReportErrorAt("F003", false, "funcSOCKETCONNECT(new CSocketConnection)", nullptr);
        return false;
    }
    const bool connected = args[0]->IsString() ? ConnectTcpSocket(socket.get(), args[0]->GetText(), port, log, logName)
                                               : AttachTcpSocket(socket.get(), args[0]->GetInt(), log);
    // A refused connection is a result and not a failed call: the script gets -1 and reads the
    // reason. The error text is fetched while the socket object still exists.
    if (!connected) {
        ev.SetErrorVariables(-1, "", socket->GetErrorText());
        (*slot)->SetInt(-1);
        return true;
    }
    (*slot)->SetInt(NetConnectionsOf(ev).AddSocket(std::move(socket)));
    return true;
}

// SOCKETSEND(socket id, value [, byte count]): true when the bytes went out.
bool funcSOCKETSEND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount))
        return false;
    // Stands for no limit, since the smaller of this and the value's size is what gets sent.
    uint32_t count = UINT32_MAX;
    if (argCount == 3) {
        int32_t n = 0;
        if (!TakeNumber(args[2], &n))
            return false;
        count = static_cast<uint32_t>(n);  // a negative count sends everything
    }
    // A value without a byte form fails the call before the socket is looked up.
    if (!HasByteForm(*args[1]))
        return false;
    const CBinary bytes = args[1]->GetBytes();
    int32_t id = 0;
    if (!TakeNumber(args[0], &id))
        return false;
    (*slot)->SetLogical(0);
    CSocketConnection* socket = NetConnectionsOf(ev).GetSocket(id);
    // An unknown or invalid socket is reported, yet the call succeeds with the false value set
    // above.
    if (!socket || !socket->IsValid()) {
        ev.ReportErrorAt("E003", false, "SocketSend - указано неправильное соединение.", nullptr);
        return true;
    }
    const uint32_t size = static_cast<uint32_t>(bytes.GetLength());
    // Compared unsigned: for a 10-byte value, a count of 3 sends 3 bytes, 0 sends none, and -1
    // becomes 4294967295 and sends all 10.
    const int32_t n = static_cast<int32_t>(count < size ? count : size);
    // Gives Write a real address when there is nothing to send.
    static const uint8_t kNothing = 0;
    if (socket->Write(n > 0 ? bytes.GetData() : &kNothing, n))
        (*slot)->SetLogical(1);
    else
        ev.SetErrorVariables(-1, "", socket->GetErrorText());
    return true;
}

// The received bytes as a value of the type letter; bytes a type needs
// that did not arrive read as zero. False for a letter outside the table.
bool SetReceivedValue(CEvalValue* result, char letter, const uint8_t* data, int32_t length)
{
    // Zero-filled, then given at most the first 8 bytes, so the fixed-size types below never read
    // past what arrived. With 2 bytes received, 'I' takes them and two zeros; with 12 received,
    // 'F' ignores the last 4.
    uint8_t fixed[8] = {};
    std::memcpy(fixed, data, static_cast<size_t>(length < 8 ? (length > 0 ? length : 0) : 8));
    switch (letter) {
    case 'B': result->SetBytes(data, length); return true;
    case 'S': {
        // The text ends at the first NUL or at length, as the data need not hold a terminator:
        // "ab", NUL, "cd" gives "ab".
        const int32_t n =
            static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(length)));
        CString text;
        text.AssignBytes(reinterpret_cast<const char*>(data), n);
        result->SetCString(text);
        return true;
    }
    case 'I': {
        int32_t n = 0;
        // Copied in the machine's own byte order; numbers sent in network order are not swapped.
        std::memcpy(&n, fixed, 4);
        result->SetInt(n);
        return true;
    }
    case 'F': {
        double x = 0;
        std::memcpy(&x, fixed, 8);
        result->SetDouble(x);
        return true;
    }
    // Eight bytes: the date first, then the milliseconds.
    case 'D': {
        uint32_t date = 0;
        int32_t ms = 0;
        std::memcpy(&date, fixed, 4);
        std::memcpy(&ms, fixed + 4, 4);
        result->SetDate(date, ms);
        return true;
    }
    // Only the first byte counts, so the bytes 0, 1 give false.
    case 'L': result->SetLogical(fixed[0] != 0 ? 1 : 0); return true;
    default: return false;
    }
}

// SOCKETRECIEVE(socket id, byte count or terminator [, type letter [,
// time-out in ms]]): the bytes received as a value of the type, false when
// nothing could be read.
bool funcSOCKETRECIEVE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !args.Pop(ev, argCount))
        return false;
    int32_t timeout = kReceiveTimeoutMs;
    if (argCount == 4 && !TakeNumber(args[3], &timeout))
        return false;
    CString letterText("B");
    if (argCount >= 3 && !TakeText(args[2], &letterText))
        return false;
    CString terminator;
    int32_t count = 0;
    // The type of the second argument picks the mode: a text reads up to that terminator, a number
    // reads that many bytes.
    if (args[1]->IsString())
        terminator = args[1]->GetText();
    else if (!TakeNumber(args[1], &count))
        return false;
    int32_t id = 0;
    if (!TakeNumber(args[0], &id))
        return false;
    // Runs after the argument checks, so a call refused above leaves the earlier error variables
    // in place.
    ev.ResetErrorVariables();
    (*slot)->SetLogical(0);
    CSocketConnection* socket = NetConnectionsOf(ev).GetSocket(id);
    // An empty terminator leaves count at 0, so it is refused here together with zero and negative
    // counts.
    if (!socket || !socket->IsValid() || (terminator.IsEmpty() && count <= 0)) {
        ev.ReportErrorAt("E003", false, "SocketRecieve - указано неправильное соединение или длина получаемых данных.",
                         nullptr);
        return true;
    }
    CReceiveBuffer buffer;
    // ReadUntil signals failure with a negative number, so 0 is still a success.
    const bool ok = terminator.IsEmpty() ? socket->Read(&buffer, count, timeout)
                                         : socket->ReadUntil(&buffer, terminator, terminator.GetLength(), timeout) >= 0;
    if (!ok) {
        ev.ReportErrorAt("E019", false, CString("SocketRecieve ") + socket->GetErrorText(), nullptr);
        return true;
    }
    // Only the first letter matters, in either case. An empty text gives NUL, which no type
    // matches, so it ends in the wrong-type report below.
    const char letter = letterText.IsEmpty() ? '\0' : ToUpperChar(static_cast<unsigned char>(letterText.GetText()[0]));
    // Stands in for a buffer without data, because memcpy needs a valid pointer even for zero
    // bytes.
    static const uint8_t kNothing = 0;
    if (!SetReceivedValue(*slot, letter, buffer.data ? buffer.data : &kNothing, buffer.used)) {
        (*slot)->SetLogical(0);
        ev.ReportErrorAt("E019", false, CString("SocketRecieve указан неправильный тип данных: ") + CString(letter),
                         nullptr);
    }
    return true;
}

// SOCKETCLOSE(socket id): true, whether or not the id named a socket.
bool funcSOCKETCLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    int32_t id = 0;
    if (argCount != 1 || !args.Pop(ev, argCount) || !TakeNumber(args[0], &id))
        return false;
    NetConnectionsOf(ev).RemoveSocket(id);
    (*slot)->SetLogical(1);
    return true;
}

// The registry enters these by id and ignores rows outside its range.
constexpr BuiltinRow kSocketRows[] = {
    {173, funcSOCKETCLOSE},
    {174, funcSOCKETCONNECT},
    {175, funcSOCKETRECIEVE},
    {176, funcSOCKETSEND},
};

}  // namespace

// The span only views the static array above, so it stays valid after the return.
std::span<const BuiltinRow> SocketBuiltinRows()
{
    return kSocketRows;
}
