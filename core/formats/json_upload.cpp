// Option keywords of the XML data loader.
#include "core/formats/json_upload.h"

#include <cstdlib>

#include "core/tables/table.h"

// Fills an UploadOptions record one keyword at a time. SetUploadOption brings the keyword to a
// trimmed upper-case form, finds the branch that lists it and stores the value in the matching
// field. A repeated text option replaces the earlier value, while skip names pile up as rows of
// one table.
UploadOptions::UploadOptions() = default;
// Defined here because deleting skipList needs the complete CTable, which the header only
// declares.
UploadOptions::~UploadOptions() = default;

namespace {

CString Normalized(const char* text)
{
    CString s = CString(text ? text : "").Upper();
    s.TrimLeft();
    s.TrimRight();
    return s;
}

bool Is(const CString& name, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (name == w)
            return true;
    return false;
}

}  // namespace

bool SetUploadOption(UploadOptions& options, const char* name, const char* value)
{
    CString key = Normalized(name);
    if (!value)
        value = "";
    if (Is(key, {"ЗАПРОС", "QUERY"})) {
        options.query = value;
    } else if (Is(key, {"ВЫЧИСЛИТЬ", "EVALUATE"})) {
        options.evaluate = true;
    } else if (Is(key, {"ИМЯКОНТЕКСТА", "CONTEXTNAME"})) {
        options.contextName = value;
    } else if (Is(key, {"ПРОПУСКАТЬ", "ПРОПУСТИТЬ", "SKIP"})) {
        if (!options.skipList) {
            // The table moves into options only once Create has succeeded; after a failure
            // skipList stays null, the name is dropped and the next SKIP tries again.
            auto table = std::make_unique<CTable>();
            if (table->Create("skiplist(name text)", true) != 0)
                return true;
            options.skipList = std::move(table);
        }
        options.skipList->GetRecord().ClearValues();
        options.skipList->GetRecord().SetText(0, CString(value).Upper());
        options.skipList->Append(false);
    } else if (Is(key, {"ВЛАДЕЛЕЦ", "MASTER"})) {
        options.masterName = value;
    } else if (Is(key, {"ТЭГЗАГОЛОВКА", "HEADERTAG"})) {
        options.headerTag = value;
    } else if (Is(key, {"ТЭГСТРОКИ", "ROWTAG"})) {
        options.rowTag = value;
    } else if (Is(key, {"ИНДИКАТОР", "PROGRESSBAR"})) {
        options.progressBar = std::atoi(value);
    } else if (Is(key, {"СООБЩЕНИЯ", "MESSAGES"})) {
        options.messages = true;
    } else if (Is(key, {"ТЕКУЩАЯСТРОКА", "CURRENTROW"})) {
        // Any other value, the empty one included, switches the flag off.
        options.currentRow = Is(Normalized(value), {"1", "TRUE", "ИСТИНА"});
    } else {
        return false;
    }
    return true;
}
