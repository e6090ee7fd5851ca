/*
 * Drives a serial port: it keeps the line settings, opens and closes the device, and moves bytes
 * both ways. Setters store a value and mark it in m_pending, and ApplySettings hands the marked
 * settings to the device. Write sends what the device takes at once and leaves the rest to a
 * background thread. Reads, further writes, reconfiguring, closing and flushing first wait for
 * that thread, so there is one writer at a time and bytes keep their order. The flags shared with
 * the thread are guarded by m_writeLock.
 */
#include "net/comport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/logs/logfile.h"
#include "core/text/charclass.h"
#include "platform/kernel/serial.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

namespace {

// ErrorText uses the error code as the index, so the order is fixed: code 0 gives the first text
// and 14 the last. A new text can only go at the end.
const char* const kErrorTexts[] = {
    "Нет ошибок",
    "Порт не был открыт",
    "Не хватает памяти для завершения операции",
    "обнаружен не блокированный сигнал",
    "Имтекло время ожидания",
    "Ошибка устройства ввода/вывода",
    "Обнаружено нарушение в функционировании устройства",
    "Ошибка фрейма передачи данных (обычно из-за неверной скорости обмена)",
    "Ошибка ввода/вывода при обмене с портом",
    "Переполнение исходящего буфера",
    "Переполнение входящего буфера",
    "Ошибка четности во входящих данных",
    "Переполнение исходящего буфера",
    "Ошибка чтения данных",
    "Ошибка записи данных",
};

// How often the background writer looks whether it must stop, and how long
// it waits for a port whose output does not move (flow control held, no
// reader) before it gives the rest up.
constexpr int32_t kWriterSliceMs = 50;
// The time counts from the last movement, not from the start, so a long transfer on a slow line is
// not cut off while bytes still leave.
constexpr int64_t kWriterStallMs = 10000;

}  // namespace

CComPort::CComPort() = default;

CComPort::~CComPort()
{
    ClosePort();
    // ClosePort does nothing on a port that is not open, so the wait is repeated here: destroying
    // a std::thread that is still joinable ends the program.
    WaitForPendingWrite();
}

CString CComPort::ErrorText(int32_t code, const char* portName)
{
    // Codes within the table never reach the switch, and a code known to neither is shown by its
    // number.
    if (code >= 0 && code < static_cast<int32_t>(std::size(kErrorTexts)))
        return kErrorTexts[code];
    switch (code) {
    case kErrorNoPort: return CString("Порт ") + (portName ? portName : "") + " не существует";
    case kErrorNoRights: return "Недостаточно прав";
    case kErrorBusy: return "Устройство блокировано";
    default: return CString("Ошибка № ") + IntToString(code);
    }
}

CString CComPort::GetErrorText() const
{
    return ErrorText(m_lastError, m_name);
}

CString CComPort::DeviceName(const char* name)
{
    return CString(SerialDevicePath(name).c_str());
}

// ---- settings ----

void CComPort::SetBaudRate(int32_t value, bool applyNow)
{
    m_baudRate = value;
    // The mark stays until ApplySettings runs, so a value set on a closed port is not lost; Open
    // applies it.
    m_pending |= kPendingBaudRate;
    if (applyNow && m_open)
        ApplySettings();
}

void CComPort::SetByteSize(int32_t value, bool applyNow)
{
    // Two stop bits do not go with 5 data bits, and one and a half go only with 5. A refused value
    // changes nothing and reports nothing.
    if ((value == 5 && m_stopBits == kStopTwo) || (value != 5 && m_stopBits == kStopOneAndHalf))
        return;
    m_byteSize = value;
    m_pending |= kPendingByteSize;
    if (applyNow && m_open)
        ApplySettings();
}

void CComPort::SetParity(int32_t value, bool applyNow)
{
    m_parity = value;
    m_pending |= kPendingParity;
    if (applyNow && m_open)
        ApplySettings();
}

