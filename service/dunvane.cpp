#include "service/dunvane.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "core/base/process.h"
#include "core/logs/errorlog.h"
#include "core/text/charclass.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "exchange/mailtls.h"
#include "net/branchclient.h"
#include "net/tcplisten.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "service/download/eqdownloader.h"
#include "service/equipment/pricechecker.h"
#include "service/host/dsserver.h"
#include "service/host/tshedule.h"
#include "service/nodes/rmkserver.h"
#include "service/settings.h"
#include "service/tdmserver.h"
#include "service/upload/equploader.h"

namespace {

constexpr const char* kModuleName = "Tavro служба управления данными";
constexpr const char* kDefaultLogFile = "dive.log";
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kThreadStackSize = 4 << 20;  // the sanitizers' frames are larger
#else
constexpr size_t kThreadStackSize = 1 << 20;
#endif

struct ServiceState {
    std::mutex lock;
    std::string logFileName = kDefaultLogFile;
    std::string instance;
    SERVICE_STATUS status{};
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    DunvaneWorkers workers;
    DunvaneSessionLimits limits;
    bool startFailed = false;
    // Set by the stop control: when it came.
    bool stopAsked = false;
    std::chrono::steady_clock::time_point stopAskedAt;
};

ServiceState& State()
{
    static ServiceState state;
    return state;
}

std::string Decimal(DWORD code)
{
    return std::string(IntToString(static_cast<int>(code)).GetText());
}

void CreateWorkers(DunvaneWorkers& w)
{
    // The order of creation.
    w.tdmServer = std::make_unique<CTDMServer>(GetDunvaneLogFileName().c_str());  // 1
    w.uploaderFiles = std::make_unique<CEQUploader>(false, false);                // 2
    w.uploaderOdbc = std::make_unique<CEQUploader>(true, false);                  // 3
    w.uploaderProfiles = std::make_unique<CEQUploader>(false, true);              // 4
    w.downloader = std::make_unique<CEQDownloader>();                             // 5
    w.priceChecker = std::make_unique<CEQSimplerequest>();                        // 6
    w.scheduler = std::make_unique<CTShedule>();                                  // 7
    w.nodeServer = std::make_unique<CTRMKServer>();                               // 8
}

void DeleteWorkers(DunvaneWorkers& w)
{
    // In the order of creation; each stops its threads as it goes.
    w.tdmServer.reset();
    w.uploaderFiles.reset();
    w.uploaderOdbc.reset();
    w.uploaderProfiles.reset();
    w.downloader.reset();
    w.priceChecker.reset();
    w.scheduler.reset();
    w.nodeServer.reset();
    w.portServers.clear();
    w.portServerSlots.clear();
}

// What ends one worker (deleting it stops its threads), under a name for
// the log.
struct WorkerStop {
    std::string name;
    std::function<void()> stop;
};

std::vector<WorkerStop> WorkerStops(DunvaneWorkers& w)
{
    std::vector<WorkerStop> stops;
    auto add = [&stops](std::string name, auto& worker) {
        if (worker)
            stops.push_back({std::move(name), [&worker] { worker.reset(); }});
    };
    // The listeners first: each stop starts on a thread of its own, so that
    // these close at once whatever the others do.
    add("сервер удаленных подключений (PORT)", w.tdmServer);
    add("обмен с РМК (RMKPORT)", w.nodeServer);
    add("сервер прайс-чекеров (PCPORT)", w.priceChecker);
    for (auto& server : w.portServers)
        if (server)
            add("информационный сервер TDS:" + std::to_string(server->GetPort()), server);
    add("загрузка данных из ККМ (файлы)", w.uploaderFiles);
    add("загрузка данных из ККМ (ODBC)", w.uploaderOdbc);
    add("загрузка данных из ККМ (профили оборудования)", w.uploaderProfiles);
    add("выгрузка данных в оборудование", w.downloader);
    add("служба обработки заданий", w.scheduler);
    return stops;
}

// Stops every worker, each on a thread of its own, and waits for them up to
// the deadline. The names of those still running then go to *stuck (their
// threads are left running: the process is to end at once).
bool StopWorkersBy(DunvaneWorkers& w, std::chrono::steady_clock::time_point deadline, std::vector<std::string>* stuck)
{
    struct Board {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<bool> done;
    };
    const std::vector<WorkerStop> stops = WorkerStops(w);
    auto board = std::make_shared<Board>();
    board->done.assign(stops.size(), false);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < stops.size(); ++i) {
        try {
            threads.emplace_back([board, i, stop = stops[i].stop] {
                stop();
                std::lock_guard<std::mutex> guard(board->lock);
                board->done[i] = true;
                board->changed.notify_all();
            });
        } catch (const std::system_error&) {
            // No thread: this one is stopped here.
            stops[i].stop();
            std::lock_guard<std::mutex> guard(board->lock);
            board->done[i] = true;
        }
    }
    std::unique_lock<std::mutex> guard(board->lock);
    const auto allDone = [&board] {
        for (const bool d : board->done)
            if (!d)
                return false;
        return true;
    };
    const bool stopped = board->changed.wait_until(guard, deadline, allDone);
    guard.unlock();
    if (!stopped) {
        std::lock_guard<std::mutex> hold(board->lock);
        for (size_t i = 0; i < stops.size(); ++i)
            if (!board->done[i])
                stuck->push_back(stops[i].name);
        for (std::thread& thread : threads)
            thread.detach();
        return false;
    }
    for (std::thread& thread : threads)
        thread.join();
    DeleteWorkers(w);
    return true;
}

