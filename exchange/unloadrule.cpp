// The unloading runs of the exchange jobs: by rule (the branch group's
// rule, or a copy of the whole database for the branch), by template and
// by SQL request. Each packs the package's text as it writes it (into a
// temporary file only when no packing can start), finishes it into the
// branch's outgoing name and hands it to delivery; a run that
// logged an error on the way packs and delivers nothing.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/files/filepath.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "exchange/dbhelpers.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadrows.h"
#include "platform/kernel/fileapi.h"
#include "script/evaluate.h"

CString OutgoingTextName(const CString& name)
{
    // The extension is that of the file: a "." of a folder does not count.
    const int slash = name.ReverseFind('/');
    const int dot = name.ReverseFind('.');
    if (dot < 0 || dot < slash)
        return name + ".txt";
    return name.Left(dot + 1) + "txt";
}

bool CExchangeOUT::PreparePackage(const char* branch, const char* fileName, CString& textName, CString& tempName)
{
    CString name = fileName ? fileName : "";
    name.TrimLeft();
    name.TrimRight();
    if (name.IsEmpty()) {
        // Without the branch's folder there is no place for the package.
        CString reason;
        if (m_helpers)
            name = m_helpers->NextOutgoingFileName(branch, &reason);
        if (name.IsEmpty())
            return LogError(-1, reason);
    }
    // The name as the file layer opens it, the one shown and stored.
    textName = OutgoingTextName(NameFromNative(PathToNative(name)).c_str());
    // The text goes straight into its packing; a temporary file holds it
    // only when no packing can start.
    tempName.Empty();
    if (OpenPackageText())
        return true;
    tempName = MakeTempFileName();
    return !tempName.IsEmpty() ? OpenPackageFile(tempName) : LogError(-3, "");
}

void CExchangeOUT::DropPackage(const CString& tempName)
{
    ClosePackageFile();
    if (!tempName.IsEmpty())
        std::remove(tempName);
}

CString CExchangeOUT::PackAndDeliver(const char* branch, const CString& textName, const CString& tempName, int sendFlag)
{
    ClosePackageFile();
    const bool textFile = !tempName.IsEmpty();
    // An error logged while the package was written leaves it unpacked:
    // a package with missing rows is never delivered and acknowledged.
    if (m_result < 0) {
        if (textFile)
            std::remove(tempName);
        return CString();
    }
    ExchangePause(ExchangePauseSettings().afterClose);
    const CString packed = textFile ? CompressPackage(tempName, textName) : CompressPackageText(textName);
    if (packed.IsEmpty()) {
        // The text stays for a look; the run ends with the packing's code.
        const int error = errno;
        const int code = m_result;
        LogOsError("Ошибка создания сжатого файла.", error);
        if (code < 0 && code != m_result)
            StoreResult(code);
        return CString();
    }
    ExchangePause(ExchangePauseSettings().afterClose);
    if (textFile && std::remove(tempName) != 0)
        LogOsError("Ошибка удаления файла.", errno);
    FinishNotMailed(DeliverPackage(branch, packed, sendFlag != 0));
    return packed;
}

CString CExchangeOUT::UnloadByRule(const char* branchCode, const char* fileName, bool branchCopy, int periodMode,
                                   const char* periodFrom, const char* periodTo, const char* parameterScript,
                                   int sendFlag)
{
    const CString branch = branchCode ? branchCode : "";
    if (!BeginRun())
        return CString();
    if (!m_database->ExecuteSQL("SET DATEFORMAT DMY")) {
        LogError(-4, CDatabase::GetLastErrorText(m_database) + " " + m_database->GetLastSQL());
        return CString();
    }
    LogMessage("Выгрузка данных. Начало " + ExchangeNow());
    if (!RunParameterScript(parameterScript))
        return CString();
    CString textName, tempName;
    if (!PreparePackage(branch, fileName, textName, tempName))
        return CString();
    bool written;
    if (branchCopy) {
        written = UnloadBranchCopy(branch, periodMode, periodFrom, periodTo);
    } else {
        const CString rule = m_helpers->GetBranchExchangeMode(branch);
        written = UnloadRuleObjects(branch, rule, periodMode, periodFrom, periodTo, true);
    }
    if (!written) {
        DropPackage(tempName);
        if (m_result >= 0)
            StoreResult(-4);
        return CString();
    }
    return PackAndDeliver(branch, textName, tempName, sendFlag);
}

bool CExchangeOUT::RunParameterScript(const char* script)
{
    if (!script || CString(script).IsBlank())
        return true;
    if (!m_evaluator)
        return LogError(-7, "");
    if (!m_evaluator->Execute(script))
        return LogError(-8, script);
    return true;
}

