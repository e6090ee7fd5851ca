// CForm: the window of a form. It owns the form's control list
// (formcontrols.h) and layout (layout.h), reads its description (the
// element handler below, form_reader.cpp), creates its window with a frame
// of its own or the system's (form_frame.cpp), runs modally, turns window
// messages into form events and keeps the focus rules (EVENT_WHEN on
// entering a control, EVENT_VALID on leaving it).
//
// Where the code lives: construction, the description reader and the
// loads (form.cpp, form_reader.cpp); controls by internal name
// (form_controls.cpp); creation, the modal run, the message table, focus
// and host messages (form_window.cpp and the files beside it); the frame,
// caption buttons and separator dragging (form_frame.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "forms/elements.h"
#include "forms/vocabulary.h"
#include "ui/framework/view.h"

class CDataSource;
class CEvaluate;
class CFormControl;
class CFormControlsArray;
class CFormLayout;
class CFormLayoutWindow;
class CMetaData;
class CTagTextParser;

// The state of reading one description (BeginDescription makes it,
// EndDescription discards it).
struct DescriptionParseState {
    bool inControlDescription = false;
    int32_t level = 0;                // 0 form, 2 inside FormControl, 3 inside its ObjectDefinition
    CFormControl* current = nullptr;  // the entry FormControlDescription delegates to
    bool currentInserted = false;     // the current entry is in the list already
    int32_t type = 0;
    CString classId;
    CString objectName;
    int32_t left = -1;
    int32_t top = -1;
    int32_t width = -1;
    int32_t height = -1;
    int32_t layout = 0;
    int32_t tabIndex = 0;
    bool tabStop = true;
    int32_t visible = -1;  // -1 not given, else 0 or 1
    int32_t enabled = -1;
    int32_t commandId = -1;
    uint32_t anchor = 0;
    double anchorKoefLeft = 0;
    double anchorKoefWidth = 0;
    double anchorKoefTop = 0;
    double anchorKoefHeight = 0;
    CString page;
    int32_t pageId = -1;
    // The shared element readers' states and the common keys' record.
    MemberState members;
    MenuState menu;
    DescriptionRecord record;
    int32_t layer = 0;  // the description's position in the chain

    // The values of one FormControl back to their defaults (everything but
    // the in-control-description flag and the element readers' states).
    void ResetControl();
};

// Values of the separator drag (form_frame.cpp).
struct SeparatorDragState {
    int32_t state = 0;        // 0 idle, 1 dragging
    int32_t orientation = 0;  // 1 vertical, 0 horizontal
    int32_t index = -1;       // in the separator list of that orientation
    int32_t start = 0;        // x (vertical) or y (horizontal) at the start
    int32_t current = 0;
    RECT bounds{};  // the client area at the start
    RECT track{};   // where the tracking bar is drawn
};

// The form's own frame (form_frame.cpp).
struct FormFrameMetrics {
    int32_t caption = 0;  // caption height
    int32_t frameX = 0;
    int32_t frameY = 0;
};

// Private messages of the host.
#define FORM_SETHOSTNUMBER (WM_USER + 161)
#define FORM_GETHOSTNUMBER (WM_USER + 162)
#define FORM_GETMAXBUTTON (WM_USER + 163)
#define FORM_GETMINBUTTON (WM_USER + 164)
#define FORM_GETONTOP (WM_USER + 165)
#define FORM_GETLEFT (WM_USER + 166)
#define FORM_GETTOP (WM_USER + 167)
#define FORM_GETHEIGHT (WM_USER + 168)
#define FORM_GETWIDTH (WM_USER + 169)
#define FORM_SETACTIVELOOK (WM_USER + 170)
#define FORM_SHOWNOACTIVATE (WM_USER + 171)
#define FORM_SETEXTERNALFRAME (WM_USER + 172)
#define FORM_GETEXTERNALFRAME (WM_USER + 173)
#define FORM_SETHOSTTEXT (WM_USER + 174)
#define FORM_GETHOSTTEXT (WM_USER + 175)
#define FORM_GETHOSTTEXTLENGTH (WM_USER + 176)
#define FORM_COMPAREHOSTTEXT (WM_USER + 177)
#define FORM_BARCODE (WM_USER + 178)

