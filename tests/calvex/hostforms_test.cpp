// The forms entry points through the library as a host loads it: the
// forms engine set up over the host's connection, and a form run from its
// description answering its "MessageBoxResult".
#include <string>

#include "calvex_host.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;

using InitFn = bool(const char*, const char*, int32_t, const char*, const char*, const char*, const char*);

TEST(CalvexForms, AFormRunFromItsDescriptionAnswersItsResult)
{
    testsupport::UseTestOdbcIni();
    auto host = std::make_unique<HostConnection>(testsupport::PgConnect());
    ASSERT_TRUE(host->Ok());
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    ASSERT_TRUE(lib.Function<bool(void*)>("kz_sethdbc")(host->Handle()));
    // The connection arguments have no effect; a second call reuses the
    // repository.
    auto init = lib.Function<InitFn>("kz_initComApplication");
    ASSERT_TRUE(init("T01", "ignored", 1, "ignored", "nobody", "secret", "none"));
    ASSERT_TRUE(init("T01", nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    auto doModal = lib.Function<int32_t(const char*)>("kz_comFormDoModal");
    EXPECT_EQ(doModal(nullptr), 0);
    // EVENT_INIT writes the result and refuses the window: the form never
    // waits for a person, and its property is read all the same.
    const char* description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<Form><Width>200</Width><Height>100</Height>"
                              "<Property><Name>MessageBoxResult</Name><Value>0</Value></Property>"
                              "<Method><Name>EVENT_INIT</Name>"
                              "<Script>THISFORM.MessageBoxResult = 6 * 7; RETURN false</Script></Method></Form>";
    EXPECT_EQ(doModal(description), 42);
}

}  // namespace
