// The control list of a form. Every control of a form is one CFormControl
// entry: its description-level identity (type code, ClassID, ObjectName,
// a generated internal name), its automation object and the window or
// drawn object that realises it (labels, group boxes, images and
// separators have no window: the form or a layout window paints them).
// CFormControlsArray keeps the entries in tab order, answers lookups by
// name, internal name, window and point, moves the focus between tab
// stops, keeps the separators in two lists of their own, and recomputes
// each control's rectangle from its anchors when the reference size
// changes (formcontrols.cpp the entry, controlslist.cpp the list,
// anchors.cpp, taborder.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/ole/oleauto.h"
#include "ui/framework/wnd.h"

class CEvaluate;
class CForm;
class CFormControlsArray;
class CFormSeparator;
class CGroupBox;
class CImageCtrl;
class CObject;
class CStatic;
class CTabCtrl;
class CTagTextParser;
struct DescriptionRecord;

// Anchor flags of a control (the Anchor key's words, forms/vocabulary.h).
enum AnchorFlag : uint32_t {
    kAnchorFixedWidth = 0x1,
    kAnchorFixedLeft = 0x2,
    kAnchorAbsoluteWidth = 0x4,
    kAnchorAbsoluteLeft = 0x8,
    kAnchorRelativeWidth = 0x10,
    kAnchorRelativeLeft = 0x20,
    kAnchorFixedHeight = 0x40,
    kAnchorFixedTop = 0x80,
    kAnchorAbsoluteHeight = 0x100,
    kAnchorAbsoluteTop = 0x200,
    kAnchorRelativeHeight = 0x400,
    kAnchorRelativeTop = 0x800,
    // The width and height rules only: what separators are re-anchored by.
    kAnchorSizeRules = 0x555,
    kAnchorAll = 0xFFF,
};

// Whether a type code is drawn without a window of its own (label 5,
// group box 6, image 12, separator 13).
bool IsDrawnControlType(int32_t type);

// One item of a page of a page frame: what the page shows.
enum PageItemKind : int32_t {
    kPageItemWindow = 1,
    kPageItemLabel = 2,
    kPageItemGroupBox = 3,
    kPageItemImage = 4,
};
struct FormPageItem {
    int32_t kind = 0;
    CObject* object = nullptr;  // the control's window or drawn object; null once the control is dropped
    CString objectName;
    IDispatch* automation = nullptr;  // not held
    bool visible = true;
};
struct FormPage {
    int32_t pageId = 0;
    int32_t current = -1;  // index of the page's current item
    std::vector<FormPageItem> items;
};

class CFormControl {
public:
    CFormControl(CForm* form, CFormControlsArray* list, CEvaluate* evaluator, int32_t layout, const char* classId,
                 const char* objectName, int32_t type);
    // Deletes the window or drawn object (not a form's, type 14), then
    // releases the automation object.
    virtual ~CFormControl();
    CFormControl(const CFormControl&) = delete;
    CFormControl& operator=(const CFormControl&) = delete;

    // Asks the automation object (an IObject) to make the control; the
    // window or drawn object, or null.
    virtual CObject* CreateWindowObject(int32_t type, const char* branchList, IDispatch* object);
    // The automation object of the type code, the window object, the
    // description applied and (when the form has a window) the window
    // realised in its layout window.
    void CreateObjects(CForm* form, const char* description, const char* branchList);
    // Creates the window in `parent` (null: the form's layout window of
    // the entry's layout, else the form); drawn kinds only record their
    // host window. False without form window or window object, and for a
    // form (type 14).
    BOOL Realise(CForm* form, CGWnd* parent);
    // -1 keeps a value; the current rectangle is read back afterwards.
    // False for type 0 and without window object.
    BOOL SetRect(int left, int top, int width, int height, BOOL redraw, BOOL repaint);
    // Adds the move by dx, dy to the batch (drawn kinds move at once).
    BOOL DeferMove(int dx, int dy, HDWP* batch, BOOL redraw);
    void SetAnchors(const RECT& design, int referenceWidth, int referenceHeight, uint32_t flags, double left,
                    double top, double width, double height);
    // The rectangle for the new reference size; moves the control when
    // `move` is set and the rectangle changed. True.
    BOOL ApplyAnchors(int width, int height, uint32_t mask, BOOL move, BOOL repaint);
    // Drawn kinds paint themselves into the DC and leave the region.
    void DrawDrawnObject(HDC dc, HRGN region, COLORREF background);
    // A group box, or a label above layer 0, painted after the background
    // over what lies beneath it; nothing for other entries.
    void DrawOverlay(HDC dc, COLORREF background);
    void Invalidate(BOOL updateNow);
    // One description element for the control's own reader.
    void ApplyElement(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                      int end, CTagTextParser* reader);
    BOOL BeginDescription(int layer);
    BOOL EndDescription(int layer);