void CComPort::SetStopBits(int32_t value, bool applyNow)
{
    // The same rule seen from the stop bits. Coming from 8 data bits and one stop bit, one and a
    // half are accepted only after the size has been set to 5.
    if ((value == kStopTwo && m_byteSize == 5) || (value == kStopOneAndHalf && m_byteSize != 5))
        return;
    m_stopBits = value;
    m_pending |= kPendingStopBits;
    if (applyNow && m_open)
        ApplySettings();
}

void CComPort::SetFlowControl(int32_t value, bool applyNow)
{
    m_flowControl = value;
    m_pending |= kPendingFlowControl;
    if (applyNow && m_open)
        ApplySettings();
}

void CComPort::SetTimeout(int32_t value, bool applyNow)
{
    m_timeout = value;
    // This mark alone causes no call to the device, since Read takes m_timeout afresh each time.
    m_pending |= kPendingTimeouts;
    if (applyNow && m_open)
        ApplySettings();
}

void CComPort::ChangeBaudRate(int32_t value)
{
    // An unchanged value is skipped, which spares an open port a reconfiguration and the wait for
    // a running write.
    if (value != m_baudRate)
        SetBaudRate(value, true);
}

void CComPort::ChangeByteSize(int32_t value)
{
    if (value != m_byteSize)
        SetByteSize(value, true);
}

void CComPort::ChangeParity(int32_t value)
{
    if (value != m_parity)
        SetParity(value, true);
}

void CComPort::ChangeStopBits(int32_t value)
{
    if (value != m_stopBits)
        SetStopBits(value, true);
}

void CComPort::ChangeFlowControl(int32_t value)
{
    if (value != m_flowControl)
        SetFlowControl(value, true);
}

void CComPort::ChangeTimeout(int32_t value)
{
    if (value != m_timeout)
        SetTimeout(value, true);
}

void CComPort::ApplySettings()
{
    // The test is on m_port and not on m_open, because Open calls this before it sets m_open.
    if (m_port < 0 || m_pending == 0)
        return;
    if (m_pending & (kPendingBaudRate | kPendingParity | kPendingStopBits | kPendingByteSize | kPendingFlowControl)) {
        // Bytes still being written must leave with the settings they were sent under; a new speed
        // halfway would garble them.
        WaitForPendingWrite();
        SerialSettings settings;
        settings.baudRate = m_baudRate;
        settings.byteSize = m_byteSize;
        settings.parity = m_parity;
        settings.stopBits = m_stopBits;
        settings.flowControl = m_flowControl;
        SerialConfigure(m_port, settings);  // a refusal keeps the previous configuration
    }
    // The time-outs are kept here and bound each read.
    m_pending = 0;
}

// ---- opening and closing ----

bool CComPort::Open()
{
    if (m_open)
        return true;
    m_port = SerialOpen(m_name);
    if (m_port < 0) {
        m_open = false;
        // Other system errors leave m_lastError as it was.
        switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: m_lastError = kErrorNoPort; break;
        case ERROR_ACCESS_DENIED: m_lastError = kErrorNoRights; break;
        case ERROR_SHARING_VIOLATION: m_lastError = kErrorBusy; break;
        default: break;
        }
        return false;
    }
    // The device knows none of this object's values yet, so all of them are marked, whatever was
    // applied to an earlier opening.
    m_pending = kPendingAll;
    ApplySettings();
    m_open = true;
    return true;
}

bool CComPort::EnsureOpen()
{
    if (!m_open)
        Open();
    return m_open;
}

void CComPort::Close()
{
    // The writer holds its own copy of the port number, so it must have ended before the port is
    // closed. The drain then lets bytes already handed to the device go out.
    WaitForPendingWrite();
    if (m_port >= 0) {
        SerialDrain(m_port);
        SerialClose(m_port);
    }
    m_port = -1;
    m_open = false;
}

void CComPort::ClosePort()
{
    if (m_open)
        Close();
}

