// A small coverage-guided fuzzing driver for the readers of outside input.
//
// The code under test is compiled with AddressSanitizer, UBSan and gcc's
// -fsanitize-coverage=trace-pc,trace-cmp; this file (compiled without
// coverage) receives those callbacks. Every basic block that runs marks an
// edge (the pair of the previous and the current block, hashed into a map
// of 64 Ki counters); an input that reaches an edge, or an edge hit count
// class (1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+), that no earlier input
// reached joins the corpus. New inputs are corpus inputs changed by a stack
// of 1 to 8 mutations: bit flips, random bytes, arithmetic, interesting
// integers, inserted, erased, copied or duplicated runs, dictionary words,
// constants and operands the code compared against, and splices of two
// inputs.
//
// A harness defines LLVMFuzzerTestOneInput (the libFuzzer convention, so
// that the same harness also runs under libFuzzer where the code can be
// compiled with clang).
//
//   fuzz_NAME [options] [DIR | FILE]...
//     -max_total_time=S  stop after S seconds (default 20)
//     -runs=N            stop after N inputs
//     -timeout=S         an input that runs longer is a hang (default 10)
//     -rss_limit_mb=M    a resident size above M is a failure (default 2048)
//     -max_len=N         longest input made (default 65536)
//     -seed=N            random seed (default: from the clock)
//     -dict=FILE         words to insert: one per line, "quoted", \xHH escapes
//     -save_new=DIR      writes inputs that found new coverage into DIR
//     -artifact_prefix=P a failing input is written to P + crash-/hang-/oom- + hash
//   Directories are read as corpora; files are run once each and the
//   program ends (reproducing a failure). Every corpus input runs once
//   before any mutation. A crash, a sanitizer report, a hang or an
//   out-of-memory ends the program with a non-zero status and the input
//   written out.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

// Sanitizer defaults of the fuzz programs: huge requests fail softly (a
// reader must cope with a null allocation), leaks count at exit, an abort
// is reported like any other crash.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1:handle_abort=1:abort_on_error=0";
}

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// ---- Coverage ----

constexpr size_t kMapSize = 1 << 16;
uint8_t g_counters[kMapSize];
uint8_t g_seen[kMapSize];  // bits of the hit-count classes seen per edge
thread_local uintptr_t t_previous = 0;

uint8_t CountClass(uint8_t n)
{
    if (n == 0)
        return 0;
    if (n <= 3)
        return static_cast<uint8_t>(1u << (n - 1));
    if (n <= 7)
        return 8;
    if (n <= 15)
        return 16;
    if (n <= 31)
        return 32;
    if (n <= 127)
        return 64;
    return 128;
}

// Values the code compared against: constants, and the operand pairs of
// the last comparisons (one side may be read from the input).
constexpr size_t kCompareRing = 512;
struct ComparePair {
    uint64_t a, b;
    uint8_t width;
};
ComparePair g_compares[kCompareRing];
std::atomic<uint32_t> g_compareNext{0};
constexpr size_t kConstantSlots = 1024;
uint64_t g_constants[kConstantSlots];
uint8_t g_constantWidths[kConstantSlots];
std::atomic<uint32_t> g_constantCount{0};

void RecordCompare(uint64_t a, uint64_t b, uint8_t width)
{
    if (a == b)
        return;
    const uint32_t i = g_compareNext.fetch_add(1, std::memory_order_relaxed) % kCompareRing;
    g_compares[i] = {a, b, width};
}

void RecordConstant(uint64_t value, uint8_t width)
{
    if (value < 2)
        return;
    // A small open-addressed set keeps each constant once.
    const size_t start = static_cast<size_t>((value * 0x9E3779B97F4A7C15ull) >> 54) % kConstantSlots;
    for (size_t probe = 0; probe < 8; ++probe) {
        const size_t i = (start + probe) % kConstantSlots;
        if (g_constantWidths[i] == 0) {
            g_constants[i] = value;
            g_constantWidths[i] = width;
            g_constantCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (g_constants[i] == value)
            return;
    }
}

}  // namespace

