// The common dialogs of the framework (colours, files, fonts) as its own
// dialogs built from the window layer's standard controls; their records
// keep Win32's shape. DoModal answers IDOK (1) when the user confirmed and
// IDCANCEL (2) otherwise, also when the dialog cannot run. Paths use '/'.
#pragma once

#include "platform/gdi/wingdi.h"
#include "ui/framework/dialog.h"

#include <string>
#include <vector>

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_EXPLORER 0x00080000u
#define OFN_ENABLESIZING 0x00800000u

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u

#define CF_SCREENFONTS 0x00000001u
#define CF_PRINTERFONTS 0x00000002u
#define CF_SHOWHELP 0x00000004u
#define CF_ENABLEHOOK 0x00000008u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

struct CHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTA* lpLogFont;
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};

// The hook every common dialog of the framework carries.
UINT_PTR CommonDialogHook(HWND, UINT, WPARAM, LPARAM);

class CGCommonDialog : public CGDialog {
    CG_DECLARE_DYNAMIC(CGCommonDialog)

public:
    explicit CGCommonDialog(CGWnd* parent);

protected:
    // Runs the dialog from the template built here (owner handling as for
    // any modal dialog): 1 when it ended with IDOK, else 2.
    int RunBuiltDialog(const DialogTemplateBuilder& tmpl);
};

class CGColorDialog : public CGCommonDialog {
    CG_DECLARE_DYNCREATE(CGColorDialog)
    CG_DECLARE_MESSAGE_MAP()

public:
    CGColorDialog(COLORREF initial = 0, DWORD flags = 0, CGWnd* parent = nullptr);
    ~CGColorDialog() override;
    INT_PTR DoModal() override;
    // False accepts the colour chosen.
    virtual BOOL OnColorOK() { return FALSE; }
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // The sixteen custom colours every colour dialog of the process shares
    // (white at first).
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLORA m_cc{};

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    COLORREF Current() const;
    void ShowCurrent(COLORREF colour);
    void OnAddCustom();
    void OnCustomClicked(UINT id);
    void OnValueChanged();
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    HBRUSH m_brushes[17] = {};  // the sixteen custom cells and the preview
    int m_nextCustom = 0;
};

class CGFileDialog : public CGCommonDialog {
    CG_DECLARE_DYNCREATE(CGFileDialog)
    CG_DECLARE_MESSAGE_MAP()

public:
    CGFileDialog(BOOL open = TRUE, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                 DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                 CGWnd* parent = nullptr);
    ~CGFileDialog() override;
    INT_PTR DoModal() override;
    virtual UINT OnShareViolation(const char*) { return 0; }
    // True refuses the name.
    virtual BOOL OnFileNameOK() { return FALSE; }
    virtual void OnLBSelChangedNotify(UINT, UINT, UINT) {}
    virtual void OnInitDone();
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

    // The chosen path (while the dialog is open: the folder and the name
    // typed).
    CString GetPathName() const;
    // Of a multiple selection: the path at `position` (a position into the
    // file buffer; 0 means none) and the position of the next one, 0 after
    // the last.
    CString GetNextPathName(size_t& position) const;
    // A position for GetNextPathName: the start of the buffer.
    size_t GetStartPosition() const { return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? 1 : 0; }

    BOOL m_open = TRUE;
    OPENFILENAMEA m_ofn{};
    char m_fileBuffer[260] = {};
    char m_fileTitle[64] = {};
    CString m_filter;
    std::string m_filterList;  // descriptions and patterns, each ended by a NUL

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Fill();
    void OnListSelect();
    void OnListOpen();
    void OnTypeSelect();
    void Enter(const std::string& folder);
    // A typed or chosen name: a folder is entered (false), a file accepted.
    bool Accept(const std::string& name);
    std::string Pattern() const;
    std::string m_folder;
    std::string m_defaultExtension;
};

// The folder dialog: the folders of the current folder (no files), ".."
// to leave it, "/" and the home folder as roots; OK takes the folder shown.
class CGFolderDialog : public CGCommonDialog {
    CG_DECLARE_DYNCREATE(CGFolderDialog)
    CG_DECLARE_MESSAGE_MAP()

public:
    explicit CGFolderDialog(const char* initialFolder = nullptr, const char* title = nullptr, CGWnd* parent = nullptr);
    ~CGFolderDialog() override;
    INT_PTR DoModal() override;
    // The folder shown (while open) or chosen (after OK); no trailing '/'
    // apart from the root itself.
    const std::string& GetFolderPath() const { return m_folder; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Fill();
    void OnListOpen();
    void OnRoot();
    void OnHome();
    // Enters a folder; false when it is not one (nothing changes).
    bool Enter(const std::string& folder);
    std::string m_folder;
    std::string m_title;
};

// Runs the folder dialog in place of its window: IDOK with `folder` set, or
// IDCANCEL. Tests preset answers here; null restores the dialog window.
using CGFolderDialogRunner = int (*)(std::string& folder);
CGFolderDialogRunner SetFolderDialogRunner(CGFolderDialogRunner runner);
CGFolderDialogRunner GetFolderDialogRunner();

class CGFontDialog : public CGCommonDialog {
    CG_DECLARE_DYNCREATE(CGFontDialog)

public:
    CGFontDialog(const LOGFONTA* logFont = nullptr, DWORD flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT,
                 HDC printerDC = nullptr, CGWnd* parent = nullptr);
    INT_PTR DoModal() override;
    const LOGFONTA& GetLogFont() const { return m_lf; }

    CHOOSEFONTA m_cf{};
    LOGFONTA m_lf{};
    char m_style[64] = {};

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    LOGFONTA m_working{};
};
