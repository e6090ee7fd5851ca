// The goods of a sold line: the card of its Frontol goods code (or of the
// variant its aspect values choose), read once per pass and kept for the
// pass's later lines.
#include <string>

#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "service/host/scriptrun.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/frontoltrans.h"

namespace {

CString Int(int32_t n)
{
    return IntToString(n);
}

// ReadCard takes these columns by position, so the order here and the numbers there must change
// together. The ISNULL covers cards whose group has no row in sprres_g: the outer join keeps them,
// with an empty sklad.
const char* const kCardColumns = "SELECT sprres.code, sprres.cat, sprres.name, sprres.ed, sprres.kodn, sprres.weight, "
                                 "sprres.d_litr, sprres.ed_weight, sprres.edd_litr, ISNULL(d.sklad, '') AS sklad";
const char* const kCardSource = "\tFROM sprres\tLEFT OUTER JOIN sprres_g d ON sprres.group_ = d.code\t";

// The card of the table's current row (the columns of kCardColumns).
CEQProcessKKM::GoodsCard ReadCard(CTable& card)
{
    // Fields 5 and 6 are read as values because weight and litres are needed as numbers; the
    // others are trimmed texts.
    CEQProcessKKM::GoodsCard out;
    CEvalValue weight;
    CEvalValue litres;
    card.GetFieldAsValue(5, &weight);
    card.GetFieldAsValue(6, &litres);
    out.found = true;
    out.code = TrimmedText(card.GetFieldText(0));
    out.category = TrimmedText(card.GetFieldText(1));
    out.name = TrimmedText(card.GetFieldText(2));
    out.ed = TrimmedText(card.GetFieldText(3));
    out.kodn = TrimmedText(card.GetFieldText(4));
    out.weight = weight.GetDouble();
    out.litres = litres.GetDouble();
    out.edWeight = TrimmedText(card.GetFieldText(7));
    out.edLitres = TrimmedText(card.GetFieldText(8));
    out.sklad = TrimmedText(card.GetFieldText(9));
    return out;
}

}  // namespace

// Returns true for an unknown code as well, so the caller must look at card->found. A failed query
// leaves before anything is stored, and the next call asks the database again.
bool CEQProcessKKM::FindGoodsCard(const CString& nn, GoodsCard* card)
{
    // The key is the text exactly as given, while the query compares it with a trimmed maincode.
    // Codes should therefore come in trimmed, as ResolveGoods passes them, or one code takes up
    // several entries.
    const std::string key(nn.GetText());
    const auto known = m_cards.find(key);
    if (known != m_cards.end()) {
        *card = known->second;
        return true;
    }
    CTable table;
    const CString sql =
        CString(kCardColumns) + kCardSource + "WHERE LTRIM(RTRIM(maincode)) = '" + SqlEscapeText(nn) + "'";
    if (!table.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(table.GetErrorText() + " " + table.GetSqlText());
    *card = GoodsCard();
    if (table.GetRecCount() > 0) {
        table.GoTop();
        *card = ReadCard(table);
    }
    // An empty card is stored too, so a code that is not in the directory costs one query and not
    // one per line.
    m_cards[key] = *card;
    return true;
}

// Fills m_cards for many codes with a single query, so that later FindGoodsCard calls are answered
// from memory.
bool CEQProcessKKM::ReadGoodsCards(const std::vector<CString>& codes)
{
    CString list;
    std::vector<std::string> asked;
    for (const CString& code : codes) {
        const std::string key(code.GetText());
        // Skips codes of earlier calls and also repeats within this list, since the entry is made
        // right below, before the next code is looked at.
        if (m_cards.count(key))
            continue;
        m_cards[key] = GoodsCard();  // not found unless a row comes
        // Holds only the keys added by this call, so that a failed query can take back exactly
        // those.
        asked.push_back(key);
        // Codes 5 and 7 give '5', '7'.
        list += (list.IsEmpty() ? "'" : ", '") + SqlEscapeText(code) + "'";
    }
    // IN with an empty list is not valid SQL, so the query must not be built without codes.
    if (asked.empty())
        return true;
    CTable table;
    const CString sql = CString(kCardColumns) + ", LTRIM(RTRIM(maincode)) AS maincode_key" + kCardSource +
                        "WHERE LTRIM(RTRIM(maincode)) IN (" + list + ")";
    if (!table.CreateFromQuery(sql, m_database, nullptr, true)) {
        // If the empty entries stayed, FindGoodsCard would later report these codes as unknown
        // without asking the database.
        for (const std::string& key : asked)
            m_cards.erase(key);
        return LogError(table.GetErrorText() + " " + table.GetSqlText());
    }
    // The first card of a code counts, as with one code asked alone.
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1)) {
        // Field 10 is maincode_key, which the query adds after the ten columns of kCardColumns.
        const std::string key(TrimmedText(table.GetFieldText(10)).GetText());
        auto entry = m_cards.find(key);
        if (entry == m_cards.end() || entry->second.found)
            continue;
        entry->second = ReadCard(table);
    }
    return true;
}

