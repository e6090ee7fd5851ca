// Built-ins of the codepage package.
#include "script/builtin_packages.h"

std::span<const BuiltinRow> CodePageBuiltinRows() { return {}; }
