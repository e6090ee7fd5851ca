// The service routines in process, under the platform's service control:
// the start-up's view of its key (instance, port server slots) and the
// control codes the handler takes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kernel/registry.h"
#include "platform/kernel/svcctl.h"
#include "platform/kernel/winerror.h"
#include "service/dunvane.h"
#include "service/tdmserver.h"
#include "service_process.h"
#include "support/pg_cluster.h"

namespace {

bool WaitForState(DWORD state)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetReportedServiceState() != state) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(DunvaneControl, HandlesControlCodesAndKeepsThePortServerSlots)
{
    // The scheduler's connection is the process's first use of ODBC: the
    // tests' driver list must be in place before it.
    testsupport::UseTestOdbcIni();
    const std::string dir = testsupport::TempDir();
    setenv("TAVRO_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRO\\DIVE$SHOP2", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::string log = dir + "/service.log";
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"SERVERNAME", "db"},
                                      {"DATABASENAME", "shop"},
                                      {"LOGFILENAME", log},
                                      {"DSPORTS", "0,97"}}) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    const int32_t port = 0;  // the data-management server stays off
    RegSetValueExA(key, "PORT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), 4);
    RegCloseKey(key);

    SetServiceLaunch("shop2");
    char program[] = "dunvane", arg[] = "-sshop2";
    char* argv[] = {program, arg, nullptr};
    int exitCode = -1;
    std::thread main([&] { exitCode = DunvaneMain(2, argv); });

    ASSERT_TRUE(WaitForState(SERVICE_RUNNING));
    // RUNNING is reported before the start line is written; controls posted
    // in between would be logged first.
    ASSERT_TRUE(servicetest::WaitForText(log, "Модуль Tavro служба управления данными запущен.\r\n"));
    EXPECT_EQ(GetDunvaneInstanceName(), "SHOP2");
    EXPECT_EQ(GetDunvaneLogFileName(), log);
    EXPECT_EQ(GetDunvaneWorkers().portServerSlots, (std::vector<int32_t>{0, 97}));
    ASSERT_NE(GetDunvaneWorkers().tdmServer, nullptr);
    EXPECT_FALSE(GetDunvaneWorkers().tdmServer->IsListening());

    EXPECT_TRUE(PostServiceControl(SERVICE_CONTROL_INTERROGATE));
    EXPECT_TRUE(PostServiceControl(200));
    EXPECT_TRUE(PostServiceControl(SERVICE_CONTROL_STOP));
    main.join();
    SetServiceLaunch(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(PostServiceControl(SERVICE_CONTROL_STOP));  // no service runs any more

    // The service-level lines (the workers write lines of their own).
    EXPECT_EQ(servicetest::ServiceLines(servicetest::ReadFile(log)),
              "В параметрах модуля Tavro служба управления данными не указан номер порта для Tavro служба удаленных "
              "подключений.Служба не была запущена.\r\n"
              "Модуль Tavro служба управления данными запущен.\r\n"
              "Неизвестная ошибка. Код:200\r\n"
              "Модуль Tavro служба управления данными остановлен.\r\n");
    // Slot 2 got its port server, which names its port.
    EXPECT_NE(servicetest::ReadFile(log).find("Служба информационного сервера TDS:97 $SHOP2 Сообщение: Запуск службы"),
              std::string::npos);
}

TEST(DunvaneControl, DispatcherFailsWithoutALaunch)
{
    SetServiceLaunch(nullptr);
    char name[] = "TavroDataManagementService";
    const SERVICE_TABLE_ENTRYA table[] = {{name, DunvaneServiceMain}, {nullptr, nullptr}};
    EXPECT_FALSE(StartServiceCtrlDispatcherA(table));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
    EXPECT_EQ(RegisterServiceCtrlHandlerA(name, DunvaneServiceCtrlHandler), nullptr);
}

}  // namespace
