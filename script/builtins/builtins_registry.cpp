// The table of built-in handlers by id.
#include "script/builtins/builtins_registry.h"

#include "script/builtins/builtin_packages.h"

#include <array>
#include <iterator>

#include "script/builtins/builtin_args.h"
#include "script/tokens.h"

namespace {

// TABLEDOWNLOAD, and the ids that no name reaches (64, 65 and those outside
// the table), do nothing and succeed with no value.
bool NoEffect(CEvaluate&, int32_t, CEvalValue**)
{
    return true;
}

constexpr BuiltinRow kBuiltinRows[] = {
    {64, NoEffect},
    {65, NoEffect},
    {kTableDownloadId, NoEffect},
};

using HandlerTable = std::array<BuiltinHandler, kLastBuiltinId + 1>;

// Built on the first call and kept for the whole run, so code that registers a handler early still
// finds a filled table. The same array is handed out by reference each time, which is how
// RegisterBuiltin's changes reach FindBuiltinHandler.
HandlerTable& Table()
{
    static HandlerTable table = [] {
        // Value-initialised, so an id that no package enters stays null.
        HandlerTable t{};
        // A later row for the same id replaces an earlier one, so the order of the calls below
        // decides between packages that share an id. Rows outside the id range are dropped, which
        // keeps the index inside the array.
        auto enter = [&t](std::span<const BuiltinRow> rows) {
            for (const BuiltinRow& row : rows)
                if (row.id >= kFirstBuiltinId && row.id <= kLastBuiltinId)
                    t[static_cast<size_t>(row.id)] = row.handler;
        };
        enter(kBuiltinRows);
        enter(NumberBuiltinRows());
        enter(DateBuiltinRows());
        enter(StringBuiltinRows());
        enter(CodePageBuiltinRows());
        enter(Pdf417BuiltinRows());
        enter(SocketBuiltinRows());
        enter(FtpBuiltinRows());
        enter(HttpBuiltinRows());
        enter(ComPortBuiltinRows());
        enter(CryptoBuiltinRows());
        enter(ContextBuiltinRows());
        enter(ContextIndexBuiltinRows());
        enter(ContextRowBuiltinRows());
        enter(EvaluatorBuiltinRows());
        enter(ConnectionBuiltinRows());
        enter(AutomationBuiltinRows());
        enter(ThreadBuiltinRows());
        enter(FileBuiltinRows());
        enter(FileDirBuiltinRows());
        enter(FilePackBuiltinRows());
        enter(DbfBuiltinRows());
        enter(DbfIndexBuiltinRows());
        enter(UploadBuiltinRows());
        enter(MessageBuiltinRows());
        enter(DebuggerBuiltinRows());
        enter(AccountingBuiltinRows());
        enter(JsonBuiltinRows());
        enter(ExportBuiltinRows());
        enter(LoadDataBuiltinRows());
        enter(ExportTemplateBuiltinRows());
        return t;
    }();
    return table;
}

}  // namespace

BuiltinHandler FindBuiltinHandler(int32_t id)
{
    if (id < kFirstBuiltinId || id > kLastBuiltinId)
        return NoEffect;
    return Table()[static_cast<size_t>(id)];
}

BuiltinHandler RegisterBuiltin(int32_t id, BuiltinHandler handler)
{
    if (id < kFirstBuiltinId || id > kLastBuiltinId)
        return nullptr;
    // A reference, so the assignment below changes the table itself and not a copy.
    BuiltinHandler& entry = Table()[static_cast<size_t>(id)];
    BuiltinHandler previous = entry;
    entry = handler;
    // Trees decide when they are built which calls run direct: programs
    // build theirs again.
    g_tokenTextVersion.fetch_add(1, std::memory_order_relaxed);
    return previous;
}

const DirectBuiltinRow* FindDirectBuiltin(int32_t id)
{
    using DirectTable = std::array<const DirectBuiltinRow*, kLastBuiltinId + 1>;
    // Holds addresses of the packages' rows, so those rows must live as long as the program.
    // RegisterBuiltin doesn't touch this table.
    static const DirectTable table = [] {
        DirectTable t{};
        for (std::span<const DirectBuiltinRow> rows : {NumberDirectRows(), StringDirectRows(), DateDirectRows()})
            for (const DirectBuiltinRow& row : rows)
                if (row.id >= kFirstBuiltinId && row.id <= kLastBuiltinId)
                    t[static_cast<size_t>(row.id)] = &row;
        return t;
    }();
    return id >= kFirstBuiltinId && id <= kLastBuiltinId ? table[static_cast<size_t>(id)] : nullptr;
}

bool RunDirectBuiltin(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, int32_t id)
{
    const DirectBuiltinRow* row = FindDirectBuiltin(id);
    CBuiltinArgs args;
    // Checked before Pop, so a wrong count leaves the value stack as it was: SUBSTR takes 2 to 3
    // operands, and a call with 4 stops here. At least one operand is needed whatever the row
    // says, because args[0] receives the result.
    if (!row || argCount < row->least || argCount > row->most || argCount < 1 || !slot ||
        !args.Pop(evaluator, argCount))
        return false;
    // The first operand is also the output, so a direct function must finish reading it before
    // overwriting it. The slot is set only after success.
    if (!row->direct(args.Values(), argCount, args[0]))
        return false;
    *slot = args[0];
    return true;
}
