// CComPort: one serial (COM) port: opened exclusively, configured for
// speed, character format, flow control and time-outs, read and written
// with time-outs, with an exchange log and its last error as a Russian
// text. Port names map to devices as platform/kernel/serial.h says.
//
// Settings changed while the port is closed wait as pending and are applied
// when it opens; while it is open a setter with apply now (or a change
// setter) applies them at once.
//
// A write that has not finished within its time-out goes on in the
// background; the next operation on the port, or closing it, waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"

class CComPort {
public:
    // Pending settings.
    enum : uint32_t {
        kPendingBaudRate = 0x1,
        kPendingParity = 0x2,
        kPendingStopBits = 0x4,
        kPendingByteSize = 0x8,
        kPendingFlowControl = 0x10,
        kPendingTimeouts = 0x100,
        kPendingAll = 0xFFF,
    };
    enum : int32_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4 };
    enum : int32_t { kStopOne = 1, kStopTwo = 2, kStopOneAndHalf = 3 };
    enum : int32_t { kFlowNone = 0, kFlowHardware = 1, kFlowSoftware = 2 };
    // Error codes the port sets itself; a failed open sets 15 (no such
    // port), 16 (no rights) or 17 (held by another program).
    enum : int32_t { kErrorRead = 13, kErrorWrite = 14, kErrorNoPort = 15, kErrorNoRights = 16, kErrorBusy = 17 };

    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    void SetName(const char* name) { m_name = name ? name : ""; }
    const CString& GetName() const { return m_name; }
    void SetLogFile(const char* name) { m_logFile = name ? name : ""; }
    const CString& GetLogFile() const { return m_logFile; }

    void SetBaudRate(int32_t value, bool applyNow);
    // 5 data bits refuse two stop bits and one and a half goes only with 5:
    // a value that does not fit the stop bits is ignored.
    void SetByteSize(int32_t value, bool applyNow);
    void SetParity(int32_t value, bool applyNow);
    void SetStopBits(int32_t value, bool applyNow);
    void SetFlowControl(int32_t value, bool applyNow);
    // Milliseconds a read waits; -1: reads return at once with what is there.
    void SetTimeout(int32_t value, bool applyNow);
    void ChangeBaudRate(int32_t value);
    void ChangeByteSize(int32_t value);
    void ChangeParity(int32_t value);
    void ChangeStopBits(int32_t value);
    void ChangeFlowControl(int32_t value);
    void ChangeTimeout(int32_t value);

    int32_t GetBaudRate() const { return m_baudRate; }
    int32_t GetByteSize() const { return m_byteSize; }
    int32_t GetParity() const { return m_parity; }
    int32_t GetStopBits() const { return m_stopBits; }
    int32_t GetFlowControl() const { return m_flowControl; }
    int32_t GetTimeout() const { return m_timeout; }
    uint32_t GetPending() const { return m_pending; }

    // Applies the pending settings to an open port (a device that refuses
    // them keeps its previous configuration).
    void ApplySettings();
    bool Open();
    bool EnsureOpen();
    void Close();
    void ClosePort();
    bool IsOpen() const { return m_open; }

    // Bytes read (waiting up to the time-out for them) or -1.
    int32_t Read(void* buffer, int32_t count);
    // Bytes written within the time-out (0 when the write goes on in the
    // background; 0 or less: no wait) or -1.
    int32_t Write(const void* bytes, int32_t count, int32_t timeoutMs);
    int32_t WriteBinary(const CBinary& bytes, int32_t timeoutMs);
    // Bytes waiting: 0 when closed, -1 when the query fails.
    int32_t InQueue();
    // The waiting bytes, at most atMost of them (negative: all); empty when
    // none are waiting or the read fails.
    CBinary ReadAvailable(int32_t atMost);
    CBinary ReadAll() { return ReadAvailable(-1); }
    // Waits until everything written has left the port.
    bool Flush();

    int32_t GetLastError() const { return m_lastError; }
    CString GetErrorText() const;
    static CString ErrorText(int32_t code, const char* portName);

    // "NAME [baud [bits [parity [stop [flow [time-out]]]]]]", words split by
    // every character that is no name character; defaults 115200 8 N 1 N
    // 5000. False for an empty port name or a port that does not open.
    bool OpenFromSettings(const char* settings, const char* logFile);
    // The device a port name stands for.
    static CString DeviceName(const char* name);

private:
    void Log(const char* direction, const void* bytes, int32_t count);
    void WaitForPendingWrite();
    void WriteInBackground(std::vector<uint8_t> rest);

    CString m_logFile;
    CString m_name = "COM1";
    int32_t m_baudRate = 9600;
    int32_t m_byteSize = 8;
    int32_t m_parity = kParityNone;
    int32_t m_stopBits = kStopOne;
    int32_t m_flowControl = kFlowNone;
    int32_t m_timeout = 10;
    uint32_t m_pending = kPendingAll;
    bool m_open = false;
    int32_t m_lastError = 0;
    int m_port = -1;

    // The write going on in the background.
    std::thread m_writer;
    std::mutex m_writeLock;
    std::condition_variable m_writeDone;
    bool m_writing = false;
    bool m_stopWriting = false;
};
