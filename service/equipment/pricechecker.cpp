#include "service/equipment/pricechecker.h"

#include <poll.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/odbc/database.h"
#include "script/evaluate.h"
#include "service/equipment/pricereply.h"

CEQSimplerequest::CEQSimplerequest()
{
    m_serviceName = "Служба обслуживания price-checker. ";
}

CEQSimplerequest::~CEQSimplerequest()
{
    // The connection threads end (and are joined) before the shared
    // connection goes with the base.
    Stop(false);
}

bool CEQSimplerequest::Start(const char* logFileName, int32_t port, int32_t displayTime)
{
    m_logFileName = logFileName ? logFileName : "";
    m_port = port;
    m_displayTime = displayTime;
    if (port <= 0) {
        LogMessage("Не указан порт доступа. Служба не запущена");
        return false;
    }
    m_scripts.Reset();
    LogMessage("Запуск службы");
    if (CBaseThread::Start() != 0)
        LogMessage("Служба запущена");
    else
        LogMessage("Служба не запущена");
    return true;
}

DWORD CEQSimplerequest::Run()
{
    const DWORD result =
        Serve([this](SOCKET socket, const std::string& peer) { HandleRequest(socket, peer); }, "PCPORT");
    // The request threads have ended: the shared connection goes.
    std::unique_lock<std::shared_mutex> writer(m_databaseLock);
    CloseConnection();
    return result;
}

bool CEQSimplerequest::UseConnection(std::shared_lock<std::shared_mutex>& reader)
{
    // Requests share the connection: under the reader lock it is only
    // probed. A dead one is replaced under the writer lock, when no request
    // reads through it, and through Connect, which sets the session's
    // options again (a connection reopened in place would not have them).
    const auto answers = [this] { return m_database && m_database->IsOpen() && m_database->ExecuteSQL("SELECT 1"); };
    reader = std::shared_lock<std::shared_mutex>(m_databaseLock);
    if (answers())
        return true;
    reader.unlock();
    {
        std::unique_lock<std::shared_mutex> writer(m_databaseLock);
        if (!answers() && !Connect(m_database))
            LogError("Нет соединения с сервером базы данных: запрос не обработан.");
    }
    reader.lock();
    return m_database != nullptr && m_database->IsOpen();
}

bool CEQSimplerequest::Pause(DWORD ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (IsStopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(ms, 50)));
    }
    return !IsStopRequested();
}

void CEQSimplerequest::Send(SOCKET socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;  // the peer went away: the request ends
        sent += static_cast<size_t>(n);
    }
}

void CEQSimplerequest::HandleRequest(SOCKET socket, const std::string& peer)
{
    LogMessage("Получен внешний запрос.");
    std::shared_lock<std::shared_mutex> reader;
    if (!UseConnection(reader))
        return;
    LogMessage("Запуск потока на обработку запроса.");

    // One receive, after the request arrived (or the time-out ran out).
    char buffer[kPriceRequestMax + 1] = {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_receiveTimeoutMs);
    int received = 0;
    while (!IsStopRequested() && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{socket, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0)
            continue;
        const ssize_t n = recv(socket, buffer, kPriceRequestMax, 0);
        received = n > 0 ? static_cast<int>(n) : 0;
        break;
    }
    if (received <= 0)
        return;
    CString barcode;
    const PriceRequestMode mode = ParsePriceRequest(buffer, received, &barcode);
    if (mode == PriceRequestMode::None)
        return;

    PriceCheckData data;
    if (!CollectData(barcode, peer, m_database, &data, &m_scripts))
        return;
    CString name, priceLine;
    PriceAnswerLines(data.shortName, data.price, &name, &priceLine);
    reader.unlock();

    if (mode == PriceRequestMode::Frame) {
        std::string frame =
            data.expressionText.IsEmpty() ? PriceFrame(name, priceLine) : PriceFrameText(data.expressionText);
        Send(socket, frame);
        if (m_displayTime > 0 && !Pause(static_cast<DWORD>(m_displayTime) * 1000))
            return;
        Send(socket, PriceReadyFrame());
    } else if (!data.expressionText.IsEmpty()) {
        Send(socket, std::string(data.expressionText.GetText(), static_cast<size_t>(data.expressionText.GetLength())));
    } else {
        Send(socket, PriceTextReply(name, priceLine));
    }
}
