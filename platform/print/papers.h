// The paper sizes the print layer knows: the DMPAPER code, the name shown
// in print dialogs, the size in tenths of a millimetre and the PWG media
// name CUPS uses for it.
#pragma once

#include <span>
#include <string_view>

namespace print {

struct Paper {
    short code;
    const char* name;
    int width;   // tenths of a millimetre, portrait
    int height;  // tenths of a millimetre, portrait
    const char* pwg;
};

std::span<const Paper> Papers();
// The paper of a DMPAPER code, or null.
const Paper* PaperByCode(int code);
// The paper of a PWG media name ("iso_a4_210x297mm"), or null.
const Paper* PaperByPwg(std::string_view name);

}  // namespace print