bool CComPort::OpenFromSettings(const char* settings, const char* logFile)
{
    int32_t baudRate = 115200;
    int32_t byteSize = 8;
    int32_t parity = kParityNone;
    int32_t stopBits = kStopOne;
    int32_t flowControl = kFlowNone;
    int32_t timeout = 5000;
    std::string words[7];
    int count = 0;
    // Words are runs of name characters, and whatever stands between them only separates. An empty
    // field is therefore not kept, and the words after it move up one place.
    for (const char* p = settings ? settings : ""; *p && count < 7;) {
        while (*p && !IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        if (p > start)
            words[count++] = std::string(start, static_cast<size_t>(p - start));
    }
    if (words[0].empty())
        return false;
    // Missing words keep the defaults above. The words COM1, 9600, 7 and E give 9600 baud, 7 data
    // bits and even parity, with one stop bit, no flow control and 5000 ms left as they are.
    if (!words[1].empty())
        baudRate = std::atoi(words[1].c_str());
    if (!words[2].empty())
        byteSize = std::atoi(words[2].c_str());
    // Only the first letter counts, and only as a capital; any other letter keeps the default.
    switch (words[3].empty() ? 0 : words[3][0]) {
    case 'N': parity = kParityNone; break;
    case 'O': parity = kParityOdd; break;
    case 'E': parity = kParityEven; break;
    case 'M': parity = kParityMark; break;
    case 'S': parity = kParitySpace; break;
    default: break;
    }
    switch (words[4].empty() ? 0 : words[4][0]) {
    case '1':
    case 'O': stopBits = kStopOne; break;
    case '2':
    case 'T': stopBits = kStopTwo; break;
    case 'H': stopBits = kStopOneAndHalf; break;
    default: break;
    }
    switch (words[5].empty() ? 0 : words[5][0]) {
    case 'N': flowControl = kFlowNone; break;
    case 'H': flowControl = kFlowHardware; break;
    case 'S': flowControl = kFlowSoftware; break;
    default: break;
    }
    if (!words[6].empty())
        timeout = std::atoi(words[6].c_str());
    SetName(words[0].c_str());
    ChangeBaudRate(baudRate);
    ChangeByteSize(byteSize);
    ChangeParity(parity);
    ChangeStopBits(stopBits);
    ChangeFlowControl(flowControl);
    ChangeTimeout(timeout);
    SetLogFile(logFile);
    return EnsureOpen();
}

// ---- transfers ----

void CComPort::Log(const char* direction, const void* bytes, int32_t count)
{
    if (m_logFile.IsBlank() || count <= 0)
        return;
    std::string line(direction);
    line.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
    line += "\r\n";
    // The length is passed along because the logged bytes are raw and may contain zeros.
    AppendLogBytes(m_logFile, line.data(), static_cast<int32_t>(line.size()));
}

int32_t CComPort::Read(void* buffer, int32_t count)
{
    // A request still on its way out is finished first, so the wait for its answer does not start
    // too early.
    WaitForPendingWrite();
    if (m_port < 0 || !buffer || count < 0) {
        m_lastError = kErrorRead;
        return -1;
    }
    // A negative time-out counts as 0. A read that brings nothing returns 0, and only a failure
    // gives -1.
    const int32_t wait = m_timeout < 0 ? 0 : m_timeout;
    const int32_t n = SerialRead(m_port, buffer, count, wait, wait);
    if (n < 0) {
        m_lastError = kErrorRead;
        return -1;
    }
    Log("->", buffer, n);
    return n;
}

int32_t CComPort::Write(const void* bytes, int32_t count, int32_t timeoutMs)
{
    WaitForPendingWrite();
    if (!bytes || count < 0) {
        m_lastError = kErrorWrite;
        return -1;
    }
    // Logged before the port is checked, so the log also shows writes tried on a closed port.
    Log("<-", bytes, count);
    if (m_port < 0) {
        m_lastError = kErrorWrite;
        return -1;
    }
    const int32_t queued = SerialWrite(m_port, bytes, count, 0);
    if (queued < 0) {
        m_lastError = kErrorWrite;
        return -1;
    }
    // Accepted bytes may still sit in the output queue. In that case the writer starts with
    // nothing left to send and just watches the queue run empty.
    if (queued == count && SerialOutQueue(m_port) == 0)
        return count;  // done at once
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The rest is copied, because the caller may free its buffer once this returns: if 40 of 100
    // bytes were taken, the last 60 are copied. A return of 0 below means that the writing goes
    // on, not that it failed.
    WriteInBackground(std::vector<uint8_t>(p + queued, p + count));
    if (timeoutMs <= 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_writeLock);
    // The condition is tested before waiting, so a writer that has already finished is not missed.
    const bool done = m_writeDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_writing; });
    return done ? count : 0;
}

