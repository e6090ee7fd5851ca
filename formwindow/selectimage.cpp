/*
 * Generates a form description in text from one image set, runs the form modally and reports the
 * picture picked. The constructor settles the picture range, parses the position text to learn the
 * form's width, derives the pictures per row and only then builds the grid. The controls' numeric
 * names tie everything together: pictures and captions are looked up by number, and the result is
 * read back from the selected control's name. Clicks and arrow keys both end in SelectControl,
 * which moves the highlight, while OnOK and OnCancel end the loop.
 */
#include "formwindow/selectimage.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/select/selectbox.h"
#include "formwindow/formcontrols.h"
#include "platform/window/winmsg.h"
#include "platform/window/winuser.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/framework/imagelist.h"

namespace {

// Without WS_VISIBLE the window stays hidden until the constructor has selected the current
// picture and calls ShowWindow.
constexpr DWORD kSelectImageStyle = 0x80C80000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
// Picture i is named i + 10 and its caption m_count + i + 10, so the two number ranges cannot
// meet: with 12 pictures, picture 3 is "13" and its caption "25".
constexpr int32_t kFirstPictureName = 10;

std::string Num(int32_t value)
{
    return std::to_string(value);
}

// The keys are inserted as ready markup, without escaping. A negative left drops all four bounds,
// not just the left one.
std::string ControlText(const char* name, const char* type, int32_t layout, int32_t left, int32_t top, int32_t width,
                        int32_t height, const std::string& keys)
{
    std::string d = "<FormControl><ObjectDefinition>";
    if (name)
        d += std::string("<ObjectName>") + name + "</ObjectName>";
    d += std::string("<ObjectType>") + type + "</ObjectType></ObjectDefinition>";
    d += "<Layout>" + Num(layout) + "</Layout>";
    if (left >= 0)
        d += "<Left>" + Num(left) + "</Left><Top>" + Num(top) + "</Top><Width>" + Num(width) + "</Width><Height>" +
             Num(height) + "</Height>";
    return d + "<FormControlDescription>" + keys + "</FormControlDescription></FormControl>";
}

}  // namespace

int32_t SelectImageKeyTarget(int key, int32_t current, int32_t perRow, int32_t count)
{
    if (count <= 0 || perRow <= 0)
        return -1;
    const int32_t b = current, c = perRow, n = count;
    int32_t target;
    switch (key) {
    // Left from picture 0, or from no selection (-1), wraps to the last picture.
    case VK_LEFT: target = (b > 0 ? b : n) - 1; break;
    // Up from the top row wraps to the same column at the bottom, and the clamp below catches a
    // short last row. With 10 pictures, 4 per row, 1 goes to 1 + 4 * 2 = 9, while 3 gives 11 and
    // is clamped to 9.
    case VK_UP: target = b - c >= 0 ? b - c : (b % c) + c * (n / c); break;
    case VK_RIGHT: target = b + 1 < n ? b + 1 : 0; break;
    // Down past the end returns to the top of the column: with 10 pictures, 4 per row, 7 + 4 is
    // too far, so 7 % 4 = 3.
    case VK_DOWN: target = b < 0 ? 0 : (b + c < n ? b + c : b % c); break;
    default: return -1;
    }
    return std::clamp(target, 0, n - 1);
}

CSelectImage::CSelectImage(CGWnd* owner, CGImageList* images, int32_t imageSet, int32_t current, CMetaData* metadata,
                           const char* position, CEvaluate* evaluator, int32_t first, int32_t last)
    : CForm(nullptr, metadata, evaluator),
      m_images(images),
      m_imageSet(imageSet)
{
    m_caption = "Image selection";
    m_autoCenter = FALSE;
    // Without the set, the cell sizes and m_count stay 0 and m_last becomes -1, so the loops over
    // the pictures do nothing and the form has only its buttons.
    const bool hasSet = m_images && m_images->FindStrip(imageSet) >= 0;
    if (hasSet) {
        if (const CGImageStrip* strip = m_images->GetStrip(m_images->FindStrip(imageSet)))
            m_count = strip->imageCount;
    }
    const int32_t cellWidth = hasSet ? m_images->GetCellWidth(imageSet) : 0;
    const int32_t cellHeight = hasSet ? m_images->GetCellHeight(imageSet) : 0;
    // The range is inclusive and ends at the last picture there is.
    m_first = first < 0 ? 0 : first;
    // With 12 pictures, a request for 3..20 becomes 3..11.
    m_last = last < 0 || last >= m_count ? m_count - 1 : last;

    // Two passes are needed: the grid depends on the width, which is known only once the position
    // text has been applied. The second pass adds the controls.
    ApplyDescription((std::string("<Form>") + (position ? position : "") + "</Form>").c_str(), 0);
    const int32_t width = GetDescriptionWidth();
    // A width of 300 and cells of 16 give 265 / 26 = 10 per row. The minimum of 1 matters because
    // m_perRow is a divisor in BuildDescription and MoveByKey.
    m_perRow = std::max(1, (width - 35) / (cellWidth + 10));
    ApplyDescription(BuildDescription(position, width, cellWidth, cellHeight).c_str(), 1);

    // On failure m_created stays false, which RunSelectImageForm turns into the result -1.
    if (!CreateAutomationObject() ||
        !CreateWithParentObject(owner, "", nullptr, 0, kSelectImageStyle, static_cast<DWORD>(-1), nullptr))
        return;
    m_created = true;
    for (int32_t i = m_first; i <= m_last; ++i)
        if (CFormControl* entry = ControlNamed(i + kFirstPictureName))
            if (CImageCtrl* image = entry->GetImage()) {
                image->m_images = m_images;
                image->m_state[3] = false;
                // Colour 1 is the role SelectControl overwrites with the highlight and later
                // restores from the form's own colour.
                image->m_colors.SetColor(1, static_cast<CGColorValue>(m_colors.GetColor(1)));
            }
    // The two buttons answer the form with WM_COMMAND, as a dialog's do,
    // instead of firing the form's script events.
    for (const char* name : {"OkButton", "CancelButton"})
        if (CFormControl* entry = FindControl(name))
            if (CGWnd* button = entry->GetWindow())
                button->m_ownerForm = nullptr;
    // A number outside the range selects nothing (its name may be a
    // caption's).
    if (current >= m_first && current <= m_last)
        if (CFormControl* entry = ControlNamed(current + kFirstPictureName); entry && SelectControl(entry))
            EnsureControlVisible(entry, 0);
    ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
}

