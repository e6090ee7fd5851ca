// The goods side of the job tables: goods (for the registers, or for the
// discount schemes to mark), barcodes from their three sources, goods
// folders from the suitable trees, the four characteristic tables, and the
// folder pruning that every folder table shares.
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "service/download/eqdownloader.h"
#include "service/host/scriptrun.h"

namespace {

constexpr const char* kGoodsError = "Ошибка чтения списка товаров. ";
constexpr const char* kBarcodesError = "Ошибка чтения штриховых кодов. ";
constexpr const char* kFoldersError = "Ошибка чтения папок товаров. ";
constexpr const char* kAspectsError = "Ошибка чтения характеристик товаров. ";
constexpr const char* kPruneError = "Ошибка удаления неиспользуемых папок ставок скидок. ";

}  // namespace

bool CEQDownloader::ReadSuitableTree(const char* objectCode, const char* errorText, CString* tree)
{
    // For objectCode S02 the query is SELECT dbo.fn_getsuitabletree( '', '_MN', 'SPR', 'S02' ).
    CRecordset rs(m_database);
    const CString sql = CString("SELECT dbo.fn_getsuitabletree( '', '_MN', 'SPR', '") + objectCode + "' )";
    CString value;
    // Only a failed query is an error. An empty answer is accepted and gives an empty tree code,
    // which ReadGoodsFolders tests for. On failure the caller's string is left untouched.
    if (ReadOneValue(rs, sql, &value, FIELD_TEXT) == OneValue::Failed) {
        LogMessage(CString(errorText) + rs.GetErrorText() + " " + sql);
        return false;
    }
    *tree = TrimmedText(value);
    return true;
}

