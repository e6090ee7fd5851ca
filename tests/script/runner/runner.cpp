// interp_runner: evaluates a script file with a fresh evaluator and prints
// its value, or the messages when it fails. Used by tests and benchmarks;
// not part of the product.
//
//   interp_runner FILE [NAME=INTEGER ...]
//                          the file's text is CP1251 (as scripts are stored);
//                          each NAME=INTEGER sets a variable first
//   interp_runner -e TEXT  evaluates TEXT, given in UTF-8 as terminals type it
//   interp_runner --cpu-time FILE [NAME=INTEGER ...]
//                          as the first form, and then writes the CPU time
//                          of compiling, running and printing to stderr as
//                          "cpu SECONDS"; a run under 50 ms is run (and
//                          printed) again and the second run is timed (the
//                          benchmarks' peers do the same)
// The value and the messages are printed in UTF-8.
// Exit status: 0 success, 1 failed evaluation, 2 usage or file error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/logs/errorlog.h"
#include "core/text/charclass.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/codepage.h"
#include "script/evaluate.h"
#include "script/unwind.h"

namespace {

bool ReadFile(const char* path, std::string& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return true;
}

// Seconds of CPU time under which --cpu-time times a second run.
constexpr double kWarmRunBelow = 0.05;

// Evaluates the text with a fresh evaluator, the NAME=INTEGER arguments set
// first, and prints its value; `seconds` is the CPU time of evaluating and
// printing. Returns the exit status of a failure, or 0.
int RunOnce(const std::string& text, const char* label, int count, char** assignments, double* seconds)
{
    CEvaluate evaluator;
    evaluator.m_errors.sourceLabel = label;
    for (int i = 0; i < count; ++i) {
        const char* equals = std::strchr(assignments[i], '=');
        char* end = nullptr;
        const long value = equals ? std::strtol(equals + 1, &end, 10) : 0;
        if (!equals || equals == assignments[i] || !end || *end) {
            std::fprintf(stderr, "not NAME=INTEGER: %s\n", assignments[i]);
            return 2;
        }
        evaluator.SetVariableInt(std::string(assignments[i], static_cast<size_t>(equals - assignments[i])).c_str(),
                                 static_cast<int32_t>(value));
    }
    const std::clock_t start = std::clock();
    CEvalValue result;
    bool ok = false;
    try {
        ok = evaluator.Evaluate(text.c_str(), &result);
    } catch (const CScriptUnwind& unwind) {
        std::fprintf(stderr, unwind.IsStop() ? "stopped\n" : "ended by %s\n", unwind.code.GetText());
        return 1;
    }
    if (!ok) {
        if (CErrorLog* log = evaluator.GetErrorLog())
            for (int i = 0; i < log->GetCount(); ++i)
                std::fprintf(stderr, "%s: %s\n", log->GetAt(i)->code.GetText(),
                             Cp1251ToUtf8(log->GetAt(i)->text.GetText()).c_str());
        return 1;
    }
    CString shown;
    result.Format(shown, 8);
    // Texts are code page 1251 inside; the terminal reads UTF-8.
    std::printf("%s\n", Cp1251ToUtf8(shown.GetText()).c_str());
    std::fflush(stdout);
    *seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool cpuTime = argc >= 2 && std::strcmp(argv[1], "--cpu-time") == 0;
    if (cpuTime) {
        --argc;
        ++argv;
    }
    std::string text;
    const bool inlineText = argc == 3 && std::strcmp(argv[1], "-e") == 0;
    if (inlineText) {
        text = Utf8ToCp1251(argv[2]);
    } else if (argc >= 2 && argv[1][0] != '-') {
        if (!ReadFile(argv[1], text)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
    } else {
        std::fprintf(stderr, "usage: %s [--cpu-time] FILE [NAME=INTEGER ...] | -e TEXT\n", argv[0]);
        return 2;
    }
    InitCaseMaps();
    double seconds = 0;
    const auto run = [&] {
        return RunOnce(text, inlineText ? "-e" : argv[1], inlineText ? 0 : argc - 2, argv + 2, &seconds);
    };
    if (const int status = run())
        return status;
    // A short script is run a second time and that run is timed: the first
    // pays for what a process does once (code paged in, tables made on first
    // use), which an application running scripts has long paid.
    if (cpuTime && seconds < kWarmRunBelow) {
        if (const int status = run())
            return status;
    }
    if (cpuTime)
        std::fprintf(stderr, "cpu %.9f\n", seconds);
    return 0;
}
