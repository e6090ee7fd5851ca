// The selection box of forms: a text box with a select button and a clear
// button at its right end. The select button opens the chooser of the
// box's select type; the box keeps what was chosen as a code and a name
// (or lists of them when several may be chosen) and shows the name. Text
// typed into it is resolved when the focus leaves it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "forms/controls/controlkeys.h"
#include "forms/controls/textboxform.h"

class CCListBox;
class CDataCursor;
class CEvaluate;
class CGImageList;
class CMetaData;
class CTreeCtrl;

// Select types: what the select button opens.
enum SelectBoxType : int32_t {
    kSelectBoxNone = 0,
    kSelectBoxSource = 1,
    kSelectBoxCustom = 2,
    kSelectBoxLogical = 3,
    kSelectBoxDate = 4,
    kSelectBoxDateTime = 5,
    kSelectBoxFile = 6,
    kSelectBoxFolder = 7,
    kSelectBoxImage = 8,
};

// The commands the box takes as WM_COMMAND: clear, and open the selection.
constexpr int kSelectBoxClear = 0x100;
constexpr int kSelectBoxSelect = 0x101;

// The default file dialog flags: EXPLORER | NOCHANGEDIR | HIDEREADONLY |
// OVERWRITEPROMPT.
constexpr uint32_t kSelectBoxFileFlags = 0x8000E;

// A SelectType value: a non-zero number as it stands, else one of the
// words; 0 for an unknown word.
int32_t SelectTypeFromText(const char* value);
// A FileFlags value: a non-zero number as it stands, else the OFN_ names
// (without the prefix) found among the words, OR-ed; the result replaces
// the default.
uint32_t FileFlagsFromText(const char* value);
// A SourceContextType value: "S"/"С" 0, "D"/"Д" 1 (case matters), else the
// leading number.
int32_t ContextTypeFromText(const char* value);

// One code as an item of a codes list: in apostrophes, an apostrophe in it
// doubled so that the list pastes safely into SQL's IN (...).
CString QuoteCode(const char* code);
// The codes of a codes list, apostrophes undoubled.
std::vector<CString> ParseCodesList(const char* list);

// What the image selection form is opened with: the pictures of one image
// set of an image list, the current picture, the form's place as a
// description text, and the range shown (-1: from the first, to the last).
struct SelectImageRequest {
    CGWnd* owner = nullptr;
    CGImageList* images = nullptr;
    int32_t imageSet = 0;
    int32_t current = -1;
    CMetaData* metadata = nullptr;
    CEvaluate* evaluator = nullptr;
    CString position;
    int32_t first = -1;
    int32_t last = -1;
};
// Runs the image selection form modally: its result (1 OK, 2 Cancel, -1
// when it could not be shown) and the chosen picture (-1 none) in *chosen.
// The forms window layer installs the form; without it there is none.
using SelectImageRunner = int (*)(const SelectImageRequest& request, int32_t* chosen);
void SetSelectImageRunner(SelectImageRunner runner);
SelectImageRunner GetSelectImageRunner();

class CSelectBox : public CFormTextBox, private IControlKeys {
public:
    CSelectBox();
    ~CSelectBox() override;

    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

