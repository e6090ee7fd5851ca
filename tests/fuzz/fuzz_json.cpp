// JSON texts: the members of an object, a table from an array or object,
// and the import of objects into table rows.
#include <cstdint>
#include <string>

#include "core/formats/json.h"
#include "core/tables/table.h"

namespace {

// Scripts and expressions always succeed; variables are kept.
class Evaluator : public JsonVariableStore {
public:
    bool Execute(const char*) override { return true; }
    bool Evaluate(const char*, CEvalValue& result) override
    {
        result.SetString(CString("x"));
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The byte after "rows" chooses how the import is done; the readers
    // stop at the first NUL like they do on the language's texts.
    JsonVariableStore dictionary;
    JsonParseObject(&dictionary, text.c_str(), size % 2 ? "item" : nullptr);
    CTable table;
    JsonToTable(text.c_str(), &table, size % 3 ? nullptr : "v");

    CTable rows;
    if (!JsonToTable("{\"id\": 1, \"name\": \"x\", \"items\": \"\"}", &rows))
        return 0;
    Evaluator evaluator;
    JsonImport(&rows, text.c_str(), size % 5 ? "" : "row", size % 7 ? nullptr : "upper", size % 2 ? "items" : nullptr,
               "skip,secret", &evaluator, nullptr);
    return 0;
}
