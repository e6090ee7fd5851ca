// The print-setup window's embedded preview: the framework's print preview
// view as a child of the window.
#include "ui/controls/printsetup/printsetup_preview.h"

#include "ui/framework/preview.h"
#include "ui/framework/view.h"

namespace {

// Keeps the view pointer and the window handle side by side, because the view object goes away
// together with its window and may do so without this class hearing of it. Access to the view
// therefore passes through Live().
class CPreviewPane final : public CPrintSetupPreview {
public:
    ~CPreviewPane() override { Close(); }

    bool Open(CGWnd* parent, CGView* view, HGLOBAL devNames, HGLOBAL devMode) override
    {
        Close();
        auto* preview = new CGPreviewView;  // deletes itself with its window
        if (!preview->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, parent, 0xE900, nullptr)) {
            delete preview;
            return false;
        }
        // Both members are set before OpenPreview runs, so the Close() on its failure path finds
        // the window to destroy.
        m_preview = preview;
        m_window = preview->m_hWnd;
        if (!preview->OpenPreview(view, devMode, devNames, 1)) {
            Close();
            return false;
        }
        return true;
    }

    void Close() override
    {
        if (Live())
            m_preview->ClosePreview();  // ends printing and destroys the window
        // Catches a window that outlived ClosePreview or whose view object no longer passes
        // Live(). The handle is tested again because ClosePreview normally has destroyed it by
        // now.
        if (m_window && IsWindow(m_window))
            ::DestroyWindow(m_window);
        m_preview = nullptr;
        m_window = nullptr;
    }

    HWND Window() const override { return Live() ? m_window : nullptr; }
    CGView* View() override { return Live() ? m_preview : nullptr; }
    unsigned LastPage() const override { return Live() ? static_cast<unsigned>(m_preview->GetLastPage()) : 0xFFFFu; }
    unsigned CurrentPage() const override { return Live() ? static_cast<unsigned>(m_preview->GetCurrentPage()) : 0; }
    void ShowPage(unsigned page) override
    {
        if (Live())
            m_preview->SetCurrentPage(static_cast<int32_t>(page), TRUE);
    }

private:
    // The order matters: IsLiveObject judges the bare pointer first, and only then is m_hWnd read
    // through it.
    bool Live() const { return m_preview && IsLiveObject(m_preview) && m_preview->m_hWnd; }

    CGPreviewView* m_preview = nullptr;
    HWND m_window = nullptr;
};

CPrintSetupPreview* MakePreviewPane()
{
    return new CPreviewPane;
}

}  // namespace

void InstallPrintSetupPreview()
{
    SetPrintSetupPreviewFactory(&MakePreviewPane);
}