std::string CSelectImage::BuildDescription(const char*, int32_t width, int32_t cellWidth, int32_t cellHeight) const
{
    std::string d = "<Form>";
    // The hidden vertical separator splits the form: pictures go into layout 0 on its left, the
    // buttons into layout 1 in the remaining 35 pixels.
    d += "<FormControl><ObjectDefinition><ObjectType>FORMSEPARATOR</ObjectType></ObjectDefinition><Width>" +
         Num(width - 35) +
         "</Width><Anchor>4</Anchor><FormControlDescription><Vertical>1</Vertical><Visible>0</Visible>"
         "</FormControlDescription></FormControl>\t\t";
    // The buttons' pictures are the form resources' "SystemAcceptButtons";
    // without them the library strip's tick (23) and cross (22) stand in,
    // so that the buttons are never blank.
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    int32_t acceptSet = 0;
    const bool ownPictures = resources && resources->LoadImageSet("SystemAcceptButtons", &acceptSet);
    const std::string buttonKeys =
        std::string("<Style>XP</Style><Border>1</Border><Alignment>CENTERCENTER</Alignment>") +
        (ownPictures ? "<ImageSetName>SystemAcceptButtons</ImageSetName>"
                     : "<ImageSet>" + Num(CGImageList::kDialogPictureStrip) + "</ImageSet>");
    const int32_t okPicture = ownPictures ? 0 : 23;
    const int32_t cancelPicture = ownPictures ? 2 : 22;
    // Command numbers 1 and 2 must match the message map entries that lead to OnOK and OnCancel.
    d += ControlText("OkButton", "Button", 1, 5, 5, 20, 20,
                     "<CommandID>1</CommandID>" + buttonKeys + "<ImageNumber>" + Num(okPicture) + "</ImageNumber>") +
         "\t\t";
    d +=
        ControlText("CancelButton", "Button", 1, 5, 30, 20, 20,
                    "<CommandID>2</CommandID>" + buttonKeys + "<ImageNumber>" + Num(cancelPicture) + "</ImageNumber>") +
        "\t\t";
    int32_t x = 5, y = 5;
    for (int32_t i = m_first; i <= m_last; ++i) {
        d += ControlText(Num(i + kFirstPictureName).c_str(), "IMAGE", 0, x, y, cellWidth + 4, cellHeight + 4,
                         "<ImageSet>" + Num(m_imageSet) + "</ImageSet><ImageNumber>" + Num(i) +
                             "</ImageNumber><Stretch>clip</Stretch><Alignment>CENTERCENTER</Alignment>");
        // The caption starts right under the picture and is 20 high, so a row takes cellHeight +
        // 24 of its cellHeight + 30 step.
        d += ControlText(Num(m_count + i + kFirstPictureName).c_str(), "LABEL", 0, x, y + cellHeight + 4, cellWidth + 4,
                         20, "<Text>" + Num(i) + "</Text><FontSize>7</FontSize><Alignment>CENTERTOP</Alignment>");
        // Rows break by the absolute picture number, not by the position in the range, so that
        // MoveByKey can compute a row as number / m_perRow. With 4 per row, a range starting at 2
        // has only 2 and 3 in its first row.
        if ((i + 1) % m_perRow == 0) {
            x = 5;
            y += cellHeight + 30;
        } else {
            x += cellWidth + 10;
        }
    }
    return d + "</Form>";
}

