// Help rows of the built-ins whose English names start with L to Z.
#include "script/helptexts_builtins.h"

std::span<const HelpRow> BuiltinHelpRowsLZ()
{
    return {};
}