bool CExchangeOUT::UnloadRuleObjects(const char* branchCode, const char* objectSetCode, int periodMode,
                                     const char* periodFrom, const char* periodTo, bool withAcknowledgements)
{
    using unloadrows::Field;
    StoreResult(0);
    if (withAcknowledgements && !WriteAcknowledgements(branchCode))
        return false;
    CString condition;
    if (!WriteRuleHeader(branchCode, false, objectSetCode, periodMode, periodFrom, periodTo, condition) ||
        !WriteItem("TYPE", "COMMAND"))
        return false;
    if (!m_evaluator)
        return LogError(-7, "");
    // The rule's conditions may name the branch; it is given as a value,
    // never compiled from text.
    m_evaluator->SetVariableText("@branch", branchCode ? branchCode : "");
    CTable directories, kinds;
    if (!GetRuleDirectories(directories, objectSetCode, "") || !GetRuleDocuments(kinds, objectSetCode, ""))
        return false;
    SetObjectCount(directories.GetRecCount() + kinds.GetRecCount());
    const CString sprCondition = CString(condition).Replace("$$ProcObjectTableName$$", "sprTable", 1, 0);
    const CString docCondition = CString(condition).Replace("$$ProcObjectTableName$$", "documentTable", 1, 0);
    const CString msgCondition = CString(condition).Replace("$$ProcObjectTableName$$", "msgList", 1, 0);
    const bool fullReload = periodMode == 3;
    if (fullReload && !WriteItem("REQ", "EXECUTE sp_createsprmain"))
        return false;
    int index = 0;
    for (directories.GoTop(); !directories.IsEof(); directories.Skip()) {
        SetCurrentObject(++index);
        SetMessage("Состояние: Обрабатывается справочник " + Field(directories, "name"));
        if (!UnloadDirectory(directories, sprCondition, objectSetCode, fullReload))
            return false;
    }
    for (kinds.GoTop(); !kinds.IsEof(); kinds.Skip()) {
        SetCurrentObject(++index);
        SetMessage("Состояние: Обрабатывается документ " + Field(kinds, "name"));
        if (!UnloadDocumentKind(kinds, docCondition, objectSetCode, fullReload))
            return false;
    }
    if (!UnloadUserMessages(msgCondition, fullReload))
        return false;
    ClosePackageFile();
    return true;
}

CString CExchangeOUT::UnloadByTemplate(const char* branchCode, const char* templateCode, const char* fileName,
                                       const char* parameterScript, int sendFlag)
{
    const CString branch = branchCode ? branchCode : "";
    if (!BeginRun())
        return CString();
    if (!CDatabase::CheckConnection(m_database)) {
        LogError(-2, "");
        return CString();
    }
    if (!m_evaluator) {
        LogError(-7, "");
        return CString();
    }
    CString textName, tempName;
    if (!RunParameterScript(parameterScript) || !PreparePackage(branch, fileName, textName, tempName))
        return CString();
    LogMessage("Выгрузка данных. Начало " + ExchangeNow());
    if (!UnloadRuleObjects(branch, templateCode, 0, "", "", false)) {
        DropPackage(tempName);
        if (m_result >= 0)
            StoreResult(-4);
        return CString();
    }
    const CString packed = PackAndDeliver(branch, textName, tempName, sendFlag);
    if (!packed.IsEmpty())
        m_helpers->SetBranchColumn(branch, "lastsentfile", packed);
    return packed;
}

CString CExchangeOUT::UnloadBySql(const char* branchCode, const char* fileName, const char* sqlText, int sendFlag)
{
    const CString branch = branchCode ? branchCode : "";
    if (!BeginRun())
        return CString();
    if (!CDatabase::CheckConnection(m_database)) {
        LogError(-2, "");
        return CString();
    }
    CString textName, tempName;
    if (!PreparePackage(branch, fileName, textName, tempName))
        return CString();
    LogMessage("Выгрузка данных. Начало " + ExchangeNow());
    CString condition;
    if (!WriteRuleHeader(branch, false, "", 0, "", "", condition) || !WriteItem("TYPE", "SQLREQ") ||
        !WriteItem("REQ", sqlText ? sqlText : "")) {
        DropPackage(tempName);
        return CString();
    }
    const CString packed = PackAndDeliver(branch, textName, tempName, sendFlag);
    if (!packed.IsEmpty())
        m_helpers->SetBranchColumn(branch, "lastsentfile", packed);
    return packed;
}
