// Helpers shared by the JSON routines of json_*.cpp.
#pragma once

#include <string>
#include <vector>

class CTable;

namespace json_detail {

struct JsonMember {
    std::string name;
    std::string value;
};

// Sets the message of JsonLastError and returns false.
bool Fail(const char* message);
void ClearError();
bool IsBlankText(const char* text);
// One value at p: a string unescaped, a nested value as its raw text, any
// other token as its characters.
bool ReadValue(const char*& p, std::string& value);
// The members of the first object or array of the text.
bool ReadMembers(const char* text, const char* baseName, std::vector<JsonMember>& members);
// A table in memory with one text field per name, taken as they are (cut
// to 127 characters); duplicate names give the table's code -11.
bool CreateTextTable(CTable* table, const std::vector<std::string>& names);
// Appends one record with the texts in field order.
bool AppendTextRecord(CTable* table, const std::vector<const std::string*>& values);

}  // namespace json_detail
