// The connections a script holds by number: TCP sockets (ids from 0) and
// FTP connections, HTTP connections and serial ports (handles from 1). An
// evaluator owns one CEvalConnections; each list is made when the first
// connection of its kind opens, and closing a connection empties its slot,
// which the next connection of that kind takes (the lowest empty one).
// Destroying the evaluator closes everything.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "net/comport.h"
#include "net/ftpclient.h"
#include "net/httpclient.h"
#include "net/socketconnection.h"

class CEvaluate;

// Owned objects in numbered slots; a handle is the slot number + 1.
template <class T>
class CEvalHandleList {
public:
    CEvalHandleList() = default;
    ~CEvalHandleList() { Clear(); }
    CEvalHandleList(const CEvalHandleList&) = delete;
    CEvalHandleList& operator=(const CEvalHandleList&) = delete;

    // A new object in the lowest empty slot (or a new last slot; room grows
    // in steps of 10): its handle, or -1 when it cannot be made.
    int32_t Add()
    {
        size_t slot = 0;
        while (slot < m_items.size() && m_items[slot])
            ++slot;
        try {
            if (slot == m_items.size()) {
                if (m_items.size() == m_items.capacity())
                    m_items.reserve((m_items.size() / 10 + 1) * 10);
                m_items.push_back(nullptr);
            }
            m_items[slot] = new T();
        } catch (...) {
            return -1;
        }
        return static_cast<int32_t>(slot) + 1;
    }
    // The object of a handle; null for a handle outside 1..count or an
    // empty slot.
    T* Get(int32_t handle) const
    {
        return handle >= 1 && handle <= static_cast<int32_t>(m_items.size()) ? m_items[handle - 1] : nullptr;
    }
    // Deletes the object of a valid handle and empties its slot.
    void Remove(int32_t handle)
    {
        if (T* item = Get(handle)) {
            m_items[handle - 1] = nullptr;
            delete item;
        }
    }
    void Clear()
    {
        for (T*& item : m_items) {
            delete item;
            item = nullptr;
        }
        m_items.clear();
        m_items.shrink_to_fit();
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_items.capacity()); }

private:
    std::vector<T*> m_items;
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

class CEvalConnections {
public:
    CEvalConnections() = default;
    ~CEvalConnections();
    CEvalConnections(const CEvalConnections&) = delete;
    CEvalConnections& operator=(const CEvalConnections&) = delete;

    // Sockets: the lowest empty slot takes the object (its id returned); a
    // null object gives -1.
    int32_t AddSocket(CSocketConnection* socket);
    CSocketConnection* GetSocket(int32_t id) const;
    // Closes and deletes the socket of the id; other ids are ignored.
    void RemoveSocket(int32_t id);

    // The lists; the Ensure forms make the list on first use.
    CEvalHandleList<CEvalFtpConnection>* m_ftp = nullptr;
    CEvalHandleList<CEvalHttpConnection>* m_http = nullptr;
    CEvalHandleList<CEvalComPort>* m_comPorts = nullptr;
    CEvalHandleList<CEvalFtpConnection>& EnsureFtp();
    CEvalHandleList<CEvalHttpConnection>& EnsureHttp();
    CEvalHandleList<CEvalComPort>& EnsureComPorts();

private:
    std::vector<CSocketConnection*> m_sockets;
};
