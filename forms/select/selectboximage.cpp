// The selection box's IMAGE type: the image set it shows, opening the
// image selection form under the box and drawing the chosen picture.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/formresources.h"
#include "forms/libraryres.h"
#include "forms/metadata.h"
#include "forms/select/selectbox.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"
#include "ui/framework/imagelist.h"

namespace {

// Null until SetSelectImageRunner installs a form; while it is null, SelectImage fails with a
// message instead of opening anything.
SelectImageRunner g_selectImageRunner = nullptr;

}  // namespace

void SetSelectImageRunner(SelectImageRunner runner)
{
    g_selectImageRunner = runner;
}

SelectImageRunner GetSelectImageRunner()
{
    return g_selectImageRunner;
}

// Sets *images before anything else, so the returned number goes with the list stored there. A
// named set that fails to load falls through to the numbered strip; with m_imageSet 0 or less
// nothing is loaded and that number is returned as it is.
int32_t CSelectBox::LoadImageSetForSelection(CGImageList** images)
{
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    *images = resources ? &resources->GetImageList() : GetSharedImageList();
    if (!m_imageSetName.IsEmpty() && resources) {
        int32_t set = 0;
        if (resources->LoadImageSet(Label(m_imageSetName.GetText()).GetText(), &set))
            return set;
    }
    // The library's strip of that id, keyed by the box's background.
    if (m_imageSet > 0)
        (*images)->LoadBitmapStrip(LibraryModuleHandle(), m_imageSet, m_imageWidth, m_imageHeight, m_colors.GetColor(1),
                                   0);
    return m_imageSet;
}

void CSelectBox::DrawChosenPicture(HDC dc, const RECT& place)
{
    const std::string& text = Text();
    char* end = nullptr;
    // The whole text must be a number: "12" draws picture 12, while "12a" leaves end at the "a"
    // and draws nothing. Empty text needs its own test below, since it would otherwise pass as
    // picture 0.
    const long picture = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || picture < 0 || place.right <= place.left || place.bottom <= place.top)
        return;
    CGImageList* images = nullptr;
    const int32_t set = LoadImageSetForSelection(&images);
    RECT cell{};
    const int32_t strip = images ? images->FindStrip(set) : -1;
    if (strip < 0 || !images->GetImageRect(static_cast<int32_t>(picture), &cell, strip))
        return;
    // Centres the cell: 16 pixels wide in a place from 100 to 120, it starts at 102. A larger cell
    // starts left of or above the place, and the clip below cuts off what sticks out.
    const int x = place.left + (place.right - place.left - (cell.right - cell.left)) / 2;
    const int y = place.top + (place.bottom - place.top - (cell.bottom - cell.top)) / 2;
    // Saved so that RestoreDC drops the clip again; otherwise later drawing on this surface would
    // stay confined to the picture's square.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, place.left, place.top, place.right, place.bottom);
    images->DrawImage(static_cast<int32_t>(picture), dc, x, y, nullptr, true, set, -2, false, 0);
    RestoreDC(dc, saved);
}

bool CSelectBox::SelectImage()
{
    SelectImageRunner runner = GetSelectImageRunner();
    if (!runner) {
        m_failure = "The image selection form is not available: the forms window layer is not loaded.";
        return false;
    }
    if (!GetSafeHwnd()) {
        m_failure = "The image selection form needs the box's window.";
        return false;
    }
    RECT box{};
    ::GetWindowRect(GetSafeHwnd(), &box);
    // A box 200 pixels wide gives a form of 250 x 187, the 3/4 being rounded down.
    const int width = std::max<int>(box.right - box.left, 250);
    const int height = width * 3 / 4;

    SelectImageRequest request;
    request.owner = this;
    request.imageSet = LoadImageSetForSelection(&request.images);
    request.current = std::atoi(m_codeText.GetText());
    request.metadata = m_metadata;
    request.evaluator = m_evaluator;
    // Top takes the box's bottom edge in screen coordinates, which puts the form directly below
    // it.
    const std::string position = "<Left>" + std::to_string(box.left) + "</Left>\t\t<Width>" + std::to_string(width) +
                                 "</Width>\t\t<Top>" + std::to_string(box.bottom) + "</Top>\t\t\t<Height>" +
                                 std::to_string(height) + "</Height>\t";
    request.position = position.c_str();

    // While this is set, the box's buttons ignore clicks and NeedsValidation answers FALSE, so
    // losing the focus to the form does not validate the text.
    m_selectionOpen = true;
    int32_t chosen = -1;
    const int result = runner(request, &chosen);
    // The box may be destroyed while the form runs modally, so no member may be touched before
    // this check.
    if (!IsLiveObject(this))
        return false;
    m_selectionOpen = false;
    if (result < 0) {
        m_failure = "The image selection form could not be shown.";
        return false;
    }
    // Only OK changes the choice, and the old one is cleared first. Cancel keeps it and still
    // counts as success, as the form was shown.
    if (result == 1) {
        ClearText(true);
        SetSelectedValue(std::to_string(chosen).c_str(), nullptr);
        MoveCaretHome();
        MoveCaretToEnd();
    }
    return true;
}
