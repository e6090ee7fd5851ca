// The per-workstation print record of a report (row of userpropex, user
// HOST_NAME()+'\ANYUSER', property "RPTPRNPARAMS:" and the report's name)
// that the print settings command writes and the grid view's print reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/cstring.h"

class CCListView;
class CDatabase;

namespace printrecord {

// The paper type of a Windows paper code (9, 10, 77: A4 ... others 11).
int32_t PaperTypeOfCode(int32_t code);
// The name as it goes into the SQL text: trimmed, its first 230
// characters, apostrophes doubled.
CString ReportNameLiteral(const char* name);
// A value of DR, PN or PT as the property reader reads it back: '\'
// doubled, '#' as "\#", and apostrophes doubled for the SQL literal.
CString EscapeValue(const char* value);
// The settings text: DR, PN, PT and DB (the DEVMODE block as "0x" and
// upper-case hex digits), each "KEY=#value#;" and a line break.
CString SettingsText(const char* driver, const char* device, const char* port, const uint8_t* devMode, size_t size);
// Deletes the login's and the workstation's records of the report and
// writes the workstation's; false when the insert failed.
bool Store(CDatabase* database, const char* reportName, const char* driver, const char* device, const char* port,
           const uint8_t* devMode, size_t size);

}  // namespace printrecord
