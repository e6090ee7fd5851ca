// Built-ins of the numbers package.
#include "script/builtin_packages.h"

std::span<const BuiltinRow> NumberBuiltinRows() { return {}; }
