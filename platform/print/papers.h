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
    int width;        // tenths of a millimetre, portrait
    int height;       // tenths of a millimetre, portrait
    const char* pwg;  // null when PWG has no name of this size
};

// The built-in paper table: what the PDF printer offers, and a queue that
// names no media of its own.
std::span<const Paper> Papers();
// The paper of a standard DMPAPER code (the built-in table and the other
// standard sizes a queue may offer), or null.
const Paper* PaperByCode(int code);
// The standard paper of a PWG media name ("iso_a4_210x297mm"), or null.
const Paper* PaperByPwg(std::string_view name);
// The standard paper closest to a size within a millimetre each way (the
// sizes a PPD gives in points), or null.
const Paper* PaperBySize(int width, int height);

}  // namespace print
