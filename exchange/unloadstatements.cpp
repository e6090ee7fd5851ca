// The standard statement groups of an unloading: deletions of removed
// items and the re-linking of folders and tree items on the branch by
// their global identities.
#include <cstdlib>
#include <vector>

#include "core/tables/table.h"
#include "exchange/exchangeout.h"

namespace {

// A column that the table lacks reads as empty text, just like a blank value, so the writers below
// do not stop on it.
CString Text(CTable& table, const char* field)
{
    const int i = table.GetFieldIndex(field);
    return i >= 0 ? table.GetFieldText(i) : CString();
}

// A number of the row as a literal: never empty, so no "mainic = " is left
// without its value.
CString Number(CTable& table, const char* field)
{
    // atoi reads up to the first character that is not a digit: "42 " gives 42, a blank or missing
    // field gives 0, which the parent writers take as having no parent.
    return IntToString(std::atoi(Text(table, field).GetData()));
}

// The surrounding apostrophes are added here, so callers join the result into a statement as it
// is; an empty field gives ''.
CString Literal(CTable& table, const char* field)
{
    return "'" + SqlLiteralText(Text(table, field)) + "'";
}

}  // namespace

// Each row names its own table and key column, and makes one DELETE. The first failed write ends
// the loop with false.
bool CExchangeOUT::WriteDeletions(CTable& deleted)
{
    SetCurrentCount(deleted.GetRecCount());
    for (deleted.GoTop(); !deleted.IsEof(); deleted.Skip()) {
        const int position = deleted.GetRecNo();
        SetCurrentLine(position);
        SetMessage("Состояние: Обрабатываются удаленные элементы, Строка " + IntToString(position));
        // The key travels as a number; a blank one deletes nothing.
        if (!WriteItem("REQ", "DELETE FROM " + Text(deleted, "tname") + " WHERE " + Text(deleted, "keyfld") + " = " +
                                  Number(deleted, "ic")))
            return false;
    }
    return true;
}

// Gathers the links before anything is written and leaves the statements to the overload below. A
// row whose parent number is 0 makes no link, so its folder gets no UPDATE.
bool CExchangeOUT::WriteSprmainParents(CTable& rows, CTable& directory)
{
    std::vector<FolderLink> links;
    for (rows.GoTop(); !rows.IsEof(); rows.Skip()) {
        const CString parentIc = Number(rows, "sprmain_parent_mainic");
        if (parentIc != "0")
            links.push_back({Number(rows, "sprmain_mainic"), Literal(rows, "sprmain_maindb"), parentIc,
                             Literal(rows, "sprmain_parent_maindb")});
    }
    return WriteSprmainParents(links, directory);
}

bool CExchangeOUT::WriteSprmainParents(const std::vector<FolderLink>& links, CTable& directory)
{
    const CString header = Text(directory, "header");
    // Only the inside of the literal: the statements below put the apostrophes around it
    // themselves, unlike the link's maindb and parentDb, which arrive quoted.
    const CString code = SqlLiteralText(Text(directory, "code"));
    // The stoptriggers row goes in before the first UPDATE and comes out after the last, all in
    // one transaction, so a committed batch leaves no row there.
    if (!WriteItem("REQ", "BEGIN TRANSACTION") ||
        !WriteItem("REQ", "INSERT INTO stoptriggers (insert_, delete_, update_, download_) VALUES (1, 0, 1, 1)"))
        return false;
    for (const FolderLink& link : links) {
        // The order of the two matters: the first finds the branch's own ic of the parent by
        // mainic and maindb and stores it in the folder's table, the second copies that value into
        // sprmain. A parent unknown on the branch becomes 0 through ISNULL.
        if (!WriteItem("REQ", "UPDATE " + header + "\t\tSET parent = ISNULL( (SELECT ic FROM sprmain WHERE mainic = " +
                                  link.parentIc + " AND maindb = " + link.parentDb + " AND scode = '" + code +
                                  "' AND ic <> 0), 0)\t\tWHERE identity_column = ( SELECT ic FROM sprmain WHERE "
                                  "mainic = " +
                                  link.mainic + " AND maindb = " + link.maindb + " AND scode = '" + code +
                                  "' AND ic <> 0)") ||
            !WriteItem("REQ", "UPDATE main\t\tSET parent = ISNULL( (SELECT parent FROM " + header +
                                  " WHERE identity_column = main.ic), 0)\t\tFROM sprmain main\t\tWHERE mainic = " +
                                  link.mainic + " AND ic <> 0 AND maindb = " + link.maindb + " AND scode = '" + code +
                                  "'"))
            return false;
    }
    return WriteItem("REQ", "DELETE FROM stoptriggers ") && WriteItem("REQ", "COMMIT TRANSACTION");
}

// Handles the records from firstRow to lastRow, both included, and passes the condition on with
// each statement. MAX(ic) keeps each subquery to one value even if several sprmain rows share the
// identity.
bool CExchangeOUT::WriteSpectreeParents(CTable& rows, int condition, int firstRow, int lastRow)
{
    for (rows.Go(firstRow); !rows.IsEof() && rows.GetRecNo() <= lastRow; rows.Skip()) {
        const CString parentIc = Number(rows, "sprmain_parent_mainic");
        if (parentIc == "0")
            continue;
        if (!WriteItem("REQ",
                       "UPDATE spectree\t\tSET parent = ISNULL( (SELECT MAX(ic) FROM sprmain WHERE mainic = " +
                           parentIc + " AND maindb = " + Literal(rows, "sprmain_parent_maindb") +
                           " AND scode = 'SFF' AND ic <> 0), 0)\t\tWHERE identity_column = ( SELECT MAX(ic) FROM "
                           "sprmain WHERE mainic = " +
                           Number(rows, "sprmain_mainic") + " AND maindb = " + Literal(rows, "sprmain_maindb") +
                           " AND scode = 'SFF' AND ic <> 0)",
                       condition))
            return false;
    }
    return true;
}
