// The connections a script holds by number, the network packages' own
// state in the evaluator (script/packagestates.h): TCP sockets (ids from
// 0) and FTP connections, HTTP connections and serial ports (handles from
// 1). Closing a connection empties its slot, which the next connection of
// that kind takes (the lowest empty one). Destroying the evaluator closes
// everything.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "net/comport.h"
#include "net/ftpclient.h"
#include "net/httpclient.h"
#include "net/socketconnection.h"
#include "platform/kernel/trynew.h"

class CEvaluate;

// Owned objects in numbered slots; a handle is the slot number + 1.
template <class T>
class CEvalHandleList {
public:
    CEvalHandleList() = default;
    CEvalHandleList(const CEvalHandleList&) = delete;
    CEvalHandleList& operator=(const CEvalHandleList&) = delete;

    // A new object in the lowest empty slot: its handle, or -1 when it
    // cannot be made.
    int32_t Add() { return Adopt(std::unique_ptr<T>(TryNew<T>())); }
    // The object (owned from now on) in the lowest empty slot (or a new
    // last slot; room grows in steps of 10): its handle, or -1 for null.
    int32_t Adopt(std::unique_ptr<T> item)
    {
        if (!item)
            return -1;
        size_t slot = 0;
        while (slot < m_items.size() && m_items[slot])
            ++slot;
        try {
            if (slot == m_items.size()) {
                if (m_items.size() == m_items.capacity())
                    m_items.reserve((m_items.size() / 10 + 1) * 10);
                m_items.emplace_back();
            }
        } catch (const std::bad_alloc&) {
            return -1;
        }
        m_items[slot] = std::move(item);
        return static_cast<int32_t>(slot) + 1;
    }
    // The object of a handle; null for a handle outside 1..count or an
    // empty slot.
    T* Get(int32_t handle) const
    {
        return handle >= 1 && handle <= static_cast<int32_t>(m_items.size()) ? m_items[handle - 1].get() : nullptr;
    }
    // Deletes the object of a valid handle and empties its slot.
    void Remove(int32_t handle)
    {
        if (Get(handle))
            m_items[handle - 1].reset();
    }
    void Clear()
    {
        m_items.clear();
        m_items.shrink_to_fit();
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_items.capacity()); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// An FTP connection of a script: the client's status texts and results
// land in the error text and result code.
class CEvalFtpConnection : public CFtpClient {
public:
    CEvalFtpConnection();
    // Code 1 and "Нет ошибок.".
    void ResetError();
    // The last operation failed: the result code is not 1.
    bool HasError() const { return m_result != 1; }
    CString GetErrorText() const { return m_errorText; }

    CString m_errorText = "Нет ошибок.";
    int32_t m_result = 1;
};

// An HTTP connection of a script with the error state of its last request.
class CEvalHttpConnection : public CHttpClient {
public:
    void ResetError();
    // The error code, a blank and the error text.
    CString GetErrorString() const;
    // After a request: the status on success; on failure the client's code
    // and its text followed by a blank and whatever text arrived.
    void TakeResult(bool ok, const CReceiveBuffer& answer);

    CString m_errorText = "Нет ошибок.";
    int32_t m_errorCode = 1;
    int32_t m_status = -1;
};

// A serial port of a script.
class CEvalComPort : public CComPort {
public:
    void ResetError();
    CString GetErrorString() const;
    // Opens from the settings text; a failure copies the port's error.
    bool OpenPort(const char* settings, const char* logFile);
    // Waits interval milliseconds first (stopping early when the evaluator
    // is asked to stop), then takes the waiting bytes: all of them for a
    // count of -1, else at most count.
    CBinary ReadBytes(CEvaluate& evaluator, int32_t count, int32_t interval);
    // The bytes written within the interval go to written; false (the
    // port's error copied) when the write fails.
    bool WriteBytes(const CBinary& bytes, int32_t interval, int32_t* written);

    CString m_errorText = "Нет ошибок.";
    int32_t m_errorCode = 0;

private:
    void TakePortError();
};

// The network packages' state in an evaluator (NetConnectionsOf).
class CEvalNetConnections {
public:
    CEvalNetConnections() = default;
    CEvalNetConnections(const CEvalNetConnections&) = delete;
    CEvalNetConnections& operator=(const CEvalNetConnections&) = delete;

    // Sockets: the lowest empty slot takes the object (its id returned); a
    // null object gives -1.
    int32_t AddSocket(std::unique_ptr<CSocketConnection> socket);
    CSocketConnection* GetSocket(int32_t id) const { return m_sockets.Get(id + 1); }
    // Closes and deletes the socket of the id; other ids are ignored.
    void RemoveSocket(int32_t id) { m_sockets.Remove(id + 1); }

    CEvalHandleList<CEvalFtpConnection> ftp;
    CEvalHandleList<CEvalHttpConnection> http;
    CEvalHandleList<CEvalComPort> comPorts;

private:
    CEvalHandleList<CSocketConnection> m_sockets;  // slot = id
};

// The evaluator's connections, made on first use.
CEvalNetConnections& NetConnectionsOf(CEvaluate& evaluator);
