// The help rows of the built-in functions, one per spelling, in two halves
// by the English name (A to K, L to Z); helptexts.cpp joins them with the
// statement rows into the one table.
#pragma once

#include <span>

#include "script/helptexts.h"

std::span<const HelpRow> BuiltinHelpRowsAK();
std::span<const HelpRow> BuiltinHelpRowsLZ();
