// A script fills the tree from a PostgreSQL query through the tree object
// (filltreefromquery of N rows, 100,000 by default, a hierarchy five levels
// deep: the parent of row i is i / 10) and walks every node with
// beginscan/scan, beside python3 reading the same rows from psql -A -t
// output, building the parent-to-children dictionary and walking it in
// pre-order, in one run. Three runs on both sides (min, median and max;
// the figures are the medians): the fills in wall
// time (the query's round trip to the server is part of both), the walks
// in CPU time, which a busy machine moves less.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "automation/treeobject.h"
#include "bench/bench_script.h"
#include "bench/bench_timing.h"
#include "bench/psql_command.h"
#include "core/odbc/database.h"
#include "core/value/oleobject.h"
#include "datasource/datasource.h"
#include "forms/tree/treectrl.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"

namespace {

constexpr const char* kProgram = "bench_tree_walk";
constexpr int kRuns = 3;
constexpr const char* kQuery = "SELECT ic, parent, name, code, folder FROM benchtree";

// The python3 peer: the query's rows through psql, the parent-to-children
// dictionary, then an iterative pre-order walk; prints the count, then the
// times of its fills and of its walks, a line each.
std::string PythonPeer(const std::string& psql)
{
    const std::string file = testsupport::TempDir() + "/tree_walk_peer.py";
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        bench::Fail(kProgram, "cannot write " + file);
    std::fprintf(out,
                 "import subprocess, sys, time\n"
                 "fills, walks = [], []\n"
                 "for _ in range(%d):\n"
                 "    t = time.perf_counter()\n"
                 "    out = subprocess.run(sys.argv[1], shell=True, capture_output=True, text=True).stdout\n"
                 "    children = {}\n"
                 "    for line in out.splitlines():\n"
                 "        ic, parent, name, code, folder = line.split('|')\n"
                 "        children.setdefault(int(parent), []).append((int(ic), name, code, folder == 't'))\n"
                 "    fills.append(time.perf_counter() - t)\n"
                 "    t = time.process_time()\n"
                 "    count = 0\n"
                 "    stack = list(reversed(children.get(0, [])))\n"
                 "    while stack:\n"
                 "        node = stack.pop()\n"
                 "        count += 1\n"
                 "        stack.extend(reversed(children.get(node[0], [])))\n"
                 "    walks.append(time.process_time() - t)\n"
                 "print(count)\n"
                 "print(*fills)\n"
                 "print(*walks)\n",
                 kRuns);
    std::fclose(out);
    return "python3 " + file + " \"" + psql + " -A -t -c '" + kQuery + "'\"";
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    testsupport::UseTestOdbcIni();
    CDatabase db;
    if (!db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, "cannot connect");
    const std::string fill = "DROP TABLE IF EXISTS benchtree; CREATE TABLE benchtree (ic integer, parent integer, "
                             "name varchar(40), code varchar(12), folder boolean); INSERT INTO benchtree SELECT i, "
                             "i / 10, 'Group ' || i, 'C' || i, i * 10 <= " +
                             std::to_string(rows) + " FROM generate_series(1, " + std::to_string(rows) + ") i";
    if (!db.ExecuteSQL(fill.c_str()))
        bench::Fail(kProgram, std::string("table: ") + CDatabase::GetLastErrorText(&db).GetText());

    CDataSource source(db.GetHandle());
    void* made = nullptr;
    if (ObjectFactory(IID_ITreeview, &made) != S_OK)
        bench::Fail(kProgram, "no tree object");
    auto* treeObject = static_cast<IObject*>(static_cast<IDispatch*>(made));
    auto* tree = dynamic_cast<CTreeCtrl*>(treeObject->CreateWrapped(7, "", "", "Tree1", nullptr));
    if (!tree)
        bench::Fail(kProgram, "no tree");
    tree->SetClientSizeForTest(300, 200);
    made = nullptr;
    if (ObjectFactory(IID_IDataSource, &made) != S_OK)
        bench::Fail(kProgram, "no data source object");
    auto* sourceObject = static_cast<CoIDataSource*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    sourceObject->AttachDataSource(&source);

    CEvaluate ev;
    CEvalValue value;
    SetEvalDispatch(&value, treeObject);
    ev.SetVariable("T", &value);
    SetEvalDispatch(&value, sourceObject);
    ev.SetVariable("D", &value);
    const std::string fillScript = std::string("IIF(T.filltreefromquery('', D, '") + kQuery +
                                   "', 'ic', 'parent', 'name', 'code', 'folder'), 1, 0)";
    const std::string walkScript = "T.beginscan(); c = 0; WHILE (T.scan() != -1) c += 1; c";
    int32_t filled = 0;
    int32_t walked = 0;
    const double ourFill = bench::Median(kRuns, [&] {
        tree->ClearNodes();
        if (bench::ScriptInt(kProgram, ev, fillScript) != 1)
            bench::Fail(kProgram, std::string("fill: ") + tree->GetErrorText().GetText());
        filled = tree->GetNodeCount();
    });
    const double ourWalk = bench::MedianCpu(kRuns, [&] { walked = bench::ScriptInt(kProgram, ev, walkScript); });
    if (filled != rows || walked != rows)
        bench::Fail(kProgram, "filled " + std::to_string(filled) + ", walked " + std::to_string(walked));

    const std::string peer = bench::CommandOutput(kProgram, PythonPeer(bench::PsqlCommand()));
    std::istringstream lines(peer);
    std::string count, fills, walks;
    if (!std::getline(lines, count) || !std::getline(lines, fills) || !std::getline(lines, walks) ||
        std::atoi(count.c_str()) != rows)
        bench::Fail(kProgram, "python3 said: " + peer);
    const std::vector<double> peerFills = bench::ParseTimes(kProgram, fills);
    const std::vector<double> peerWalks = bench::ParseTimes(kProgram, walks);
    bench::RecordRuns(peerFills);
    bench::RecordRuns(peerWalks);
    const double peerFill = bench::SpreadOf(peerFills).median, peerWalk = bench::SpreadOf(peerWalks).median;
    std::printf("tree of %d rows, five levels, medians of %d (fill: wall, walk: CPU)\n", rows, kRuns);
    std::printf("  fill  filltreefromquery %8.3f s   python3 psql+dict %8.3f s\n", ourFill, peerFill);
    std::printf("  walk  beginscan/scan    %8.3f s   python3 pre-order %8.3f s\n", ourWalk, peerWalk);
    bench::NoGoal("tree filltreefromquery / python3 psql and dict", ourFill / peerFill);
    bench::NoGoal("tree beginscan/scan walk / python3 pre-order", ourWalk / peerWalk);
    ev.RemoveVariable("T");
    ev.RemoveVariable("D");
    sourceObject->Release();
    treeObject->Release();
    return 0;
}
