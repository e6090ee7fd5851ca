// Linked tables: the rows a directory or document row owns in other
// tables (attributes, document lines, tree items), written inside the
// parent row's transaction at their nesting level, each level with its own
// exchange variables and condition on the branch.
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/tables/table.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadrows.h"

namespace {

using unloadrows::ColumnLiteral;
using unloadrows::Field;
using unloadrows::IntField;
using unloadrows::ListColumn;

// Deeper levels than this come only from a cycle of exchange_table parents.
constexpr int kMaxLinkLevel = 32;
// Parent rows whose linked rows one query reads, and the column that
// names each linked row's parent row in it.
constexpr size_t kLinkBatchRows = 500;
constexpr const char kLinkParentColumn[] = "exchange_link_parent";

// The separator keeps neighbouring numbers apart: object 1 at level 12 and object 11 at level 2
// would otherwise give the same text. The level is part of the key because one table can be a
// parent at several depths, each with its own expected rows. ExpectLinkParents stores under this
// key, and ReadLinkedRows looks it up and extends it with the link's index.
std::string LinkParentsKey(const CString& parentTable, int parentObjectIdentity, int level)
{
    return std::string(parentTable.GetText()) + '\x01' + std::to_string(parentObjectIdentity) + '\x01' +
           std::to_string(level);
}

// A linked row's value: the rule's replacement for the column when it has
// one, else the column's literal (or its substitution).
CString LinkedValue(const ListColumn& c, CTable& rows, const CString& table, const ExchangeAssignmentList& replacements)
{
    // A blank replacement counts as no replacement, so a rule cannot use one to blank out a
    // column; the column's own literal is sent then.
    const CString replacement = FindAssignment(table, c.name, replacements);
    return replacement.IsBlank() ? ColumnLiteral(c, rows) : replacement;
}

// The rule's replacement of each column, blank for none: the same for
// every row of the link.
std::vector<CString> LinkedReplacements(const std::vector<ListColumn>& columns, const CString& table,
                                        const ExchangeAssignmentList& replacements)
{
    // The result runs parallel to columns, entry i belonging to column i, and has the full size
    // even when the rule replaces nothing, so callers can index it without a check.
    std::vector<CString> found(columns.size());
    if (!replacements.empty())
        for (size_t i = 0; i < columns.size(); ++i)
            found[i] = FindAssignment(table, columns[i].name, replacements);
    return found;
}

// A linked row's value appended to a statement: its replacement (from
// LinkedReplacements) when it has one, else the column's literal.
void AppendLinkedValue(std::string& out, const ListColumn& c, CTable& rows, const CString& replacement)
{
    if (!replacement.IsBlank()) {
        out.append(replacement.GetData(), static_cast<size_t>(replacement.GetLength()));
        return;
    }
    unloadrows::AppendColumnLiteral(out, c, rows);
}

// The statements that open level L on the branch: whether the parent row
// already has linked rows (@itm of L) and whether level L may write.
CString LevelHead(const CString& table, const CString& parent, const CString& condition, int inR, int level)
{
    // Level L works under the row that level L-1 has put into its @itm. Here @itm of L is just a
    // flag, 1 or 0; the row statements later overwrite it with a real identity. With in_r 0 and
    // linked rows already present, @itm is 1 and the condition becomes 0; with no such rows, or
    // with in_r above 0, it becomes 1. The variables must be stored before the last IF, which
    // reads them back.
    const CString l = IntToString(level);
    const CString up = IntToString(level - 1);
    return " EXECUTE sp_addexchangevar '@in_r', " + l + ", '', " + IntToString(inR) + " IF EXISTS(SELECT * FROM " +
           table + " INNER JOIN " + parent + " ON " + condition + " WHERE " + parent +
           ".identity_column = dbo.fn_exchangevarint('@itm', " + up + "))\t\t\tEXECUTE sp_addexchangevar '@itm' , " +
           l + ", '', 1\t\t\t\t\t\t\t\t\t\t ELSE\tEXECUTE sp_addexchangevar '@itm' , " + l +
           ", '', 0\t\t\t\t\t\t\t\t\t\tIF dbo.fn_exchangevarint('@in_r', " + l +
           ") > 0 OR\t\t\t\t\t\t\t\t\t\t\t\t  dbo.fn_exchangevarint('@itm', " + l +
           ") = 0\t\t\t\t\t\t\t\t\t\t\t\t\t  EXECUTE sp_addexchangecondition " + l +
           ", 1\t\t\t\t\t\t\t\t\t\t\t\tELSE EXECUTE sp_addexchangecondition " + l + ", 0 ";
}

}  // namespace

