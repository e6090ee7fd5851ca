// Exports whose work is not built yet. Each answers its failure value and
// says so in calvex_str and on stderr ("Не реализовано: <export>"), so that
// a host never takes one for a success.
#include <cstdint>

#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/text/cstring.h"

#define CALVEX_NOT_BUILT(type, name, value, ...)                                                                       \
    CALVEX_API type name(__VA_ARGS__)                                                                                  \
    {                                                                                                                  \
        CalvexNotBuilt(#name);                                                                                         \
        return value;                                                                                                  \
    }
#define CALVEX_NOT_BUILT_VOID(name, ...)                                                                               \
    CALVEX_API void name(__VA_ARGS__)                                                                                  \
    {                                                                                                                  \
        CalvexNotBuilt(#name);                                                                                         \
    }

using CText = const char*;

// Forms.
CALVEX_NOT_BUILT(bool, kz_initComApplication, false, CText, CText, int32_t, CText, CText, CText, CText)
CALVEX_NOT_BUILT(int32_t, kz_comFormDoModal, 0, CText)
CALVEX_NOT_BUILT(int32_t, kz_comShowMessageBox, 0, CText, CText, CText)

// Popup menus.
CALVEX_NOT_BUILT(int32_t, kz_menuAddItem, -1, CText, int32_t, CText, bool, bool, bool, bool, bool, int32_t, int32_t,
                 int32_t, int32_t)
CALVEX_NOT_BUILT(int32_t, kz_menuActivate, 0)
CALVEX_NOT_BUILT(CText, kz_menuParameter, "")
CALVEX_NOT_BUILT(int32_t, kz_menuClear, 0)
