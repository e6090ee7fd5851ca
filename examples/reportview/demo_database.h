// The demo database of the report examples: a sales table on SQLite, the
// view DEMO_SALES over it and the template "DEMO" ("Продажи за квартал").
#pragma once

#include <string>

// Makes (or makes again) the demo's tables with `rows` sales and saves the
// template; false when any step fails.
bool MakeDemoDatabase(const std::string& connect, int rows);