// Null means the query failed, an empty list means the table has no links, and callers treat the
// two differently. A failure is not stored, so the next call asks again.
const std::vector<CExchangeOUT::Link>* CExchangeOUT::LinksOf(const CString& parent, int parentObjectIdentity)
{
    // The links of a parent table under one object do not change during a
    // run: read once.
    const std::string key = std::string(parent.GetText()) + '\x01' + std::to_string(parentObjectIdentity);
    auto found = m_links.find(key);
    if (found != m_links.end())
        return &found->second;
    // A link needs both a relation from the parent table and an exchange_table row under this
    // object with out_r = 1. Links to sprmain come first; the order of the others is left to the
    // server, but the stored list fixes it for later calls, which matters because batches are
    // keyed by a link's index.
    const CString sql =
        "SELECT trelations.rtname AS rtname, trelations.f_code AS f_code_avail,\t\t   trelations.cond_ex, "
        "trelations.replacements,\t\t\t\t\t\t\t   exchange_table.out_cond , exchange_table.in_r,\t\t\t\t\t\t   "
        "exchange_table.f_code, exchange_table.identity_column\t\t\tFROM trelations\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "INNER JOIN exchange_table ON trelations.rtname = exchange_table.name\tWHERE trelations.tname = '" +
        SqlLiteralText(parent) + "' AND\t\t\t\t\t\t\t  exchange_table.parent = " + IntToString(parentObjectIdentity) +
        " AND\t\t\t\t\t\t  exchange_table.out_r = 1\t\t\t\t\t\t\t\t\t\t\tORDER BY CASE WHEN trelations.rtname = "
        "'sprmain' THEN 0 ELSE 1 END";
    CTable table;
    if (!table.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError(-4, table.GetErrorText() + " " + sql);
        return nullptr;
    }
    std::vector<Link> links;
    for (table.GoTop(); !table.IsEof(); table.Skip()) {
        Link link;
        link.rtname = Field(table, "rtname");
        // Trailing blanks would break the comparison with "spectree" and end up between the table
        // name and the dot in the SQL built from it.
        link.rtname.TrimRight();
        link.codeAvail = IntField(table, "f_code_avail");
        link.condition = Field(table, "cond_ex");
        link.replacements = Field(table, "replacements");
        link.outCond = Field(table, "out_cond");
        link.inR = IntField(table, "in_r");
        link.fCode = IntField(table, "f_code");
        link.identity = IntField(table, "identity_column");
        links.push_back(link);
    }
    // The map's entries stay where they are while deeper levels add theirs.
    return &m_links.emplace(key, std::move(links)).first->second;
}

// Call this before WriteLinkedTables at level 1 for the same object. It names the rows whose
// linked rows will be wanted, so that ReadLinkedRows can fetch them in groups. The links and
// prepared scripts are left in place, since they depend on the rule and not on the rows.
bool CExchangeOUT::BeginLinkedRows(const CString& table, int objectIdentity, CTable& rows)
{
    // Rows read for an earlier object may be out of date by now (its
    // marking, for one): each object reads its own.
    m_linkBatches.clear();
    m_linkParents.clear();
    return ExpectLinkParents(table, objectIdentity, 1, rows, 0, INT_MAX);
}

// The same preparation for a caller that holds the parent identities as a list rather than as a
// row set.
bool CExchangeOUT::BeginLinkedRows(const CString& table, int objectIdentity, const std::vector<int>& identities)
{
    m_linkBatches.clear();
    m_linkParents.clear();
    return ExpectLinkParents(table, objectIdentity, 1, identities);
}

