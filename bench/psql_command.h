#pragma once
// The psql command line of the benchmark program's own PostgreSQL cluster.

#include <cstdlib>
#include <string>

#include "support/pg_cluster.h"

namespace bench {

inline std::string PsqlCommand()
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const char* bin = std::getenv("TAVRO_PG_BIN");
    return "PGPASSWORD='" + pg.password + "' " + (bin ? bin : "/usr/lib/postgresql/15/bin") + "/psql -q -X -h " +
           pg.host + " -p " + pg.port + " -U " + pg.user + " -d " + pg.database;
}

}  // namespace bench