// Where one kind of listener listens and whom it accepts, read and checked.
struct ListenPlace {
    DunvaneListenPlace place;
    in_addr address{};
    CClientAllowList allowed;

    template <class Worker>
    void ApplyTo(Worker& worker) const
    {
        worker.m_listenAddress = place.address;
        worker.m_allowedClients = allowed;
    }
};

// False, with the wrong value logged, when the address or a client item
// of that kind is not IPv4.
bool ReadListenPlace(const DunvaneSettings& settings, DunvaneListener kind, ListenPlace* out)
{
    out->place = DunvaneListenPlaceOf(settings, kind);
    if (!ParseListenAddress(out->place.address, &out->address)) {
        DunvaneLogEvent(("В параметрах модуля Tavro служба управления данными указан неверный адрес подключений " +
                         out->place.addressSetting + ": \"" + out->place.address + "\". Служба не была запущена.")
                            .c_str(),
                        0);
        return false;
    }
    std::string bad;
    if (!out->allowed.Parse(out->place.allowedClients, &bad)) {
        DunvaneLogEvent(("В параметрах модуля Tavro служба управления данными указан неверный адрес клиентов " +
                         out->place.clientsSetting + ": \"" + bad +
                         "\" (нужны адреса IPv4 и диапазоны вида 10.0.0.0/8 через ';'). Служба не была запущена.")
                            .c_str(),
                        0);
        return false;
    }
    return true;
}

// The database login the connect string uses (never its password).
std::string DatabaseUser(const DunvaneSettings& settings)
{
    return IsBlankText(settings.userName.c_str()) ? settings.builtinUser : settings.userName;
}

bool ReportStatus()
{
    ServiceState& s = State();
    SERVICE_STATUS status;
    SERVICE_STATUS_HANDLE handle;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        status = s.status;
        handle = s.statusHandle;
    }
    return SetServiceStatus(handle, &status) != FALSE;
}

void SetState(DWORD state)
{
    ServiceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.status.dwCurrentState = state;
    s.status.dwWin32ExitCode = 0;
    s.status.dwServiceSpecificExitCode = 0;
    s.status.dwCheckPoint = 0;
    s.status.dwWaitHint = 0;
}

}  // namespace

DunvaneWorkers::DunvaneWorkers() = default;
DunvaneWorkers::~DunvaneWorkers() = default;

const DunvaneWorkers& GetDunvaneWorkers()
{
    return State().workers;
}

std::string GetDunvaneLogFileName()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().logFileName;
}

std::string GetDunvaneInstanceName()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().instance;
}

void SetDunvaneSessionLimits(const DunvaneSessionLimits& limits)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().limits = limits;
}

DWORD DunvaneLogEvent(const char* text, DWORD code)
{
    const std::string file = GetDunvaneLogFileName();
    WriteErrorLog(nullptr, file.c_str(), text, kModuleName, text, Decimal(code).c_str());
    return code;
}