// Collects the identities of the given row range and hands them to the overload below. It moves
// the cursor of rows, so a caller that goes on to loop over them must position it again. A failed
// LinksOf leaves the list empty here, and the overload, asking once more, reports the failure.
// Without an identity_column the list is empty too, and each parent is then read singly.
bool CExchangeOUT::ExpectLinkParents(const CString& parentTable, int parentObjectIdentity, int level, CTable& rows,
                                     int firstRow, int lastRow)
{
    // Rows are read only when the parent table has links.
    const std::vector<Link>* links = LinksOf(parentTable, parentObjectIdentity);
    std::vector<int> identities;
    const int field = rows.GetFieldIndex("identity_column");
    if (links && !links->empty() && field >= 0)
        for (rows.Go(firstRow); !rows.IsEof() && rows.GetRecNo() <= lastRow; rows.Skip())
            identities.push_back(std::atoi(rows.GetFieldText(field).GetData()));
    return ExpectLinkParents(parentTable, parentObjectIdentity, level, identities);
}

// Replaces the expected parents of this table, object and level. Batches already read stay, and
// ReadLinkedRows queries again when it meets a parent outside their ranges.
bool CExchangeOUT::ExpectLinkParents(const CString& parentTable, int parentObjectIdentity, int level,
                                     const std::vector<int>& identities)
{
    const std::string key = LinkParentsKey(parentTable, parentObjectIdentity, level);
    // Without links there is nothing to read ahead.
    const std::vector<Link>* links = LinksOf(parentTable, parentObjectIdentity);
    if (!links)
        return false;
    if (links->empty()) {
        m_linkParents.erase(key);
        return true;
    }
    LinkParents& parents = m_linkParents[key];
    parents.keys.clear();
    parents.positions.clear();
    for (const int identity : identities) {
        // emplace keeps the first position of a repeated identity: 7, 9, 7 gives positions 7 -> 0
        // and 9 -> 1, while keys holds all three. The repeat does no harm in the IN list built
        // from them.
        parents.positions.emplace(identity, parents.keys.size());
        parents.keys.push_back(identity);
    }
    return true;
}