// Finds the goods in one of two ways: a line with aspect values goes through the variant lookup
// first, any other goes straight to the card of its code. False means a failed query. Goods that
// were not found still return true, with an empty nn and, for a variant, a message.
bool CEQProcessKKM::ResolveGoods(const FrontolTransaction& t, StagedGoods* out)
{
    const CString docCode = t.chequeType == 6 ? DocCodeByKind(t.dockIndCode) : CString("008");
    bool anyAspect = false;
    for (int32_t v : t.aspectValue)
        anyAspect = anyAspect || v != 0;
    // Aspect values without a goods code are ignored, since the lookup starts from the main card.
    const bool aspectLookup = t.wareCode != 0 && anyAspect;
    // A variant's lookup is kept whole, with its message.
    std::string key;
    if (aspectLookup) {
        // Code 15 with a first aspect of 3 under document "008" gives "008|15|3|0|0|0|0". The
        // document code belongs in the key because the kept result holds it. The bars keep 1 and
        // 12 apart from 11 and 2.
        key = docCode.GetText();
        for (int32_t v :
             {t.wareCode, t.aspectValue[0], t.aspectValue[1], t.aspectValue[2], t.aspectValue[3], t.aspectValue[4]}) {
            key += '|';
            key += std::to_string(v);
        }
        const auto known = m_variants.find(key);
        if (known != m_variants.end()) {
            *out = known->second;
            return true;
        }
    }

    StagedGoods goods;
    goods.docCode = docCode;
    // Without a goods code nn stays empty, the card lookup below is skipped, and the default name
    // on the next line stands.
    goods.nn = t.wareCode != 0 ? Int(t.wareCode) : CString();
    goods.nnname = docCode == "008" ? "Операция по свободной цене" : "Свободная продажа";
    // A reference, so each step below that changes nn changes the result itself.
    CString& nn = goods.nn;
    if (aspectLookup) {
        // The lookup has two steps: the main code gives the code of the main card, and that code
        // then finds the variant through subcode. Each query text is complete before its answer
        // overwrites nn.
        if (!QueryText("SELECT code\tFROM sprres\tWHERE ISNULL(LTRIM(RTRIM(maincode)), '') = '" + nn + "'", &nn))
            return false;
        CString sql = "SELECT sprres.maincode\tFROM sprres\tWHERE sprres.subcode= '" + SqlEscapeText(nn) + "'\t";
        for (int k = 0; k < 5; ++k) {
            // A zero aspect adds no condition, so it does not narrow the search.
            if (t.aspectValue[k] == 0)
                continue;
            // Aspects are numbered from 1 in the table: a second value of 7 asks for f_num = 2 and
            // a number 7 in the ten characters of value_ that start at the fourth.
            sql += " AND EXISTS(SELECT * FROM sprres_gdlist \tINNER JOIN specdimcomb \t"
                   "ON specdimcomb.dimcode = sprres_gdlist.d_code\tWHERE specdimcomb.code = sprres.d_code AND "
                   "sprres_gdlist.f_num = " +
                   Int(k + 1) +
                   " AND \tdbo.fn_chartoint(SUBSTRING(specdimcomb.value_, 4, 10)) = " + Int(t.aspectValue[k]) + ")";
        }
        if (!QueryText(sql, &nn))
            return false;
    }
    nn.TrimLeft();
    nn.TrimRight();
    if (nn.IsEmpty() && aspectLookup) {
        // No variant with these aspects: the main card's name with the
        // names of the aspect values, and no goods code.
        nn = Int(t.wareCode);
        CTable card;
        const CString sql = "SELECT sprres.code, sprres.name, sprres.ed, sprres.kodn, ISNULL(d.sklad, '') AS sklad, "
                            "ISNULL(d.firm, '') AS firm\tFROM sprres\tLEFT OUTER JOIN sprres_g d ON sprres.group_ = "
                            "d.code\tWHERE LTRIM(RTRIM(sprres.maincode)) = '" +
                            nn + "'";
        if (!card.CreateFromQuery(sql, m_database, nullptr, true))
            return LogError(card.GetErrorText() + " " + card.GetSqlText());
        if (card.GetRecCount() > 0) {
            card.GoTop();
            // The query for the aspect names below needs the card's own code, not the main code.
            nn = TrimmedText(card.GetFieldText(0));
            goods.nnname = TrimmedText(card.GetFieldText(1));
            goods.ed = TrimmedText(card.GetFieldText(2));
            goods.kodn = TrimmedText(card.GetFieldText(3));
            goods.sklad = TrimmedText(card.GetFieldText(4));
            goods.firm = TrimmedText(card.GetFieldText(5));
        }
        CString values;
        // Builds a CASE that pairs each aspect number with its value. Values 3 and 8 begin it with
        // WHEN 1 THEN 3 WHEN 2 THEN 8, so each row is named by the value of its own aspect.
        for (int k = 0; k < 5; ++k)
            values += " WHEN " + Int(k + 1) + " THEN " + Int(t.aspectValue[k]);
        CTable names;
        const CString namesSql =
            "SELECT g.f_num, a.sprcode, (SELECT MAX(m.name) FROM sprmain m WHERE m.scode = a.sprcode AND "
            "dbo.fn_chartoint(m.code) = CASE g.f_num" +
            values +
            " END) AS subname\tFROM sprnn\tINNER JOIN sprres_gdlist g ON sprnn.nngroup = g.code\t"
            "INNER JOIN sprdim ON g.d_code = sprdim.code\tINNER JOIN spranalit a ON a.code = SUBSTRING(sprdim.type_, "
            "16, 3)\tWHERE sprnn.nn= '" +
            SqlEscapeText(nn) + "' ORDER BY g.f_num";
        if (!names.CreateFromQuery(namesSql, m_database, nullptr, true))
            return LogError(names.GetErrorText() + " " + names.GetSqlText());
        const int count = names.GetRecCount();
        for (int i = names.GoTop(); i < count && i >= 0; i = names.Skip(1))
            goods.nnname += " / " + TrimmedText(names.GetFieldText(2));
        goods.message = "Для товара с разрезами '" + goods.nnname + "' не найдена подходящая карточка товара. ККМ '" +
                        m_entry.name + "'";
        // nn served only the queries above. Emptying it also skips the card lookup below, which
        // would otherwise book the line on the main card.
        nn.Empty();
    }
    if (!nn.IsEmpty()) {
        GoodsCard card;
        if (!FindGoodsCard(nn, &card))
            return false;
        if (card.found) {
            // From here nn is the card's code, no longer the maincode it was found by.
            nn = card.code;
            goods.nnname = card.name;
            goods.ed = card.ed;
            goods.kodn = card.kodn;
            goods.sklad = card.sklad;
            // Cards of this category are passed on in sCode instead of nn; the copy has to come
            // before nn is emptied.
            if (card.category == "002") {
                goods.sCode = nn;
                nn.Empty();
            }
            // Weight comes before litres when a card has both, and the name stays as it is when
            // both are 0.
            if (card.weight != 0)
                goods.nnname += DoubleToString(card.weight, 3) + " " + card.edWeight;
            else if (card.litres != 0)
                goods.nnname += DoubleToString(card.litres, 3) + " " + card.edLitres;
        } else {
            nn.Empty();  // a goods code the directory does not know
        }
    }
    // Only variant results are kept here, as a plain code is already answered from m_cards. Failed
    // queries return earlier and are never kept.
    if (aspectLookup)
        m_variants[key] = goods;
    *out = goods;
    return true;
}
