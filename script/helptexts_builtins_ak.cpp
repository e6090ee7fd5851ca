// Help rows of the built-ins whose English names start with A to K.
#include "script/helptexts_builtins.h"

std::span<const HelpRow> BuiltinHelpRowsAK()
{
    return {};
}