CFormControl* CSelectImage::ControlNamed(int32_t number) const
{
    return number < kFirstPictureName ? nullptr : FindControl(Num(number).c_str());
}

// A name that is not a number reads as 0 and, like any number below 10, gives -1.
int32_t CSelectImage::GetSelectedImage() const
{
    if (!m_selected)
        return -1;
    const int32_t number = std::atoi(m_selected->m_objectName.GetText()) - kFirstPictureName;
    return number < 0 ? -1 : number;
}

// Null is accepted, so callers can pass the result of a hit test or a lookup directly. A refused
// control leaves the present selection as it was.
bool CSelectImage::SelectControl(CFormControl* control)
{
    if (!control || !control->GetObject())
        return false;
    if (control->GetType() == kControlLabel) {
        // Subtracting m_count turns a caption's name into its picture's: with 12 pictures, "25"
        // leads to "13".
        control = ControlNamed(std::atoi(control->m_objectName.GetText()) - m_count);
        if (!control || !control->GetObject())
            return false;
    }
    if (control->GetType() != kControlImage)
        return false;
    // The old picture gets its background back before m_selected is replaced, since afterwards
    // nothing would lead to it.
    if (m_selected && m_selected != control)
        if (CImageCtrl* old = m_selected->GetImage())
            old->m_colors.SetColor(1, static_cast<CGColorValue>(m_colors.GetColor(1)));
    m_selected = control;
    control->GetImage()->m_colors.SetColor(1, static_cast<CGColorValue>(kSelectImageHighlight));
    if (CFormLayoutWindow* layout = GetLayoutWindow(0); layout && layout->GetSafeHwnd())
        RedrawLayoutWindows();
    return true;
}

// A selection is not required: Enter with nothing highlighted still ends the run with 1, and the
// chosen picture is then -1.
void CSelectImage::OnOK()
{
    if (ContinueModal())
        EndModalLoop(1);
}

void CSelectImage::OnCancel()
{
    if (ContinueModal())
        EndModalLoop(2);
}

void CSelectImage::MoveByKey(int key)
{
    const int32_t b = GetSelectedImage();
    // The target is computed over the whole set. If it lies outside first..last, no control has
    // its name and the selection stays.
    const int32_t target = SelectImageKeyTarget(key, b, m_perRow, m_count);
    if (target < 0)
        return;
    const int32_t oldRow = b / m_perRow, newRow = target / m_perRow;
    const bool above = newRow < oldRow;
    // Moving up scrolls to the picture itself, otherwise to the caption below it, so that the
    // number comes into view too. SelectControl accepts either.
    CFormControl* shown = ControlNamed(above ? target + kFirstPictureName : m_count + target + kFirstPictureName);
    if (!shown)
        return;
    // The mode is 7 for a move up and 8 otherwise, less 2 when the column decreases: from 5 to 4
    // with 4 per row gives 6.
    int mode = 7 + (above ? 0 : 1);
    if (target % m_perRow < b % m_perRow)
        mode -= 2;
    EnsureControlVisible(shown, mode);
    SelectControl(shown);
}

// Enter, Escape and the arrows are handled here and do not reach CForm's own handling; other
// messages do.
BOOL CSelectImage::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN) {
        switch (static_cast<int>(msg->wParam)) {
        case VK_RETURN: OnOK(); return FALSE;
        case VK_ESCAPE: OnCancel(); return FALSE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: MoveByKey(static_cast<int>(msg->wParam)); return FALSE;
        default: break;
        }
    }
    return CForm::PreTranslateMessage(msg);
}

CG_BEGIN_MESSAGE_MAP(CSelectImage, CForm)
CG_ON_COMMAND(1, OnOK)      // IDOK
CG_ON_COMMAND(2, OnCancel)  // IDCANCEL
CG_END_MESSAGE_MAP()

void CSelectImage::OnLButtonDown(UINT flags, int x, int y)
{
    SelectControl(ControlFromPoint(x, y));
    CForm::OnLButtonDown(flags, x, y);
}

void CSelectImage::OnLButtonDblClk(UINT flags, int x, int y)
{
    // A double click on a picture or caption confirms at once and skips the base handler;
    // elsewhere it is an ordinary double click.
    if (SelectControl(ControlFromPoint(x, y))) {
        OnOK();
        return;
    }
    CForm::OnLButtonDblClk(flags, x, y);
}

int RunSelectImageForm(const SelectImageRequest& request, int32_t* chosen)
{
    if (chosen)
        *chosen = -1;
    CSelectImage form(request.owner, request.images, request.imageSet, request.current, request.metadata,
                      request.position.GetText(), request.evaluator, request.first, request.last);
    if (!form.IsCreated())
        return -1;
    const int result = form.Run(TRUE);
    // The selection is read while the form still exists, and also after a cancel, so the caller
    // must check the result before using *chosen.
    if (chosen)
        *chosen = form.GetSelectedImage();
    return result;
}

void InstallSelectImageForm()
{
    SetSelectImageRunner(&RunSelectImageForm);
}
