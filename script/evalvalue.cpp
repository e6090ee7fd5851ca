// Operations of CEvalValue that only the expression language uses. The ones
// tables and cursors need are in core/evalvalue_base.cpp.
#include "script/evalvalue.h"

// Letter of a type code (also VARIANT type codes) for TYPE and JSON output.
const char* TypeCodeLetter(int32_t type)
{
    switch (type) {
    case 2: case 3: case 6: case 10: case 16: case 17: case 18: case 19: case 22: case 23: case 25: return "I";
    case 4: case 5: return "B";
    case 7: return "D";
    case 8: case 30: case 31: return "C";
    case 9: case 100: return "O";
    case 11: return "L";
    case 12: return "V";
    case 20: case 21: return "M";
    case 27: case 28: case 8192: return "A";
    case 65: return "G";
    default: return "U";
    }
}
