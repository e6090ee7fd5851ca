// Loading the tree control: LoadTreeFromCursor of 100,000 rows with 10,000
// folders (half the folders and most items listed before their parents),
// with the measuring of each node locked and with it on, beside python3
// building the same hierarchy as a dict of lists from the same rows; and
// 10,000 and 20,000 AddNode calls with the rows kept up to date at every
// add and with the refresh locked. Times are the medians of three (min,
// median and max at the end; the goals count by the medians), CPU time of
// the thread on both sides. An optional argument sets the rows of the
// load (100,000 by default; a tenth of them folders).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/cursor/datacursor.h"
#include "forms/tree/treectrl.h"

namespace {

constexpr const char* kProgram = "tree_load";
int g_rows = 100000;  // set from the size argument
int g_folders = 10000;

struct Row {
    int id;
    int parent;
    bool folder;
};

// Folders 1..F (the parent of f is f / 2), items F+1..rows under folder
// 1 + id % F; listed as folders F/2+1..F, the items, then folders 1..F/2
// (F is 10,000 at the default 100,000 rows).
std::vector<Row> MakeRows()
{
    std::vector<Row> rows;
    rows.reserve(g_rows);
    for (int f = g_folders / 2 + 1; f <= g_folders; ++f)
        rows.push_back({f, f / 2, true});
    for (int i = g_folders + 1; i <= g_rows; ++i)
        rows.push_back({i, 1 + i % g_folders, false});
    for (int f = 1; f <= g_folders / 2; ++f)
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
    return bench::MedianCpu(3, [&] {
        CTreeCtrl tree;
        tree.LockExtent(extentLock);
        if (!tree.LoadTreeFromCursor(cursor, "ic", "parent", "name", "code", "folder", nullptr, nullptr, nullptr))
            bench::Fail(kProgram, "load");
        if (tree.GetNodeCount() != g_rows || tree.FindNodeByKey(2)->GetParent()->GetKey() != 1)
            bench::Fail(kProgram, "the loaded hierarchy is wrong");
    });
}

double AddTime(int count, bool locked)
{
    return bench::MedianCpu(3, [&] {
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
    const std::string rows = std::to_string(g_rows);
    const std::string folders = std::to_string(g_folders);
    const std::string half = std::to_string(g_folders / 2);
    const std::string code =
        "import time\n"
        "rows = [(f, f // 2, 1) for f in range(" +
        half + " + 1, " + folders + " + 1)]\n" + "rows += [(i, 1 + i % " + folders + ", 0) for i in range(" + folders +
        " + 1, " + rows + " + 1)]\n" + "rows += [(f, f // 2, 1) for f in range(1, " + half + " + 1)]\n" +
        "times = []\n"
        "for run in range(3):\n"
        "    start = time.process_time()\n"
        "    children = {}\n"
        "    nodes = {}\n"
        "    for ic, parent, folder in rows:\n"
        "        nodes[ic] = ((\"Group %d\" if folder else \"Item %d\") % ic, \"C%d\" % ic, folder)\n"
        "        children.setdefault(parent, []).append(ic)\n"
        "    times.append(time.process_time() - start)\n"
        "assert len(nodes) == " +
        rows +
        " and 2 in children[1]\n"
        "print(*times)\n";
    const std::vector<double> times =
        bench::ParseTimes(kProgram, bench::CommandOutput(kProgram, "python3 -c '" + code + "'"));
    bench::RecordRuns(times);
    return bench::SpreadOf(times).median;
}

}  // namespace

int main(int argc, char** argv)
{
    g_rows = static_cast<int>(std::max(20L, bench::SizeArgument(argc, argv, 100000)));
    g_folders = g_rows / 10;
    const std::vector<Row> rows = MakeRows();
    CDataCursor cursor;
    FillCursor(&cursor, rows);
    const double python = PythonTime();
    const double locked = LoadTime(&cursor, true);
    const double measured = LoadTime(&cursor, false);
    std::printf("LoadTreeFromCursor, %d rows, %d folders (parents after some children), medians of 3:\n", g_rows,
                g_folders);
    std::printf("  extent lock on      %8.3f s\n", locked);
    std::printf("  measuring on        %8.3f s\n", measured);
    std::printf("  python3 dict of lists %6.3f s\n", python);
    bench::GoalAtMost("tree load, extent lock on / python3 dict of lists", locked / python, 3);
    bench::GoalAtMost("tree load, measuring on / extent lock on", measured / locked, 4);
    // AddNode at a tenth and a fifth of the rows (10,000 and 20,000).
    const int one = g_folders, two = 2 * g_folders;
    const double add10 = AddTime(one, false);
    const double add20 = AddTime(two, false);
    const double add10Locked = AddTime(one, true);
    const double add20Locked = AddTime(two, true);
    std::printf("AddNode under the root:\n");
    std::printf("  %6d unlocked     %8.4f s\n", one, add10);
    std::printf("  %6d unlocked     %8.4f s\n", two, add20);
    std::printf("  %6d locked       %8.4f s\n", one, add10Locked);
    std::printf("  %6d locked       %8.4f s   (%.2fx the %d)\n", two, add20Locked, add20Locked / add10Locked, one);
    bench::GoalAtMost(("tree AddNode unlocked, " + std::to_string(two) + " / " + std::to_string(one)).c_str(),
                      add20 / add10, 2.5);
    return 0;
}