class CForm;
// Lets the form's own automation object go (the object forgets the form).
void ReleaseFormObject(CForm* form);

class CForm : public CGView {
    CG_DECLARE_DYNAMIC(CForm)
    CG_DECLARE_MESSAGE_MAP()

public:
    // A null data source is the metadata's. The form gets a generated
    // unique name, the data source's branch code as its branch list, and
    // its control list and layout.
    CForm(CDataSource* source, CMetaData* metadata, CEvaluate* evaluator);
    // Destroys a window that still exists (its owner notified with
    // CGN_DESTROYING first), then the layout and the control list.
    ~CForm() override;
    CForm(const CForm&) = delete;
    CForm& operator=(const CForm&) = delete;

    // ---- the operations a form adds (in this order) ---------------------
    // Remembers the parent object (the owner object too when the form has
    // none) and creates the window with the parent's window.
    virtual BOOL CreateWithParentObject(CGWnd* parent, const char* branchList, const char* description, UINT id,
                                        DWORD style, DWORD exStyle, const CEvalValue* initParams);
    virtual BOOL CreateFormWindow(CGWnd* parent, const char* branchList, const char* description, UINT id, DWORD style,
                                  DWORD exStyle, const CEvalValue* initParams);
    // The object id of the row whose identity column holds `identity`,
    // then LoadByObjectId; false with error -1 and the data source's text
    // when the query fails or finds no row.
    virtual BOOL LoadByIdentity(CGWnd* parent, const char* branchList, int32_t identity, const char* name);
    // Applies the description chain of the object id, root-most first;
    // false without metadata, with a blank object id or an empty chain.
    virtual BOOL LoadByObjectId(CGWnd* parent, const char* branchList, const char* objectId, const char* name);
    // The modal run (-1 without a window); the modal result.
    virtual int Run(BOOL destroyAfterwards);
    // The layout window of a layout index, or null.
    virtual CFormLayoutWindow* GetLayoutWindow(int32_t index);