// Mode 1 fills the goods of the discount schemes, any other mode the goods for the registers. The
// filter is pasted into the chosen query, so its column prefixes must fit that query's alias for
// sprres: res in mode 1, s otherwise. With clear off the rows are added to those already in the
// table.
bool CEQDownloader::ReadGoods(int32_t mode, const char* selection, const char* filter, bool clear)
{
    CString s02, s05;
    // Both tree codes are needed even for mode 1, which uses only the first: a failed read of
    // either ends the call before any table is changed.
    if (!ReadSuitableTree("S02", kGoodsError, &s02) || !ReadSuitableTree("S05", kGoodsError, &s05))
        return false;
    // The brackets keep an OR inside the filter together. "a OR b" becomes AND ( a OR b), so it
    // cannot let in rows that the other conditions exclude.
    const CString filterPart = IsBlankText(filter) ? CString() : CString(" AND ( ") + filter + ")";
    if (mode == 1) {
        const CString& table = Job(kJobSchemeGoods);
        if (clear && !ExecuteStep("DELETE FROM " + table, kGoodsError))
            return false;
        // The selection plays no part in this mode. A row with f_subres = 1 is placed in the tree
        // through the item named by its subcode, because the join takes that item's
        // identity_column. If the tree has no node for it, the row keeps its own parent. Folders,
        // unavailable items and categories other than 001 are left out.
        return ExecuteStep(
            "INSERT INTO " + table +
                " ( code, maincode, name, groupname, identity_column, group_, f_subres, aspect, subcode, f_hchild, "
                "parent ) SELECT res.code, res.maincode, res.name, ISNULL(grp.name, '') AS groupname, "
                "res.identity_column, res.group_, res.f_subres, res.d_code AS aspect, res.subcode, res.f_hchild, "
                "ISNULL( spec.parent, res.parent ) AS parent FROM sprres res INNER JOIN sprres subres ON subres.code = "
                "CASE WHEN res.f_subres = 1 THEN res.subcode ELSE res.code END LEFT OUTER JOIN sprres_g grp ON "
                "res.group_ = grp.code LEFT OUTER JOIN spectree spec ON spec.code = '" +
                SqlEscapeText(s02) +
                "' AND spec.ic = subres.identity_column AND spec.folder = 0 WHERE res.folder = 0 AND res.notavail = 0 "
                "AND res.cat = '001'" +
                filterPart,
            kGoodsError);
    }
    const CString& table = Job(kJobGoods);
    if (clear && !ExecuteStep("DELETE FROM " + table, kGoodsError))
        return false;
    // The selection is the name of a table with a code column; blank means no restriction. A code
    // that occurs twice there would yield its goods row twice.
    const CString selectionJoin =
        IsBlankText(selection) ? CString() : CString(" INNER JOIN ") + selection + " wares ON wares.code = s.code";
    // The target's nn takes s.code, while its code takes s.maincode. Category 001 is looked up in
    // the S02 tree, the rest in S05. An item without a node there gets its own parent negated, 15
    // becoming -15. A missing or empty fr_code turns into '0'. A unit with f_weight = 1 gives
    // wareType 0, any other 1. Items whose group has f_nokkm set are dropped; those without a
    // group stay. The sort puts an item ahead of its variants: item A sorts as (A, 0), a variant
    // with subcode A as (A, 1).
    return ExecuteStep(
        "INSERT INTO " + table +
            " ( nn, ed_weight, nngroup, parent, f_hchild, f_subres, subcode, aspect, code, article, name, cena, kodn, "
            "cat, checkprinter, fractqty, enterqty, cname, store_period, equipment, note, min_cena, image_path, "
            "maxdiscount, nkkm, firm, kkm_section, vtype, wareType, discount, value, f_evaluate, identity_column ) "
            "SELECT s.code, s.ed_weight, s.group_, ISNULL(sp.parent, -s.parent), s.f_hchild, s.f_subres, s.subcode, "
            "s.d_code, s.maincode, s.a_code, s.name, s.cena_sale, s.kodn, s.cat, s.checkprinter, s.fractqty, "
            "s.enterqty, s.shortname, s.store_period, s.equipment, s.note, s.min_cena, s.image_path, s.maxdiscount, "
            "ISNULL( CASE WHEN g.fr_code='' THEN '0' ELSE g.fr_code END, '0' ), ISNULL( g.firm, '' ), ISNULL( "
            "g.kkm_section, '' ), ISNULL( dsc.vtype, 0 ), CASE WHEN (SELECT f_weight FROM spredn WHERE code= s.ed) = "
            "1 THEN 0 ELSE 1 END, s.discount, ISNULL( dsc.value, '' ), ISNULL( dsc.f_evaluate, 0 ), "
            "s.identity_column FROM sprres s LEFT OUTER JOIN sprres_g g ON s.group_ = g.code LEFT OUTER JOIN sprres "
            "subres ON s.f_subres = 1 AND subres.code = s.subcode" +
            selectionJoin +
            " LEFT OUTER JOIN spectree sp ON CASE WHEN s.f_subres = 1 THEN subres.identity_column ELSE "
            "s.identity_column END = sp.ic AND sp.folder = 0 AND sp.code = CASE WHEN s.cat = '001' THEN '" +
            SqlEscapeText(s02) + "' ELSE '" + SqlEscapeText(s05) +
            "' END AND sp.objcode= CASE WHEN s.cat = '001' THEN 'S02' ELSE 'S05' END AND sp.objtype = 'SPR' LEFT "
            "OUTER JOIN specmdiscount dsc ON dsc.code = s.discount WHERE s.notavail= 0 AND ISNULL( g.f_nokkm, 0 ) = 0" +
            filterPart +
            " ORDER BY CASE WHEN s.f_subres = 1 THEN s.subcode ELSE s.code END, CASE WHEN s.f_subres = 1 THEN 1 ELSE "
            "0 END",
        kGoodsError);
}

