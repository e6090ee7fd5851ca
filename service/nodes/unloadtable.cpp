// One table level of the node data text: the rows of a top-level table with
// the rows of its child tables nested in each row. Children are not asked
// for row by row: one query per relation takes the children of a slice of
// parent rows at once (sorted by parent), and each row then finds its own
// among them; grandchildren come the same way for all the children of the
// slice.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/formats/json.h"
#include "core/tables/record.h"
#include "core/tables/table.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/ioclient.h"
#include "service/nodes/nodefiles.h"

namespace {

constexpr size_t kCompressSlice = 2000000;
// The column that carries a child row's parent identity; never written out.
const char* const kParentKey = "rmk_parent_identity_";
// The parent column's number of a top-level row sorted by it; never written.
const char* const kSortParent = "rmk_sort_parent_";

bool IsColumn(const char* name, const char* column)
{
    return CString(name).CompareNoCase(column) == 0;
}

struct Relation {
    CString child;
    CString condition;
};

// The select list and sort column of a table: parents and folders as the
// keys the receiver finds them by; timestamp_column, updated and received
// never travel.
struct SelectList {
    CString list;
    CString sort;
    bool sortedByParent = false;
};

bool MakeSelectList(CRMKUnloadContext& context, const CString& table, SelectList& out)
{
    if (!rmk_cln_checkRTLTables(context.database, table, context.error))
        return false;
    int count = 0;
    std::unique_ptr<TableFieldDescriptor[]> fields(GetTableFields(table, count));
    if (!fields) {
        context.error = "<no enough memory>";
        return false;
    }
    out.sort = table + ".identity_column";
    for (int i = 0; i < count; ++i) {
        const char* name = fields[i].name;
        if (IsColumn(name, "timestamp_column") || IsColumn(name, "updated") || IsColumn(name, "received"))
            continue;
        if (!out.list.IsEmpty())
            out.list += ", ";
        if (IsColumn(name, "parent")) {
            const char* key = table.CompareNoCase("spectree") == 0 ? "uniqueid" : "rid";
            out.list += CString("ISNULL( (SELECT CONVERT( varchar( 50 ), ") + key + " ) FROM " + table +
                        " prnt WHERE prnt.identity_column = " + table + ".parent ), '' ) AS parent";
            out.sort = table + ".parent";
            out.sortedByParent = true;
        } else if (IsColumn(name, "folder_ic")) {
            out.list += CString("ISNULL( (SELECT CONVERT( varchar( 50 ), uniqueid ) FROM spectree prnt WHERE "
                                "prnt.identity_column = ") +
                        table + ".folder_ic ), '' ) AS folder_ic";
        } else {
            out.list += table + "." + name;
        }
    }
    return true;
}

// The table's relations, copied under the catalogue lock.
std::vector<Relation> CopyRelations(const CString& table)
{
    std::vector<Relation> relations;
    LockExchangeCatalogue();
    if (CTable* r = GetTableRelations(table)) {
        const int n = r->GetRecCount();
        for (int i = r->GoTop(); i < n && !r->IsEof(); i = r->Skip(1))
            if (!r->IsDeleted() && !TrimmedNodeText(r->GetFieldText(0)).IsEmpty())
                relations.push_back({TrimmedNodeText(r->GetFieldText(0)), TrimmedNodeText(r->GetFieldText(1))});
    }
    UnlockExchangeCatalogue();
    return relations;
}

// The condition of a " WHERE ..." text (the unload's own form), "1 = 1"
// when there is none, to be put in parentheses before more is added.
CString WhereCondition(const CString& condition)
{
    std::string text = condition.GetText();
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return "1 = 1";
    if (text.size() - start >= 5 && CString(text.substr(start, 5).c_str()).CompareNoCase("WHERE") == 0)
        return text.substr(start + 5).c_str();
    return condition;
}

int32_t IdentityAt(CTable& rows, int column)
{
    return column >= 0 ? std::atoi(rows.GetFieldText(column).GetText()) : 0;
}

// Rows of one table level in query result tables, with the levels of its
// relations fetched for all of them.
struct Level {
    CString table;
    std::vector<Relation> relations;
    std::vector<std::unique_ptr<CTable>> parts;  // one result per query
    // Where a parent's children lie: part, first row, end row.
    struct Range {
        int part = 0;
        int first = 0;
        int end = 0;
    };
    std::unordered_map<int32_t, Range> byParent;
    std::vector<std::unique_ptr<Level>> children;  // one per relation
    CTable hidden;                                 // the parent key column, kept out of the text
};

bool FetchChildren(CRMKUnloadContext& context, const CString& parentTable, const Relation& relation,
                   const std::vector<int32_t>& parents, Level& level);

// Fetches the levels of every relation of the level for the given rows.
bool FetchRelations(CRMKUnloadContext& context, Level& level, const std::vector<int32_t>& identities)
{
    level.children.clear();
    for (const Relation& relation : level.relations) {
        if (context.Stopping())
            return true;
        auto child = std::make_unique<Level>();
        if (!FetchChildren(context, level.table, relation, identities, *child))
            return false;
        level.children.push_back(std::move(child));
    }
    return true;
}

bool FetchChildren(CRMKUnloadContext& context, const CString& parentTable, const Relation& relation,
                   const std::vector<int32_t>& parents, Level& level)
{
    level.table = relation.child;
    SelectList select;
    if (!MakeSelectList(context, level.table, select))
        return false;
    level.relations = CopyRelations(level.table);
    const CString& table = level.table;
    CString order = parentTable + ".identity_column, " + select.sort;
    // Rows with the same parent column keep one order from run to run.
    if (select.sortedByParent)
        order += ", " + table + ".identity_column";
    if (level.hidden.Create("hidden (name char)", true) >= 0 && level.hidden.AppendBlank() >= 0)
        level.hidden.SetFieldText(0, kParentKey);
    const size_t slice = static_cast<size_t>(context.parentSlice > 0 ? context.parentSlice : 1);
    // A child row joined to two parents is asked for its own children once.
    std::vector<int32_t> own;
    std::unordered_set<int32_t> seen;
    for (size_t from = 0; from < parents.size() && !context.Stopping(); from += slice) {
        const size_t to = std::min(parents.size(), from + slice);
        CString keys;
        for (size_t i = from; i < to; ++i) {
            if (i > from)
                keys += ", ";
            keys += IntToString(parents[i]);
        }
        const CString sql = CString("SELECT ") + select.list + ", " + parentTable + ".identity_column AS " +
                            kParentKey + " FROM " + table + " " + table + " INNER JOIN " + parentTable + " ON " +
                            relation.condition + " WHERE " + parentTable + ".identity_column IN ( " + keys +
                            " ) ORDER BY " + order;
        auto rows = std::make_unique<CTable>();
        if (!rows->CreateFromQuery(sql, context.database, nullptr, true)) {
            context.error = rows->GetErrorText() + " " + rows->GetSqlText();
            return false;
        }
        const int part = static_cast<int>(level.parts.size());
        const int count = rows->IsTableOpen() ? rows->GetRecCount() : 0;
        const int key = count > 0 ? rows->GetFieldIndex(kParentKey) : -1;
        const int identity = count > 0 ? rows->GetFieldIndex("identity_column") : -1;
        for (int i = count > 0 ? rows->GoTop() : 0; i < count; i = rows->Skip(1)) {
            Level::Range& range = level.byParent[IdentityAt(*rows, key)];
            if (range.end == 0)
                range = {part, i, i};
            range.end = i + 1;
            if (!level.relations.empty()) {
                const int32_t id = IdentityAt(*rows, identity);
                if (seen.insert(id).second)
                    own.push_back(id);
            }
        }
        level.parts.push_back(std::move(rows));
    }
    return own.empty() || FetchRelations(context, level, own);
}

// Writes rows [first, end) of a result of the level, each with its children.
bool WriteRows(CRMKUnloadContext& context, Level& level, CTable& rows, int first, int end, int depth);

bool WriteChildren(CRMKUnloadContext& context, Level& level, int32_t identity, int depth)
{
    for (size_t k = 0; k < level.relations.size() && !context.Stopping(); ++k) {
        context.text += ",\"" + std::string(level.relations[k].child.GetText()) + "\":[";
        if (k < level.children.size()) {
            Level& child = *level.children[k];
            const auto found = child.byParent.find(identity);
            if (found != child.byParent.end() &&
                !WriteRows(context, child, *child.parts[static_cast<size_t>(found->second.part)], found->second.first,
                           found->second.end, depth + 1))
                return false;
        }
        context.text += ']';
    }
    return true;
}

bool WriteRows(CRMKUnloadContext& context, Level& level, CTable& rows, int first, int end, int depth)
{
    const int identity = rows.GetFieldIndex("identity_column");
    JsonExclusions exclusions;
    exclusions.keyField = "identity_column";
    if (depth > 0 || level.hidden.IsTableOpen())
        exclusions.hiddenFields = &level.hidden;
    CString row;
    for (int i = rows.Go(first); i < end && !context.Stopping(); i = rows.Skip(1)) {
        if (i > first)
            context.text += ',';
        context.text += '{';
        row.Empty();
        TableWriteJson(&rows, &exclusions, row);
        context.text.append(row.GetText(), static_cast<size_t>(row.GetLength()));
        if (!WriteChildren(context, level, IdentityAt(rows, identity), depth))
            return false;
        context.text += '}';
        if (depth == 0 && context.text.size() >= kCompressSlice && !FlushUnloadText(context, false))
            return false;
    }
    return true;
}

}  // namespace