    // ---- choosing ------------------------------------------------------------
    // Opens the selection of the select type; false when it failed or the
    // chooser is not available.
    bool DoSelect();
    // Stores one chosen value by the select type (name may be null).
    void SetSelectedValue(const char* code, const char* name);
    // Stores one chosen folder (SOURCE and CUSTOM only).
    void AddSelectedFolder(int32_t number, const char* name);
    // Resolves typed text; false keeps the focus in the box.
    bool ValidateTypedText();
    bool ShowCalendar();
    bool SelectFile();
    // Opens the selection window over the box's source (typed: over the
    // autocomplete source, resolving the typed text). False when nothing
    // could open (LastFailure says why), or typed text found no choice.
    bool OpenSelection(bool typed);
    // The selection window's hooks: the two logical items, marking the
    // codes chosen earlier (false keeps the window hidden), and storing
    // what was accepted.
    void FillLogicalList(CCListBox* list);
    bool MarkChosenRows(CGWnd* view, int32_t viewType);
    void OnSelectionAccepted(CGWnd* view, int32_t viewType);
    // A grid row's choice: a folder row (FolderField true) adds its
    // FoldericField number, any other row its code and name.
    void ReadGridChoice(CDataCursor* cursor);
    // The tree's choice: the marked nodes when several may be chosen, else
    // the current node; a node without a parameter is a folder.
    void ReadTreeChoice(CTreeCtrl* tree);
    // The row's folder number, -1 when it is not a folder.
    int32_t GetRowFolderNumber(CDataCursor* cursor);
    // The folder dialog; the chosen folder is stored with a trailing '/'.
    bool SelectFolder();
    // The image selection form over the box's image set, under the box:
    // max(width, 250) wide and 3/4 of that high; OK stores the picture's
    // number. False when the form is not available or could not be shown.
    bool SelectImage();
    // The image set the form shows, loaded into `images` (the form
    // resources' list, else the shared one): the named set, else the
    // library's strip ImageSet cut into ImageWidth x ImageHeight cells.
    int32_t LoadImageSetForSelection(CGImageList** images);
    // An IMAGE box shows the picture its number names in a square left of
    // its buttons; nothing when the text names no picture of the set.
    void DrawChosenPicture(HDC dc, const RECT& place);

    // Forgets the choice, then clears as the text box does.
    void ClearText(bool silent) override;
    // The width left of the buttons (and of an IMAGE box's picture).
    int GetTextAreaWidth() override;

    // The form's When and Valid hooks, and whether leaving validates.
    BOOL CanEnter() override;
    BOOL CheckValue() override;
    BOOL NeedsValidation() override { return m_selectionOpen ? FALSE : TRUE; }

    // Pixels of one button: control height - 6.
    int ButtonWidth();
    // The part under a client point: 0 text, 1 the clear button, 2 the
    // select button.
    int PartAt(int x);

    // Why the last selection failed (a chooser that is not available).
    const CString& LastFailure() const { return m_failure; }
    const CString& GetCodesList() const { return m_codesList; }
    const CString& GetSourceCodeField() const { return m_sourceCodeField; }
    const CString& GetSourceNameField() const { return m_sourceNameField; }

    // ---- settings -------------------------------------------------------------
    int32_t m_selectType = kSelectBoxNone;
    bool m_multiSelect = false;
    bool m_selectFolders = false;
    uint32_t m_sourceType = 0;
    CString m_source, m_sourceXml, m_sourceResult;
    CString m_sourceCodeField = "code";
    CString m_sourceNameField = "name";
    CString m_sourceEmptyText, m_sourceEmptyCode, m_sourceContext;
    int32_t m_sourceContextType = 0;
    CString m_sourceOrder, m_sourceAddCondition, m_sourceParameters;
    uint32_t m_acSourceType = 0;
    CString m_acSource, m_acSourceXml, m_acSourceResult;
    CString m_folderField = "folder";
    CString m_foldericField = "identity_column";
    COLORREF m_buttonColor = 0;
    bool m_fileOpen = true;
    CString m_fileDefExt, m_fileDefName, m_fileFilter;
    uint32_t m_fileFlags = kSelectBoxFileFlags;
    CString m_imageSetName;
    int32_t m_imageSet = 0;
    int32_t m_imageWidth = -1;
    int32_t m_imageHeight = -1;
    bool m_clearButton = true;
    bool m_selectButton = true;

    // ---- what was chosen --------------------------------------------------------
    CString m_codeText, m_nameText, m_codesList, m_namesList, m_foldersList;
    int32_t m_chosenCount = 0;
    bool m_selectionOpen = false;
    UINT m_setValueMessage = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void DrawExtras(HDC dc) override;
    // "Подобрать значение" (0x101) and a separator above the editing
    // commands.
    void AddContextMenuHead(CGMenuItems& items) override;
    void NotifyChange() override;

private:
    bool ApplyCommonKey(int32_t code, const DescriptionRecord& record) override;
    bool ApplyOwnKey(const ControlKeyCall& call) override;
    // The "@" label's text from the form resources, else its name.
    CString Label(const char* name);
    void ForgetChoice();
    // The box's text set while the choice stays.
    void ShowText(const char* text);
    void StoreDate(const char* code);

    ControlReadState m_keyReading;
    bool m_storing = false;
    bool m_markSelection = false;
    CString m_failure;
};