bool CEQDownloader::ReadBarcodes(const char* selection, bool clear)
{
    const CString& barcodes = Job(kJobBarcodes);
    if (clear && !ExecuteStep("DELETE FROM " + barcodes, kBarcodesError))
        return false;
    // The same join text is pasted into all three branches of the union below, which is why each
    // of them must call sprres res.
    const CString wares =
        IsBlankText(selection) ? CString() : CString(" INNER JOIN ") + selection + " wares ON res.code = wares.code";
    // The branches read the unit barcodes, the additional barcodes and the barcodes with a balance
    // in reg009. UNION also drops rows that are equal in every column. In the last branch a '+'
    // row adds its quantity and any other subtracts it: 5 in and 3 out leaves kolp 2, while 5 in
    // and 5 out leaves 0, which HAVING removes. Only these rows carry f_serial 1.
    const bool inserted = ExecuteStep(
        "INSERT INTO " + barcodes +
            " ( koef, barcode, nn, kolp, id, code, used, aspectlist, f_serial ) SELECT ed.koef, ed.barcode, ed.code "
            "as nn, CONVERT( float, 1 ) AS kolp, CONVERT( int, 0 ) AS id, res.maincode AS code, CONVERT( bit, 0 ) AS "
            "used, SPACE( 250 ) AS aspectlist, CONVERT( bit, 0 ) AS f_serial FROM sprres_ed ed INNER JOIN sprres res "
            "ON ed.code = res.code" +
            wares +
            " UNION SELECT CONVERT(float,1) as koef, bc.bc as barcode, bc.nn, 0, 0, res.maincode AS code, 0, SPACE( "
            "250 ), 0 FROM sprnnbc bc INNER JOIN sprres res ON bc.nn = res.code" +
            wares +
            " UNION SELECT CONVERT( float, 1 ) as koef, r.bc, r.nn, SUM(CASE WHEN r.priz= '+' THEN r.kolp ELSE "
            "-r.kolp END), 0, res.maincode AS code, 0, SPACE( 250 ), 1 FROM reg009 r INNER JOIN sprres res ON r.nn = "
            "res.code" +
            wares +
            " GROUP BY r.bc, r.nn, res.maincode HAVING SUM(CASE WHEN r.priz= '+' THEN r.kolp ELSE -r.kolp END) > 0",
        kBarcodesError);
    if (!inserted)
        return false;
    // Each goods row looks up its barcodes: without an index that is a
    // scan of the barcodes per goods row. The preparation's own index of
    // the same name then fails, which it ignores.
    m_database->ExecuteSQL("CREATE INDEX " + barcodes + "_nn ON " + barcodes + "(nn)");
    // Each goods row gets the largest of its barcodes, or NULL if it has none. The goods must
    // therefore be loaded before this call; rows added later stay without a barcode until it runs
    // again. All rows of the goods table are updated, not just those of the selection.
    return ExecuteStep("UPDATE wares SET barcode = (SELECT MAX( barcode ) FROM " + barcodes +
                           " WHERE nn = wares.nn ) FROM " + Job(kJobGoods) + " wares",
                       kBarcodesError);
}

bool CEQDownloader::ReadGoodsFolders(bool skipPruning, bool clear)
{
    CString s02, s05;
    if (!ReadSuitableTree("S02", kFoldersError, &s02) || !ReadSuitableTree("S05", kFoldersError, &s05))
        return false;
    const CString& folders = Job(kJobGoodsFolders);
    if (clear && !ExecuteStep("DELETE FROM " + folders, kFoldersError))
        return false;
    // The folders of both trees go into one table. The f_used column is not filled here, although
    // the pruning depends on it starting at 0.
    if (!ExecuteStep(
            "INSERT INTO " + folders +
                " ( code, name, ic, parent )SELECT code, name, ic, parent FROM dbo.fn_getfolders ( 'S02', 0, '" +
                SqlEscapeText(s02) + "', 0 ) UNION SELECT code, name, ic, parent FROM dbo.fn_getfolders ( 'S05', 0, '" +
                SqlEscapeText(s05) + "', 0 )",
            kFoldersError))
        return false;
    // The caller can keep the full trees, including folders in which no goods were loaded.
    if (skipPruning)
        return true;
    // The goods must already be in their table: a folder counts as used only if a goods row or a
    // used subfolder points to it, so with no goods every folder still at f_used 0 would be
    // deleted. Root folders are kept only when no S02 tree was found.
    return PruneFolders(Job(kJobGoods), folders, IsBlankText(s02));
}

