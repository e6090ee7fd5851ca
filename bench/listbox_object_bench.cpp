// A script adds N rows (100,000 by default) to a list box through its
// object with autogrow on (additem, the storage growing by 200), then runs
// 1,000 prefix searches (search, from the current row, wrapping), beside
// python3 appending the same texts to a list and scanning it with
// startswith from the current index the same way, in one run. CPU time,
// three runs on both sides (min, median, max; the goals count by the
// medians). It also reports how many rows growth moved
// to new storage (moves; the rows' texts are never copied).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "automation/factory.h"
#include "automation/listboxobject.h"
#include "automation/object.h"
#include "bench_script.h"
#include "bench_timing.h"
#include "core/value/oleobject.h"
#include "ui/controls/listbox/listbox.h"

namespace {

constexpr const char* kProgram = "bench_listbox_object";
constexpr int kRuns = 3;
constexpr int kSearches = 1000;

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    void* made = nullptr;
    if (ObjectFactory(IID_IListbox, &made) != S_OK)
        bench::Fail(kProgram, "no list box object");
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(made));
    auto* list = dynamic_cast<CCListBox*>(object->CreateWrapped(3, "", "", "L1", nullptr));
    if (!list)
        bench::Fail(kProgram, "no list box");
    CEvaluate ev;
    CEvalValue value;
    SetEvalDispatch(&value, object);
    ev.SetVariable("L", &value);
    const std::string n = std::to_string(count);
    const std::string s = std::to_string(kSearches);
    // The k-th search looks for the row N - k * step + 1, step N / 1000:
    // each target lies before the current row, so every scan wraps past
    // the end and walks nearly the whole list.
    const std::string step = std::to_string(count / kSearches > 0 ? count / kSearches : 1);
    const std::string fill = "L.clear(); L.autogrow = true; i = 0; WHILE (i < " + n +
                             ") { i += 1; L.additem('Item ' + ALLTRIM(STR(i))); } "
                             "L.listcount";
    const std::string search = "found = 0; k = 0; WHILE (k < " + s + ") { k += 1; found += IIF(L.search('Item ' + " +
                               "ALLTRIM(STR(" + n + " - k * " + step + " + 1))), 1, 0); } L.index * 1000 + found";
    int32_t filled = 0;
    int64_t relocated = 0;
    const double ourFill = bench::MedianCpu(kRuns, [&] {
        // Cleared, the list keeps its storage: the first fill's growth is
        // the one to count.
        const int64_t before = list->GetRelocatedItems();
        filled = bench::ScriptInt(kProgram, ev, fill);
        relocated = std::max(relocated, list->GetRelocatedItems() - before);
    });
    if (filled != count)
        bench::Fail(kProgram, "filled " + std::to_string(filled));
    int32_t searched = 0;
    const double ourSearch = bench::MedianCpu(kRuns, [&] {
        list->SetCurSel(0, false);
        searched = bench::ScriptInt(kProgram, ev, search);
    });

    const std::string python = "import time\n"
                               "n, s, step = " +
                               n + ", " + s + ", " + step +
                               "\n"
                               "fills, scans = [], []\n"
                               "for run in range(" +
                               std::to_string(kRuns) +
                               "):\n"
                               "    t = time.process_time()\n"
                               "    items = []\n"
                               "    i = 0\n"
                               "    while i < n:\n"
                               "        i += 1\n"
                               "        items.append('Item ' + str(i))\n"
                               "    fills.append(time.process_time() - t)\n"
                               "    t = time.process_time()\n"
                               "    cur = 0\n"
                               "    found = 0\n"
                               "    for k in range(1, s + 1):\n"
                               "        text = 'Item ' + str(n - k * step + 1)\n"
                               "        for m in range(n):\n"
                               "            j = (cur + m) % n\n"
                               "            if items[j].startswith(text):\n"
                               "                cur = j\n"
                               "                found += 1\n"
                               "                break\n"
                               "    scans.append(time.process_time() - t)\n"
                               "print(cur * 1000 + found)\n"
                               "print(*fills)\n"
                               "print(*scans)\n";
    const std::string peer = bench::CommandOutput(kProgram, "/usr/bin/python3 -c \"" + python + "\"");
    // Its result, then the times of its fills and of its searches.
    std::istringstream lines(peer);
    std::string result, fills, scans;
    if (!std::getline(lines, result) || !std::getline(lines, fills) || !std::getline(lines, scans))
        bench::Fail(kProgram, "python3 said: " + peer);
    const long long peerResult = std::atoll(result.c_str());
    const std::vector<double> peerFills = bench::ParseTimes(kProgram, fills);
    const std::vector<double> peerScans = bench::ParseTimes(kProgram, scans);
    bench::RecordRuns(peerFills);
    bench::RecordRuns(peerScans);
    const double peerFill = bench::SpreadOf(peerFills).median, peerSearch = bench::SpreadOf(peerScans).median;
    if (peerResult != searched)
        bench::Fail(kProgram,
                    "python3 ended at " + std::to_string(peerResult) + ", the list at " + std::to_string(searched));
    std::printf("list box object: %d additem with autogrow, then %d search (CPU time, medians of %d)\n", count,
                kSearches, kRuns);
    std::printf("  additem  %8.3f s   python3 append     %8.3f s\n", ourFill, peerFill);
    std::printf("  search   %8.3f s   python3 startswith %8.3f s\n", ourSearch, peerSearch);
    bench::GoalAtMost("list box additem / python3 append", ourFill / peerFill, 3);
    bench::GoalAtMost("list box search / python3 startswith", ourSearch / peerSearch, 3);
    std::printf("  rows moved by growth in the first fill: %lld (%.2f per row; texts copied: 0)\n",
                static_cast<long long>(relocated), static_cast<double>(relocated) / count);
    ev.RemoveVariable("L");
    object->Release();
    return 0;
}
