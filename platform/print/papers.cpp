// The built-in paper table.
#include "platform/print/papers.h"

#include "platform/print/winspool.h"

#include <array>

namespace print {

namespace {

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

}  // namespace

std::span<const Paper> Papers()
{
    return kPapers;
}

const Paper* PaperByCode(int code)
{
    for (const Paper& p : kPapers)
        if (p.code == code)
            return &p;
    return nullptr;
}

const Paper* PaperByPwg(std::string_view name)
{
    for (const Paper& p : kPapers)
        if (name == p.pwg)
            return &p;
    return nullptr;
}

}  // namespace print
