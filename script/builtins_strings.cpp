// Built-ins of the strings package.
#include "script/builtin_packages.h"

std::span<const BuiltinRow> StringBuiltinRows() { return {}; }
