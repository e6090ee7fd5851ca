// Print settings (command 57606) for the active report or template, and the
// per-workstation print record.
#include "designer/printsettings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/odbc/database.h"
#include "designer/app.h"
#include "designer/mainframe.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/print/winspool.h"
#include "report/reportview.h"
#include "report/templateview.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/listview/listview.h"

namespace printrecord {

namespace {

// Counted in bytes before the apostrophes are doubled, so the finished literal can reach 460
// bytes.
constexpr size_t kNameLimit = 230;

}  // namespace

// Several codes share one type, for example 9 and 77 both give 0, so the code cannot be got back
// from the type; OnPrintSettings therefore stores the two side by side.
int32_t PaperTypeOfCode(int32_t code)
{
    switch (code) {
    case 9:
    case 10:
    case 77: return 0;
    case 8:
    case 76: return 1;
    case 11:
    case 78: return 2;
    case 70: return 3;
    case 13: return 4;
    case 37: return 5;
    case 20: return 6;
    case 18: return 7;
    case 1: return 8;
    case 5: return 9;
    case 7: return 10;
    default: return 11;
    }
}

// The cut comes before the doubling: done afterwards it could split a doubled pair and leave a
// single apostrophe that ends the SQL literal early. A null name gives an empty text.
CString ReportNameLiteral(const char* name)
{
    CString trimmed = name ? name : "";
    trimmed.TrimLeft();
    trimmed.TrimRight();
    std::string text = trimmed.GetText();
    if (text.size() > kNameLimit)
        text.resize(kNameLimit);
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return CString(out.c_str());
}

// Works in one pass, so the backslashes it adds are not escaped again: \\srv\p#1 becomes
// \\\\srv\\p\#1. The result already suits an SQL literal, so Store must not double its apostrophes
// a second time. Null gives an empty text.
CString EscapeValue(const char* value)
{
    std::string out;
    for (const char* p = value ? value : ""; *p; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '#')
            out += "\\#";
        else if (*p == '\'')
            out += "''";
        else
            out += *p;
    }
    return CString(out.c_str());
}

// The hex digits need no escaping. The high half of a byte comes first, so 0x1F is written 1F, and
// a size of 0 leaves just 0x without touching devMode.
CString SettingsText(const char* driver, const char* device, const char* port, const uint8_t* devMode, size_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex = "0x";
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[devMode[i] >> 4];
        hex += kDigits[devMode[i] & 15];
    }
    std::string text;
    text += "DR=#" + std::string(EscapeValue(driver).GetText()) + "#;\r\n";
    text += "PN=#" + std::string(EscapeValue(device).GetText()) + "#;\r\n";
    text += "PT=#" + std::string(EscapeValue(port).GetText()) + "#;\r\n";
    text += "DB=#" + hex + "#;\r\n";
    return CString(text.c_str());
}

bool Store(CDatabase* database, const char* reportName, const char* driver, const char* device, const char* port,
           const uint8_t* devMode, size_t size)
{
    if (!database)
        return false;
    // The delete and the insert share this one literal, so a second save finds and replaces the
    // row of the first.
    const std::string name = ReportNameLiteral(reportName).GetText();
    // A failed delete is not reported: the insert's result is what counts.
    database->ExecuteSQL(("DELETE FROM userpropex WHERE user_ IN (SUSER_SNAME(), HOST_NAME()+'\\ANYUSER') AND "
                          "prop_='RPTPRNPARAMS:" +
                          name + "'")
                             .c_str());
    const std::string insert =
        "INSERT INTO userpropex (user_, prop_, value_) VALUES (HOST_NAME()+'\\ANYUSER', 'RPTPRNPARAMS:" + name + "','" +
        SettingsText(driver, device, port, devMode, size).GetText() + "')";
    return database->ExecuteSQL(insert.c_str());
}

}  // namespace printrecord

namespace {

// The text at an offset of a DEVNAMES block.
std::string NameAt(const uint8_t* names, size_t size, size_t offsetField)
{
    // offsetField is the byte position of a 16-bit offset, low byte first: 0 for the driver, 2 for
    // the device, 4 for the port. Both bytes must lie inside the block.
    if (!names || size < offsetField + 2)
        return std::string();
    const size_t offset = static_cast<size_t>(names[offsetField] | (names[offsetField + 1] << 8));
    if (offset >= size)
        return std::string();
    // The scan stops at the block's end, so a name without a terminator is not read past it.
    const auto* start = reinterpret_cast<const char*>(names + offset);
    return std::string(start, strnlen(start, size - offset));
}

}  // namespace

