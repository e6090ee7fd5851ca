// Loading the tree control: LoadTreeFromCursor of 100,000 rows with 10,000
// folders (half the folders and most items listed before their parents),
// with the measuring of each node locked and with it on, beside python3
// building the same hierarchy as a dict of lists from the same rows; and
// 10,000 and 20,000 AddNode calls with the rows kept up to date at every
// add and with the refresh locked. Times are the best of three, CPU time
// of the thread on both sides.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/cursor/datacursor.h"
#include "forms/tree/treectrl.h"

namespace {

constexpr const char* kProgram = "tree_load";
constexpr int kRows = 100000;
constexpr int kFolders = 10000;

struct Row {
    int id;
    int parent;
    bool folder;
};

// Folders 1..10000 (the parent of f is f / 2), items 10001..100000 under
// folder 1 + id % 10000; listed as folders 5001..10000, the items, then
// folders 1..5000.
std::vector<Row> MakeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int f = kFolders / 2 + 1; f <= kFolders; ++f)
        rows.push_back({f, f / 2, true});
    for (int i = kFolders + 1; i <= kRows; ++i)
        rows.push_back({i, 1 + i % kFolders, false});
    for (int f = 1; f <= kFolders / 2; ++f)
        rows.push_back({f, f / 2, true});
    return rows;
}

void FillCursor(CDataCursor* cursor, const std::vector<Row>& rows)
{
    if (cursor->Create("rows(ic int, parent int, name char(20), code char(10), folder logical)") != 0)
        bench::Fail(kProgram, "cursor");
    CEvalValue flag;
    char text[32];
    for (size_t i = 0; i < rows.size(); ++i) {
        cursor->AppendBlank();
        cursor->Go(static_cast<int>(i), false);
        cursor->SetInt(0, rows[i].id);
        cursor->SetInt(1, rows[i].parent);
        std::snprintf(text, sizeof text, "%s %d", rows[i].folder ? "Group" : "Item", rows[i].id);
        cursor->SetText(2, text);
        std::snprintf(text, sizeof text, "C%d", rows[i].id);
        cursor->SetText(3, text);
        flag.SetLogical(rows[i].folder ? 1 : 0);
        cursor->SetValue(4, flag);
    }
}

double LoadTime(CDataCursor* cursor, bool extentLock)
{
    return bench::BestCpu(3, [&] {
        CTreeCtrl tree;
        tree.LockExtent(extentLock);
        if (!tree.LoadTreeFromCursor(cursor, "ic", "parent", "name", "code", "folder", nullptr, nullptr, nullptr))
            bench::Fail(kProgram, "load");
        if (tree.GetNodeCount() != kRows || tree.FindNodeByKey(2)->GetParent()->GetKey() != 1)
            bench::Fail(kProgram, "the loaded hierarchy is wrong");
    });
}

double AddTime(int count, bool locked)
{
    return bench::BestCpu(3, [&] {
        CTreeCtrl tree;
        tree.LockExtent(true);
        tree.LockRefresh(locked);
        for (int i = 0; i < count; ++i)
            tree.AddNode(0, "node", i, "", -1, true, false);
        tree.LockRefresh(false);
        if (tree.GetRowCount() != count + 1)
            bench::Fail(kProgram, "rows");
    });
}

double PythonTime()
{
    const std::string code =
        "import time\n"
        "rows = [(f, f // 2, 1) for f in range(5001, 10001)]\n"
        "rows += [(i, 1 + i % 10000, 0) for i in range(10001, 100001)]\n"
        "rows += [(f, f // 2, 1) for f in range(1, 5001)]\n"
        "best = 1e9\n"
        "for run in range(3):\n"
        "    start = time.process_time()\n"
        "    children = {}\n"
        "    nodes = {}\n"
        "    for ic, parent, folder in rows:\n"
        "        nodes[ic] = ((\"Group %d\" if folder else \"Item %d\") % ic, \"C%d\" % ic, folder)\n"
        "        children.setdefault(parent, []).append(ic)\n"
        "    best = min(best, time.process_time() - start)\n"
        "assert len(nodes) == 100000 and 2 in children[1]\n"
        "print(best)\n";
    return std::atof(bench::CommandOutput(kProgram, "python3 -c '" + code + "'").c_str());
}

}  // namespace

int main()
{
    const std::vector<Row> rows = MakeRows();
    CDataCursor cursor;
    FillCursor(&cursor, rows);
    const double python = PythonTime();
    const double locked = LoadTime(&cursor, true);
    const double measured = LoadTime(&cursor, false);
    std::printf("LoadTreeFromCursor, %d rows, %d folders (parents after some children):\n", kRows, kFolders);
    std::printf("  extent lock on      %8.3f s   (%.2fx python3; goal within 3x)\n", locked, locked / python);
    std::printf("  measuring on        %8.3f s   (%.2fx the locked load; goal within 4x)\n", measured,
                measured / locked);
    std::printf("  python3 dict of lists %6.3f s\n", python);
    const double add10 = AddTime(10000, false);
    const double add20 = AddTime(20000, false);
    const double add10Locked = AddTime(10000, true);
    const double add20Locked = AddTime(20000, true);
    std::printf("AddNode under the root:\n");
    std::printf("  10,000 unlocked     %8.4f s\n", add10);
    std::printf("  20,000 unlocked     %8.4f s   (%.2fx the 10,000; goal within 2.5x)\n", add20, add20 / add10);
    std::printf("  10,000 locked       %8.4f s\n", add10Locked);
    std::printf("  20,000 locked       %8.4f s   (%.2fx the 10,000)\n", add20Locked, add20Locked / add10Locked);
    return 0;
}
