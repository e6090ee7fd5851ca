// The small shop of the download tests: fifty goods in two categories and
// two groups, a goods tree, barcodes from all three sources, serial
// numbers, rates (one evaluated, one with a turnover limit), clients in a
// folder and its subfolder, cards, discount schemes over goods, a
// card-number range, a client folder, a turnover-limited card list, a card
// whose evaluated rate reads its code and a client group (codes of a
// scheme, a card, a client, a group and a rate with apostrophes; one
// scheme ended), and cashiers.
#pragma once

#include <cctype>
#include <string>

#include "../host/host_test_util.h"
#include "core/text/cstring.h"

namespace dltest {

inline const char* const kShop =
    "DELETE FROM sprres; DELETE FROM sprres_g; DELETE FROM spredn; DELETE FROM spectree; DELETE FROM sprnnbc;"
    "DELETE FROM sprres_ed; DELETE FROM reg009; DELETE FROM sprmdiscount; DELETE FROM specmdiscount;"
    "DELETE FROM sprmdiscount_schem; DELETE FROM specmdiscount_schem; DELETE FROM sprmcard; DELETE FROM sprmclient;"
    "DELETE FROM sprclientgroup; DELETE FROM sprempl; DELETE FROM download_turnover;"
    "DELETE FROM param WHERE param IN ('frontolvp', 'TREE_S02');"
    "INSERT INTO param (param, value) VALUES ('TREE_S02', 'T02'), ('frontolvp', 'FV');"
    "INSERT INTO sprres_g (code, name, fr_code, firm) VALUES ('11', 'Нечётные', '', 'F1'), ('12', 'Чётные', '2', "
    "'F2'), ('13', 'Не для касс', '', '');"
    "UPDATE sprres_g SET f_nokkm = 1 WHERE code = '13';"
    "INSERT INTO spredn (code, f_weight) VALUES ('кг', 1), ('шт', 0);"
    "INSERT INTO sprres (identity_column, code, maincode, name, cat, folder) VALUES (9001, 'F1', 'F1', 'Папка', '001', "
    "1);"
    "INSERT INTO sprres (identity_column, code, maincode, name, cat, ed, group_, cena_sale, parent)"
    " SELECT 100 + n, 'N' || lpad(n::text, 2, '0'), 'M' || lpad(n::text, 2, '0'), 'Товар ' || n,"
    " CASE WHEN n <= 40 THEN '001' ELSE '002' END, CASE WHEN n = 1 THEN 'кг' ELSE 'шт' END,"
    " CASE WHEN n % 2 = 1 THEN '11' ELSE '12' END, n, 9001 FROM generate_series(1, 50) n;"
    "INSERT INTO sprres (identity_column, code, maincode, name, cat, ed, group_) VALUES"
    " (201, 'X01', 'X01', 'Не для касс', '001', 'шт', '13'), (202, 'X02', 'X02', 'Недоступный', '001', 'шт', '11');"
    "UPDATE sprres SET notavail = 1 WHERE code = 'X02';"
    "UPDATE sprres SET discount = 'D1' WHERE code = 'N01';"
    "INSERT INTO spectree (identity_column, code, ic, parent, folder, objcode, objtype, name) VALUES"
    " (8001, 'T02', 0, 0, 1, 'S02', 'SPR', 'Корень'), (8002, 'T02', 0, 8001, 1, 'S02', 'SPR', 'Молочное');"
    "INSERT INTO spectree (code, ic, parent, folder, objcode, objtype)"
    " SELECT 'T02', 100 + n, 8002, 0, 'S02', 'SPR' FROM generate_series(1, 10) n;"
    "INSERT INTO sprnnbc (nn, bc) VALUES ('N01', '4600001'), ('N01', '4600002'), ('N01', '4600003');"
    "INSERT INTO sprres_ed (code, barcode, koef) VALUES ('N01', '4600009', 6);"
    "INSERT INTO reg009 (nn, bc, priz, kolp) VALUES ('N02', 'SN1', '+', 3), ('N02', 'SN1', '-', 1),"
    " ('N02', 'SN2', '+', 2), ('N02', 'SN2', '-', 2);"
    // Rates: D1 plain, D2 evaluated, D3 plain, D4 with a turnover limit only.
    "INSERT INTO sprmdiscount (code, name) VALUES ('D1', 'Десять'), ('D2', 'Расчётная'), ('D3', 'Клиентам'),"
    " ('D4', 'По обороту'), ('D6', 'По карте'), ('D''7', 'Группе');"
    "INSERT INTO specmdiscount (code, value, f_evaluate, client_trn_min, client_trn_max) VALUES ('D1', '10', 0, 0, 0),"
    " ('D2', ''' 5 ''', 1, 0, 0), ('D3', '3', 0, 0, 0), ('D4', '7', 0, 1000, 5000), ('D6', 'CARD', 1, 0, 0),"
    " ('D''7', '7', 0, 0, 0);"
    // Clients in a folder and its subfolder, and their cards.
    "INSERT INTO sprmclient (identity_column, code, name, folder, parent) VALUES (7001, 'CF1', 'Постоянные', 1, 0),"
    " (7002, 'CF2', 'Вложенные', 1, 7001), (7101, 'K1', 'Первый', 0, 7001), (7102, 'K2', 'Второй', 0, 7002),"
    " (7103, 'K3', 'Третий', 0, 0), (7104, 'K''5', 'О''Нил', 0, 0);"
    "UPDATE sprmclient SET clientgroup = 'C''G' WHERE code = 'K''5';"
    "INSERT INTO sprclientgroup (code, name) VALUES ('C''G', 'Группа');"
    "INSERT INTO sprmcard (code, cardn, client, saldo) VALUES ('C1', '1000001', 'K1', 0), ('C2', '1000002', 'K2', 0),"
    " ('C201', '2000001', 'K3', 0), ('C202', '2500000', 'K''5', 0), ('C3', '3000000', 'K3', 0),"
    " ('C''9', '9000000', 'K3', 0);"
    "INSERT INTO download_turnover (kind, code, turnover) VALUES ('C', 'C1', 2000), ('C', 'C2', 100);"
    // Schemes: goods, a card-number range, a client folder, a turnover
    // limit (its code with an apostrophe), and one that has ended.
    "INSERT INTO sprmdiscount_schem (code, discount, start_date, end_date) VALUES"
    " ('SCH1', 'D1', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH2', 'D2', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH3', 'D3', now() - interval '1 day', now() + interval '1 day'),"
    " ('SC''4', 'D4', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH5', 'D1', now() - interval '60 day', now() - interval '30 day'),"
    " ('SCH6', 'D6', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH7', 'D''7', now() - interval '1 day', now() + interval '1 day');"
    "INSERT INTO specmdiscount_schem (code, objcode, nn, nngroup, card, cardprefix_min, cardprefix_max, folder,"
    " folder_ic, f_exclude) VALUES ('SCH1', 's02', 'N01', '', '', '', '', 0, 0, 0),"
    " ('SCH1', 'S02', 'N02', '', '', '', '', 0, 0, 0), ('SCH1', 'S15', '', '12', '', '', '', 0, 0, 0),"
    " ('SCH1', 'S02', 'N04', '', '', '', '', 0, 0, 1), ('SCH2', 'S6A', '', '', '', '2', '2', 0, 0, 0),"
    " ('SCH3', 'S6D', '', '', '', '', '', 1, 7001, 0), ('SC''4', 'S6A', '', '', 'C1', '', '', 0, 0, 0),"
    " ('SC''4', 'S6A', '', '', 'C2', '', '', 0, 0, 0), ('SCH5', 'S02', 'N01', '', '', '', '', 0, 0, 0),"
    " ('SCH1', 'S99', 'N03', '', '', '', '', 0, 0, 0), ('SCH6', 'S6A', '', '', 'C''9', '', '', 0, 0, 0);"
    "INSERT INTO specmdiscount_schem (code, objcode, clientgroup) VALUES ('SCH7', 'S54', 'C''G');"
    "INSERT INTO sprempl (code, maincode, name, pwd) VALUES ('E1', '7', 'Кассир', 'секрет'), ('E2', '8', 'Другой', "
    "'');";

// A job-table name as the server keeps it.
inline std::string Pg(const CString& name)
{
    std::string out = "\"";
    for (const char* p = name.GetText(); *p; ++p)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out + "\"";
}

// Apostrophes doubled for an SQL literal.
inline std::string SqlText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

// The script of profile P1's action (replacing one it had).
inline void SetAction(int action, const std::string& script)
{
    hosttest::Query("DELETE FROM speceqprofiles WHERE code = 'P1' AND action_id = " + std::to_string(action) +
                    "; INSERT INTO speceqprofiles (code, action_id, action_script) VALUES ('P1', " +
                    std::to_string(action) + ", '" + SqlText(script) + "')");
}

}  // namespace dltest
