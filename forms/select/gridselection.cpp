// The selection window opened from a grid cell or from the grid's in-place
// editor: the cell's edit parameters become the window's, the window owns
// the cell font it was handed, and it deletes itself once destroyed.
#include "forms/select/gridselection.h"

#include "core/base/object.h"
#include "forms/grid/grideditparams.h"
#include "forms/select/selectwindow.h"
#include "platform/gdi/wingdi.h"

namespace {

class CGridSelectFromQuery : public CSelectFromQuery {
public:
    CGridSelectFromQuery(const SelectFromQueryParams& params, HFONT font) : CSelectFromQuery(params), m_font(font)
    {
        // Whoever ends the window destroys it; the object follows.
        m_selfDelete = false;
    }
    ~CGridSelectFromQuery() override
    {
        if (GetSafeHwnd()) {
            m_destroying = true;
            DestroyWindow();
        }
        if (m_font)
            ::DeleteObject(m_font);
    }

protected:
    void PostNcDestroy() override
    {
        CSelectFromQuery::PostNcDestroy();
        if (!m_destroying)
            delete this;
    }

private:
    HFONT m_font = nullptr;
    bool m_destroying = false;
};

CGWnd* OpenForGrid(const GridEditParams& params)
{
    SelectFromQueryParams p;
    p.owner = params.owner;
    p.dataSource = params.dataSource;
    p.formMetadata = params.formMetadata;
    p.evaluator = params.evaluator;
    p.screenRect = params.screenRect;
    HFONT font = params.hasFont ? ::CreateFontIndirectA(&params.font) : nullptr;
    p.font = font;
    p.sourceKind = static_cast<uint32_t>(params.sourceKind);
    // The window copies these texts before the parameters go.
    p.initialCode = params.initialCode.GetText();
    p.initialText = params.initialText.GetText();
    p.sourceText = params.sourceText.GetText();
    p.viewDescription = params.viewDescription.GetText();
    p.resultExpression = params.resultExpression.GetText();
    p.branchList = params.branchList.GetText();
    p.title = params.title.GetText();
    p.resultMessage = params.resultMessage;
    if (params.backColor != static_cast<COLORREF>(-1))
        p.backColor = params.backColor;
    p.ownerKeys = params.ownerKeys;
    p.mode = params.mode;
    p.showTitle = params.showTitle != 0;
    p.showButtons = params.showButtons != 0;
    p.imageList = params.imageList;
    p.buttonImageSet = params.buttonImageSet;
    p.acceptImage = params.acceptImage;
    p.cancelImage = params.cancelImage;
    auto* window = new CGridSelectFromQuery(p, font);
    if (!window->Open()) {
        // Nothing shown: a single row already chose, none cancelled, or the
        // kind has no view. The owner's answer may have destroyed the
        // window with its owner already.
        if (IsLiveObject(window))
            delete window;
        return nullptr;
    }
    return window;
}

void SearchForGrid(CGWnd* window, const char* text)
{
    if (auto* selection = dynamic_cast<CSelectFromQuery*>(window))
        selection->SearchText(text);
}

const bool g_gridSelectionInstalled = (InstallGridSelectionWindow(), true);

}  // namespace

void InstallGridSelectionWindow()
{
    GridSelectionWindowHooks hooks;
    hooks.open = OpenForGrid;
    hooks.search = SearchForGrid;
    SetGridSelectionWindowHooks(hooks);
}
