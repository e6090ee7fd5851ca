// One description of GETJSON/GETXML: what to query or which context to
// take, the tags, the master, recursion, fields to skip and extra
// attributes, read from its tag text.
#pragma once

#include <cstdint>
#include <vector>

#include "core/tables/table.h"
#include "core/text/cstring.h"

class CEvaluate;

class CExportNode {
public:
    CExportNode();

    // Reads the description; false when it is not valid tag text.
    bool Read(const char* description);
    // True when the upper-cased field name is one to leave out.
    bool IsSkipped(const char* upperName) const;

    // The extra attributes of an element (exact, case-sensitive name): a
    // blank and the attribute's text (evaluated first when so marked),
    // with & < > " escaped, per attribute.
    CString FormatAttributes(CEvaluate& evaluator, const char* element) const;

    struct Attribute {
        CString element;
        CString text;
        bool evaluate = false;
    };

    CString m_query;
    CString m_contextName;
    CString m_headerTag;
    CString m_rowTag;
    CString m_master;
    CString m_recursion;
    bool m_currentRowOnly = false;
    bool m_evaluate = false;
    int32_t m_indent = 0;
    bool m_generateAttributes = false;
    int32_t m_progressStep = 0;
    bool m_messages = false;
    std::vector<Attribute> m_attributes;
    std::vector<CString> m_skipNames;  // upper-cased
    CTable m_skip;                     // the same names, as the JSON writer takes them

    // One property (element or attribute) of the description.
    void SetProperty(const char* name, const char* value);
};
