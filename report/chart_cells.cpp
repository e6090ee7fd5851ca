// Chart cells: the chart program draws the cell's data into a picture file
// named in a parameter file; the picture then becomes the cell's value.
#include "report/chart_cells.h"

#include <chrono>

#include "core/files/filepath.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/module.h"
#include "platform/kernel/shellexec.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/window/winuser.h"
#include "report/report_document.h"
#include "script/evaluate.h"
#include "script/unwind.h"

// Numbers count from 1: 3 gives the "line" entry, while 0 and 11 give an empty string, never null,
// so callers can look at the first character straight away.
const char* ChartTypeLine(int32_t number)
{
    static const char* const kLines[] = {
        "ДИАГРАММА.ТИП= dotted;",  "ДИАГРАММА.ТИП= bubble;",      "ДИАГРАММА.ТИП= line;",   "ДИАГРАММА.ТИП= ranges;",
        "ДИАГРАММА.ТИП= bar;",     "ДИАГРАММА.ТИП= columns;",     "ДИАГРАММА.ТИП= circle;", "ДИАГРАММА.ТИП= tor;",
        "ДИАГРАММА.ТИП= pyramid;", "ДИАГРАММА.ТИП= candlestick;",
    };
    return number >= 1 && number <= 10 ? kLines[number - 1] : "";
}

CString ChartParameterText(const char* pictureFile, int32_t height, int32_t width, int32_t typeNumber, const char* data)
{
    CString text("ДИАГРАММА.ИМЯФАЙЛА= \"");
    text += pictureFile;
    text += "\";\r\nДИАГРАММА.ВЫСОТА= ";
    text += IntToString(height);
    text += ";\r\nДИАГРАММА.ШИРИНА= ";
    text += IntToString(width);
    text += ";\r\n";
    // Without a type the whole line is left out, so no blank line stands before the data.
    if (const char* type = ChartTypeLine(typeNumber); *type) {
        text += type;
        text += "\r\n";
    }
    text += data;
    text += "\r\n";
    return text;
}

std::string FindChartProgram()
{
    char self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A length equal to the buffer size means the path was cut off, so it is not used and the
    // search goes on to PATH.
    if (n > 0 && n < sizeof self) {
        std::string beside(self);
        const size_t slash = beside.find_last_of("/\\");
        if (slash != std::string::npos) {
            // The slash is kept: "/opt/app/main" leads to "/opt/app/" followed by the program
            // name.
            beside = beside.substr(0, slash + 1) + kChartProgram;
            const std::string found = FindProgramOnPath(beside.c_str());
            if (!found.empty())
                return found;
        }
    }
    return FindProgramOnPath(kChartProgram);
}

// Each pass looks at the program's end first, then the stop flag, then the time. A program that
// has already ended is thus reported by its own code even if a stop came in meanwhile. `exitCode`
// stays -1 when the program did not start or was killed.
ChartRun RunChartProgram(const std::string& program, const char* parameterFile, DWORD timeout,
                         const std::atomic<bool>* stop, int32_t* exitCode)
{
    *exitCode = -1;
    if (program.empty())
        return ChartRun::kNotStarted;
    CShellStart start;
    start.file = program.c_str();
    // Quoted: a temporary folder may hold blanks.
    const CString argument = CString("\"") + parameterFile + "\"";
    start.parameters = argument;
    const int32_t pid = ShellStartProcess(start, true);
    if (pid == 0)
        return ChartRun::kNotStarted;
    // The steady clock is used because setting the system time must not shorten or stretch the
    // wait.
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        const int32_t code = ShellPollProcess(pid);
        if (code != static_cast<int32_t>(STILL_ACTIVE)) {
            *exitCode = code;
            return code == 0 ? ChartRun::kDone : ChartRun::kFailed;
        }
        if (stop && stop->load()) {
            ShellKillProcess(pid);
            return ChartRun::kStopped;
        }
        // Checked once a pass, so the program may run about one poll period past the limit.
        if (std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(timeout)) {
            ShellKillProcess(pid);
            return ChartRun::kTimedOut;
        }
        // The thread's own messages go on while the program draws.
        MSG msg;
        // Without this the thread's windows would not react during the wait. One message at most
        // is handled between two polls.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(kChartPollPeriod);
    }
}

