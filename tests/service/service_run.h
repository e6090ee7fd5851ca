// A run of the service program in a folder of its own, with its own
// registry key, against the tests' PostgreSQL cluster.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "service/password.h"
#include "service/settings.h"
#include "service_process.h"
#include "support/pg_cluster.h"

namespace servicetest {

// The log line the service writes once it has started.
inline const char* const kStarted = "Модуль Tavro служба управления данными запущен.\r\n";

// How often `part` occurs in `text`.
inline size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One run of the program in a folder of its own, with its own registry.
class ServiceRun {
public:
    ServiceRun() : m_dir(testsupport::TempDir()) {}

    // Writes the key of the instance (null: no key at all).
    void Settings(const char* instance, const std::map<std::string, std::string>& text,
                  const std::map<std::string, int32_t>& numbers = {})
    {
        setenv("TAVRO_REGISTRY_DIR", (m_dir + "/reg").c_str(), 1);
        const std::string keyName = DunvaneRegistryKey(DunvaneInstanceName((std::string("$") + instance).c_str()));
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        for (const auto& [name, value] : text) {
            if (name == "PASSWORD") {
                const std::string s = ScramblePassword(value, 4321);
                RegSetValueExA(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(s.data()),
                               static_cast<DWORD>(s.size()));
            } else {
                RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
            }
        }
        for (const auto& [name, value] : numbers)
            RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }
    // Settings of a service that reaches the test cluster.
    void DatabaseSettings(const char* instance, int32_t port, const std::string& listenAddress = "",
                          std::map<std::string, int32_t> numbers = {})
    {
        numbers["PORT"] = port;
        const testsupport::PgCluster& pg = testsupport::Postgres();
        Settings(instance,
                 {{"SQLDRIVER", testsupport::kPgDriverAlias},
                  {"SERVERNAME", pg.host + ";PORT=" + pg.port},
                  {"DATABASENAME", pg.database},
                  {"USERNAME", pg.serviceUser},
                  {"PASSWORD", pg.servicePassword},
                  {"LOGFILENAME", "service.log"},
                  {"LISTENADDRESS", listenAddress}},
                 numbers);
    }

    // Starts the program; variables of extraEnv ("NAME=value") take the
    // place of the tests' own.
    void Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
    {
        testsupport::UseTestOdbcIni();
        std::vector<std::string> env = {"TAVRO_REGISTRY_DIR=" + m_dir + "/reg"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (const char* name : {"ODBCSYSINI", "ODBCINI", "ODBCINSTINI"}) {
            bool given = false;
            for (const std::string& e : extraEnv)
                given = given || e.rfind(std::string(name) + "=", 0) == 0;
            if (const char* v = std::getenv(name); v && !given)
                env.push_back(std::string(name) + "=" + v);
        }
        m_child = std::make_unique<Child>(servicetest::ProgramPath("dunvane"), args, m_dir, env);
    }
    Child& Process() { return *m_child; }
    std::string Path(const char* file) const { return m_dir + "/" + file; }
    std::string Log(const char* file = "service.log") const { return ReadFile(Path(file)); }

private:
    std::string m_dir;
    std::unique_ptr<Child> m_child;
};

}  // namespace servicetest
