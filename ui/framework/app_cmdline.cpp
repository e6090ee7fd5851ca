#include "ui/framework/app_cmdline.h"

#include <strings.h>

#include <cstring>

CG_IMPLEMENT_DYNAMIC(CGCommandLineInfo, CObject)

void CGCommandLineInfo::ParseParam(const char* param, bool isSwitch, bool isLast)
{
    if (isSwitch)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

void CGCommandLineInfo::ParseParamFlag(const char* param)
{
    if (!param)
        return;
    // In this order; the first match decides.
    if (std::strcmp(param, "pt") == 0)
        m_nShellCommand = CG_SHELL_FILE_PRINT_TO;
    else if (std::strcmp(param, "p") == 0)
        m_nShellCommand = CG_SHELL_FILE_PRINT;
    else if (strcasecmp(param, "Unregister") == 0 || strcasecmp(param, "Unregserver") == 0)
        m_nShellCommand = CG_SHELL_APP_UNREGISTER;
    else if (std::strcmp(param, "dde") == 0)
        m_nShellCommand = CG_SHELL_FILE_DDE;
    else if (strcasecmp(param, "Embedding") == 0) {
        m_bRunEmbedded = true;
        m_bShowSplash = false;
    } else if (strcasecmp(param, "Automation") == 0) {
        m_bRunAutomated = true;
        m_bShowSplash = false;
    }
}

void CGCommandLineInfo::ParseParamNotFlag(const char* param)
{
    if (m_strFileName.IsBlank())
        m_strFileName = param;
    else if (m_nShellCommand != CG_SHELL_FILE_PRINT_TO)
        return;
    else if (m_strPrinterName.IsBlank())
        m_strPrinterName = param;
    else if (m_strDriverName.IsBlank())
        m_strDriverName = param;
    else if (m_strPortName.IsBlank())
        m_strPortName = param;
}

void CGCommandLineInfo::ParseLast(bool isLast)
{
    if (isLast)
        m_bShowSplash = !(m_bRunEmbedded || m_bRunAutomated);
}
