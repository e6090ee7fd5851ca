// Chart cells: the parameter file handed to the chart program, finding and
// running the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// The chart program's name; it is looked for beside the running program,
// then on PATH.
inline constexpr const char* kChartProgram = "plotmira";
inline constexpr const char* kChartImageName = "Диаграмма";
// The report image reserved for charts (the last of 64), 0-based.
inline constexpr int32_t kChartImageSlot = 63;
// The wait for the chart program looks at its end every 120 ms.
inline constexpr DWORD kChartPollPeriod = 120;

// "ДИАГРАММА.ТИП= ...;" for the type numbers 1..10, else empty.
const char* ChartTypeLine(int32_t number);
// The parameter file's text (CR LF ends every line): picture file,
// height, width, the type line when there is one, the chart data.
CString ChartParameterText(const char* pictureFile, int32_t height, int32_t width, int32_t typeNumber,
                           const char* data);
// The chart program's file, or empty when it is nowhere to be found.
std::string FindChartProgram();

enum class ChartRun { kDone, kNotStarted, kFailed, kTimedOut, kStopped };
// Starts the program with the parameter file as its one argument and waits
// for its end, handling one message of the thread every period; a stop
// asked for or the time-out ends the program. `exitCode` gets its code.
ChartRun RunChartProgram(const std::string& program, const char* parameterFile, DWORD timeout,
                         const std::atomic<bool>* stop, int32_t* exitCode);
