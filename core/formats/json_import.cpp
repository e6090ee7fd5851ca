// JsonImport and JsonStoreValue: a stream of JSON objects into the rows of
// a table through the evaluator's variables.
#include <cstring>
#include <string>
#include <vector>

#include "core/formats/json.h"
#include "core/formats/json_detail.h"
#include "core/tables/table.h"
#include "core/text/charclass.h"

using namespace json_detail;

namespace {

// Turns a JSON text into table rows in one pass, without building a tree. Importer::Run gathers
// characters in m_value, lets a colon turn them into m_key, and keeps the enclosing named objects
// and arrays on m_stack. Finished pairs go through JsonStoreValue into the evaluator's variables.
// A row object appends a blank record at its opening brace and fills it from those variables at
// its closing brace, so a member reaches a field only when their names agree.
struct JsonElement {
    std::string name;
    int kind;  // 1 object, 2 array
    bool row;
};

// Words of a list separated by blanks or commas.
std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    if (!text)
        return words;
    std::string word;
    for (const char* p = text;; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // The terminating NUL takes the separator branch too, so the last word is kept before the
        // loop ends. Empty words are dropped: "a,, b" gives a and b.
        if (!c || c == ',' || IsBlankChar(c)) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (!c)
                break;
        } else {
            word += static_cast<char>(c);
        }
    }
    return words;
}

