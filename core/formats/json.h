// JSON texts of code page 1251: a small, forgiving scanner (no document
// tree) that extracts the members of an object into named values, loads a
// JSON array or object into a table of text fields, imports a stream of
// JSON objects into the rows of a table through an evaluator's variables,
// and writes the current record of a table as JSON members.
//
// Every scan stops at the text's terminating NUL. A text that ends inside
// a string or a nested value gives false and a message (JsonLastError).
#pragma once

#include <string>

#include "core/formats/json_eval.h"
#include "core/text/cstring.h"

class CTable;

// Default name of values without a key, and of the outermost element of an
// import.
extern const char* const kJsonDefaultField;  // "fld__object__"
extern const char* const kJsonRootName;      // "jsonroot"

// The message of the last failure of a JSON routine on this thread (empty
// after a success).
const char* JsonLastError();

// ---- Scanner ----
// p points into a NUL-terminated text.

// Whitespace of the scanner: bytes 9 to 13, the space and byte 160.
inline bool IsJsonSpace(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 160;
}
inline void JsonSkipSpace(const char*& p)
{
    while (IsJsonSpace(static_cast<unsigned char>(*p)))
        ++p;
}

// Reads a string body after its opening quote up to the closing quote and
// skips the whitespace after it. Escapes: \" \/ \\ \b \f \n \r \t and \u
// with up to four hexadecimal digits, whose character is converted to code
// page 1251 ('?' when it has none; a surrogate pair gives one '?'); any
// other escaped character is taken as it is. False when the text ends
// before the closing quote (out then holds what was read).
bool JsonReadString(const char*& p, CString& out);
bool JsonReadString(const char*& p, std::string& out);
// Passes a string body after its opening quote, and the whitespace after it.
bool JsonSkipString(const char*& p);
// From a '{' or '[', passes to its closer (counting brackets of the same
// kind, strings skipped), the closer and the whitespace after it. False
// when the text ends first.
bool JsonSkipNested(const char*& p);
// Passes a value: up to a ',' at depth 0 or an unmatched ']' or '}'
// (strings skipped); then the whitespace and one ','.
bool JsonSkipValue(const char*& p);

// ---- Reading ----

// Clears the dictionary and adds the members of the first object (or the
// elements of the first array) of the text as text values named by their
// keys: strings unescaped, nested objects and arrays as their raw JSON,
// other tokens as their characters. Values without a key are named
// baseName (default "fld__object__"), then baseName1, baseName2, ... False
// for a blank text or a text that ends inside a value.
bool JsonParseObject(JsonDictionary* dictionary, const char* text, const char* baseName = nullptr);

// Creates table in memory and fills it from the first array or object of
// the text: an array gives one text field fieldName (default
// "fld__object__") and one record per element; an object gives one text
// field per member (names upper-cased, cut to 127 characters) and one
// record. The fields are created from the names as they are, so a name
// with blanks, commas or brackets stays one field; duplicate names fail
// with the table's code -11. The table is left at its first record.
bool JsonToTable(const char* text, CTable* table, const char* fieldName = nullptr);

// Imports a text of JSON objects into the rows of an open table through
// the evaluator's variables (see json_import.cpp). rowPaths and skipKeys
// are lists of names separated by blanks or commas (either may be null):
// rowPaths names the keys whose objects are rows (all when empty),
// skipKeys the members to leave out. rowScript runs after each new row
// record; fieldExpression, when given, computes every stored value.
bool JsonImport(CTable* table, const char* text, const char* rowScript, const char* fieldExpression,
                const char* rowPaths, const char* skipKeys, JsonEvaluator* evaluator, const char* rootName = nullptr);

// Stores one value in the evaluator's variable named by path. Every '-'
// and ':' in path becomes '_' (path is changed). With a field expression
// the variables "ИмяПоля"/"FieldName" and "ЗначениеПоля"/"FieldValue"
// receive path and value, and the expression's result is stored instead.
// False for a blank path, without an evaluator, or when the expression
// fails.
bool JsonStoreValue(CString& path, const char* value, const char* fieldExpression, JsonEvaluator* evaluator);

// ---- Writing ----

// The text escaped for a JSON string: \b \t \n \f \r \" \/ \\ and \u00XX
// for the other bytes below 0x20.
CString JsonEscapeString(const char* text);

// Fields left out of TableWriteJson: the key field (compared without
// regard to case) and the names in the first field of a table of hidden
// fields (either may be null).
struct JsonExclusions {
    const char* keyField = nullptr;
    CTable* hiddenFields = nullptr;
};

// The current record of the table as JSON members without braces, appended
// to out: "name":value joined by ','. Texts escaped in quotes, numbers
// with 6 decimals (null when not finite), dates as "YYYY-MM-DDThh:mm:ss",
// logical true/false, binary as "0x..." in quotes.
void TableWriteJson(CTable* table, const JsonExclusions* exclusions, CString& out);
CString TableToJson(CTable* table, const JsonExclusions* exclusions);
