// Binding the host's connection and the connect string.
#include "calvex/exports.h"
#include "calvex/state.h"
#include "datasource/datasource.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"

bool kz_sethdbc(void* connection)
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return false;
    s.hostConnection = connection;
    if (s.dataSource)
        s.dataSource->LoadBranchCode(connection);
    else
        s.dataSource = TryNew<CDataSource>(connection);
    // The database object stays the same one: the evaluator and the error
    // log keep their pointers to it.
    s.database = s.dataSource ? s.dataSource->GetDatabase() : nullptr;
    if (s.evaluator)
        s.evaluator->m_database = s.database;
    return s.database != nullptr;
}

bool kz_setconnectstring(const char* text)
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return false;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.connectString = text ? text : "";
    s.hasConnectString = text != nullptr;
    return true;
}
