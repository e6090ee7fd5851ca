// Built-ins of the dates package.
#include "script/builtin_packages.h"

std::span<const BuiltinRow> DateBuiltinRows() { return {}; }