// Returns the batch that covers this parent row, reading a new one in place of the old when it
// does not, or null on failure. The level in the key protects the callers: they loop over a
// batch's rows while deeper levels read theirs, and a shared batch would have its rows replaced in
// the middle of that loop.
CExchangeOUT::LinkBatch* CExchangeOUT::ReadLinkedRows(const CString& parent, int parentRowIdentity,
                                                      int parentObjectIdentity, int level, size_t linkIndex,
                                                      const Link& link)
{
    const std::string parentsKey = LinkParentsKey(parent, parentObjectIdentity, level);
    LinkBatch& batch = m_linkBatches[parentsKey + '\x01' + std::to_string(linkIndex)];
    // A parent without linked rows has an entry as well, an empty range, so it does not cause a
    // second query while the batch lasts.
    if (batch.ranges.count(parentRowIdentity))
        return &batch;
    const CString& rt = link.rtname;
    if (!batch.rows) {
        batch.rows = std::make_unique<CTable>();
        // A parent row's linked rows in the order they were made, when the
        // table numbers its rows.
        CTable columns;
        if (!GetTableColumns(columns, rt, "", "", "", false, false))
            return nullptr;
        for (columns.GoTop(); !columns.IsEof(); columns.Skip())
            if (Field(columns, "name").CompareNoCase("identity_column") == 0)
                batch.order = ", " + rt + ".identity_column";
    }
    // This parent row and those expected after it, read together.
    std::vector<int> keys;
    const auto expected = m_linkParents.find(parentsKey);
    if (expected != m_linkParents.end()) {
        const auto position = expected->second.positions.find(parentRowIdentity);
        if (position != expected->second.positions.end()) {
            const std::vector<int>& all = expected->second.keys;
            // Reading starts at the requested parent and goes forward, not back. With 1200
            // expected parents visited in order, the queries cover positions 0-499, 500-999 and
            // 1000-1199.
            for (size_t i = position->second; i < all.size() && keys.size() < kLinkBatchRows; ++i)
                keys.push_back(all[i]);
        }
    }
    // A parent row that was not announced is read on its own. This also keeps the list from being
    // empty, as "IN ()" is not valid SQL.
    if (keys.empty())
        keys.push_back(parentRowIdentity);
    CString list;
    list.Reserve(static_cast<int>(keys.size()) * 8);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            list += ",";
        list += IntToString(keys[i]);
    }

    // The out_cond limits which linked rows are sent. The existence check and the DELETE run on
    // the branch use the link's condition alone.
    const CString extra = link.outCond.IsBlank() ? CString() : " AND " + link.outCond;
    const CString parentKey = parent + ".identity_column";
    CString where = parentKey + " IN (" + list + ")";
    // Next to the parent keys, where the rule's condition cannot change
    // what it means.
    const std::string keyColumn = unloadrows::LinkKeyColumn(link.condition, rt, parent);
    if (!keyColumn.empty())
        where += CString(" AND ") + keyColumn.c_str() + " IN (" + list + ")";
    CString sql;
    if (rt.CompareNoCase("spectree") != 0) {
        sql = "SELECT " + rt + ".*, " + parentKey + " AS " + kLinkParentColumn + " FROM " + rt + " INNER JOIN " +
              parent + " ON " + link.condition + " WHERE " + where + " " + extra;
    } else {
        // Tree items also need their global identity and that of their parent folder, both kept in
        // sprmain under 'SFF'. The outer joins keep items that have no such entry, and ISNULL
        // turns the missing values into 0 or an empty text. WriteTreeRows uses the item's pair to
        // find it on the branch.
        sql = "SELECT " + rt +
              ".*,\t\t\t\t\t\t\t\t\t\t\t\tISNULL(sprmain.mainic, 0 ) AS sprmain_mainic,\t\t\t\t\t\t\tISNULL("
              "sprmain.maindb, '') AS sprmain_maindb,\t\t\t\t\t\t\tISNULL(sprmain_parent.maindb, '') AS "
              "sprmain_parent_maindb,\t\t\t\tISNULL(sprmain_parent.mainic,  0) AS sprmain_parent_mainic, " +
              parentKey + " AS " + kLinkParentColumn + "\t\tFROM " + rt + " INNER JOIN " + parent + " ON " +
              link.condition +
              "\t\tLEFT OUTER JOIN sprmain ON sprmain.scode = 'SFF' AND\t\t\t\t\t\t\tsprmain.ic = " + rt +
              ".identity_column\t\t\tLEFT OUTER JOIN sprmain sprmain_parent ON\t\t\t\t\t\t\t\t\t\t\t"
              "sprmain_parent.scode = 'SFF' AND\t\t\t\t\t\t\t\t\t\tsprmain_parent.ic = " +
              rt + ".parent AND\t\t\t\t\tsprmain_parent.folder = 1 AND sprmain_parent.ic <> 0\t\tWHERE " + where + " " +
              extra;
    }
    // Each parent row's linked rows together.
    sql += " ORDER BY " + parentKey + batch.order;
    // The ranges hold record numbers of the previous result. They go before the query so that, if
    // it fails, no parent seems to be covered by rows that are no longer there.
    batch.ranges.clear();
    CTable& rows = *batch.rows;
    if (!rows.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError(-4, rows.GetErrorText() + " " + sql);
        return nullptr;
    }
    // Every requested parent starts with the empty range 0 to -1, which WriteLinkedTables
    // recognises by its last row being below its first.
    for (const int key : keys)
        batch.ranges.emplace(key, std::make_pair(0, -1));
    const int field = rows.GetFieldIndex(kLinkParentColumn);
    // The ORDER BY puts a parent's rows side by side, so the first and last record number describe
    // them fully. If records 4, 5 and 6 belong to parents 7, 7 and 9, parent 7 goes from (0, -1)
    // to (4, 4) and then (4, 5), and parent 9 gets (6, 6). Without that order a range would take
    // in other parents' rows.
    for (rows.GoTop(); field >= 0 && !rows.IsEof(); rows.Skip()) {
        const int record = rows.GetRecNo();
        std::pair<int, int>& range = batch.ranges[std::atoi(rows.GetFieldText(field).GetData())];
        if (range.second < range.first)
            range.first = record;
        range.second = record;
    }
    return &batch;
}