    // ---- window-base operations the form overrides ----------------------
    BOOL BeginDescription(int layer) override;
    BOOL EndDescription(int layer) override;
    // BeginDescription, the text through the tag-text parser with
    // ReadDescriptionElement per element, EndDescription (skipped when the
    // text is malformed); false for a malformed text.
    BOOL ApplyDescription(const char* text, int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;
    BOOL IsForm() const override { return TRUE; }
    BOOL MoveFocusToControl(CGWnd* control) override;
    void ReportControlRect(const char* name, int left, int top, int width, int height) override;
    void StoreControlDesignValue(const char* name, int which, int value) override;
    void SetControlAnchor(const char* name, int flags, const double* factors, const RECT& rect) override;
    int GetControlAnchor(const char* name) const override;
    const char* DrawnItemName(const CObject* item) const override;
    BOOL AllowControlFocus(CGWnd* control, HWND from) override;
    BOOL AllowControlFocusLeave(CGWnd* control, HWND to) override;

    // ---- the description (form_reader.cpp) ------------------------------
    // One element start (end 0), attribute or element end (end 1, the
    // element's text as value) of a description.
    void ReadDescriptionElement(const char* owner, int kind, const char* key, const char* value, int end,
                                CTagTextParser* reader, int layer);
    DescriptionParseState* GetParseState() const { return m_parse; }
    // The control step at the end of a FormControl: the entry made,
    // found or moved, its values and anchors applied, its page item added.
    void RunControlStep();
    // The error state of the form (its automation object's too): code and
    // text; the parser's text of the last malformed description.
    void SetFormError(int32_t code, const char* text);
    int32_t GetErrorCode() const { return m_errorCode; }
    const CString& GetErrorText() const { return m_errorText; }
    const CString& GetDescriptionError() const { return m_descriptionError; }

    // ---- running it -----------------------------------------------------
    // Makes the automation object, creates the window with the parent
    // object, shows it, runs it modally (destroying the window after) and
    // reads the dynamic property `property` into *value when both are
    // given. The modal result.
    int ShowModalAndGetProperty(const char* description, DWORD style, DWORD exStyle, UINT id, CGWnd* parent,
                                const char* property, CEvalValue* value);
    // The form's automation object, held with one reference; false when it
    // cannot be made.
    BOOL CreateAutomationObject();

    // ---- focus ------------------------------------------------------------
    BOOL CanLeaveControl(CGWnd* window);
    BOOL CanEnterControl(CGWnd* window);
    BOOL SetFocusToWindow(CGWnd* window);
    void RestoreFocus(CGWnd* window);
    void FocusFirstControlOfPage(CGWnd* pageFrame, int32_t page);
    // Every page frame records the window as the current item of its
    // current page when that page holds it.
    void UpdatePageItems(CGWnd* window);
    void FireBarcodeEvent(const char* text);

    // ---- controls by internal name (form_controls.cpp) -------------------
    // -1 keeps a value; redraws unless the form's redrawing is suspended.
    BOOL SetControlRect(const char* internalName, int left, int top, int width, int height);
    BOOL SetControlLeft(const char* internalName, int value);
    BOOL SetControlTop(const char* internalName, int value);
    BOOL SetControlWidth(const char* internalName, int value);
    BOOL SetControlHeight(const char* internalName, int value);
    // The anchors with the size of the control's layout window as the
    // reference size (its window size when it has a window, else its
    // description size).
    BOOL SetControlAnchors(const char* internalName, uint32_t flags, double left, double top, double width,
                           double height);
    BOOL SetControlVisible(const char* internalName, BOOL visible) override;
    // The same four moves for separators (list 0 horizontal, 1 vertical).
    BOOL SetSeparatorLeft(int32_t list, const char* internalName, int value);
    BOOL SetSeparatorTop(int32_t list, const char* internalName, int value);
    BOOL SetSeparatorWidth(int32_t list, const char* internalName, int value);
    BOOL SetSeparatorHeight(int32_t list, const char* internalName, int value);
    // The width and height the control list takes as the form's size for
    // anchors: the description's Width and Height.
    int GetDescriptionWidth() const { return m_designWidth; }
    int GetDescriptionHeight() const { return m_designHeight; }

    // ---- frame, caption buttons, separators (form_frame.cpp) ------------
    FormFrameMetrics GetFrameMetrics() const;
    // Part 0 image, 1 minimise, 2 maximise, 3 close; window coordinates.
    RECT GetCaptionButtonRect(int part) const;
    void ResetCaptionButtons();
    void DrawCaption(HDC dc, const RECT& caption);
    void PaintActiveFrame();
    void PaintInactiveFrame();
    LRESULT HitTestFrame(int screenX, int screenY);
    void SetFullWindowRegion();
    void SetExternalFrame(BOOL on);
    void MaximiseByPlacement();
    void RestoreByPlacement();
    void ReleaseCaptionButton(int x, int y);
    // -1 when no separator holds the client point.
    int32_t HitTestSeparator(int x, int y, int32_t* orientation);
    void DrawDragLine();
    BOOL BeginSeparatorDrag(int32_t orientation, int32_t index);
    void EndSeparatorDrag(BOOL apply);
    // -1 stands for the current client width or height.
    void LayoutSeparators(int width, int height);
    BOOL LayoutOnCreate();
    void RedrawLayoutWindows();
    // The entry under a point of the client area, or null.
    CFormControl* ControlFromPoint(int x, int y);
    BOOL EnsureControlVisible(CFormControl* entry, int code);
    // The form's activation look (frame painting; WM_USER+170).
    void SetActiveLook(BOOL active);

    // ---- accessors ---------------------------------------------------------
    CFormControlsArray* GetControls() const { return m_controls; }
    CFormLayout* GetLayout() const { return m_layout; }
    CDataSource* GetDataSource() const { return m_dataSource; }
    CGWnd* GetParentObject() const { return m_parentObject; }
    BOOL IsClosed() const { return m_closed; }
    // The control list's lookups.
    CFormControl* FindControl(const char* objectName) const;

    // ---- the window's messages (form_window.cpp, form_frame.cpp) --------
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;
    void OnDestroy() override;
    void OnNcDestroy() override;
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnActivate(UINT state, HWND other, BOOL minimized) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnPaint() override;
    void OnSizing(UINT edge, RECT* rect) override;
    LRESULT OnNcCalcSize(BOOL calcValid, LPARAM lParam) override;
    LRESULT OnNcHitTest(UINT x, UINT y) override;
    void OnNcPaint(HRGN region) override;
    BOOL OnNcActivate(BOOL active) override;
    void OnNcMouseMove(UINT hit, int x, int y) override;
    void OnNcLButtonDown(UINT hit, int x, int y) override;
    void OnNcLButtonDblClk(UINT hit, int x, int y) override;
    BOOL OnSetCursor(HWND wnd, UINT hit, UINT message) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnCaptureChanged(HWND wnd) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DWORD OnDragOver(void* dataObject, DWORD keys, POINT pt) override;
    BOOL OnDrop(void* dataObject, DWORD effect, POINT pt) override;

    // ---- state (the window base's members are CGWnd's) -------------------
    CDataSource* m_dataSource = nullptr;       // not owned
    IDispatch* m_formObject = nullptr;         // the form's own automation object; one reference held
    BOOL m_formObjectBorrowed = FALSE;         // the object owns the form: m_formObject holds no reference
    std::vector<CEvalValue> m_initArguments;   // EVENT_INIT's parameters of the next creation (createform)
    CFormControlsArray* m_controls = nullptr;  // owned
    CFormLayout* m_layout = nullptr;           // owned
    DescriptionParseState* m_parse = nullptr;  // owned while a description is read
    CGWnd* m_parentObject = nullptr;           // the modal owner's window object; not owned
    HICON m_icon = nullptr;
    BOOL m_autoCenter = TRUE;
    BOOL m_moveable = TRUE;
    BOOL m_closable = FALSE;
    BOOL m_sizable = FALSE;
    BOOL m_thickFrame = FALSE;
    BOOL m_titlebar = FALSE;
    BOOL m_border = FALSE;
    BOOL m_maxButton = FALSE;
    BOOL m_minButton = FALSE;
    BOOL m_onTop = FALSE;
    BOOL m_keyPreview = FALSE;
    BOOL m_ownDataEnvironment = FALSE;  // OwnDataEnvironment: an evaluator of the object's own
    BOOL m_allowDragAndDrop = FALSE;    // AllowDragAndDrop; after creation, whether the registration worked
    BOOL m_systemFrame = FALSE;
    BOOL m_externalFrame = FALSE;
    BOOL m_active = FALSE;
    BOOL m_disabledLook = FALSE;  // created with WS_DISABLED: the frame's disabled colours
    BOOL m_validating = FALSE;
    BOOL m_closed = FALSE;
    BOOL m_closeHover = FALSE;
    BOOL m_maxHover = FALSE;
    BOOL m_minHover = FALSE;
    BOOL m_closePressed = FALSE;
    BOOL m_maxPressed = FALSE;
    BOOL m_minPressed = FALSE;
    // The caption's picture (ImageSet or ImageSetName and ImageNumber of
    // the form's description): the image of the set; -1 none. The style is
    // the key colour it is drawn with (-2: the picture's bottom-left pixel
    // is transparent; CGImageList::DrawImage).
    int32_t m_captionImage = -1;
    int32_t m_captionImageSet = -1;
    int32_t m_captionImageStyle = -2;
    SeparatorDragState m_drag;
    DWORD m_modalFlags = CGMLF_SHOWONIDLE;
    int32_t m_hostNumber = 0;
    CString m_hostText;
    HWND m_savedOwner = nullptr;  // the top-level window disabled during the modal run
    int32_t m_designLeft = 0;     // the description's Left, Top, Width, Height
    int32_t m_designTop = 0;
    int32_t m_designWidth = 0;
    int32_t m_designHeight = 0;
    int32_t m_errorCode = 0;
    CString m_errorText;
    CString m_descriptionError;  // the parser's text of the last malformed description
};
