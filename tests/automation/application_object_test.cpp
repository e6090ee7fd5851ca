// The application object: the environment it makes on the test cluster
// and takes down again, and its single inert script member.
#include <gtest/gtest.h>

#include <string>

#include "automation/applicationobject.h"
#include "automation/factory.h"
#include "automation_fixture.h"
#include "datasource/datasource.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// The factory returns an untyped pointer that is read back as IDispatch before the cast to
// IObject; a direct cast from void* would skip any pointer adjustment between the two. The caller
// owns the reference and must Release it.
IObject* MakeApplication()
{
    void* made = nullptr;
    EXPECT_EQ(ObjectFactory(IID_IApplication, &made), S_OK);
    return static_cast<IObject*>(static_cast<IDispatch*>(made));
}

TEST(ApplicationObject, MakesTheEnvironmentAndTakesItDown)
{
    testsupport::UseTestOdbcIni();
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // The port travels inside the server text: host localhost and port 5432 give
    // "localhost;PORT=5432".
    const std::string server = pg.host + ";PORT=" + pg.port;
    ApplicationConnection connection;
    connection.server = server.c_str();
    connection.database = pg.database.c_str();
    connection.user = pg.user.c_str();
    connection.password = pg.password.c_str();
    connection.kind = 1;
    connection.driver = testsupport::kPgDriverAlias;

    auto* app = static_cast<CoIApplication*>(MakeApplication());
    ASSERT_NE(app, nullptr);
    // 0 is the success answer; the test below gets 1 when no connection is given.
    EXPECT_EQ(app->InitializeEnvironment(nullptr, &connection, "T01", 0, 0), 0);
    const AutomationEnvironment& environment = GetAutomationEnvironment();
    ASSERT_NE(environment.source, nullptr);
    EXPECT_TRUE(environment.source->IsBound());
    EXPECT_NE(environment.metadata, nullptr);
    EXPECT_EQ(app->GetMetaData(), environment.metadata);
    ASSERT_NE(environment.evaluator, nullptr);
    EXPECT_NE(environment.variables, nullptr);
    EXPECT_NE(environment.concepts, nullptr);
    EXPECT_NE(environment.functions, nullptr);
    // The evaluator has to work on the same database object as the data source, not on a
    // connection of its own.
    EXPECT_EQ(environment.evaluator->m_database, environment.source->GetDatabase());
    // New objects take the environment's evaluator.
    IObject* taker = MakeApplication();
    EXPECT_EQ(taker->GetEvaluator(), environment.evaluator);
    taker->Release();

    // The script member does nothing; every other name is a dynamic member.
    VARIANT v{};
    EXPECT_EQ(automationtest::IdOf(app, "InitializeEnvironment"), 1080);
    EXPECT_EQ(automationtest::Call(app, 1080, DISPATCH_METHOD, {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    const DISPID objectId = automationtest::IdOf(app, "objectid");
    // Ids from kDynamicBase up belong to dynamic members. Reading one that was never assigned
    // succeeds with an empty value instead of an error.
    EXPECT_GE(objectId, IObject::kDynamicBase);
    EXPECT_EQ(automationtest::Get(app, "objectid", &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // The id belongs to a method, so assigning to it by reference must be refused.
    // DISPID_PROPERTYPUT is the named argument that a property assignment carries.
    EXPECT_EQ(automationtest::Call(app, 1080, DISPATCH_PROPERTYPUTREF, {automationtest::Long(1)}, nullptr,
                                   {DISPID_PROPERTYPUT}),
              E_INVALIDARG);

    // Its end empties the environment: objects made afterwards make
    // evaluators of their own.
    EXPECT_EQ(app->Release(), 0u);
    EXPECT_EQ(GetAutomationEnvironment().evaluator, nullptr);
    EXPECT_EQ(GetAutomationEnvironment().source, nullptr);
    EXPECT_EQ(GetAutomationEnvironment().metadata, nullptr);
    // It is made while the environment is empty, so its evaluator cannot be a shared one.
    IObject* later = MakeApplication();
    EXPECT_NE(later->GetEvaluator(), nullptr);
    // One that never ran InitializeEnvironment leaves the environment alone.
    CEvaluate kept;
    // The evaluator is stored after the object was made, so the Release below would expose an
    // object that clears an environment it did not set up.
    StoreEnvironment(nullptr, nullptr, &kept, nullptr, nullptr, nullptr);
    later->Release();
    EXPECT_EQ(GetAutomationEnvironment().evaluator, &kept);
    // The environment still points to kept, a local of this test, so it is emptied before kept is
    // destroyed and later tests start clean.
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(ApplicationObject, WithoutAConnectionItAnswersOne)
{
    auto* app = static_cast<CoIApplication*>(MakeApplication());
    // Without a connection the call answers 1 and stores no source, but the evaluator made on the
    // way remains.
    EXPECT_EQ(app->InitializeEnvironment(nullptr, nullptr, "T01", 0, 0), 1);
    EXPECT_EQ(GetAutomationEnvironment().source, nullptr);
    EXPECT_NE(GetAutomationEnvironment().evaluator, nullptr);  // what was made stays
    // Even after the failed start, releasing the object takes down the part of the environment
    // that was made.
    app->Release();
    EXPECT_EQ(GetAutomationEnvironment().evaluator, nullptr);
}

}  // namespace
