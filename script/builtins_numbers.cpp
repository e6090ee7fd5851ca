// Built-ins of the numbers package.
#include "script/builtin_packages.h"
#include "script/builtins_numbers.h"

bool funcSTR(CEvaluate&, int32_t, CEvalValue**) { return false; }

std::span<const BuiltinRow> NumberBuiltinRows() { return {}; }
