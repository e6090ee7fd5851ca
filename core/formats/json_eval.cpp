// The variable store of the JSON import.
#include "core/formats/json_eval.h"

#include "core/text/charclass.h"

// Holds named values for callers without an expression language: a vector keeps them in the order
// of first setting, and a hash map leads from an upper-cased name to its position. Setting and
// finding both build the key with JsonUpperName, so case does not matter.
std::string JsonUpperName(const char* name)
{
    std::string s = name ? name : "";
    for (char& c : s)
        c = ToUpperChar(static_cast<unsigned char>(c));
    return s;
}

CEvalValue MakeNamedText(const char* name, const char* text)
{
    CEvalValue v(name);
    v.SetString(text ? text : "");
    return v;
}

CString GetValueName(const CEvalValue& value)
{
    return value.GetName() ? CString(*value.GetName()) : CString();
}

void JsonVariableStore::Clear()
{
    m_values.clear();
    m_index.clear();
}

bool JsonVariableStore::SetVariable(const char* name, const CEvalValue& value)
{
    if (!name || !*name)
        return false;
    std::string key = JsonUpperName(name);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        // The value is replaced in place, so the name keeps its position for GetAt.
        m_values[it->second]->Assign(value);
        return true;
    }
    auto v = std::make_unique<CEvalValue>(key.c_str());
    v->Assign(value);
    // The position is the vector's size before push_back. The key is moved away here, so the new
    // value must be built from it first.
    m_index.emplace(std::move(key), m_values.size());
    m_values.push_back(std::move(v));
    return true;
}

const CEvalValue* JsonVariableStore::FindVariable(const char* name) const
{
    auto it = m_index.find(JsonUpperName(name));
    return it == m_index.end() ? nullptr : m_values[it->second].get();
}

bool JsonVariableStore::Execute(const char*)
{
    return false;
}

bool JsonVariableStore::Evaluate(const char*, CEvalValue&)
{
    return false;
}

const CEvalValue* JsonVariableStore::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_values[static_cast<size_t>(i)].get() : nullptr;
}
