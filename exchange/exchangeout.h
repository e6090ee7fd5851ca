// CExchangeOUT: the unloader's core that every unloading run shares: the
// package file's lines, the data section's header with its period
// condition, the acknowledgement sections, packing the finished file,
// handing it to delivery, the final messages and the log entries (W304 and
// E304 into errorlog, "outex.log" and the exchange log table).
#pragma once

#include <cstdio>

#include "exchange/exchangerun.h"

class CExchangeOUT : public CExchangeRun {
    CG_DECLARE_DYNAMIC(CExchangeOUT)

public:
    // Reads the own branch code; the database is the caller's.
    CExchangeOUT(CDatabase* database, int jobId);
    ~CExchangeOUT() override;

    static const char* GetResultText(int code);

    // Result 0 stored and posted, and the log table checked: a name that is
    // no identifier ends the run with -4 before anything runs.
    bool BeginRun();
    // The package text file (created anew) and its log file "outex.log".
    bool OpenPackageFile(const char* fileName);
    void ClosePackageFile();

    bool MarkSection(const char* section);
    bool WriteItem(const char* key, const char* value, int condition = -1);
    bool WriteEmptyLine();
    // Writes TIME, SOURCE, DESTINATION, PERIOD, BASEVER, RULE_CODE and
    // RULE_NAME (when the rule has one) and gives the condition of the
    // period (empty: all rows). Period kinds: 0 all data, 1 from..to, 2
    // changes since the last acknowledged package. False, with nothing
    // written and the result -4, when a query fails or a date does not read.
    bool WriteRuleHeader(const char* branch, bool branchCopy, const char* ruleCode, int periodKind,
                         const char* dateFrom, const char* dateTo, CString& condition);
    bool WriteAcknowledgements(const char* branch);
    // Packs the text file into baseName with "zip" for its extension; the
    // packed name, or empty when a file did not open or bzip2 failed (the
    // code logged, the text file kept, the partial packed file removed).
    CString CompressPackage(const char* textFile, const char* baseName);
    bool DeliverPackage(const char* branch, const char* packedFile, bool allowMail);
    void FinishNotMailed(bool sent);
    void FinishSuccess();

    bool LogMessage(const char* text);
    bool LogError(int code, const char* detail);
    bool LogException(int code, const char* exceptionText);

    const CString& GetBranchCode() const { return m_branchCode; }

private:
    CString m_branchCode;
    std::FILE* m_file = nullptr;
};