// Writes the linked rows of one parent row, link by link, and is called again by the row writers
// for each row they write, one level deeper. The parent's own variables are at level - 1, so the
// first call uses level 1. The walk goes depth first: the branch holds one @itm per level, so a
// row's descendants must be written before its next sibling replaces that value.
bool CExchangeOUT::WriteLinkedTables(const char* parentTable, int parentRowIdentity, bool keyFlag, int level,
                                     int parentObjectIdentity, int objectKind, const char* objectCode,
                                     const char* ruleCode)
{
    const CString parent = parentTable ? parentTable : "";
    if (level >= kMaxLinkLevel)
        return LogError(-4, "Связанные таблицы таблицы " + parent + " вложены глубже " + IntToString(kMaxLinkLevel) +
                                " уровней: правило обмена ссылается само на себя.");
    const std::vector<Link>* links = LinksOf(parent, parentObjectIdentity);
    if (!links)
        return false;
    for (size_t i = 0; i < links->size(); ++i) {
        const Link& link = (*links)[i];
        LinkBatch* batch = ReadLinkedRows(parent, parentRowIdentity, parentObjectIdentity, level, i, link);
        if (!batch)
            return false;
        const auto range = batch->ranges.find(parentRowIdentity);
        // A parent with no rows for this link sends nothing for it: no level variables and no
        // DELETE.
        if (range == batch->ranges.end() || range->second.second < range->second.first)
            continue;
        const int first = range->second.first;
        const int last = range->second.second;
        // Both writers take the same arguments. Tree items have their own because they are matched
        // with existing items by global identity and may be updated, where other linked rows are
        // simply inserted.
        const bool written = link.rtname.CompareNoCase("spectree") == 0
                                 ? WriteTreeRows(parent, objectKind, objectCode, keyFlag, *batch->rows, first, last,
                                                 link, level, ruleCode)
                                 : WriteLinkedRows(parent, objectKind, objectCode, keyFlag, *batch->rows, first, last,
                                                   link, level, ruleCode);
        if (!written)
            return false;
    }
    return true;
}