int DunvaneMain(int argc, char** argv)
{
    InitGlobalLock();
    InstallTDMBranchClient();  // branches reached through the data-management protocol
    if (argc > 1 && std::strncmp(argv[1] ? argv[1] : "", "-s", 2) != 0) {
        MessageBoxA(nullptr,
                    "Для установки/удаления модуля Tavro служба управления данными\n"
                    "используйте приложение Настройка параметров Tavro СУД (Settava.exe)",
                    kModuleName, MB_OK);
        return 0;
    }
    // The service's files (its log first) are readable by the owner's group
    // and by nobody else.
    umask(027);
    // Every client has threads of its own, and hundreds of clients come and
    // go: threads get the stack the system's threads always had (1 MiB),
    // so that the C library keeps their stacks for reuse instead of mapping
    // and unmapping 8 MiB for each.
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, kThreadStackSize);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
    ServiceState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.logFileName = kDefaultLogFile;
        s.instance.clear();
        s.status = SERVICE_STATUS{};
        s.statusHandle = nullptr;
        s.startFailed = false;
        s.stopAsked = false;
    }
    CreateWorkers(s.workers);

    char name[] = "TavroDataManagementService";
    const SERVICE_TABLE_ENTRYA table[] = {{name, DunvaneServiceMain}, {nullptr, nullptr}};
    const BOOL dispatched = StartServiceCtrlDispatcherA(table);
    const DWORD error = dispatched ? 0 : GetLastError();

    bool stopAsked = false;
    auto deadline = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        stopAsked = s.stopAsked;
        if (stopAsked)
            deadline = s.stopAskedAt;
    }
    deadline += std::chrono::milliseconds(kDunvaneStopLimitMs);
    std::vector<std::string> stuck;
    if (!StopWorkersBy(s.workers, deadline, &stuck)) {
        // A worker that does not end (a statement the server never
        // answers, a script that never looks at its stop request) must not
        // keep the process and its ports: it is named, and the process ends
        // without it.
        for (const std::string& name : stuck)
            DunvaneLogEvent(("Работа не завершена за время остановки службы: " + name + ".").c_str(), 0);
        DunvaneLogEvent("Модуль Tavro служба управления данными остановлен аварийно.", 0);
        std::fflush(nullptr);
        _exit(kDunvaneStopTimedOutExit);
    }
    if (stopAsked)
        DunvaneLogEvent("Модуль Tavro служба управления данными остановлен.", 0);
    if (!dispatched) {
        const std::string text =
            "Tavro служба управления данными. Ошибка вызова StartServiceCtrlDispatcher. Код: " + Decimal(error);
        DunvaneLogEvent(text.c_str(), error);
        return 1;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    return s.startFailed ? kDunvaneStartFailedExit : 0;
}

void DunvaneServiceMain(DWORD argc, LPSTR* argv)
{
    ServiceState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.status = SERVICE_STATUS{};
        s.status.dwServiceType = SERVICE_WIN32;
        s.status.dwCurrentState = SERVICE_START_PENDING;
        s.status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    }
    std::string handlerName = kDunvaneServiceName;
    if (argc > 1 && argv[1] && std::strncmp(argv[1], "-s", 2) == 0)
        handlerName += std::string("$") + (argv[1] + 2);

    const SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerA(handlerName.c_str(), DunvaneServiceCtrlHandler);
    if (!handle) {
        const DWORD error = GetLastError();
        DunvaneLogEvent(("Ошибка при вызове RegisterServiceCtrlHandler. Код:" + Decimal(error)).c_str(), error);
        std::lock_guard<std::mutex> guard(s.lock);
        s.startFailed = true;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.statusHandle = handle;
    }

    const bool started = DunvaneInitService(argc, argv);
    if (started) {
        SetState(SERVICE_RUNNING);
        if (!ReportStatus()) {
            const DWORD error = GetLastError();
            DunvaneLogEvent(("Ошибка установки состояния службы (SetServiceStatus). Код:" + Decimal(error)).c_str(),
                            error);
        }
        DunvaneLogEvent("Модуль Tavro служба управления данными запущен.", 0);
    } else {
        {
            std::lock_guard<std::mutex> guard(s.lock);
            s.startFailed = true;
        }
        SetState(SERVICE_STOPPED);
        ReportStatus();
        DunvaneLogEvent("Ошибка при запуске службы. Код:0", 0);
    }
}