bool UnloadTable(CRMKUnloadContext& context, int depth)
{
    const CString table = context.table;
    if (depth > 0) {
        // One child level for one parent row.
        Level parent;
        parent.table = context.parentTable;
        const Relation relation{table, context.condition};
        parent.relations.push_back(relation);
        auto child = std::make_unique<Level>();
        if (!FetchChildren(context, context.parentTable, relation, {context.parentIdentity}, *child))
            return false;
        parent.children.push_back(std::move(child));
        return WriteChildren(context, parent, context.parentIdentity, depth - 1);
    }
    SelectList select;
    if (!MakeSelectList(context, table, select))
        return false;
    // The rows are read in pages, each after the last row of the one before
    // (by its sort key), so that memory holds one page of the table, not
    // the whole of it twice (the driver's result and the result table).
    const CString head = CString("DECLARE @f_all int; SELECT @f_all = ") + (context.all ? "1" : "0") + ";\t\t";
    const CString from =
        CString("\t\tFROM ") + table + " " + table + " WHERE ( " + WhereCondition(context.condition) + " )";
    CTable counted;
    if (!counted.CreateFromQuery(head + "SELECT COUNT(*) AS reccount" + from, context.database, nullptr, true)) {
        context.error = counted.GetErrorText() + " " + counted.GetSqlText();
        return false;
    }
    const int rowCount = counted.IsTableOpen() && counted.GetRecCount() > 0 ? IdentityAt(counted, 0) : 0;
    counted.Close();
    context.text += "{\"f_all\":";
    context.text += context.all ? '1' : '0';
    context.text += ",\"f_ware\":";
    context.text += context.ware ? '1' : '0';
    context.text += ",\"reccount\":" + std::to_string(rowCount) + ",\"name\":\"" + table.GetText() + "\",\"data\":[";

    // A table sorted by its parent column takes the identity as second key;
    // the parent column's number travels in a column of its own (the list
    // sends the parent's key in its place), kept out of the text.
    const CString identityColumn = table + ".identity_column";
    const CString parentColumn = table + ".parent";
    const CString order = select.sortedByParent ? parentColumn + ", " + identityColumn : identityColumn;
    const CString list = select.sortedByParent ? select.list + ", " + parentColumn + " AS " + kSortParent : select.list;
    const int page = context.pageRows > 0 ? context.pageRows : 1;
    const int slice = context.parentSlice > 0 ? context.parentSlice : 1;
    Level level;
    level.table = table;
    level.relations = CopyRelations(table);
    if (select.sortedByParent && level.hidden.Create("hidden (name char)", true) >= 0 &&
        level.hidden.AppendBlank() >= 0)
        level.hidden.SetFieldText(0, kSortParent);
    // Each page's condition is one an index on the sort key answers as a
    // range: the rest of the current parent's rows (parent = p AND
    // identity > i), and once those are read the next parents (parent > p).
    CString after;
    bool inGroup = false;  // the last page read the rest of one parent's rows
    int32_t lastParent = 0;
    bool firstRow = true;
    while (!context.Stopping()) {
        const CString sql =
            head + "SELECT TOP " + IntToString(page) + " " + list + from + after + "\tORDER BY " + order;
        CTable rows;
        if (!rows.CreateFromQuery(sql, context.database, nullptr, true)) {
            context.error = rows.GetErrorText() + " " + rows.GetSqlText();
            return false;
        }
        const int count = rows.IsTableOpen() ? rows.GetRecCount() : 0;
        const int identity = count > 0 ? rows.GetFieldIndex("identity_column") : -1;
        for (int first = 0; first < count && !context.Stopping(); first += slice) {
            const int end = std::min(count, first + slice);
            if (!level.relations.empty()) {
                std::vector<int32_t> identities;
                identities.reserve(static_cast<size_t>(end - first));
                for (int i = rows.Go(first); i < end; i = rows.Skip(1))
                    identities.push_back(IdentityAt(rows, identity));
                if (!FetchRelations(context, level, identities))
                    return false;
            }
            if (!firstRow)
                context.text += ',';
            firstRow = false;
            if (!WriteRows(context, level, rows, first, end, 0))
                return false;
        }
        if (count == page) {
            rows.Go(count - 1);
            const CString lastIdentity = IntToString(IdentityAt(rows, identity));
            if (select.sortedByParent) {
                lastParent = IdentityAt(rows, rows.GetFieldIndex(kSortParent));
                after = CString(" AND ") + parentColumn + " = " + IntToString(lastParent) + " AND " + identityColumn +
                        " > " + lastIdentity;
                inGroup = true;
            } else {
                after = CString(" AND ") + identityColumn + " > " + lastIdentity;
            }
        } else if (inGroup) {
            // The parent's rows are all read: on to the next parents.
            after = CString(" AND ") + parentColumn + " > " + IntToString(lastParent);
            inGroup = false;
        } else {
            break;
        }
    }
    context.text += ']';
    return true;
}
