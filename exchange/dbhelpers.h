// CDBHelpers: the few rows of shared tables the data exchange keeps its
// settings and counters in (param, sprbranch, sprbranchgroups, userprop),
// and the name of the next outgoing exchange file. Every failed statement
// is written to the error log as E204 of the module "Обмен данными".
#pragma once

#include "core/base/object.h"
#include "core/text/cstring.h"

class CDatabase;
class CRecordset;

class CDBHelpers : public CObject {
    CG_DECLARE_DYNAMIC(CDBHelpers)

public:
    // Reads the connection's user, the user's group, the group's default
    // viewpoint and the user property NOTAVAIL (each only when the one
    // before was read). The database is not owned and may be null.
    explicit CDBHelpers(CDatabase* database);
    CDBHelpers(const CDBHelpers&) = delete;
    CDBHelpers& operator=(const CDBHelpers&) = delete;
    ~CDBHelpers() override = default;

    // Value of a param row, trimmed; empty when there is none or on failure.
    // The name is compared without regard to letter case (the loader stores
    // "lastin...", the unloader reads "LASTIN...", a site may spell its
    // BRANCHCODE either way). The condition (SQL, the caller's own) is
    // added with AND when not blank.
    CString GetParam(const char* name);
    CString GetParamWhere(const char* name, const char* condition);
    // Replaces the param row under every spelling of the name (DELETE, then
    // INSERT); name and value trimmed.
    bool SetParam(const char* name, const char* value);
    CString GetBranchCode() { return GetParam("branchcode"); }
    CString GetDatabaseVersion() { return GetParam("DATABASEVERSION"); }

    // One column of a branch's sprbranch row, trimmed. Only the columns of
    // sprbranch are accepted (IsBranchColumn); any other name gives empty
    // or false without a statement.
    CString GetBranchColumn(const char* branch, const char* column);
    bool SetBranchColumn(const char* branch, const char* column, const char* value);
    static bool IsBranchColumn(const char* column);
    // The exchange mode of the branch's group (sprbranchgroups.exchange).
    CString GetBranchExchangeMode(const char* branch);

    // A property of the connection's user from userprop, trimmed.
    bool GetUserProperty(const char* property, CString& out);
    bool GetUserPropertyInt(const char* property, int& out);

    // Path and name of the branch's next outgoing file: the folder of
    // sprbranch.outpath, joined with '/' (its '\\' read as '/'), and the
    // template of sprbranch.outfile ([D..] branch, [S..] own branch, [T..]
    // exchange mode, [N..] the counter filenum, advanced and stored for each
    // N group). A package never goes outside the branch's folder: a blank
    // or unknown branch, a blank outpath, a row that cannot be read or a
    // counter that cannot be advanced give empty, with the reason in error.
    CString NextOutgoingFileName(const char* branch, CString* error = nullptr);

    // One E204 record in errorlog (and the log file when one is named).
    void ReportSqlError(const char* errorText, const char* statement, const char* module);

    const CString& GetUser() const { return m_user; }
    const CString& GetGroup() const { return m_group; }
    const CString& GetDefaultViewpoint() const { return m_defaultViewpoint; }
    bool IsNotAvailable() const { return m_notAvailable != 0; }
    bool ArePropertiesLoaded() const { return m_propertiesLoaded != 0; }
    CDatabase* GetDatabase() const { return m_database; }
    // The file WriteErrorLog also writes to; empty: none.
    CString m_logFile;

private:
    void ReportFailure(const CRecordset& rs);
    // Reads one text value; reports a failed statement when told to.
    bool ReadText(const CString& sql, const char* column, CString& out, bool report);
    bool Execute(const CString& sql);
    // filenum + 1 stored and read back in one transaction; -1 on failure.
    int AdvanceCounter(const char* branch);

    CDatabase* m_database = nullptr;
    CString m_user;
    CString m_group;
    CString m_defaultViewpoint;
    uint8_t m_notAvailable = 0;
    uint8_t m_propertiesLoaded = 0;
};
