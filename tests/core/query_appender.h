#pragma once

// A thread that runs AppendFromQuery on a table or cursor over its own
// connection.

#include <string>
#include <thread>

#include "core/odbc/database.h"

template <class Target>
struct QueryAppender {
    std::string connect;
    std::string sql;
    Target* target = nullptr;
    CDatabase db;
    bool opened = false;
    bool result = false;
    std::thread thread;

    void Start()
    {
        opened = db.OpenEx(connect.c_str(), kOpenNoOdbcDialog);
        thread = std::thread([this] { result = opened && target->AppendFromQuery(sql.c_str(), &db); });
    }
    // True once the thread is past its first look at the target (it has
    // made its record set).
    bool Started() const { return db.GetRecordsetCount() > 0; }
};
