/*
 * Trims and upper-cases the instance, so " north " gives "NORTH$TDMSUPLOAD"; null counts as blank.
 */
#include "service/host/paramprefix.h"

#include "service/host/scriptrun.h"

CString ServiceParamPrefix(const char* instance)
{
    const CString name = TrimmedText(instance ? instance : "");
    return name.IsEmpty() ? CString("TDMSUPLOAD") : name.Upper() + "$TDMSUPLOAD";
}