// Evaluates the content, writes the parameter file, runs the program and puts the picture into the
// cell. Ordinary failures are gathered in `failure` and end as the cell's text, with true returned
// all the same; a requested stop leaves through ThrowStop instead.
bool CBlankovarDocument::BuildChartCell(CellId id, const CCell& source, const CString& content, CEvalValue* value,
                                        const RECT& doc)
{
    // Content that does not evaluate is itself taken as the chart data.
    if (!m_programs.Evaluate(*m_evaluator, content, value))
        value->SetCString(content);
    const CString parameters = MakeTempFileName();
    const CString picture = MakeTempFileName() + ".png";
    const int32_t height = LogicalToScreenY(doc.bottom - doc.top);
    const int32_t width = LogicalToScreenX(doc.right - doc.left);
    CString data;
    value->Format(data, 8);
    const CString text =
        ChartParameterText(picture, height, width, static_cast<int32_t>(source.m_flags & 0x7F) + 1, data);
    CString failure;
    HANDLE file = CreateFileA(parameters, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // A short write counts as not saved, so the program never gets a truncated file.
    const bool saved = file != INVALID_HANDLE_VALUE &&
                       WriteFile(file, text.GetText(), static_cast<DWORD>(text.GetLength()), &written, nullptr) &&
                       written == static_cast<DWORD>(text.GetLength());
    // Closed before the program starts: the file was opened with share mode 0, and the program
    // could not read it while the handle is open.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    int32_t exitCode = -1;
    ChartRun run = ChartRun::kNotStarted;
    const std::string program = FindChartProgram();
    if (!saved)
        failure = CString("Диаграмма: не записан файл параметров ") + parameters;
    else if (program.empty())
        failure = CString("Диаграмма: программа построения диаграмм ") + kChartProgram + " не найдена";
    else
        run = RunChartProgram(program, parameters, m_chartTimeout, &m_stopRequested, &exitCode);
    // RunChartProgram returns only after the program has ended, was killed or did not start, so
    // the file is no longer needed on any path.
    DeleteFileA(parameters);
    // Skipped when the program was not tried: `run` is still kNotStarted then, and its message
    // would replace the more exact one set above.
    if (saved && !program.empty()) {
        switch (run) {
        case ChartRun::kDone: break;
        case ChartRun::kNotStarted:
            failure = CString("Диаграмма: программа построения диаграмм не запускается: ") + program.c_str();
            break;
        case ChartRun::kFailed:
            failure = CString("Диаграмма: программа построения диаграмм завершилась с кодом ") + IntToString(exitCode);
            break;
        case ChartRun::kTimedOut:
            failure = CString("Диаграмма: программа построения диаграмм не завершилась за ") +
                      IntToString(static_cast<int>(m_chartTimeout / 1000)) + " с";
            break;
        case ChartRun::kStopped: break;
        }
    }
    // An exit code of 0 is not enough; without a picture file the chart has failed too.
    if (failure.IsEmpty() && run == ChartRun::kDone && GetFileAttributesA(picture) == INVALID_FILE_ATTRIBUTES)
        failure = "Диаграмма: программа построения диаграмм не создала файл рисунка";

    // One slot serves all chart cells, and its settings are written anew for each of them.
    LVImage& slot = m_images[kChartImageSlot];
    slot.name = kChartImageName;
    slot.reference = 1;
    slot.stretch = 1;
    slot.pictureFromCell = 1;
    if (run == ChartRun::kStopped) {
        // Deleted before the throw, as the rest of the function is not reached. A stop puts no
        // message in the cell.
        DeleteFileA(picture);
        CScriptUnwind::ThrowStop();
    }
    if (!failure.IsEmpty()) {
        // The cell shows why there is no chart.
        DeleteFileA(picture);
        LogPictureError(failure);
        // Takes the image off the cell, so that the message is treated as text and not as a
        // picture.
        SetCellImage(id, -1);
        value->SetCString(failure);
        return true;
    }
    SetCellImage(id, kChartImageSlot);
    value->SetCString(picture);
    // The picture is read into the cell at once; the program's file goes.
    ApplyPictureValue(id, value);
    DeleteFileA(picture);
    // A value that is still the path shows that the picture was not taken in. The file is gone by
    // now, so the path gives way to a message.
    if (value->IsString() && CString(value->GetText()) == picture) {
        failure = "Диаграмма: рисунок программы построения диаграмм не прочитан";
        LogPictureError(failure);
        SetCellImage(id, -1);
        value->SetCString(failure);
    }
    return true;
}
