// The frame every designer dialog shares: its template (the window only;
// the controls are made in code at fixed pixel places), its outer size
// centred over the application's main window, the bottom-row buttons with
// their standard captions and pictures, the fonts of labels and boxes, and
// the two-column key lists. DialogHost() is what a dialog needs of the
// program around it (the main window, the profile key, the connection and
// the lookup lists), so the same dialogs serve the designer, the extension
// library and the administration programs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/registry.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCComboBox;
class CCListBox;
class CCTextBox;
class CDatabase;

// One row of a lookup list of the program: the text shown and its code.
struct PickerEntry {
    CString text;
    CString code;
};

// The program's lookup list of the database's named views (spr_v000).
inline constexpr int kViewsList = 3;

class DesignerDialogHost {
public:
    virtual ~DesignerDialogHost() = default;
    // The window dialogs centre over; the thread application's main window
    // here.
    virtual HWND MainWindow();
    // The application's profile key (the caller closes it); null when the
    // program has none.
    virtual HKEY OpenProfileKey();
    // The program's connection; null here.
    virtual CDatabase* Connection() { return nullptr; }
    // A lookup list of the program (3 the named views, kViewsList, 4 the
    // dictionaries, 8 the report kinds); empty here.
    virtual std::vector<PickerEntry> PickerList(int kind);
    // The name of a stored report the user picks; false when none was
    // picked. Here it says that choosing is not available.
    virtual bool ChooseReport(CGWnd* parent, CString& name);
    // The application's concepts table (sprconcepts or
    // blankovar_concepts); "blankovar_concepts" here.
    virtual CString ConceptsTable() { return "blankovar_concepts"; }
};

// The host in force: the one set last, else the default above.
DesignerDialogHost& DialogHost();
// Sets the host (null: the default); answers the previous one.
DesignerDialogHost* SetDialogHost(DesignerDialogHost* host);

// Registers a designer dialog template once: the window only, "MS Sans
// Serif" 8. Resizable templates get a sizing frame and the maximise box.
void RegisterDesignerTemplate(UINT id, const char* title, bool resizable = false);

// The outer size, centred over the host's main window (the work area
// without one).
void PlaceDialog(HWND dialog, int width, int height);

// A font of the dialogs ("MS Sans Serif", kept for the process).
HFONT DialogFont(int points, bool bold = false);

// A push button of the bottom row or beside a list: caption, tooltip and
// picture (-1 none), at the rectangle given.
std::unique_ptr<CCButton> MakeDialogButton(CGWnd* owner, int id, const char* caption, const char* tip, int picture,
                                           int x, int y, int width, int height);
// A check box with its caption and tooltip.
std::unique_ptr<CCButton> MakeDialogCheckBox(CGWnd* owner, int id, const char* caption, const char* tip, int x, int y,
                                             int width, int height, bool checked);

// A radio button of `group`.
std::unique_ptr<CCButton> MakeDialogRadio(CGWnd* owner, int id, const char* caption, int group, int x, int y, int width,
                                          int height);
// A one-line text box 23 pixels high in the 8-point font; input mask "K"
// (the whole text selected when it takes the focus); `hint` shown while
// it is empty.
std::unique_ptr<CCTextBox> MakeDialogTextBox(CGWnd* owner, int id, int x, int y, int width, const char* hint = nullptr);
// A drop-down list; with `keyColumn` a second, hidden column holds each
// row's key.
std::unique_ptr<CCComboBox> MakeDialogCombo(CGWnd* owner, int id, int x, int y, int width, int height,
                                            bool keyColumn = false);
// A list with a vertical scroll bar and `widths.size()` columns of those
// widths (a width of 0 hides its column).
std::unique_ptr<CCListBox> MakeDialogList(CGWnd* owner, int id, int x, int y, int width, int height,
                                          const std::vector<int>& widths);
// Adds a row (with its key when the combo has a key column).
void AddComboRow(CCComboBox& combo, const char* text, const char* key = nullptr);
// The key of the selected row as a number; `fallback` without a selection.
int SelectedRowKey(const CCComboBox& combo, int fallback = -1);

// The standard buttons' captions, tooltips and pictures.
inline constexpr int kPictureOk = 38;
inline constexpr int kPictureCancel = 27;
inline constexpr int kPictureAdd = 29;
inline constexpr int kPictureChange = 3;
inline constexpr int kPictureDelete = 30;

// The number a list row's hidden key column holds: its item's place in the
// dialog's working array (-1 for added rows and fixed entries); `fallback`
// for a text that is no number.
int ParseRowKey(const char* key, int fallback = -1);
// Whether `key` names an element of an array of `count`.
inline bool KeyInArray(int key, size_t count)
{
    return key >= 0 && static_cast<size_t>(key) < count;
}

// A one-line label the dialog draws itself.
struct DialogLabel {
    CString text;
    RECT place{};
    int points = 8;
    bool bold = false;
    bool enabled = true;
    bool visible = true;
};
// Draws the labels; then, with `border`, the double etched border around
// the client area (style 6).
void DrawDialogLabels(CGWnd* dialog, HDC dc, const std::vector<DialogLabel>& labels, bool border);