// Prepares the printer state, lets the user change it, copies the choice to the document and, if
// savePrint is set, writes it to the database.
void CBlankovarApp::OnPrintSettings()
{
    CBv_MainFrame* frame = MainFrame();
    CCListView* view = frame ? frame->ActiveListView() : nullptr;
    if (!view)
        return;
    CLVDocument& doc = view->Doc();
    const bool keep = doc.m_page.savePrint != 0;
    EnsureAppPrinter();
    bool stored = false;
    if (keep) {
        // The handles move to locals and the members stay null during the load. SetPrinterHandles
        // then puts back whatever the locals hold, also after a failed load.
        HGLOBAL mode = m_hDevMode, names = m_hDevNames;
        m_hDevMode = m_hDevNames = nullptr;
        stored = view->LoadUserPrintSettings(&mode, &names, &m_database);
        SetPrinterHandles(names, mode, FALSE);
    }
    // Without a stored record the setup starts from the document's own orientation (2 landscape, 1
    // portrait) and paper. A stored record keeps its own values.
    if (!stored && m_hDevMode) {
        auto* dm = static_cast<DEVMODEA*>(GlobalLock(m_hDevMode));
        if (dm) {
            dm->dmOrientation = static_cast<short>(doc.m_page.orientation ? 2 : 1);
            dm->dmPaperSize = static_cast<short>(doc.m_page.dmPaper);
            GlobalUnlock(m_hDevMode);
        }
    }
    if (!RunPrinterSetup(view))
        return;
    if (!m_hDevMode || !m_hDevNames)
        return;
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(m_hDevMode));
    auto* names = static_cast<const uint8_t*>(GlobalLock(m_hDevNames));
    if (dm && names) {
        doc.SetOrientation(dm->dmOrientation != 1);
        doc.m_page.dmPaper = dm->dmPaperSize;
        doc.m_page.paperType = printrecord::PaperTypeOfCode(dm->dmPaperSize);
        if (keep && m_database.IsOpen()) {
            const size_t namesSize = GlobalSize(m_hDevNames);
            // A DEVMODE is its public part plus the driver's private bytes, and the record takes
            // both. With 156 and 100 that is 256 bytes, or 514 characters of hex with the 0x.
            const size_t size = static_cast<size_t>(dm->dmSize) + static_cast<size_t>(dm->dmDriverExtra);
            const bool ok = printrecord::Store(&m_database, doc.m_documentName, NameAt(names, namesSize, 0).c_str(),
                                               NameAt(names, namesSize, 2).c_str(), NameAt(names, namesSize, 4).c_str(),
                                               reinterpret_cast<const uint8_t*>(dm), size);
            if (ok)
                ShowMessage("Параметры сохранены в установках пользователя", "Параметры печати", MB_ICONINFORMATION);
            else
                ShowMessage("Не удалось сохранить параметры в установках пользователя", "Параметры печати",
                            MB_ICONERROR);
        }
        view->InvalidateClientRect(nullptr, true);
    }
    if (dm)
        GlobalUnlock(m_hDevMode);
    if (names)
        GlobalUnlock(m_hDevNames);
}

bool CBlankovarApp::RunPrinterSetup(CCListView* view)
{
    PrintSetupRunner run = GetPrintSetupRunner();
    if (!run)
        return false;
    PrintParams params;
    params.owner = view;
    params.flags |= 0x40;  // PD_PRINTSETUP
    params.hDevNames = m_hDevNames;
    params.hDevMode = m_hDevMode;
    // Marked as borrowed so that params, going out of scope after a cancel, does not free the
    // blocks the application still uses.
    params.borrowedHandles = 1;
    if (run(params, m_pMainWnd) != 1)
        return false;
    SetPrinterHandles(params.hDevNames, params.hDevMode, TRUE);
    // The application owns the chosen blocks now: the record going out of
    // scope must not free them.
    params.borrowedHandles = 1;
    return true;
}
