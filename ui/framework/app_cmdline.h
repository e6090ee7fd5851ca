// The parsed command line of a framework program: the application's parser
// hands it each argument, and the application's shell-command step acts on
// the result.
#pragma once

#include "core/base/object.h"
#include "core/text/cstring.h"

// Shell commands.
#define CG_SHELL_NONE (-1)
#define CG_SHELL_FILE_NEW 0
#define CG_SHELL_FILE_OPEN 1
#define CG_SHELL_FILE_PRINT 2
#define CG_SHELL_FILE_PRINT_TO 3
#define CG_SHELL_FILE_DDE 4
#define CG_SHELL_APP_UNREGISTER 5

class CGCommandLineInfo : public CObject {
    CG_DECLARE_DYNAMIC(CGCommandLineInfo)

public:
    CGCommandLineInfo() = default;

    // A switch (its leading '-' or '/' already removed) or a plain argument,
    // then the last-argument step.
    virtual void ParseParam(const char* param, bool isSwitch, bool isLast);

    void ParseParamFlag(const char* param);
    void ParseParamNotFlag(const char* param);
    void ParseLast(bool isLast);

    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    int m_nShellCommand = CG_SHELL_NONE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};