int32_t CComPort::WriteBinary(const CBinary& bytes, int32_t timeoutMs)
{
    static const uint8_t kNothing = 0;
    // Write refuses a null pointer, so empty data is passed as a valid address with length 0.
    return Write(bytes.GetLength() > 0 ? bytes.GetData() : &kNothing, bytes.GetLength(), timeoutMs);
}

void CComPort::WriteInBackground(std::vector<uint8_t> rest)
{
    {
        std::lock_guard<std::mutex> lock(m_writeLock);
        // Set before the thread starts; otherwise Write could find the flag still false and take
        // the work for done. The previous thread must have been joined by then, as assigning over
        // a joinable std::thread ends the program.
        m_writing = true;
        m_stopWriting = false;
    }
    const int port = m_port;
    m_writer = std::thread([this, port, rest = std::move(rest)] {
        size_t sent = 0;
        int32_t lastQueue = -1;
        int64_t lastMove = static_cast<int64_t>(GetTickCount64());
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_writeLock);
                if (m_stopWriting)
                    break;
            }
            if (static_cast<int64_t>(GetTickCount64()) - lastMove > kWriterStallMs)
                break;
            // First the remaining bytes are fed to the device in short slices, then the loop
            // follows its output queue until that is empty. A slice that sends nothing is tried
            // again until the stall limit.
            if (sent < rest.size()) {
                const int32_t n =
                    SerialWrite(port, rest.data() + sent, static_cast<int32_t>(rest.size() - sent), kWriterSliceMs);
                if (n < 0)
                    break;
                if (n > 0)
                    lastMove = static_cast<int64_t>(GetTickCount64());
                sent += static_cast<size_t>(n);
                continue;
            }
            const int32_t left = SerialOutQueue(port);
            if (left <= 0)
                break;
            // A changed queue length counts as movement. The starting value of -1 makes the first
            // reading count as well.
            if (left != lastQueue)
                lastMove = static_cast<int64_t>(GetTickCount64());
            lastQueue = left;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The flag changes under the lock that Write waits with, so the wake-up cannot fall
        // between its test and its sleep.
        std::lock_guard<std::mutex> lock(m_writeLock);
        m_writing = false;
        m_writeDone.notify_all();
    });
}

void CComPort::WaitForPendingWrite()
{
    // Returns at once when no writer was started. After the join m_writer is free to take a new
    // thread.
    if (m_writer.joinable())
        m_writer.join();
}

int32_t CComPort::InQueue()
{
    if (!m_open || m_port < 0)
        return 0;
    return SerialInQueue(m_port);
}

CBinary CComPort::ReadAvailable(int32_t atMost)
{
    CBinary out;
    const int32_t waiting = InQueue();
    if (waiting <= 0)
        return out;
    // A negative limit means no limit: with 10 bytes waiting, 4 reads 4 and -1 reads all 10.
    // Asking for no more than is waiting keeps Read from sitting out its time-out.
    const int32_t count = atMost >= 0 && atMost < waiting ? atMost : waiting;
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    const int32_t n = Read(bytes.data(), count);
    if (n > 0)
        out.Assign(bytes.data(), n);
    return out;
}

bool CComPort::Flush()
{
    // The writer must hand over its last bytes first, or the drain would cover only part of the
    // data.
    WaitForPendingWrite();
    return m_port >= 0 && SerialDrain(m_port);
}
