// Report entry points that are built.
#include "calvex/exports.h"
#include "platform/kernel/shellexec.h"

int32_t kz_report_checkexists()
{
    // The report exports run LibreOffice for both the Excel and the
    // OpenOffice export and register no class names: bit 1 when it is
    // installed.
    return FindProgramOnPath("soffice").empty() ? 0 : 2;
}