bool CEQDownloader::ReadAspects(bool clear)
{
    // All four tables are emptied before the first one is filled.
    if (clear)
        for (const int32_t t : {kJobAspectSchemes, kJobSchemeMembers, kJobAspectValues, kJobWareAspects})
            if (!ExecuteStep("DELETE FROM " + Job(t), kAspectsError))
                return false;
    // Each group becomes a scheme whose name also serves as its text. In the second statement the
    // condition on sd.name drops members without a named sprdim row, although the join is an outer
    // one. In the third, type_ must hold analit in its first 15 characters, and the 3 characters
    // from position 16 are the code looked up in spranalit. The last one cuts the first three
    // characters off value_: abcXYZ is stored as XYZ.
    const CString statements[] = {
        "INSERT INTO " + Job(kJobAspectSchemes) +
            " ( schemecode, name, text ) SELECT code, name, name FROM sprres_g "
            "ORDER BY 2",
        "INSERT INTO " + Job(kJobSchemeMembers) +
            " ( f_num, schemecode, aspectcode, name ) SELECT sg.f_num, sg.code AS schemecode, sg.d_code AS "
            "aspectcode, ISNULL( sd.name, '' ) AS name FROM sprres_gdlist sg LEFT OUTER JOIN sprdim sd ON sg.d_code = "
            "sd.code WHERE sd.name <> '' ORDER BY 1",
        "INSERT INTO " + Job(kJobAspectValues) +
            " ( analitcode, aspectcode, valuecode, name ) SELECT ISNULL(an.code, '') AS analitcode, sd.code AS "
            "aspectcode, ISNULL(sx.code, '') AS valuecode, ISNULL(sx.name, '') AS name FROM sprdim sd LEFT JOIN "
            "spranalit an ON substring(sd.type_,16, 3 ) = an.code LEFT JOIN sprmain sx ON an.sprcode = sx.scode WHERE "
            "SUBSTRING(type_, 1, 15) = 'analit'",
        "INSERT INTO " + Job(kJobWareAspects) +
            " ( wareaspectcode, aspectcode, value ) SELECT code, dimcode, SUBSTRING( value_, 4, 20 ) FROM specdimcomb "
            "ORDER BY 2",
    };
    // The statements run in this order, and the first failure ends the call with the tables before
    // it already filled.
    for (const CString& sql : statements)
        if (!ExecuteStep(sql, kAspectsError))
            return false;
    return true;
}

// Deletes the folders that lead to no item. The items table needs a parent column that refers to
// the folders' ic, and f_used must be 0 in each folder at the start. The text is sent as one
// batch, so its parts run in sequence on the server.
bool CEQDownloader::PruneFolders(const char* items, const char* folders, bool keepRoots)
{
    const CString f = folders;
    const CString i = items;
    // Folders that hold an item are marked first, then each pass of the loop marks the parents of
    // marked folders. Say folder 1 is a root, 2 and 4 lie in 1, 3 lies in 2, and an item lies in
    // 3. The first update marks 3, the loop marks 2 and then 1, and 4 stays unmarked. Each pass
    // marks at least one more folder, so the loop ends.
    CString batch = "UPDATE dscfld SET f_used = 1 FROM " + f + " dscfld WHERE EXISTS( SELECT * FROM " + i +
                    " WHERE parent= dscfld.ic ); WHILE EXISTS( SELECT dscfld.* FROM " + f + " dscfld INNER JOIN " + f +
                    " prnt ON dscfld.ic = prnt.parent WHERE dscfld.f_used = 0 AND prnt.f_used = 1 ) UPDATE dscfld SET "
                    "f_used = 1 FROM " +
                    f + " dscfld INNER JOIN " + f +
                    " prnt ON dscfld.ic = prnt.parent WHERE dscfld.f_used = 0 AND prnt.f_used = 1; ";
    // Removes the top level. Items directly in a root move to parent 0 and the root loses its
    // mark. In the example folder 1 goes, although it had been marked.
    if (!keepRoots)
        batch += "UPDATE dsc SET parent = 0 FROM " + i + " dsc WHERE parent IN ( SELECT ic FROM " + f +
                 " WHERE parent = 0 ); UPDATE " + f + " SET f_used = 0 WHERE parent = 0; ";
    // Folders whose parent is gone move to the top: 2 gets parent 0, and 3 stays in 2. This has to
    // come after the root removal, which finds the roots by parent = 0 and would otherwise take
    // the newly raised folders as well.
    batch += "DELETE FROM " + f + " WHERE f_used = 0; UPDATE folders SET parent = 0 FROM " + f +
             " folders WHERE NOT EXISTS( SELECT * FROM " + f + " WHERE ic= folders.parent )";
    return ExecuteStep(batch, kPruneError);
}
