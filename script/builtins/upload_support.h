// What the loaders of TABLEUPLOAD and UPLOAD (and the dBASE sections of
// EXPORTDATA) share: the conversion expression every field value may pass
// through, the load of a query's rows and the XML loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "script/evaluate.h"

class CDatabase;
class CDbfFile;
class CTable;

// The conversion expression, compiled once for a load.
class CFieldConversion {
public:
    CFieldConversion(CEvaluate& ev, const CString& expression) : m_ev(ev), m_text(expression)
    {
        m_active = !expression.IsBlank() && ev.Compile(expression, &m_program);
    }

    bool Active() const { return m_active; }

    // The converted value of a field (1-based number); the incoming value
    // when the expression fails.
    void Convert(const char* name, int32_t number, CEvalValue* value)
    {
        if (!m_active)
            return;
        m_ev.SetVariableText("ИмяПоля", name);
        m_ev.SetVariableText("FieldName", name);
        m_ev.SetVariableInt("НомерПоля", number);
        m_ev.SetVariableInt("FieldNumber", number);
        m_ev.SetVariable("ЗначениеПоля", value, nullptr);
        m_ev.SetVariable("FieldValue", value, nullptr);
        CEvalValue result;
        if (m_ev.RunProgram(&result, &m_program, m_text))
            *value = result;
    }

    // The same for a text; the result's text form replaces it.
    void ConvertText(const char* name, int32_t number, std::string* text)
    {
        if (!m_active)
            return;
        CEvalValue value(CString(text->c_str()));
        Convert(name, number, &value);
        CString converted;
        value.Format(converted, 8);
        text->assign(converted.GetText(), static_cast<size_t>(converted.GetLength()));
    }

private:
    CEvaluate& m_ev;
    CString m_text;
    CEvalProgram m_program;
    bool m_active = false;
};

// A query's rows appended to a dBASE table, columns matched to fields by
// name. False when the query fails or a record cannot be appended.
bool UploadSqlToDbf(CDbfFile* table, const CString& sql, CDatabase* database, CFieldConversion& conversion);

// The records of a table appended to a dBASE table: column c goes to field
// (*targets)[c] (-1 or past the list: none), or without a list to the
// field of its name. False when a record cannot be appended.
bool UploadTableToDbf(CDbfFile* table, CTable& source, const std::vector<int32_t>* targets,
                      CFieldConversion& conversion);

// An XML file into a dBASE table: each element named rowTag is a record,
// its child elements and attributes fill the fields of their names ('-'
// read as '_'). False when the file does not parse or a record cannot be
// appended (records appended before stay).
bool UploadXmlToDbf(CDbfFile* table, const char* fileName, const CString& rowTag, CFieldConversion& conversion);

// An XML file (or, with isText, an XML text) into a context's table. A
// blank row tag with a block list makes a record of each block; blocks and
// excluded are word lists each with a blank before and after every name.
bool UploadXmlToContext(CTable* table, const char* source, bool isText, const CString& rowTag,
                        CFieldConversion& conversion, const CString& blocks, const CString& excluded);
