// The tabs: adding, removing and moving them, their sizes and places, hit
// tests, and selection with the child items shown and hidden.
#include "ui/controls/tabctrl/tabctrl.h"

#include "core/text/textutil.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstring>

// Keeps the tabs as separately allocated records in one vector, whose order is the order on
// screen. Since m_selected and m_hot are indexes into it, a change of order has to reset them or
// find them again. A tab's size comes from MeasureTab, the strip's height from the tallest tab
// through UpdateStripHeight, and the rectangles inside a tab from LayoutTab. GetTabRect and
// HitTest add up the same widths, so painting and the mouse agree. The ways to select a tab end in
// SetCurSel, which swaps the child items and tells the derived control and the owner.
CG_IMPLEMENT_DYNCREATE(CTabCtrl, CGControl)

CTabCtrl::CTabCtrl()
{
    // The painting code reads these slots: 7 is the background and the selected tab, 1 the other
    // tabs, 8, 6 and 2 the captions of selected, hot and plain tabs, and 5 the base line.
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    m_colors.SetColor(1, static_cast<CGColorValue>(DarkenColor(window, 32)));
    m_colors.SetColor(2, 0);
    m_colors.SetColor(6, 0);
    m_colors.SetColor(8, 0);
    m_colors.SetColor(7, static_cast<CGColorValue>(window));
    m_colors.SetColor(5, static_cast<CGColorValue>(RGB(255, 255, 255)));
}

CTabCtrl::CTabCtrl(CGWnd* parent, UINT id) : CTabCtrl()
{
    CreateTabs(parent, id);
}

CTabCtrl::~CTabCtrl()
{
    // The lists are emptied before the window goes, so a message that arrives during its
    // destruction finds no tabs or buttons. The records release their automation objects, but the
    // controls they list are not deleted.
    SetButtonCount(0);
    m_tabs.clear();
    DestroyWindow();
}

BOOL CTabCtrl::CreateTabs(CGWnd* parent, UINT id)
{
    return Create(parent, 0x56010000u, id, nullptr, CG_WNDCLASS_WINDOW);
}

int CTabCtrl::OnCreate(CREATESTRUCTA* cs)
{
    EnableToolTips(TRUE);
    return CGControl::OnCreate(cs);
}

// ---- tabs -------------------------------------------------------------------------------------------

