// CRegistryKey on the file-backed registry of a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/base/regkey.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "support/pg_cluster.h"

namespace {

// The suite setup runs once before the first test, so the registry folder is set before a key is
// opened.
class RegistryKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("TAVRO_REGISTRY_DIR", testsupport::TempDir().c_str(), 1); }
};

TEST_F(RegistryKeyTest, QueryBinaryValue)
{
    CRegistryKey key;
    // The size works both ways: it gives the buffer's capacity and returns the stored length, so
    // it is set again before the later queries.
    DWORD size = 16;
    BYTE buffer[16] = {};
    EXPECT_EQ(key.QueryBinaryValue("v", buffer, &size), ERROR_INVALID_PARAMETER);  // no key
    // The last argument allows the key to be created. The Open at the end omits it and reports a
    // missing key instead.
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Tavro\\Test", KEY_ALL_ACCESS, true), ERROR_SUCCESS);
    EXPECT_EQ(key.GetAccess(), KEY_ALL_ACCESS);
    const BYTE bytes[] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExA(key.GetHandle(), "bin", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.GetHandle(), "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4),
              ERROR_SUCCESS);

    EXPECT_EQ(key.QueryBinaryValue("bin", buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key.QueryBinaryValue("bin", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(buffer, bytes, 3), 0);
    size = sizeof buffer;
    // A value of another type is refused even though its four bytes would fit.
    EXPECT_EQ(key.QueryBinaryValue("text", buffer, &size), ERROR_INVALID_DATA);
    size = sizeof buffer;
    EXPECT_EQ(key.QueryBinaryValue("missing", buffer, &size), ERROR_FILE_NOT_FOUND);
    // One byte of room is too little for the three stored.
    size = 1;
    EXPECT_EQ(key.QueryBinaryValue("bin", buffer, &size), ERROR_MORE_DATA);

    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
    EXPECT_EQ(key.GetHandle(), nullptr);
    EXPECT_EQ(key.GetAccess(), 0u);
    // Closing a key that is already closed succeeds.
    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Tavro\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.GetHandle(), nullptr);
}

}  // namespace
