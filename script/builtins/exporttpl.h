// Data export by template (EXPORTDATA): a template of sprimpex/specimpex
// names a file, header and footer lines and data sections; each section's
// query runs once per branch, one expression per output field is evaluated
// for every row, the rows are collected in a temporary table on the server
// and written as a delimited, fixed-width or expressions-only text or as
// dBASE tables.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CDatabase;
class CEvaluate;

// File types of e_ftype.
enum : int32_t {
    kExportDbase = 2,
    kExportFixedWidth = 3,
    kExportTextsOnly = 5,
};

struct CExportField {
    CString name;  // dest_name, or field_ and the row's number
    CString rawName;
    CString expression;
    CString type;  // lower case, trimmed
    int32_t width = 0;
    int32_t precision = 0;
    int32_t section = 0;
};

struct CExportSection {
    int32_t id = 0;
    CString name;
    CString query;
    CString textBefore;
    CString textAfter;
};

class CTemplateExport {
public:
    CTemplateExport(CEvaluate& evaluator, CDatabase* database) : m_ev(evaluator), m_db(database) {}
    ~CTemplateExport();
    CTemplateExport(const CTemplateExport&) = delete;
    CTemplateExport& operator=(const CTemplateExport&) = delete;

    // The whole export; false after a failure (reported).
    bool Run(const char* templateCode);

    // The file name of the template's name pattern; false (reported) when
    // the running number cannot be taken.
    bool BuildFileName(const CString& pattern, CString& name);

private:
    bool LoadTemplate(const char* code);
    bool TakeRunningNumber(int64_t* number);
    bool WriteText(const CString& text, bool newLine);
    bool RunSection(const CExportSection& section, const CString& database);
    bool CollectRows(const CExportSection& section, const std::vector<const CExportField*>& fields);
    bool WriteRows(const CExportSection& section, const std::vector<const CExportField*>& fields,
                   const CString& header);
    bool WriteDbase(const CExportSection& section, const CString& structure);
    // A statement; E004 with its error text and SQL when it fails.
    bool Execute(const CString& sql);
    void ReportSqlError(const CString& error, const CString& sql);

    CEvaluate& m_ev;
    CDatabase* m_db;
    CString m_code;
    CString m_name;
    CString m_pattern;
    int32_t m_type = 1;
    CString m_delimiter;
    CString m_rowEnd;
    bool m_noHeader = false;
    bool m_namedValues = false;
    CString m_fileName;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::vector<CExportSection> m_sections;
    std::vector<CExportField> m_fields;
    std::vector<CString> m_headers;
    std::vector<CString> m_footers;
};
