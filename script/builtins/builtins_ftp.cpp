// Built-ins of the FTP package. Transfers report no message when they
// fail: the operation yields false (or -1, or ""), and the script asks
// FTPERROR and FTPERRORTEXT.
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_net.h"
#include "script/evaluate.h"

namespace {

// The connection of a handle, or null after E021.
CEvalFtpConnection* FindFtp(CEvaluate& ev, int32_t handle)
{
    // Only the FTP list is searched. HTTP connections sit in a list of their own, so a handle has
    // meaning only for the built-ins of the package that made it.
    return FindConnection(ev, NetConnectionsOf(ev).ftp, handle);
}

// FTPCONNECT(server, user, password [, passive [, port]]): the handle,
// whether the connection was made or not.
bool funcFTPCONNECT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 3, 5) || !args.Pop(ev, argCount))
        return false;
    int32_t port = 0;
    if (argCount == 5 && !TakeNumber(args[4], &port))
        return false;
    bool passive = true;
    // Without the fourth argument the mode stays passive. A text in that place is refused here
    // rather than being judged by IsTrue.
    if (argCount >= 4) {
        if (!args[3]->IsLogical() && !args[3]->IsNumeric())
            return false;
        passive = args[3]->IsTrue();
    }
    CString server, user, password;
    // Every argument is checked before AddConnection runs, so a call with a bad argument leaves no
    // entry in the connection list.
    if (!TakeText(args[0], &server) || !TakeText(args[1], &user) || !TakeText(args[2], &password))
        return false;
    int32_t handle = 0;
    CEvalFtpConnection* connection = AddConnection(ev, NetConnectionsOf(ev).ftp, "funcFTPCONNECT", &handle);
    if (!connection)
        return false;
    // The port travels inside the server text: "host" with 2121 becomes "host:2121". A port that
    // is omitted, zero or negative leaves the text as the script gave it.
    if (port > 0)
        server += CString(":") + IntToString(port);
    connection->ResetError();
    // The outcome is not looked at here. The entry stays in the list even when connecting fails,
    // so that the script can pass the handle to FTPERROR and FTPERRORTEXT; it still has to be
    // given to FTPCLOSE.
    connection->ConnectTo(server, user, password, passive);
    (*slot)->SetInt(handle);
    return true;
}

// FTPCLOSE(handle).
bool funcFTPCLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    // HTTPCLOSE uses the same helper with the HTTP list; the list passed here is what ties the
    // handle to FTP.
    return CloseConnection(ev, argCount, slot, NetConnectionsOf(ev).ftp);
}

// The operations on a handle and text arguments.
enum class FtpOperation { PutFile, GetFile, GetFiles, DeleteFiles, SetDirectory, CreateDirectory, RemoveDirectory };

// texts is the number of text arguments that follow the handle. With texts = 2 the call must have
// exactly 3 arguments: args[0] is the handle, args[1] goes to text[0] and args[2] to text[1].
bool RunTextOperation(CEvaluate& ev, int32_t argCount, CEvalValue** slot, int32_t texts, FtpOperation operation)
{
    CBuiltinArgs args;
    if (argCount != texts + 1 || !args.Pop(ev, argCount))
        return false;
    // The size limits texts to 2; an operation with a third text needs a larger array.
    CString text[2];
    for (int32_t i = 0; i < texts; ++i)
        if (!TakeText(args[i + 1], &text[i]))
            return false;
    int32_t handle = 0;
    if (!TakeNumber(args[0], &handle))
        return false;
    (*slot)->SetLogical(0);
    CEvalFtpConnection* c = FindFtp(ev, handle);
    // An unknown handle has been reported by the lookup, and the slot already holds false, so the
    // built-in ends normally. Returning false is kept for wrong arguments.
    if (!c)
        return true;
    // Clearing the old error first makes a later FTPERROR speak of this operation only.
    c->ResetError();
    bool ok = false;
    // The texts are passed on in the script's order, so PutFile gets the local file first and
    // GetFile the remote name first. The operations with one text never read text[1].
    switch (operation) {
    case FtpOperation::PutFile: ok = c->PutFile(text[0], text[1]); break;
    case FtpOperation::GetFile: ok = c->GetFileAs(text[0], text[1]); break;
    case FtpOperation::GetFiles: ok = c->GetFiles(text[0], text[1]); break;
    case FtpOperation::DeleteFiles: ok = c->DeleteFiles(text[0]); break;
    case FtpOperation::SetDirectory: ok = c->SetCurrentDirectory(text[0]); break;
    case FtpOperation::CreateDirectory: ok = c->CreateDirectory(text[0]); break;
    case FtpOperation::RemoveDirectory: ok = c->RemoveDirectory(text[0]); break;
    }
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// FTPPUTFILE(handle, local file, remote name).
bool funcFTPPUTFILE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 2, FtpOperation::PutFile);
}

