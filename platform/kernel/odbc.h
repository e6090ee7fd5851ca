// The ODBC API of the driver manager, with the platform's Windows types.
// Include this instead of <sql.h> and <sqlext.h>.
#pragma once

#include "platform/kernel/windef.h"

#include <sql.h>
#include <sqlext.h>