    // ---- the objects by kind ------------------------------------------
    CGWnd* GetWindow() const;  // null for drawn kinds
    CStatic* GetLabel() const;
    CGroupBox* GetGroupBox() const;
    CImageCtrl* GetImage() const;
    CFormSeparator* GetSeparator() const;
    CTabCtrl* GetPageFrame() const;
    CObject* GetObject() const { return m_window; }
    IDispatch* GetAutomationObject() const { return m_object; }
    // 0 when there is no window object.
    int32_t GetType() const { return m_window ? m_type : 0; }
    void SetVisible(BOOL visible);
    BOOL IsVisible() const;
    void SetEnabled(BOOL enabled);
    void SetCommandId(int id);
    // A window kind whose window exists.
    BOOL IsValidWindow() const;
    // The current rectangle of the control as it stands.
    RECT GetCurrentRect() const;

    // ---- pages of a page frame (type 8) ------------------------------
    // False when the page frame has no page of that id (pages are made by
    // AddPage).
    bool AddPageItem(int32_t pageId, const FormPageItem& item);
    void AddPage(int32_t pageId);
    FormPage* FindPage(int32_t pageId);
    // Null outside the list.
    FormPageItem* GetPageItem(int32_t pageId, int32_t index);
    // The item that shows the window becomes its page's current item.
    void SetCurrentPageItem(CGWnd* window);
    // Every item that shows the object loses it (the items stay).
    void DropPageItems(const CObject* object);
    void SetPageItemsVisible(const CObject* object, bool visible);

    // ---- state ---------------------------------------------------------
    CString m_classId;
    CString m_internalName;
    CString m_objectName;
    int32_t m_designLeft = 0;
    int32_t m_designTop = 0;
    int32_t m_designWidth = 0;
    int32_t m_designHeight = 0;
    int32_t m_referenceWidth = 0;
    int32_t m_referenceHeight = 0;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_anchor = 0;
    double m_koefLeft = 0;
    double m_koefWidth = 0;
    double m_koefTop = 0;
    double m_koefHeight = 0;
    int32_t m_tabIndex = 0;
    bool m_tabStop = true;
    bool m_pending = false;  // validation pending
    // A button's Cancel and Default keys: Esc and Ctrl+Enter press it.
    bool m_cancel = false;
    bool m_default = false;
    IDispatch* m_object = nullptr;  // one reference held
    CForm* m_form = nullptr;
    CFormControlsArray* m_list = nullptr;
    CEvaluate* m_evaluator = nullptr;
    int32_t m_layout = 0;  // -1 for separators
    int32_t m_type = 0;
    CObject* m_window = nullptr;    // owned
    std::vector<FormPage> m_pages;  // page frames only
};

class CFormControlsArray {
public:
    CFormControlsArray(CForm* form, const char* branchList, CEvaluate* evaluator);
    // Deletes every entry of the three lists.
    virtual ~CFormControlsArray();
    CFormControlsArray(const CFormControlsArray&) = delete;
    CFormControlsArray& operator=(const CFormControlsArray&) = delete;

