/*
 * Looks up an interface's members in the static record table and turns them into plain lists, type
 * information or a readable signature. ListCatalogue walks the records in table order and does the
 * filtering; the type information is built from two of its calls, one to count and one to copy.
 * The tables are constant and shared, so callers get pointers into them or copies of entries and
 * must free neither.
 */
#include "automation/catalogue.h"

#include <string>
#include <vector>

#include "automation/catalogue_tables.h"
#include "platform/ole/typeinfo.h"

const MemberCatalogueRecord* MemberCatalogue()
{
    return catalogue::kRecords;
}

int32_t ListCatalogue(const IID* iid, MemberCatalogueEntry* buffer, int32_t capacity, int32_t kinds)
{
    if (!iid)
        return 0;
    if (buffer && capacity <= 0)
        return 0;
    int32_t total = 0;
    for (const MemberCatalogueRecord& record : catalogue::kRecords) {
        if (!(record.kind & kinds))
            continue;
        // Base object records match every identifier. For the button this gives 10 base, 122
        // window and 33 own members, 165 in all. Asking for the base object itself lists its 10
        // once, since a record is visited only once.
        if (!(record.iid == *iid) && !(record.iid == catalogue::kIIDIObject))
            continue;
        if (!buffer) {
            total += record.count;
            continue;
        }
        // The copy may stop in the middle of a record when the buffer is full, and the total then
        // equals the capacity.
        for (int32_t i = 0; i < record.count && total < capacity; ++i)
            buffer[total++] = record.members[i];
        if (total >= capacity)
            break;
    }
    return total;
}

const MemberCatalogueEntry* WindowCatalogueTable(int32_t kind, int32_t* count)
{
    // Every kind other than the property one gets the methods table.
    if (kind == kCatalogueProperties) {
        *count = static_cast<int32_t>(std::size(catalogue::kWindowProperties));
        return catalogue::kWindowProperties;
    }
    *count = static_cast<int32_t>(std::size(catalogue::kWindowMethods));
    return catalogue::kWindowMethods;
}

ITypeInfo* CreateCatalogueTypeInfo(const IID& iid)
{
    const int32_t count = ListCatalogue(&iid, nullptr, 0, kCatalogueProperties | kCatalogueMethods);
    std::vector<MemberCatalogueEntry> entries(static_cast<size_t>(count));
    const int32_t listed = ListCatalogue(&iid, entries.data(), count, kCatalogueProperties | kCatalogueMethods);
    std::vector<TypeMember> members;
    // Sized once and never resized, because each member keeps a pointer into its string, and
    // moving a short string would leave that pointer dangling.
    std::vector<std::string> signatures(static_cast<size_t>(listed));
    members.reserve(static_cast<size_t>(listed));
    for (int32_t i = 0; i < listed; ++i) {
        const MemberCatalogueEntry& entry = entries[static_cast<size_t>(i)];
        const bool property = entry.kind == kCatalogueProperties;
        std::string& signature = signatures[static_cast<size_t>(i)];
        // Members without parameters keep an empty signature, which is passed on as null below.
        if (entry.paramCount > 0)
            signature = CatalogueSignature(entry);
        members.push_back(TypeMember{entry.name, entry.dispid, false, property ? INVOKE_PROPERTYGET : INVOKE_FUNC,
                                     static_cast<int16_t>(entry.paramCount), entry.type,
                                     signature.empty() ? nullptr : signature.c_str()});
    }
    return CreateTableTypeInfo(members.data(), members.size());
}

std::string CatalogueSignature(const MemberCatalogueEntry& entry)
{
    std::string text = entry.name;
    text += '[';
    // Stops at the 15 parameter slots an entry has, even if its count were larger.
    for (int32_t k = 0; k < entry.paramCount && k < MemberCatalogueEntry::kMaxParams; ++k) {
        if (k > 0)
            text += ',';
        const VARTYPE type = entry.params[k].type;
        // An entry "cell" with a VT_I4 and a VT_BSTR parameter gives "cell[n,s]".
        text += type == VT_I4 ? 'n' : type == VT_BSTR ? 's' : 'x';
    }
    text += ']';
    return text;
}
