// Helpers of the network client tests: a server on loopback started for a
// test, the requests the HTTP peer recorded, registry settings, and a
// self-signed certificate made by the openssl program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/registry.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace nettest {

// The bytes of a CString as a std::string, for comparisons and messages.
inline std::string Text(const CString& s)
{
    return std::string(s.GetText(), static_cast<size_t>(s.GetLength()));
}

// Starts a support script; the test fails at once when it does not start.
inline void StartServer(testsupport::CTestServer& server, const std::string& script,
                        const std::vector<std::string>& args = {})
{
    std::string error;
    ASSERT_TRUE(server.StartScript(script, args, &error)) << error;
}

// Writes a string value of HKEY_LOCAL_MACHINE\key.
inline void SetMachineString(const char* key, const char* name, const std::string& value)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), 0);
    ASSERT_EQ(RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              0);
    RegCloseKey(handle);
}

// A self-signed certificate for CN=localhost: {certificate file, key file}.
inline std::pair<std::string, std::string> SelfSignedCertificate()
{
    const std::string dir = testsupport::TempDir();
    const std::string cert = dir + "/server.pem";
    const std::string key = dir + "/server.key";
    std::string output;
    const int rc = testsupport::RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                                           "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                                               key + " -out " + cert,
                                           &output);
    EXPECT_EQ(rc, 0) << output;
    return {cert, key};
}

}  // namespace nettest