CTabRecord* CTabCtrl::FindTab(int id, int* index)
{
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->id == id) {
            if (index)
                *index = static_cast<int>(i);
            return m_tabs[i].get();
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

CTabRecord* CTabCtrl::GetTab(int index)
{
    return index >= 0 && index < GetTabCount() ? m_tabs[index].get() : nullptr;
}

bool CTabCtrl::AddTab(int id, const char* caption, const char* tooltip, int picturePosition, const char* closeTooltip,
                      int picture, bool hasClose, bool repaint, const char* key)
{
    if (FindTab(id))
        return true;
    if (id == 0) {
        // The search starts from 0, so ids 3 and 7 give 8 and an empty strip gives 1.
        for (const auto& t : m_tabs)
            id = std::max(id, static_cast<int>(t->id));
        ++id;
    }
    auto tab = std::make_unique<CTabRecord>();
    tab->id = id;
    tab->caption = caption ? caption : "";
    tab->tooltip = tooltip ? tooltip : "";
    tab->closeTooltip = closeTooltip ? closeTooltip : "";
    tab->key = key ? key : "";
    tab->picturePosition = std::clamp(picturePosition, 0, 8);
    tab->picture = picture;
    tab->pictureSet = m_pictureSet;
    tab->hasClose = hasClose;
    // The font has to be in the record before MeasureTab, which measures the caption with it.
    tab->font.CopyFrom(m_textFont);
    MeasureTab(*tab);
    m_tabs.push_back(std::move(tab));
    UpdateStripHeight();
    if (m_equalWidths)
        CalcTabWidth();
    if (repaint)
        Repaint();
    return true;
}

bool CTabCtrl::RemoveTab(int id, bool selectNext)
{
    int index = -1;
    if (!FindTab(id, &index))
        return false;
    // The items are hidden while the record still exists; the erase below destroys the record and
    // its item list.
    ShowItems(*m_tabs[index], false);
    m_tabs.erase(m_tabs.begin() + index);
    UpdateStripHeight();
    if (m_equalWidths)
        CalcTabWidth();
    // After the erase the old indexes may name another tab or none, so SetCurSel must not take
    // them for the previous tab. The tab that followed now has the removed one's index; when the
    // last of four goes, the minimum picks index 2.
    m_selected = -1;
    m_hot = -1;
    if (selectNext && !m_tabs.empty())
        SetCurSel(std::min(index, GetTabCount() - 1), true, true);
    Repaint();
    return true;
}

bool CTabCtrl::MoveTab(int id, int newIndex)
{
    int index = -1;
    if (!FindTab(id, &index) || newIndex < 0 || newIndex >= GetTabCount())
        return false;
    // The records stay at their addresses while the vector shifts their owners, so these pointers
    // can find the new indexes afterwards. A null pointer matches no record and leaves -1.
    const CTabRecord* selected = GetTab(m_selected);
    const CTabRecord* hot = GetTab(m_hot);
    auto tab = std::move(m_tabs[index]);
    m_tabs.erase(m_tabs.begin() + index);
    // The new index counts after the removal: moving A to 2 in A B C D gives B C A D.
    m_tabs.insert(m_tabs.begin() + newIndex, std::move(tab));
    m_selected = m_hot = -1;
    for (int i = 0; i < GetTabCount(); ++i) {
        if (m_tabs[i].get() == selected)
            m_selected = i;
        if (m_tabs[i].get() == hot)
            m_hot = i;
    }
    // A hit code carries a tab index, which may now belong to another tab.
    m_lastHit = 0;
    Repaint();
    return true;
}

bool CTabCtrl::AttachItem(int tabId, const CTabItem& item, bool applyNow)
{
    int index = -1;
    CTabRecord* tab = FindTab(tabId, &index);
    if (!tab || !item.control)
        return false;
    if (FindLinkedControl(tabId, item.control))
        return true;
    tab->items.push_back(item);
    if (applyNow)
        ShowItem(tab->items.back(), tab->selected);
    return true;
}

int CTabCtrl::FindPageControl(int tabId, const IUnknown* object) const
{
    for (const auto& tab : m_tabs)
        if (tab->id == tabId) {
            // Entries whose control is null are passed over but still counted, so the result is a
            // true index into the tab's items.
            for (size_t i = 0; i < tab->items.size(); ++i)
                if (tab->items[i].control && object && tab->items[i].Object() == object)
                    return static_cast<int>(i);
            return -1;
        }
    return -1;
}

int CTabCtrl::FindPageControl(int tabId, const char* name) const
{
    for (const auto& tab : m_tabs)
        if (tab->id == tabId) {
            for (size_t i = 0; i < tab->items.size(); ++i)
                if (tab->items[i].control && name && SameTextNoCase(tab->items[i].name.GetText(), name))
                    return static_cast<int>(i);
            return -1;
        }
    return -1;
}

int CTabCtrl::GetTabPosition(int id)
{
    int position = 0;
    for (const auto& tab : m_tabs) {
        if (tab->id == id)
            return tab->visible ? position + 1 : -1;
        if (tab->visible)
            ++position;
    }
    return 0;
}

bool CTabCtrl::MoveTabToPosition(int id, int position)
{
    if (position < 0 || position >= GetTabCount() || !FindTab(id))
        return false;
    // The walk counts visible tabs but yields an index over all tabs. With A, a hidden B and C,
    // position 1 skips A and stops at index 1, in front of B.
    int index = 0;
    for (int skipped = 0; index < GetTabCount() && skipped < position; ++index)
        if (m_tabs[static_cast<size_t>(index)]->visible)
            ++skipped;
    return MoveTab(id, std::min(index, GetTabCount() - 1));
}

bool CTabCtrl::ActivatePage(int id)
{
    int index = -1;
    if (!FindTab(id, &index))
        return false;
    return SetCurSel(index);
}

void CTabCtrl::SetTabWidth(int id, int width)
{
    CTabRecord* tab = FindTab(id);
    if (!tab || m_equalWidths)
        return;
    // The strip width is raised to 30 when needed, because std::clamp requires a lower bound not
    // above the upper one.
    const int strip = std::max(30, static_cast<int>(GetClientSize().cx));
    tab->width = std::clamp(width, 30, strip);
}

void CTabCtrl::SetJustified(bool on)
{
    // Turning this off measures the tabs again, which also drops widths set earlier through
    // SetTabWidth.
    m_equalWidths = on;
    if (on)
        CalcTabWidth();
    else
        for (auto& tab : m_tabs)
            MeasureTab(*tab);
    Repaint();
}

// The result points into the tab's item vector, so it must not be kept across an AttachItem to
// that tab, which may move the entries.
const CTabItem* CTabCtrl::FindLinkedControl(int tabId, const void* control) const
{
    for (const auto& tab : m_tabs)
        if (tab->id == tabId) {
            for (const CTabItem& item : tab->items)
                if (item.control == control)
                    return &item;
            return nullptr;
        }
    return nullptr;
}

void CTabCtrl::RefreshItems()
{
    for (int i = 0; i < GetTabCount(); ++i)
        ShowItems(*m_tabs[static_cast<size_t>(i)], i == m_selected && m_tabs[static_cast<size_t>(i)]->selected);
}

void CTabCtrl::ShowItems(CTabRecord& tab, bool show)
{
    for (CTabItem& item : tab.items)
        ShowItem(item, show);
}

void CTabCtrl::ShowItem(CTabItem& item, bool show)
{
    if (!item.control)
        return;  // removed from the page
    const bool on = show && item.visible;
    // The control is an untyped pointer and the kind alone decides the cast, so an entry's kind
    // must match the object it was made with.
    switch (item.kind) {
    case CTabItem::kWindow: {
        auto* wnd = static_cast<CGWnd*>(item.control);
        if (IsLiveObject(wnd) && wnd->m_hWnd)
            ShowWindow(wnd->m_hWnd, on ? SW_SHOW : SW_HIDE);
        break;
    }
    case CTabItem::kLabel: {
        auto* label = static_cast<CStatic*>(item.control);
        label->Invalidate(false);
        label->SetVisible(on);
        label->Invalidate(false);
        break;
    }
    case CTabItem::kGroupBox: {
        auto* group = static_cast<CGroupBox*>(item.control);
        group->Invalidate(false);
        group->SetVisible(on);
        group->Invalidate(false);
        break;
    }
    case CTabItem::kPicture: {
        auto* picture = static_cast<CImageCtrl*>(item.control);
        picture->Invalidate(false);
        picture->SetVisible(on);
        picture->Invalidate(false);
        break;
    }
    default: break;
    }
}

void CTabCtrl::SetButtonCount(int n)
{
    m_buttonCount = std::max(0, n);
    // The hot index could lie beyond the new count.
    m_hotButton = -1;
}

// ---- sizes and places ----------------------------------------------------------------------------

void CTabCtrl::MeasureTab(CTabRecord& tab)
{
    // An empty caption is measured as one space, which gives the tab the height of a text line
    // while its text width stays 0.
    const SIZE text =
        MeasureTextWithFont(&tab.font.m_logFont, nullptr, tab.caption.IsEmpty() ? " " : tab.caption.GetText());
    int w = tab.caption.IsEmpty() ? 0 : text.cx;
    int h = text.cy;
    tab.textHeight = text.cy;
    if (tab.picture >= 0) {
        const int p = tab.picturePosition;
        w += m_pictureWidth + ((p == 1 || p == 2 || p >= 5) ? 6 : 0);
        h = p <= 2 ? std::max(h, m_pictureHeight) : text.cy + m_pictureHeight;
    }
    if (tab.hasClose) {
        w += kCloseSize + 10;
        h = std::max(h, kCloseSize);
    }
    // Six pixels of margin go on each side. A caption 40 wide with a picture of 17 at its left and
    // a close button gives 40 + 23 + 28 + 12 = 103.
    tab.width = w + 12;
    tab.height = h + 12;
    LayoutTab(tab);
}

void CTabCtrl::LayoutTab(CTabRecord& tab) const
{
    // The rectangles are relative to the tab's own corner, and W leaves out the close button's
    // room. For the tab of 103 W is 75, so in position 1 the picture starts at 6 and the text runs
    // from 29 to 69, just the 40 it needs.
    const int W = tab.width - (tab.hasClose ? kCloseSize + 10 : 0);
    // A tab just measured can be taller than the strip, whose height is updated later.
    const int H = std::max(m_stripHeight, static_cast<int>(tab.height));
    const int th = tab.textHeight;
    const int tw = std::max(0, static_cast<int>(tab.width) - 12 - (tab.hasClose ? kCloseSize + 10 : 0) -
                                   (tab.picture >= 0 ? m_pictureWidth : 0));
    if (tab.picture < 0) {
        tab.pictureRect = RECT{};
        tab.textRect = RECT{6, (H - th) / 2, W - 6, (H - th) / 2 + th};
        return;
    }
    const int pw = m_pictureWidth, ph = m_pictureHeight;
    int px = 6, py = (H - ph) / 2;
    RECT text{6, (H - th) / 2, W - 6, (H - th) / 2 + th};
    switch (tab.picturePosition) {
    case 0:
        px = (W - pw) / 2;
        py = (H - ph - th) / 2;
        text = RECT{6, py + ph, W - 6, py + ph + th};
        break;
    case 1: text.left = px + pw + 6; break;
    case 2:
        px = W - 6 - pw;
        text.right = px - 6;
        break;
    case 3:
        px = (W - pw) / 2, py = 6;
        text = RECT{6, py + ph, W - 6, py + ph + th};
        break;
    case 4:
        px = (W - pw) / 2, py = H - 6 - ph;
        text = RECT{6, py - th, W - 6, py};
        break;
    case 5:
        py = 6;
        text = RECT{px + pw + 6, 6, W - 6, 6 + th};
        break;
    case 6:
        py = H - 6 - ph;
        text = RECT{px + pw + 6, py + (ph - th) / 2, W - 6, py + (ph - th) / 2 + th};
        break;
    case 7:
    case 8:
        px = W - 6 - pw;
        py = tab.picturePosition == 7 ? 6 : H - 6 - ph;
        text = RECT{px - 6 - tw, py + (ph - th) / 2, px - 6, py + (ph - th) / 2 + th};
        break;
    default: break;
    }
    tab.pictureRect = RECT{px, py, px + pw, py + ph};
    tab.textRect = text;
}

void CTabCtrl::UpdateStripHeight()
{
    m_stripHeight = 0;
    for (const auto& t : m_tabs)
        m_stripHeight = std::max(m_stripHeight, static_cast<int>(t->height));
    // The layouts centre on the strip height, so a change in one tab's height moves the contents
    // of the others.
    for (auto& t : m_tabs)
        LayoutTab(*t);
}

void CTabCtrl::CalcTabWidth()
{
    int visible = 0;
    for (const auto& t : m_tabs)
        visible += t->visible ? 1 : 0;
    if (visible == 0)
        return;
    // A client width of 400 with one button leaves 378 before the button area, and four visible
    // tabs get 372 / 4 = 93 each. With many tabs the minimum of 30 wins and the strip runs past
    // the buttons.
    const int width = std::max(30, (ButtonAreaLeft() - 6) / visible);
    for (auto& t : m_tabs)
        t->width = width;
}

int CTabCtrl::ButtonAreaLeft() const
{
    // This is the left edge of the last button, since buttons are numbered from the right end at a
    // pitch of 18.
    return m_clientSize.cx - 18 * m_buttonCount - 4;
}

RECT CTabCtrl::GetButtonRect(int button) const
{
    const int w = m_clientSize.cx;
    return RECT{w - 18 * button - 22, (m_stripHeight - kButtonSize) / 2, w - 18 * button - 6,
                (m_stripHeight + kButtonSize) / 2};
}

bool CTabCtrl::GetTabRect(int index, RECT* rect) const
{
    if (index < 0 || index >= GetTabCount() || !m_tabs[index]->visible)
        return false;
    int x = 0;
    for (int i = 0; i < index; ++i)
        if (m_tabs[i]->visible)
            x += m_tabs[i]->width;
    const int top = m_placement == 0 ? 2 : 3;
    // The right edge is cut at the button area, so a tab that starts beyond it gets a rectangle
    // with right below left; callers have to test the width.
    RECT r{x, top, std::min(x + static_cast<int>(m_tabs[index]->width), ButtonAreaLeft()), top + m_stripHeight};
    if (rect)
        *rect = r;
    return true;
}

bool CTabCtrl::IsFullyVisible(int index) const
{
    RECT r{};
    if (!GetTabRect(index, &r))
        return false;
    // The full width is used here because the rectangle from GetTabRect is already cut off.
    return r.left + m_tabs[index]->width <= ButtonAreaLeft();
}

int CTabCtrl::HitTest(int x, int y)
{
    if (m_buttonCount > 0 && x >= ButtonAreaLeft()) {
        for (int b = 0; b < m_buttonCount; ++b) {
            const RECT r = GetButtonRect(b);
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                return kHitButton | (b << 8);
        }
        return kHitNone;
    }
    // While the mouse is captured the height is ignored, so a drag that leaves the strip
    // vertically still finds the tab under x.
    if ((y < 2 || y > m_stripHeight + 2) && GetCapture() != m_hWnd)
        return kHitNone;
    int sum = 0;
    for (int i = 0; i < GetTabCount(); ++i) {
        const CTabRecord& t = *m_tabs[i];
        if (!t.visible)
            continue;
        const int left = sum;
        sum += t.width;
        // A point on the shared edge belongs to the left tab: with widths of 93, x = 93 still hits
        // the first.
        if (sum < x)
            continue;
        if (t.picture >= 0 && x < left + t.pictureRect.right)
            return kHitPicture | (i << 8);
        // The zone starts 24 pixels before the tab's right edge, where DrawTab puts the button. A
        // hit on tab 2 returns 3 + 2 * 256 = 515.
        if (t.hasClose && x > left + t.width - kCloseSize - 6)
            return kHitClose | (i << 8);
        return kHitCaption | (i << 8);
    }
    return kHitEmpty;
}

// ---- selection ---------------------------------------------------------------------------------------

bool CTabCtrl::OnTabContextMenu(int)
{
    return false;
}

bool CTabCtrl::OnTabChanging(int, bool)
{
    return true;
}

// An override that returns true keeps SetCurSel from notifying the owner.
bool CTabCtrl::OnTabChanged(int)
{
    return false;
}

void CTabCtrl::CloseTab(int tabId)
{
    RemoveTab(tabId);
}

bool CTabCtrl::SetCurSel(int index, bool select, bool withoutAsking)
{
    CTabRecord* wanted = GetTab(index);
    if (index == m_selected && wanted && wanted->selected == select)
        return true;
    // An index outside the list is not asked about; it clears the selection.
    if (!withoutAsking && wanted && !OnTabChanging(wanted->id, true))
        return false;
    if (CTabRecord* old = GetTab(m_selected)) {
        if (select)
            old->selected = false;
        ShowItems(*old, false);
    }
    m_selected = wanted ? index : -1;
    if (wanted) {
        wanted->selected = select;
        ShowItems(*wanted, select);
    }
    Repaint();
    // The handler may destroy this control, so the object is checked before its members are used
    // again.
    if (!OnTabChanged(wanted ? wanted->id : -1) && IsLiveObject(this))
        NotifyOwner(m_selected);
    return true;
}

bool CTabCtrl::SelectFromList(int index)
{
    CTabRecord* tab = GetTab(index);
    // The question comes before any move, so a refusal leaves the order as it was, and SetCurSel
    // is then told not to ask again.
    if (!tab || !OnTabChanging(tab->id, true))
        return false;
    if (!IsFullyVisible(index)) {
        MoveTab(tab->id, 0);
        for (auto& t : m_tabs)
            t->selected = t->hot = false;
        m_selected = -1;
        return SetCurSel(0, true, true);
    }
    return SetCurSel(index, true, true);
}

bool CTabCtrl::PickTab(int index)
{
    CTabRecord* tab = GetTab(index);
    if (!tab || !OnTabChanging(tab->id, true))
        return false;
    SetCurSel(index, true, true);
    if (CTabRecord* old = GetTab(m_hot))
        old->hot = false;
    m_hot = index;
    tab->hot = true;
    tab->closeHot = false;
    return true;
}

void CTabCtrl::Repaint()
{
    // Tabs can be added and changed before the window is created.
    if (m_hWnd)
        Invalidate(FALSE);
}