bool IsBlankString(const std::string& s)
{
    for (char c : s)
        if (!IsJsonSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

class Importer {
public:
    Importer(CTable* table, JsonEvaluator* evaluator, const char* rowScript, const char* fieldExpression,
             const char* rowPaths, const char* skipKeys)
        : m_table(table),
          m_evaluator(evaluator),
          m_rowScript(rowScript && !IsBlankText(rowScript) ? rowScript : ""),
          m_fieldExpression(fieldExpression && !IsBlankText(fieldExpression) ? fieldExpression : nullptr),
          m_rowPaths(SplitWords(rowPaths))
    {
        for (const std::string& k : SplitWords(skipKeys))
            m_skipKeys.push_back(JsonUpperName(k.c_str()));
    }

    bool Run(const char* text, const char* rootName)
    {
        m_key = rootName && *rootName ? rootName : kJsonRootName;
        const char* p = text;
        while (*p) {
            char c = *p;
            if (IsJsonSpace(static_cast<unsigned char>(c))) {
                ++p;
                continue;
            }
            switch (c) {
            case '"':
                ++p;
                // The string is appended to m_value rather than replacing it, which lets the items
                // of an array gather there.
                if (!JsonReadString(p, m_value))
                    return false;
                break;
            case ':':
                ++p;
                m_key.swap(m_value);
                m_value.clear();
                if (IsSkipKey()) {
                    if (!JsonSkipValue(p))
                        return false;
                    // JsonSkipValue has also taken the comma after the value; the empty key keeps
                    // a following '}' from storing anything.
                    m_key.clear();
                }
                break;
            case ',':
                ++p;
                if (IsBlankString(m_key)) {
                    // Without a key the comma stands between plain array items and stays as text:
                    // {"a":[1,2]} gathers "1,2", which the closing brace stores under a.
                    m_value += ',';
                } else {
                    Store();
                    m_key.clear();
                    m_value.clear();
                }
                break;
            case '[':
            case '{':
                ++p;
                // An object inside an array has no key of its own and pushes nothing, so the
                // array's entry decides whether it is a row. With rowPaths "rows", both objects of
                // "rows":[{"a":1},{"a":2}] append a record.
                if (!IsBlankString(m_key))
                    m_stack.push_back({m_key, c == '{' ? 1 : 2, IsRowKey()});
                m_key.clear();
                m_value.clear();
                if (c == '{' && !m_stack.empty() && m_stack.back().row && !BeginRow())
                    return false;
                break;
            case '}':
                ++p;
                if (!IsBlankString(m_key))
                    Store();
                if (!m_stack.empty() && m_stack.back().row && !EndRow())
                    return false;
                // Only an object's own entry is popped; an array's entry must stay for the objects
                // that follow in it.
                if (!m_stack.empty() && m_stack.back().kind == 1)
                    m_stack.pop_back();
                m_key = m_stack.empty() ? std::string() : m_stack.back().name;
                m_value.clear();
                break;
            case ']':
                ++p;
                // Taken before the pop, so the key is the array's own name and the next comma or
                // brace stores the gathered items under it.
                m_key = m_stack.empty() ? std::string() : m_stack.back().name;
                if (!m_stack.empty() && m_stack.back().kind == 2)
                    m_stack.pop_back();
                break;
            default: {
                // A run of token characters at once.
                const char* start = p;
                // Separators and whitespace were handled above, so at least one character is taken
                // and the outer loop moves on. Whitespace between tokens is lost: 1 2 gathers as
                // 12.
                while (*p && !std::strchr("\":,[]{}", *p) && !IsJsonSpace(static_cast<unsigned char>(*p)))
                    ++p;
                m_value.append(start, static_cast<size_t>(p - start));
                break;
            }
            }
        }
        // Entries still on the stack were never closed. Rows written before this point stay in the
        // table.
        if (!m_stack.empty())
            return Fail("Ошибка JSON: неожиданный конец текста");
        return true;
    }

private:
    bool IsSkipKey() const
    {
        if (m_skipKeys.empty())
            return false;
        std::string key = JsonUpperName(m_key.c_str());
        for (const std::string& k : m_skipKeys)
            if (k == key)
                return true;
        return false;
    }

    bool IsRowKey() const
    {
        if (m_rowPaths.empty())
            return true;
        // Row keys are compared exactly, case included, unlike the skip keys.
        for (const std::string& k : m_rowPaths)
            if (k == m_key)
                return true;
        return false;
    }

    void Store()
    {
        // JsonStoreValue changes its path, so it gets a copy of the key. Its result is not used: a
        // value whose expression fails is not stored and the import goes on.
        m_path.AssignBytes(m_key.data(), static_cast<int>(m_key.size()));
        JsonStoreValue(m_path, m_value.c_str(), m_fieldExpression, m_evaluator);
    }

    bool BeginRow()
    {
        int rc = m_table->AppendBlank();
        if (rc != 0)
            return Fail(m_table->GetErrorText());
        // The script runs before the object's members are read, so members can replace the
        // variables it sets. Its failure does not stop the import.
        if (!m_rowScript.empty())
            m_evaluator->Execute(m_rowScript.c_str());
        return true;
    }

    // Fields that have a variable of the same name take its value; the
    // record is written once.
    bool EndRow()
    {
        CRecord& record = m_table->GetRecord();
        bool changed = false;
        int n = m_table->GetFieldCount();
        for (int i = 0; i < n; ++i) {
            // This class does not clear variables between rows, so a key the object lacks may
            // still be found with an earlier value unless the row script resets it.
            const CEvalValue* v = m_evaluator->FindVariable(record.GetFieldInfo(i)->name);
            if (v) {
                record.SetFromValue(i, *v);
                changed = true;
            }
        }
        if (changed && m_table->Update() != 0)
            return Fail(m_table->GetErrorText());
        return true;
    }

    CTable* m_table;
    JsonEvaluator* m_evaluator;
    std::string m_rowScript;
    // The caller's pointer, not a copy: the text must outlive the Importer.
    const char* m_fieldExpression;
    std::vector<std::string> m_rowPaths;
    std::vector<std::string> m_skipKeys;
    std::vector<JsonElement> m_stack;
    std::string m_key;
    std::string m_value;
    CString m_path;
};

}  // namespace

bool JsonImport(CTable* table, const char* text, const char* rowScript, const char* fieldExpression,
                const char* rowPaths, const char* skipKeys, JsonEvaluator* evaluator, const char* rootName)
{
    ClearError();
    if (!table || !table->IsTableOpen())
        return Fail("Ошибка JSON: нет таблицы");
    if (!evaluator)
        return Fail("Ошибка JSON: нет вычислителя");
    // IsBlankText also catches a null text, which Run would dereference.
    if (IsBlankText(text))
        return Fail("Ошибка JSON: пустой текст");
    Importer importer(table, evaluator, rowScript, fieldExpression, rowPaths, skipKeys);
    return importer.Run(text, rootName);
}

bool JsonStoreValue(CString& path, const char* value, const char* fieldExpression, JsonEvaluator* evaluator)
{
    if (path.IsBlank() || !evaluator)
        return false;
    // The key "order-id" is thus stored as order_id, and that is the name a field must have to
    // receive it.
    path.ReplaceChar('-', '_');
    path.ReplaceChar(':', '_');
    if (!fieldExpression || IsBlankText(fieldExpression))
        return evaluator->SetVariable(path, MakeNamedText(path, value));
    evaluator->SetVariable("ИмяПоля", MakeNamedText("ИмяПоля", path));
    evaluator->SetVariable("FieldName", MakeNamedText("FieldName", path));
    evaluator->SetVariable("ЗначениеПоля", MakeNamedText("ЗначениеПоля", value));
    evaluator->SetVariable("FieldValue", MakeNamedText("FieldValue", value));
    CEvalValue result;
    if (!evaluator->Evaluate(fieldExpression, result))
        return false;
    return evaluator->SetVariable(path, result);
}