extern "C" {

void __sanitizer_cov_trace_pc()
{
    const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    const uintptr_t current = (pc ^ (pc >> 15)) * 0x2545F4914F6CDD1Dull >> 48;
    ++g_counters[(current ^ t_previous) & (kMapSize - 1)];
    t_previous = current >> 1;
}

void __sanitizer_cov_trace_cmp1(uint8_t, uint8_t) {}
void __sanitizer_cov_trace_cmp2(uint16_t a, uint16_t b)
{
    RecordCompare(a, b, 2);
}
void __sanitizer_cov_trace_cmp4(uint32_t a, uint32_t b)
{
    RecordCompare(a, b, 4);
}
void __sanitizer_cov_trace_cmp8(uint64_t a, uint64_t b)
{
    RecordCompare(a, b, 8);
}
void __sanitizer_cov_trace_const_cmp1(uint8_t c, uint8_t)
{
    RecordConstant(c, 1);
}
void __sanitizer_cov_trace_const_cmp2(uint16_t c, uint16_t)
{
    RecordConstant(c, 2);
}
void __sanitizer_cov_trace_const_cmp4(uint32_t c, uint32_t)
{
    RecordConstant(c, 4);
}
void __sanitizer_cov_trace_const_cmp8(uint64_t c, uint64_t)
{
    RecordConstant(c, 8);
}
void __sanitizer_cov_trace_switch(uint64_t value, uint64_t* cases)
{
    // cases[0]: the number of case values, cases[1]: their width in bits.
    const uint64_t n = cases[0];
    const auto width = static_cast<uint8_t>(cases[1] / 8);
    for (uint64_t i = 0; i < n && i < 32; ++i) {
        RecordConstant(cases[2 + i], width);
        (void)value;
    }
}
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"

namespace {

// ---- Options ----

struct Options {
    double maxTotalSeconds = 20;
    long long runs = -1;
    int timeoutSeconds = 10;
    long long rssLimitMb = 2048;
    size_t maxLen = 65536;
    uint64_t seed = 0;
    std::string dict;
    std::string saveNew;
    std::string artifactPrefix = "./";
    std::vector<std::string> paths;
};

bool Option(const char* arg, const char* name, std::string& value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    value = arg + n + 1;
    return true;
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (Option(argv[i], "-max_total_time", v))
            o.maxTotalSeconds = std::atof(v.c_str());
        else if (Option(argv[i], "-runs", v))
            o.runs = std::atoll(v.c_str());
        else if (Option(argv[i], "-timeout", v))
            o.timeoutSeconds = std::atoi(v.c_str());
        else if (Option(argv[i], "-rss_limit_mb", v))
            o.rssLimitMb = std::atoll(v.c_str());
        else if (Option(argv[i], "-max_len", v))
            o.maxLen = static_cast<size_t>(std::atoll(v.c_str()));
        else if (Option(argv[i], "-seed", v))
            o.seed = static_cast<uint64_t>(std::atoll(v.c_str()));
        else if (Option(argv[i], "-dict", v))
            o.dict = v;
        else if (Option(argv[i], "-save_new", v))
            o.saveNew = v;
        else if (Option(argv[i], "-artifact_prefix", v))
            o.artifactPrefix = v;
        else if (argv[i][0] == '-')
            std::fprintf(stderr, "fuzz: unknown option %s (ignored)\n", argv[i]);
        else
            o.paths.push_back(argv[i]);
    }
    if (o.maxLen < 1)
        o.maxLen = 1;
    return o;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One word per line: "text" with \\, \" and \xHH escapes; other lines are
// skipped (# starts a comment).
std::vector<Bytes> ReadDictionary(const std::string& path)
{
    std::vector<Bytes> words;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
    while (std::getline(in, line)) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes word;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                if (line[i + 1] == 'x' && i + 3 < close) {
                    word.push_back(static_cast<uint8_t>(hex(line[i + 2]) * 16 + hex(line[i + 3])));
                    i += 3;
                } else {
                    word.push_back(static_cast<uint8_t>(line[++i]));
                }
            } else {
                word.push_back(static_cast<uint8_t>(line[i]));
            }
        }
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

uint64_t Hash(const Bytes& b)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// ---- The input in flight, for the failure reports ----

const Options* g_options = nullptr;
const Bytes* g_current = nullptr;
std::atomic<int64_t> g_inputStartMs{-1};
std::atomic<bool> g_watchdogStop{false};
std::atomic<bool> g_reported{false};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Writes the current input as an artifact (from the sanitizers' death
// callback or the watchdog; the program ends right after).
void SaveCurrent(const char* kind)
{
    if (g_reported.exchange(true) || !g_current || !g_options)
        return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s%s-%016llx", g_options->artifactPrefix.c_str(), kind,
                  static_cast<unsigned long long>(Hash(*g_current)));
    FILE* f = std::fopen(path, "wb");
    if (f) {
        std::fwrite(g_current->data(), 1, g_current->size(), f);
        std::fclose(f);
    }
    std::fprintf(stderr, "fuzz: %s; the input (%zu bytes) is in %s\n", kind, g_current->size(), path);
    const size_t shown = std::min<size_t>(g_current->size(), 256);
    std::fprintf(stderr, "fuzz: input bytes:");
    for (size_t i = 0; i < shown; ++i)
        std::fprintf(stderr, " %02x", (*g_current)[i]);
    std::fprintf(stderr, "%s\n", shown < g_current->size() ? " ..." : "");
}

// Called by the sanitizers before they end the program (memory errors,
// undefined behaviour, deadly signals, aborts).
void OnDeath()
{
    SaveCurrent("crash");
}

long long ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Ends the program when an input runs too long or memory grows too large.
void Watchdog(const Options& o)
{
    while (!g_watchdogStop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int64_t started = g_inputStartMs.load();
        if (started >= 0 && NowMs() - started > int64_t{o.timeoutSeconds} * 1000) {
            SaveCurrent("hang");
            std::fprintf(stderr, "fuzz: an input ran longer than %d s\n", o.timeoutSeconds);
            _exit(71);
        }
        if (o.rssLimitMb > 0 && ResidentMb() > o.rssLimitMb) {
            SaveCurrent("oom");
            std::fprintf(stderr, "fuzz: resident memory above %lld MB\n", o.rssLimitMb);
            _exit(72);
        }
    }
}

// Runs one input; true when it reached new coverage.
bool Execute(const Bytes& input)
{
    std::memset(g_counters, 0, sizeof g_counters);
    t_previous = 0;
    g_current = &input;
    // The harness gets a copy of exactly the input's size, so that a read
    // past its end is caught.
    auto* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
    if (!input.empty())
        std::memcpy(copy, input.data(), input.size());
    g_inputStartMs = NowMs();
    LLVMFuzzerTestOneInput(copy, input.size());
    g_inputStartMs = -1;
    g_current = nullptr;  // the input may go away before the next one runs
    std::free(copy);
    bool fresh = false;
    for (size_t i = 0; i < kMapSize; ++i) {
        if (!g_counters[i])
            continue;
        const uint8_t cls = CountClass(g_counters[i]);
        if ((g_seen[i] & cls) == 0) {
            g_seen[i] |= cls;
            fresh = true;
        }
    }
    return fresh;
}

size_t EdgesSeen()
{
    size_t n = 0;
    for (uint8_t s : g_seen)
        n += s != 0;
    return n;
}

// ---- Mutations ----

class Mutator {
public:
    Mutator(uint64_t seed, std::vector<Bytes> dictionary, size_t maxLen)
        : m_random(seed),
          m_dictionary(std::move(dictionary)),
          m_maxLen(maxLen)
    {}

    Bytes Mutate(const Bytes& base, const std::vector<Bytes>& corpus)
    {
        Bytes b = base;
        const int steps = 1 << Below(4);
        for (int i = 0; i < steps; ++i)
            Step(b, corpus);
        if (b.size() > m_maxLen)
            b.resize(m_maxLen);
        return b;
    }

    size_t Below(size_t n) { return n ? static_cast<size_t>(m_random() % n) : 0; }

private:
    void Step(Bytes& b, const std::vector<Bytes>& corpus)
    {
        switch (Below(14)) {
        case 0:  // flip a bit
            if (!b.empty())
                b[Below(b.size())] ^= static_cast<uint8_t>(1u << Below(8));
            break;
        case 1:  // a random byte
            if (!b.empty())
                b[Below(b.size())] = static_cast<uint8_t>(m_random());
            break;
        case 2: {  // add or take a little
            if (b.empty())
                break;
            uint8_t& c = b[Below(b.size())];
            c = static_cast<uint8_t>(c + static_cast<int>(Below(35)) - 17);
            break;
        }
        case 3:  // an interesting integer, little-endian
            PutInteger(b, Interesting(), static_cast<uint8_t>(1u << Below(4)));
            break;
        case 4:  // a constant the code compared against
            if (g_constantCount.load() > 0) {
                for (int tries = 0; tries < 16; ++tries) {
                    const size_t i = Below(kConstantSlots);
                    if (g_constantWidths[i]) {
                        PutInteger(b, g_constants[i], g_constantWidths[i]);
                        break;
                    }
                }
            }
            break;
        case 5:  // the other side of a comparison that read input bytes
            ReplaceCompared(b);
            break;
        case 6:  // insert random bytes
            if (b.size() < m_maxLen) {
                const size_t at = Below(b.size() + 1);
                const size_t n = 1 + Below(16);
                Bytes add(n);
                for (auto& c : add)
                    c = static_cast<uint8_t>(m_random());
                b.insert(b.begin() + static_cast<ptrdiff_t>(at), add.begin(), add.end());
            }
            break;
        case 7:  // erase a run
            if (b.size() > 1) {
                const size_t at = Below(b.size());
                const size_t n = 1 + Below(std::min<size_t>(b.size() - at, 64));
                b.erase(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n));
            }
            break;
        case 8:  // duplicate a run in place
            if (!b.empty() && b.size() < m_maxLen) {
                const size_t at = Below(b.size());
                const size_t n = 1 + Below(std::min<size_t>(b.size() - at, 128));
                Bytes run(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n));
                b.insert(b.begin() + static_cast<ptrdiff_t>(at), run.begin(), run.end());
            }
            break;
        case 9:  // copy a run over another place
            if (b.size() > 1) {
                const size_t from = Below(b.size());
                const size_t to = Below(b.size());
                const size_t n = 1 + Below(std::min(b.size() - from, b.size() - to));
                std::memmove(b.data() + to, b.data() + from, n);
            }
            break;
        case 10:  // a dictionary word, inserted or written over
            if (!m_dictionary.empty()) {
                const Bytes& w = m_dictionary[Below(m_dictionary.size())];
                const size_t at = Below(b.size() + 1);
                if (Below(2) && at + w.size() <= b.size())
                    std::memcpy(b.data() + at, w.data(), w.size());
                else
                    b.insert(b.begin() + static_cast<ptrdiff_t>(at), w.begin(), w.end());
            }
            break;
        case 11:  // splice with another input
            if (!corpus.empty()) {
                const Bytes& other = corpus[Below(corpus.size())];
                const size_t cut = Below(b.size() + 1);
                const size_t from = Below(other.size() + 1);
                b.resize(cut);
                b.insert(b.end(), other.begin() + static_cast<ptrdiff_t>(from), other.end());
            }
            break;
        case 12:  // cut the end
            if (b.size() > 1)
                b.resize(1 + Below(b.size() - 1));
            break;
        default:  // a run of one byte
            if (b.size() < m_maxLen) {
                const size_t at = Below(b.size() + 1);
                b.insert(b.begin() + static_cast<ptrdiff_t>(at), 1 + Below(64),
                         static_cast<uint8_t>(Below(2) ? 0 : m_random()));
            }
            break;
        }
    }

    uint64_t Interesting()
    {
        static const uint64_t values[] = {0,       1,          2,          0x7f,       0x80,
                                          0xff,    0x100,      0x7fff,     0x8000,     0xffff,
                                          0x10000, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe,
                                          1000,    1001,       4096,       65536,      0x7fffffffffffffffull};
        return values[Below(sizeof values / sizeof values[0])];
    }

    void PutInteger(Bytes& b, uint64_t value, uint8_t width)
    {
        if (width == 0 || width > 8)
            width = 4;
        if (b.size() < width) {
            b.resize(width);
        }
        const size_t at = Below(b.size() - width + 1);
        for (uint8_t i = 0; i < width; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    void ReplaceCompared(Bytes& b)
    {
        const ComparePair pair = g_compares[Below(kCompareRing)];
        if (pair.width == 0 || b.size() < pair.width)
            return;
        // Where one side appears in the input, the other side is written.
        for (int side = 0; side < 2; ++side) {
            const uint64_t find = side ? pair.b : pair.a;
            const uint64_t put = side ? pair.a : pair.b;
            for (size_t at = 0; at + pair.width <= b.size(); ++at) {
                uint64_t v = 0;
                std::memcpy(&v, b.data() + at, pair.width);
                if (v == (find & (pair.width == 8 ? ~0ull : ((1ull << (8 * pair.width)) - 1)))) {
                    std::memcpy(b.data() + at, &put, pair.width);
                    return;
                }
            }
        }
    }

    std::mt19937_64 m_random;
    std::vector<Bytes> m_dictionary;
    size_t m_maxLen;
};

std::string Name(const char* argv0)
{
    return std::filesystem::path(argv0).filename().string();
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    const Options options = ParseOptions(argc, argv);
    g_options = &options;
    __sanitizer_set_death_callback(OnDeath);
    // The watchdog reads the options and the process's state: it ends
    // before main returns, not during the exit handlers and destructors.
    struct WatchdogThread {
        std::thread thread;
        ~WatchdogThread()
        {
            g_watchdogStop = true;
            thread.join();
        }
    } watchdog{std::thread(Watchdog, std::cref(options))};
    const std::string name = Name(argv[0]);

    // Files: run each once.
    std::vector<Bytes> corpus;
    bool onlyFiles = !options.paths.empty();
    for (const std::string& path : options.paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            onlyFiles = false;
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path().string());
            std::sort(files.begin(), files.end());
            for (const std::string& file : files)
                corpus.push_back(ReadAll(file));
        } else {
            corpus.push_back(ReadAll(path));
        }
    }
    if (onlyFiles) {
        for (const Bytes& input : corpus)
            Execute(input);
        std::fprintf(stderr, "%s: %zu inputs ran\n", name.c_str(), corpus.size());
        return 0;
    }

    const uint64_t seed =
        options.seed ? options.seed : static_cast<uint64_t>(Clock::now().time_since_epoch().count()) ^ getpid();
    std::fprintf(stderr, "%s: seed %llu, %zu corpus inputs\n", name.c_str(), static_cast<unsigned long long>(seed),
                 corpus.size());
    Mutator mutator(seed, options.dict.empty() ? std::vector<Bytes>() : ReadDictionary(options.dict), options.maxLen);
    const auto start = Clock::now();
    long long runs = 0;
    // Every input of the corpus first; those that add nothing are dropped
    // from the set that mutations start from.
    std::vector<Bytes> kept;
    if (corpus.empty())
        corpus.push_back(Bytes());
    for (const Bytes& input : corpus) {
        ++runs;
        if (Execute(input) || kept.empty())
            kept.push_back(input);
    }
    std::set<uint64_t> saved;
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double lastReport = 0;
    while ((options.runs < 0 || runs < options.runs) && elapsed() < options.maxTotalSeconds) {
        const Bytes& base = kept[mutator.Below(kept.size())];
        Bytes input = mutator.Mutate(base, kept);
        ++runs;
        if (!Execute(input))
            continue;
        if (!options.saveNew.empty() && saved.insert(Hash(input)).second) {
            char file[64];
            std::snprintf(file, sizeof file, "/%016llx", static_cast<unsigned long long>(Hash(input)));
            std::ofstream(options.saveNew + file, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        }
        kept.push_back(std::move(input));
        if (elapsed() - lastReport > 5) {
            lastReport = elapsed();
            std::fprintf(stderr, "%s: %lld runs, %zu edges, corpus %zu\n", name.c_str(), runs, EdgesSeen(),
                         kept.size());
        }
    }
    std::fprintf(stderr, "%s: done, %lld runs in %.1f s, %zu edges, corpus %zu, rss %lld MB\n", name.c_str(), runs,
                 elapsed(), EdgesSeen(), kept.size(), ResidentMb());
    return 0;
}