bool CExchangeOUT::WriteLinkedRows(const char* parentTable, int objectKind, const char* objectCode, bool keyFlag,
                                   CTable& rows, int firstRow, int lastRow, const Link& link, int level,
                                   const char* ruleCode)
{
    const CString parent = parentTable ? parentTable : "";
    const CString& rt = link.rtname;
    const CString l = IntToString(level);
    const CString up = IntToString(level - 1);
    // A link that does not decide for itself keeps its parent's codes.
    const bool keepCode = link.codeAvail == 0 ? keyFlag : link.fCode != 0;
    // The same for every parent row of the run: made for the first.
    std::string key = std::to_string(link.identity) + '\x01' + std::to_string(level) + '\x01' +
                      std::to_string(objectKind) + '\x01' + (keepCode ? "1" : "0") + '\x01' + std::to_string(link.inR);
    // Whatever the prepared script is built from must be in the key, or one link would be given
    // another's script. Null texts count as empty.
    for (const char* part : {parentTable, objectCode, ruleCode, link.rtname.GetText(), link.condition.GetText(),
                             link.replacements.GetText()})
        (key += '\x01') += part ? part : "";
    auto found = m_linkScripts.find(key);
    if (found == m_linkScripts.end()) {
        // The entry is built aside and stored after BuildVarScript has succeeded, so a failure
        // does not leave a half-made script for the next parent row.
        LinkScript made;
        made.references = std::make_unique<CTable>();
        made.insertList = std::make_unique<CTable>();
        ParseAssignments(link.replacements, made.replacements);
        if (!BuildVarScript(objectKind, objectCode, rt, ruleCode, *made.references, made.substitutions, made.script,
                            link.inR, keepCode, level))
            return false;
        made.script += LevelHead(rt, parent, link.condition, link.inR, level);
        // With in_r 1 the branch's linked rows are replaced as a whole: the old ones go here and
        // the sent ones follow. Any other positive value adds to what is there. The DELETE has to
        // come after LevelHead, whose EXISTS check looks at the rows as they were.
        if (link.inR == 1)
            made.script += " DELETE FROM " + rt + " FROM " + rt + " INNER JOIN " + parent + " ON " + link.condition +
                           " WHERE " + parent + ".identity_column = dbo.fn_exchangevarint('@itm', " + up + ") ";
        found = m_linkScripts.emplace(std::move(key), std::move(made)).first;
    }
    // The recursion at the end of the row loop adds further scripts to m_linkScripts while these
    // references are in use, so the container must keep its elements in place when it grows.
    LinkScript& prepared = found->second;
    CTable& references = *prepared.references;
    const ExchangeAssignmentList& replacements = prepared.replacements;
    // The script is made once but written for each parent row, since it works on the parent's
    // current @itm. It sets up the condition of this level and is therefore written at the level
    // above.
    if (!WriteItem("REQ", prepared.script, level - 1))
        return false;

    // The identity column is left out because the branch numbers its own rows. The flag is set
    // after the read has succeeded, and later parent rows reuse the list.
    if (!prepared.columnsRead) {
        if (!GetTableColumns(*prepared.insertList, rt, "timestamp_column identity_column timestamp edit_dat updated",
                             "", "", true, false))
            return false;
        prepared.columnsRead = true;
    }
    const std::vector<ListColumn> columns = unloadrows::ListColumns(*prepared.insertList, rows, prepared.substitutions);
    const CString head =
        "INSERT INTO " + rt + "\t\t\t\t\t\t\t\t\t\t\t\t\t( " + unloadrows::ColumnNames(columns, ", ") + " ) SELECT ";
    // Selecting from the parent row instead of using VALUES lets a replacement refer to the
    // parent's columns. The new row's identity then becomes @itm of this level, which is what the
    // next level looks for as its parent.
    const CString tail = " FROM " + parent + " WHERE " + parent + ".identity_column = dbo.fn_exchangevarint('@itm', " +
                         up +
                         " )\t\t\t\t DECLARE @itm int SELECT @itm= SCOPE_IDENTITY()\t\t\t\t\t\t EXECUTE "
                         "sp_addexchangevar '@itm', " +
                         l + ", '', @itm\t";
    // The rows about to be written are the parents of the next level. This moves the cursor, which
    // the loop below sets back to firstRow.
    if (!ExpectLinkParents(rt, link.identity, level + 1, rows, firstRow, lastRow))
        return false;
    const std::vector<CString> replaced = LinkedReplacements(columns, rt, replacements);
    const int identityField = rows.GetFieldIndex("identity_column");
    for (rows.Go(firstRow); !rows.IsEof() && rows.GetRecNo() <= lastRow; rows.Skip()) {
        // Reference fragments go out before the row's INSERT. An empty fragment counts as a
        // failure and ends the unloading.
        for (references.GoTop(); !references.IsEof(); references.Skip()) {
            const CString fragment = BuildReferenceScript(references, rows, level);
            if (fragment.IsEmpty() || !WriteItem("REQ", fragment, level))
                return false;
        }
        // The shared buffer saves an allocation per row. It must be written out before
        // WriteLinkedTables is called below, because deeper rows build their statements in the
        // same buffer.
        std::string& statement = m_statement;
        statement.assign(head.GetData(), static_cast<size_t>(head.GetLength()));
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                statement += ", ";
            AppendLinkedValue(statement, columns[i], rows, replaced[i]);
        }
        statement.append(tail.GetData(), static_cast<size_t>(tail.GetLength()));
        if (!WriteItem("REQ", statement.c_str(), level))
            return false;
        // This is the row's identity in the database being read, used to find its linked rows
        // there. On the branch the same row is known by @itm.
        const int identity = identityField >= 0 ? std::atoi(rows.GetFieldText(identityField).GetData()) : 0;
        if (!WriteLinkedTables(rt, identity, keyFlag, level + 1, link.identity, objectKind, objectCode, ruleCode))
            return false;
    }
    return true;
}