bool DunvaneInitService(DWORD argc, LPSTR* argv)
{
    // The process locale stays "C": numbers are read and written with a point
    // everywhere, and the Russian regional settings come from the platform's
    // own table.
    InitCaseMaps();
    ServiceState& s = State();
    try {
        const std::string instance = DunvaneInstanceName(argc > 0 ? argv[0] : nullptr);
        const std::string keyName = DunvaneRegistryKey(instance);
        {
            std::lock_guard<std::mutex> guard(s.lock);
            s.instance = instance;
        }

        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
            DunvaneLogEvent("Модуль Tavro служба управления данными установлен некорректно. Повторите установку и "
                            "настройку модуля.",
                            0);
            return false;
        }
        DunvaneSettings settings;
        ReadDunvaneSettings(key, settings);
        RegCloseKey(key);
        // The exchange steps' and node deliveries' TLS mail connections.
        if (!IsBlankText(settings.mailCaFile.c_str()))
            SetMailCaFile(settings.mailCaFile.c_str());

        if (!IsBlankText(settings.logFileName.c_str())) {
            std::lock_guard<std::mutex> guard(s.lock);
            s.logFileName = settings.logFileName;
        }
        const std::string settingsProblem = DunvaneSettingsFileProblem();
        if (!settingsProblem.empty()) {
            DunvaneLogEvent((settingsProblem + " Запуск модуля не произведен").c_str(), 0);
            return false;
        }
        if (IsBlankText(settings.serverName.c_str()) || IsBlankText(settings.databaseName.c_str())) {
            DunvaneLogEvent("В параметрах модуля Tavro служба управления данными не указано имя сервера или имя "
                            "рабочей базы данных.Запуск модуля не произведен",
                            0);
            return false;
        }
        // Where each listener listens and whom it accepts; a wrong value
        // stops the start-up before any worker runs, never widening the
        // listener to every interface or every client.
        ListenPlace data, ports, prices, nodes;
        if (!ReadListenPlace(settings, DunvaneListener::Data, &data) ||
            !ReadListenPlace(settings, DunvaneListener::PortServers, &ports) ||
            !ReadListenPlace(settings, DunvaneListener::PriceChecker, &prices) ||
            !ReadListenPlace(settings, DunvaneListener::NodeExchange, &nodes))
            return false;
        const std::string connect = BuildConnectString(settings);
        const std::string logFile = GetDunvaneLogFileName();
        DunvaneWorkers& w = s.workers;

        // The connect string to every worker, the instance name to those that
        // name their parameter rows after it.
        w.tdmServer->m_connect = connect.c_str();
        w.priceChecker->m_connect = connect.c_str();
        w.scheduler->m_connect = connect.c_str();
        w.scheduler->SetInstance(instance.c_str());
        for (CEQUploader* uploader : {w.uploaderFiles.get(), w.uploaderOdbc.get(), w.uploaderProfiles.get()}) {
            uploader->m_connect = connect.c_str();
            uploader->SetInstance(instance.c_str());
        }
        w.downloader->m_connect = connect.c_str();
        w.downloader->SetInstance(instance.c_str());

        // Start-up order: the three upload workers and the download worker,
        // each with the log file; then the price-checker server (log file,
        // PCPORT, PCTIMEOUT) and the scheduler (log file).
        for (CEQUploader* uploader : {w.uploaderFiles.get(), w.uploaderOdbc.get(), w.uploaderProfiles.get()})
            uploader->Start(logFile.c_str());
        w.downloader->Start(logFile.c_str());
        if (settings.maxConnections > 0)
            w.priceChecker->m_maxConnections = settings.maxConnections;
        prices.ApplyTo(*w.priceChecker);
        w.priceChecker->Start(logFile.c_str(), settings.pcPort, settings.pcTimeout);
        w.scheduler->Start(logFile.c_str());

        w.tdmServer->m_logFileName = logFile.c_str();
        {
            DunvaneSessionLimits limits;
            {
                std::lock_guard<std::mutex> guard(s.lock);
                limits = s.limits;
            }
            w.tdmServer->m_keepAliveMs = limits.keepAliveMs;
            w.tdmServer->m_idleTimeout = limits.idleTimeout;
            if (settings.maxSessions > 0)
                w.tdmServer->m_maxSessions = settings.maxSessions;
        }

        w.nodeServer->m_connect = connect.c_str();
        w.nodeServer->Configure(logFile.c_str(), settings.rmkInterval, settings.rmkDlvInterval,
                                settings.rmkCNode.c_str(), settings.rmkFolder.c_str(), settings.rmkDelFiles != 0);

        // Script-driven port servers: one slot per number of DSPORTS, a
        // server for every slot with a port. A port that cannot be opened
        // is logged by its server; the service runs on without it.
        if (!IsBlankText(settings.dsPorts.c_str())) {
            w.portServerSlots = ParseDsPorts(settings.dsPorts.c_str());
            for (const int32_t port : w.portServerSlots) {
                if (port == 0) {
                    w.portServers.push_back(nullptr);
                    continue;
                }
                auto server = std::make_unique<CDSServer>(logFile.c_str(), port, connect.c_str(), instance.c_str());
                if (settings.maxConnections > 0)
                    server->m_maxConnections = settings.maxConnections;
                ports.ApplyTo(*server);
                server->Start();
                w.portServers.push_back(std::move(server));
            }
        }

        if (settings.port < 1) {
            DunvaneLogEvent("В параметрах модуля Tavro служба управления данными не указан номер порта для Tavro "
                            "служба удаленных подключений.Служба не была запущена.",
                            0);
        } else if (settings.port > 65535) {
            DunvaneLogEvent(("В параметрах модуля Tavro служба управления данными указан неверный номер порта для "
                             "Tavro служба удаленных подключений: " +
                             Decimal(static_cast<DWORD>(settings.port)) + ".Запуск модуля не произведен")
                                .c_str(),
                            0);
            return false;
        } else {
            w.tdmServer->m_listenAddress = data.place.address;
            w.tdmServer->m_allowedClients = data.allowed;
            if (!w.tdmServer->Listen(settings.port)) {
                DunvaneLogEvent("Не удалось запустить модуль Tavro служба управления данными. Возможно, указанный "
                                "порт доступа занят другим приложением.",
                                0);
                return false;
            }
            DunvaneLogEvent(("Tavro служба управления данными ожидает подключений на " +
                             w.tdmServer->GetBoundAddress() + ":" + Decimal(w.tdmServer->GetBoundPort()))
                                .c_str(),
                            0);
            const std::string warning =
                OpenListenerWarning(data.address, w.tdmServer->GetBoundPort(), data.allowed, "PORT");
            if (!warning.empty())
                DunvaneLogEvent((warning +
                                 " Такой клиент может выполнять любые SQL-запросы от имени пользователя "
                                 "базы данных " +
                                 DatabaseUser(settings) + ".")
                                    .c_str(),
                                0);
        }

        // With RMKCNODE set, the node exchange server starts on RMKPORT (0:
        // no listener, the exchange thread alone).
        if (!IsBlankText(settings.rmkCNode.c_str())) {
            CTRMKServer& nodeServer = *w.nodeServer;
            nodes.ApplyTo(nodeServer);
            if (!nodeServer.Start(settings.rmkPort)) {
                DunvaneLogEvent("Не удалось запустить службу обмена с РМК. Возможно, указанный порт RMKPORT занят "
                                "другим приложением или неверен код узла RMKCNODE.",
                                0);
                return false;
            }
            const std::string where = nodeServer.IsListening()
                                          ? ", ожидает подключений на " + nodeServer.GetBoundAddress() + ":" +
                                                Decimal(nodeServer.GetBoundPort())
                                          : std::string();
            DunvaneLogEvent(("Служба обмена с РМК (узел " + settings.rmkCNode + ") запущена" + where + ".").c_str(), 0);
            const std::string warning =
                nodeServer.IsListening()
                    ? OpenListenerWarning(nodes.address, nodeServer.GetBoundPort(), nodes.allowed, "RMKPORT")
                    : std::string();
            if (!warning.empty())
                DunvaneLogEvent(warning.c_str(), 0);
        }
        return true;
    } catch (const std::bad_alloc&) {
        DunvaneLogEvent("Ошибка распределения памяти. Модуль Tavro служба управления данными не был запущен.", 0);
        return false;
    }
}

void DunvaneServiceCtrlHandler(DWORD control)
{
    ServiceState& s = State();
    switch (control) {
    case SERVICE_CONTROL_STOP: {
        // The dispatcher returns, and the main routine stops every worker
        // within the stop time counted from now; the stopped line follows
        // when they have ended.
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (!s.stopAsked) {
                s.stopAsked = true;
                s.stopAskedAt = std::chrono::steady_clock::now();
            }
        }
        SetState(SERVICE_STOPPED);
        if (!ReportStatus()) {
            const DWORD error = GetLastError();
            DunvaneLogEvent(("Ошибка установки состояния службы (SetServiceStatus). Код:" + Decimal(error)).c_str(),
                            error);
        }
        break;
    }
    case SERVICE_CONTROL_INTERROGATE: break;
    default: DunvaneLogEvent(("Неизвестная ошибка. Код:" + Decimal(control)).c_str(), control); break;
    }
}
