// Reading a dialog template in memory (DLGTEMPLATE or DLGTEMPLATEEX) into
// plain fields, texts as code page 1251.
#pragma once

#include "platform/window/dialog.h"

#include <string>
#include <vector>

namespace winsys {

struct DialogItemDesc {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string className;  // ordinals become their standard names
    std::string text;
    WORD textOrdinal = 0;                // an ordinal title (an icon's id), else 0
    const BYTE* creationData = nullptr;  // null without any
};

struct DialogDesc {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD menuOrdinal = 0;
    std::string menuName;
    std::string className;  // empty: the dialog class
    WORD classOrdinal = 0;
    std::string caption;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::string fontName;
    std::vector<DialogItemDesc> items;
};

// False for a null template or one whose item count exceeds 0x7FFF.
bool ParseDialogTemplate(const DLGTEMPLATE* tmpl, DialogDesc* out);

}  // namespace winsys