// Writes tree items one by one: an item the branch does not have is inserted, and one it has is
// updated when in_r is above 0. Unlike WriteLinkedRows it builds its scripts anew on each call and
// sends no DELETE with the level's head, since existing items are matched and kept.
bool CExchangeOUT::WriteTreeRows(const char* parentTable, int objectKind, const char* objectCode, bool keyFlag,
                                 CTable& rows, int firstRow, int lastRow, const Link& link, int level,
                                 const char* ruleCode)
{
    const CString parent = parentTable ? parentTable : "";
    const CString& rt = link.rtname;
    const CString l = IntToString(level);
    const CString up = IntToString(level - 1);
    // With codeAvail 0 the result is keyFlag whatever fCode holds; with codeAvail 1 and fCode 0 it
    // is false even if keyFlag is true.
    const bool keepCode = link.codeAvail == 0 ? keyFlag : link.fCode != 0;
    ExchangeAssignmentList replacements;
    ParseAssignments(link.replacements, replacements);
    CTable references;
    ExchangeVarList substitutions;
    CString script;
    if (!BuildVarScript(objectKind, objectCode, rt, ruleCode, references, substitutions, script, link.inR, keepCode,
                        level))
        return false;
    if (!WriteItem("REQ", script + LevelHead(rt, parent, link.condition, link.inR, level), level - 1))
        return false;

    CTable insertList, updateList;
    // The update list keeps edit_dat and updated, which the insert list leaves out, because the
    // UPDATE sets them itself to the current time and 1.
    if (!GetTableColumns(insertList, rt, "timestamp_column identity_column timestamp edit_dat updated", "", "", true,
                         false) ||
        !GetTableColumns(updateList, rt, "timestamp_column identity_column timestamp", "", "", false, true))
        return false;
    const std::vector<ListColumn> insertColumns = unloadrows::ListColumns(insertList, rows, substitutions);
    const std::vector<ListColumn> updateColumns = unloadrows::ListColumns(updateList, rows, substitutions);
    const CString codeValue = "dbo.fn_exchangevarchar('@codedata', " + l + ")";
    const CString insertHead =
        "DELETE FROM " + rt +
        "\t\t\t\t\t\t\t\t\t\tWHERE code = @codedata AND folder = 0 AND\t\t\t\t\t\t\t\t\t\t  ic = "
        "dbo.fn_exchangevarint('@itm', " +
        l + ");\tINSERT INTO " + rt + "\t\t\t\t\t\t\t\t\t\t\t\t\t( " + unloadrows::ColumnNames(insertColumns, ", ") +
        " ) SELECT ";
    // This text opens two BEGIN blocks, and the two ENDs after the WHERE below close them; change
    // them together. Its ELSE belongs to "IF @itm IS NULL" in the statement, so nothing may come
    // between that block's END and this text.
    const CString updateHead =
        " ELSE\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t BEGIN\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "\t\t\t\t\tIF dbo.fn_exchangevarint('@in_r', " +
        l + ") > 0\t\t\t\t\t\t\t\tBEGIN\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tUPDATE " + rt + " SET ";

    if (!ExpectLinkParents(rt, link.identity, level + 1, rows, firstRow, lastRow))
        return false;
    for (rows.Go(firstRow); !rows.IsEof() && rows.GetRecNo() <= lastRow; rows.Skip()) {
        for (references.GoTop(); !references.IsEof(); references.Skip()) {
            const CString fragment = BuildReferenceScript(references, rows, level);
            if (fragment.IsEmpty() || !WriteItem("REQ", fragment, level))
                return false;
        }
        // The branch's code of the item's tree, by the tree's global
        // identity; a tree without one keeps the sent code rather than
        // give the item no code at all.
        const CString treeCode = Field(rows, "code");
        // Looks up the tree's global identity in the database being read, because the code itself
        // may differ on the branch.
        const CString treeSql =
            " SELECT maindb, mainic\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t FROM sprmain\t\t\t\t\t\t\t\t\t\t\t\t"
            "\t\t\t\t\t\t\t WHERE scode= 'S75' AND\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tic = (SELECT "
            "identity_column FROM sprtree WHERE code= '" +
            SqlLiteralText(treeCode) + "') ";
        CTable tree;
        if (!tree.CreateFromQuery(treeSql, m_database, nullptr, true))
            return LogError(-4, tree.GetErrorText() + " " + treeSql);
        CString codeSelect;
        if (tree.GetRecCount() > 0) {
            tree.GoTop();
            // This subquery is run by the branch, not here. MAX makes it yield a single value even
            // when several rows match.
            codeSelect = "(SELECT MAX(code) FROM sprmain\t\t\t\t\t\t\t\t\t\t\t\t\t WHERE scode= 'S75' AND maindb = '" +
                         SqlLiteralText(Field(tree, "maindb")) +
                         "' AND mainic = " + IntToString(IntField(tree, "mainic")) + " AND ic <> 0)";
        } else {
            codeSelect = "'" + SqlLiteralText(treeCode) + "'";
        }

        CString values, assignments;
        for (const ListColumn& c : insertColumns) {
            if (!values.IsEmpty())
                values += ", ";
            // The code comes from the @codedata variable of this level, which the statement fills
            // with the branch's own code before the INSERT runs.
            values += c.upper == "CODE" ? codeValue : LinkedValue(c, rows, rt, replacements);
        }
        // The rule's replacements are used for inserted items but not here: the UPDATE has no
        // parent table in it for them to refer to. IC is set to the parent's identity on the
        // branch, as the number sent would belong to another database.
        for (const ListColumn& c : updateColumns) {
            if (!assignments.IsEmpty())
                assignments += ", ";
            if (c.upper == "CODE")
                assignments += c.name + " = " + codeValue;
            else if (c.upper == "IC")
                assignments += c.name + " = dbo.fn_exchangevarint('@itm', " + up + " )";
            else if (c.upper == "EDIT_DAT")
                assignments += c.name + " = GETDATE()";
            else if (c.upper == "UPDATED")
                assignments += c.name + " = 1 ";
            else
                assignments += c.name + " = " + ColumnLiteral(c, rows);
        }
        // Without columns to update the existing item is left as it is:
        // "SET  WHERE" would stop the whole load on the branch.
        const CString update = assignments.IsEmpty() ? CString(" ")
                                                     : updateHead + assignments +
                                                           " WHERE identity_column = dbo.fn_exchangevarint('@itm', " +
                                                           l + ")" + " END " + " END ";
        // The order matters: @codedata is stored first because both branches of the IF read it,
        // then @itm is looked up and stored. If the branch knows the item as 120, @itm is 120, the
        // INSERT is skipped and the UPDATE changes row 120. If it does not, @itm is NULL, the item
        // is inserted and its new identity is stored. Either way the next level finds its parent
        // in @itm.
        const CString statement =
            "DECLARE @codedata char(10) SELECT @codedata=\t\t\t\t\t\t\t\t\t\t" + codeSelect +
            "\t\t\t\t\t\t\tEXECUTE sp_addexchangevar '@codedata', " + l +
            ", @codedata, 0\tDECLARE @itm int SELECT @itm=\t\t\t\t\t\t\t\t\t\t\t\t\t( SELECT MAX(ic) FROM sprmain "
            "WHERE scode = 'SFF' AND\t\t\t\t\t\t\t\t\tmaindb = '" +
            SqlLiteralText(Field(rows, "sprmain_maindb")) +
            "' AND mainic = " + IntToString(IntField(rows, "sprmain_mainic")) +
            " AND ic <> 0)\t\tEXECUTE sp_addexchangevar '@itm', " + l + ", '', @itm\t\t\tIF @itm IS NULL BEGIN " +
            insertHead + values + " FROM " + parent + " WHERE " + parent +
            ".identity_column = dbo.fn_exchangevarint('@itm', " + up +
            " )\t\t\t\t\tSELECT @itm= SCOPE_IDENTITY()\t\t\t\t\t\t\tEXECUTE sp_addexchangevar '@itm', " + l +
            ", '', @itm\tEND" + update;
        if (!WriteItem("REQ", statement, level))
            return false;
        if (!WriteLinkedTables(rt, IntField(rows, "identity_column"), keyFlag, level + 1, link.identity, objectKind,
                               objectCode, ruleCode))
            return false;
    }
    // The folder links come last, when the items of this range have been written.
    return WriteSpectreeParents(rows, level, firstRow, lastRow);
}