    // A new entry with its objects, not inserted.
    virtual CFormControl* CreateEntry(CForm* form, int32_t layout, const char* classId, const char* objectName,
                                      int32_t type, const char* description, const char* branchList);
    // Made and inserted at the place of its TabIndex (separators go to
    // their list); null when it cannot be made.
    CFormControl* CreateControlEntry(int32_t type, int32_t layout, const char* classId, const char* objectName,
                                     int32_t tabIndex, bool tabStop);
    // The same with a description applied, then moved to its design
    // rectangle.
    CFormControl* CreateControlEntryWithDescription(int32_t type, int32_t layout, const char* description,
                                                    const char* classId, const char* objectName, int32_t tabIndex,
                                                    bool tabStop);
    CFormControl* CreateSeparatorEntry(const char* classId, const char* description = nullptr);
    // A separator to its list, any other entry at the place of its
    // TabIndex; the entry (null when there was no room).
    CFormControl* InsertEntry(CFormControl* entry);
    // The index for a new entry of that TabIndex (after every entry with
    // the same or a lower one), the later entries moved up; -1 when memory
    // runs out.
    int32_t InsertSlot(int32_t tabIndex);
    CFormControl* AddSeparator(CFormControl* entry);

    // ---- lookups (names compare without regard to case; null or empty
    // names and indexes outside the list give none) ---------------------
    CFormControl* FindByName(const char* objectName) const;
    CFormControl* FindByInternalName(const char* name) const;
    // List 0 horizontal, 1 vertical.
    CFormControl* FindSeparatorByInternalName(int32_t list, const char* name) const;
    int32_t IndexByName(const char* objectName) const;
    // The index of an entry of the list; -1 when it is not in it.
    int32_t IndexOf(const CFormControl* entry) const;
    CFormControl* FindByWindow(HWND window) const;
    CFormControl* FindByAutomationObject(IDispatch* object, CGWnd** window) const;
    // The first entry of the layout whose current rectangle holds the
    // point.
    CFormControl* HitTest(int32_t layout, int x, int y) const;
    CFormControl* GetAt(int32_t index) const;
    CFormControl* GetSeparator(int32_t list, int32_t index) const;
    CFormControl* GetCurrent() const;
    CFormControl* FindPending() const;
    int32_t GetCount() const { return m_count; }
    int32_t GetSeparatorCount(int32_t list) const;

    // ---- removal -------------------------------------------------------
    BOOL RemoveByInternalName(const char* name);
    BOOL RemoveByName(const char* objectName);

    // ---- focus ---------------------------------------------------------
    // |n| steps forward (n > 0) or backward; the index of the new current
    // entry, -1 when there is none (the current entry stays).
    int32_t MoveToNextTabStop(int32_t n);
    // Tab, Enter, Esc and the arrows; true when the key was consumed.
    BOOL HandleNavigationKey(WPARAM key, MSG* message);
    // A button of the form with a window is marked as the default one.
    bool HasDefaultButton() const;
    void SetCurrent(int32_t index);
    int32_t GetCurrentIndex() const { return m_current; }

    // ---- per layout (-1: the separators) --------------------------------
    void ReanchorLayout(int width, int height, int32_t layout, BOOL move);
    void DeferMoveLayout(int dx, int dy, int32_t layout, BOOL redraw);
    void InvalidateLayout(int32_t layout);
    void DrawLayout(HDC dc, int32_t layout, HRGN region, COLORREF background);
    // The labels of the layout above layer 0, once the rest is painted.
    void DrawLayoutOverlays(HDC dc, int32_t layout, COLORREF background);
    // Every page frame shows its current page.
    void RefreshPageFrames();
    BOOL SetControlVisible(const char* internalName, BOOL visible);

    CForm* GetForm() const { return m_form; }
    const CString& GetBranchList() const { return m_branchList; }
    void SetBranchList(const char* text) { m_branchList = text ? text : ""; }
    CEvaluate* GetEvaluator() const { return m_evaluator; }

private:
    bool Grow(std::vector<CFormControl*>& list, int32_t count);
    void RemoveAt(int32_t index);

    CForm* m_form = nullptr;
    std::vector<CFormControl*> m_entries;  // capacity grows 10 at a time; m_count used
    int32_t m_count = 0;
    std::vector<CFormControl*> m_separators[2];  // 0 horizontal, 1 vertical
    CString m_branchList;
    int32_t m_current = -1;
    int32_t m_currentTabIndex = -1;
    CEvaluate* m_evaluator = nullptr;
};
