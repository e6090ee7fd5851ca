// The row tables of the packages of built-ins; builtins_registry.cpp joins
// them into the handler table. Each package keeps its handlers and its rows
// in its own files (builtins_<package>.cpp).
#pragma once

#include <span>

#include "script/builtins/builtins_registry.h"

// Numbers, dates and strings each supply a second table of DirectBuiltinRow; the other packages
// have BuiltinRow rows only. A span points at the rows without copying or owning them, so the
// array behind each function must outlive its users, as a constexpr array at namespace scope does.
std::span<const BuiltinRow> NumberBuiltinRows();
std::span<const DirectBuiltinRow> NumberDirectRows();
std::span<const BuiltinRow> DateBuiltinRows();
std::span<const DirectBuiltinRow> DateDirectRows();
std::span<const BuiltinRow> StringBuiltinRows();
std::span<const DirectBuiltinRow> StringDirectRows();
std::span<const BuiltinRow> CodePageBuiltinRows();
std::span<const BuiltinRow> Pdf417BuiltinRows();
std::span<const BuiltinRow> SocketBuiltinRows();
std::span<const BuiltinRow> FtpBuiltinRows();
std::span<const BuiltinRow> HttpBuiltinRows();
std::span<const BuiltinRow> ComPortBuiltinRows();
std::span<const BuiltinRow> CryptoBuiltinRows();
std::span<const BuiltinRow> ContextBuiltinRows();
std::span<const BuiltinRow> ContextIndexBuiltinRows();
std::span<const BuiltinRow> ContextRowBuiltinRows();
std::span<const BuiltinRow> EvaluatorBuiltinRows();
std::span<const BuiltinRow> ConnectionBuiltinRows();
std::span<const BuiltinRow> AutomationBuiltinRows();
std::span<const BuiltinRow> ThreadBuiltinRows();
std::span<const BuiltinRow> FileBuiltinRows();
std::span<const BuiltinRow> FileDirBuiltinRows();
std::span<const BuiltinRow> FilePackBuiltinRows();
std::span<const BuiltinRow> DbfBuiltinRows();
std::span<const BuiltinRow> DbfIndexBuiltinRows();
std::span<const BuiltinRow> UploadBuiltinRows();
std::span<const BuiltinRow> MessageBuiltinRows();
std::span<const BuiltinRow> DebuggerBuiltinRows();
// Returns the four rows of kAccountingRows. The span takes its length from the array, so a row
// added there is included without a change here. The handlers of BSSALDO and BSTURNOVER are only
// declared beside that table, which is why they have external linkage.
std::span<const BuiltinRow> AccountingBuiltinRows();
std::span<const BuiltinRow> JsonBuiltinRows();
std::span<const BuiltinRow> ExportBuiltinRows();
std::span<const BuiltinRow> LoadDataBuiltinRows();
std::span<const BuiltinRow> ExportTemplateBuiltinRows();
