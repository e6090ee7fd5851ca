// Index files (".ndx"): the input is written as the index of a small table,
// opened, walked both ways, searched, and changed (a key added and removed)
// the way table writes change it. A damaged file must be refused or fail
// cleanly at the node that is damaged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/tables/table.h"
#include "core/tables/tablendx.h"

namespace {

std::string g_dir;   // a folder of this run
std::string g_base;  // the table's path
CTable* g_table = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    g_dir = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp ? tmp : "/tmp")) + "/tavro-fuzz-ndx-" +
            std::to_string(getpid());
    std::filesystem::create_directories(g_dir);
    g_base = g_dir + "/t";
    g_table = new CTable;
    if (g_table->Create((g_base + "(a int, b char(12))").c_str()) != 0)
        std::abort();
    g_table->SetDeleteOnClose(true);
    for (int i = 0; i < 20; ++i) {
        g_table->GetRecord().SetInt(0, i);
        g_table->GetRecord().SetText(1, ("k" + std::to_string(i * 7 % 20)).c_str());
        g_table->Append(false);
    }
    std::atexit([] {
        delete g_table;
        std::error_code ignored;
        std::filesystem::remove_all(g_dir, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = g_base + ".ndx";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    CTableNDX index(g_table);
    if (index.Open(g_base.c_str()) != 1)
        return 0;
    int rc = index.GetFirstKey(false);
    for (int i = 0; i < 400 && rc == 0; ++i)
        rc = index.GetNextKey(false);
    rc = index.GetLastKey(0, false);
    for (int i = 0; i < 400 && rc == 0; ++i)
        rc = index.GetPrevKey(false);
    index.FindKeyText("k1");
    index.FindKeyDouble(7);
    const uint8_t key[12] = {'k', '9'};
    index.SetKey(key, sizeof key);
    if (index.AddKey(5) == 0)
        index.DeleteKey(5, false);
    index.Close(false);
    return 0;
}