// FTPGETFILE(handle, remote name, local file).
bool funcFTPGETFILE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 2, FtpOperation::GetFile);
}

// FTPGETFILEBYTEMPLATE(handle, mask, local folder).
bool funcFTPGETFILEBYTEMPLATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 2, FtpOperation::GetFiles);
}

// FTPDELETEFILE(handle, mask).
bool funcFTPDELETEFILE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 1, FtpOperation::DeleteFiles);
}

// FTPSETCURRENTDIR(handle, directory).
bool funcFTPSETCURRENTDIR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 1, FtpOperation::SetDirectory);
}

// FTPCREATEDIRECTORY(handle, directory).
bool funcFTPCREATEDIRECTORY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 1, FtpOperation::CreateDirectory);
}

// FTPDELETEDIRECTORY(handle, directory).
bool funcFTPDELETEDIRECTORY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunTextOperation(ev, argCount, slot, 1, FtpOperation::RemoveDirectory);
}

// FTPFILESCOUNT(handle [, mask]): the count, -1 on failure.
bool funcFTPFILESCOUNT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    // This mask stands when the script gives none.
    CString mask("*.*");
    if (argCount == 2 && !TakeText(args[1], &mask))
        return false;
    int32_t handle = 0;
    if (!TakeNumber(args[0], &handle))
        return false;
    (*slot)->SetInt(-1);
    CEvalFtpConnection* c = FindFtp(ev, handle);
    if (!c)
        return true;
    c->ResetError();
    // The count is left in the connection and is read only after success; otherwise the -1 set
    // above remains.
    if (c->CountFiles(mask))
        (*slot)->SetInt(c->m_fileCount);
    return true;
}

// FTPGETCURRENTDIR(handle): the server's directory, "" on failure.
bool funcFTPGETCURRENTDIR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    int32_t handle = 0;
    // The order of the tests matters: args[0] may be read only after Pop has filled the arguments.
    if (argCount != 1 || !args.Pop(ev, argCount) || !TakeNumber(args[0], &handle))
        return false;
    (*slot)->SetString("");
    if (CEvalFtpConnection* c = FindFtp(ev, handle)) {
        // This also wipes the error of the operation before it, so a script must ask FTPERROR
        // about that one before asking for the directory.
        c->ResetError();
        (*slot)->SetCString(c->GetCurrentDirectory());
    }
    return true;
}

// FTPERROR(handle): whether the last operation failed.
bool funcFTPERROR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    int32_t handle = 0;
    if (argCount != 1 || !args.Pop(ev, argCount) || !TakeNumber(args[0], &handle))
        return false;
    // There is no ResetError here, unlike in the operations: asking must leave the state intact,
    // so that FTPERRORTEXT can follow and the question can be repeated.
    CEvalFtpConnection* c = FindFtp(ev, handle);
    (*slot)->SetLogical(c && c->HasError() ? 1 : 0);
    return true;
}

// FTPERRORTEXT(handle): the last status text of the connection.
bool funcFTPERRORTEXT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    int32_t handle = 0;
    if (argCount != 1 || !args.Pop(ev, argCount) || !TakeNumber(args[0], &handle))
        return false;
    // As in FTPERROR, the state is only read. An unknown handle gives an empty text.
    CEvalFtpConnection* c = FindFtp(ev, handle);
    (*slot)->SetCString(c ? c->GetErrorText() : CString());
    return true;
}

// Each row pairs a built-in's number with its function, and all the functions share one signature.
// A new built-in of this package needs a row here as well as its function.
constexpr BuiltinRow kFtpRows[] = {
    {234, funcFTPCONNECT},           {235, funcFTPCLOSE},      {236, funcFTPPUTFILE},    {237, funcFTPGETFILE},
    {238, funcFTPGETFILEBYTEMPLATE}, {239, funcFTPDELETEFILE}, {240, funcFTPFILESCOUNT}, {241, funcFTPSETCURRENTDIR},
    {242, funcFTPGETCURRENTDIR},     {243, funcFTPERROR},      {244, funcFTPERRORTEXT},  {245, funcFTPCREATEDIRECTORY},
    {246, funcFTPDELETEDIRECTORY},
};

}  // namespace

std::span<const BuiltinRow> FtpBuiltinRows()
{
    // The span only refers to the table, which has static storage, so it stays valid after the
    // return.
    return kFtpRows;
}
