// CSelectImage: the small form in which the user picks one picture of an
// image set. Every picture is shown with its number under it, the current
// one highlighted; OK, a double click or Enter confirms. The selection
// box opens it for its IMAGE type (forms/select/selectbox.h).
#pragma once

#include <cstdint>

#include "formwindow/form.h"

class CFormControl;
class CGImageList;
struct SelectImageRequest;

// The background of the highlighted picture.
constexpr COLORREF kSelectImageHighlight = 0xDCDC80;

// The picture an arrow key moves to from picture `current` (-1: none),
// with `perRow` pictures per row and `count` pictures; -1 when there is
// no picture or the key is not an arrow.
int32_t SelectImageKeyTarget(int key, int32_t current, int32_t perRow, int32_t count);

class CSelectImage : public CForm {
    // IDOK and IDCANCEL end the modal run with 1 or 2.
    CG_DECLARE_MESSAGE_MAP()

public:
    // Builds the form over the image set `imageSet` of `images` (pictures
    // first..last, -1 for the whole set), placed by the description text
    // `position`, creates its window owned by `owner` and shows it with
    // picture `current` selected. The caller runs it (Run) and reads
    // GetSelectedImage after a result of 1.
    CSelectImage(CGWnd* owner, CGImageList* images, int32_t imageSet, int32_t current, CMetaData* metadata,
                 const char* position, CEvaluate* evaluator, int32_t first, int32_t last);

    // The selected picture's number, or -1.
    int32_t GetSelectedImage() const;
    // Highlights a picture (a caption stands for its picture); false for
    // anything else.
    bool SelectControl(CFormControl* control);
    // End the modal run with 1 or 2; nothing when it is not running.
    void OnOK();
    void OnCancel();

    int32_t GetPictureCount() const { return m_count; }
    int32_t GetPicturesPerRow() const { return m_perRow; }
    CFormControl* GetSelectedControl() const { return m_selected; }
    // Whether the window was made.
    bool IsCreated() const { return m_created; }

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;

private:
    // The form's description: the place, the button strip and one picture
    // and caption per image.
    std::string BuildDescription(const char* position, int32_t width, int32_t cellWidth, int32_t cellHeight) const;
    // The picture or caption control by its number name.
    CFormControl* ControlNamed(int32_t number) const;
    // Moves the highlight by an arrow key.
    void MoveByKey(int key);

    CGImageList* m_images = nullptr;
    int32_t m_imageSet = 0;
    int32_t m_first = 0;
    int32_t m_last = -1;
    int32_t m_count = 0;
    int32_t m_perRow = 1;
    CFormControl* m_selected = nullptr;
    bool m_created = false;
};

// Opens the form for a selection box and runs it: the modal result (-1
// when the window could not be made) and the chosen picture in *chosen.
int RunSelectImageForm(const SelectImageRequest& request, int32_t* chosen);
// Lets the selection boxes open the form.
void InstallSelectImageForm();
