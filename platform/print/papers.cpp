// The built-in paper table and the other standard sizes.
#include "platform/print/papers.h"

#include "platform/print/winspool.h"

#include <array>
#include <cstdlib>

namespace print {

namespace {

// Finds paper sizes by code, by PWG name or by approximate size in two constant tables. Papers
// exposes the first table alone, while the three lookups search both through Find. Results point
// into the tables themselves, so they stay valid for the whole run and the caller frees nothing.
// The entry count is part of each array's type and has to be raised along with a new row.
constexpr std::array<Paper, 13> kPapers{{
    {DMPAPER_A4, "A4", 2100, 2970, "iso_a4_210x297mm"},
    {DMPAPER_A3, "A3", 2970, 4200, "iso_a3_297x420mm"},
    {DMPAPER_A5, "A5", 1480, 2100, "iso_a5_148x210mm"},
    {DMPAPER_A6, "A6", 1050, 1480, "iso_a6_105x148mm"},
    {DMPAPER_B4, "B4 (JIS)", 2570, 3640, "jis_b4_257x364mm"},
    {DMPAPER_B5, "B5 (JIS)", 1820, 2570, "jis_b5_182x257mm"},
    {DMPAPER_LETTER, "Letter", 2159, 2794, "na_letter_8.5x11in"},
    {DMPAPER_LEGAL, "Legal", 2159, 3556, "na_legal_8.5x14in"},
    {DMPAPER_EXECUTIVE, "Executive", 1842, 2667, "na_executive_7.25x10.5in"},
    {DMPAPER_ENV_10, "Envelope #10", 1048, 2413, "na_number-10_4.125x9.5in"},
    {DMPAPER_ENV_DL, "Envelope DL", 1100, 2200, "iso_dl_110x220mm"},
    {DMPAPER_ENV_C5, "Envelope C5", 1620, 2290, "iso_c5_162x229mm"},
    {DMPAPER_ENV_B5, "Envelope B5", 1760, 2500, "iso_b5_176x250mm"},
}};

// Standard sizes beyond the built-in table, for the media a queue offers.
constexpr std::array<Paper, 24> kMorePapers{{
    {DMPAPER_A2, "A2", 4200, 5940, "iso_a2_420x594mm"},
    {DMPAPER_ISO_B4, "B4 (ISO)", 2500, 3530, "iso_b4_250x353mm"},
    {DMPAPER_B6_JIS, "B6 (JIS)", 1280, 1820, "jis_b6_128x182mm"},
    {DMPAPER_TABLOID, "Tabloid", 2794, 4318, "na_ledger_11x17in"},
    {DMPAPER_LEDGER, "Ledger", 4318, 2794, nullptr},
    {DMPAPER_STATEMENT, "Statement", 1397, 2159, "na_invoice_5.5x8.5in"},
    {DMPAPER_FOLIO, "Folio", 2159, 3302, "na_foolscap_8.5x13in"},
    {DMPAPER_QUARTO, "Quarto", 2150, 2750, nullptr},
    {DMPAPER_10X14, "10x14", 2540, 3556, "na_10x14_10x14in"},
    {DMPAPER_CSHEET, "C size sheet", 4318, 5588, "na_c_17x22in"},
    {DMPAPER_DSHEET, "D size sheet", 5588, 8636, "na_d_22x34in"},
    {DMPAPER_ESHEET, "E size sheet", 8636, 11176, "na_e_34x44in"},
    {DMPAPER_ENV_9, "Envelope #9", 984, 2254, "na_number-9_3.875x8.875in"},
    {DMPAPER_ENV_11, "Envelope #11", 1143, 2635, "na_number-11_4.5x10.375in"},
    {DMPAPER_ENV_12, "Envelope #12", 1207, 2794, "na_number-12_4.75x11in"},
    {DMPAPER_ENV_14, "Envelope #14", 1270, 2921, "na_number-14_5x11.5in"},
    {DMPAPER_ENV_C3, "Envelope C3", 3240, 4580, "iso_c3_324x458mm"},
    {DMPAPER_ENV_C4, "Envelope C4", 2290, 3240, "iso_c4_229x324mm"},
    {DMPAPER_ENV_C6, "Envelope C6", 1140, 1620, "iso_c6_114x162mm"},
    {DMPAPER_ENV_C65, "Envelope C65", 1140, 2290, "iso_c6c5_114x229mm"},
    {DMPAPER_ENV_ITALY, "Envelope Italy", 1100, 2300, "om_italian_110x230mm"},
    {DMPAPER_ENV_MONARCH, "Envelope Monarch", 984, 1905, "na_monarch_3.875x7.5in"},
    {DMPAPER_ENV_PERSONAL, "Envelope Personal", 920, 1651, "na_personal_3.625x6.5in"},
    {DMPAPER_JAPANESE_POSTCARD, "Japanese Postcard", 1000, 1480, "jpn_hagaki_100x148mm"},
}};

// Returns the first entry the predicate accepts, trying the built-in table before the other sizes,
// or null when none is accepted.
template <class Match>
const Paper* Find(Match match)
{
    for (const Paper& p : kPapers)
        if (match(p))
            return &p;
    for (const Paper& p : kMorePapers)
        if (match(p))
            return &p;
    return nullptr;
}

}  // namespace

std::span<const Paper> Papers()
{
    return kPapers;
}

const Paper* PaperByCode(int code)
{
    return Find([code](const Paper& p) { return p.code == code; });
}

const Paper* PaperByPwg(std::string_view name)
{
    // Entries without a PWG name are skipped before the comparison, which would otherwise read
    // through a null pointer. Ledger is such an entry, so "na_ledger_11x17in" finds Tabloid, the
    // same sheet held upright.
    return Find([name](const Paper& p) { return p.pwg && name == p.pwg; });
}

const Paper* PaperBySize(int width, int height)
{
    // In tenths of a millimetre, to absorb the rounding of sizes given in points: 595 by 842
    // points is about 2099 by 2970, which is 1 away from A4 and matches.
    constexpr int kTolerance = 10;
    const Paper* best = nullptr;
    int bestDistance = 0;
    // The predicate refuses every entry so that Find visits both tables to the end; the answer is
    // collected in best and Find's own null result is ignored. Width and height are compared as
    // given, so a landscape 2970 by 2100 does not match A4.
    Find([&](const Paper& p) {
        const int dw = std::abs(p.width - width), dh = std::abs(p.height - height);
        // Both sides must be within the tolerance on their own; the sum of the differences then
        // ranks the candidates. The strict comparison lets the earlier entry win a tie.
        if (dw <= kTolerance && dh <= kTolerance && (!best || dw + dh < bestDistance)) {
            best = &p;
            bestDistance = dw + dh;
        }
        return false;
    });
    return best;
}

}  // namespace print
