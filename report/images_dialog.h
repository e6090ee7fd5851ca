// "Список рисунков": the template's picture slots. A BMP file is loaded
// into a slot (checked whole before it is taken), a slot is cleared, its
// fit mode chosen (clip, isometric, stretch) or marked as a picture made
// from the cell's value; the selected picture is previewed in its mode.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"
#include "ui/framework/imagelist.h"
#include "ui/listview/lvtypes.h"

class CCButton;
class CCListBox;

class CR_Images : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 180;
    static constexpr int kListId = 41001;
    static constexpr int kChangeId = 41003;
    static constexpr int kDeleteId = 41004;
    static constexpr int kClipId = 41005;
    static constexpr int kIsometricId = 41006;
    static constexpr int kStretchId = 41007;
    static constexpr int kFromCellId = 41008;
    static constexpr int kPreviewLeft = 300, kPreviewTop = 85, kPreviewWidth = 220, kPreviewHeight = 135;
    static constexpr const char* kFromCellName = "Изображение из ячейки";

    // Where a picture of width x height is drawn in fit mode `mode`.
    static RECT PreviewRect(int width, int height, int mode);
    // The bytes after the file header of a BMP file image whose recorded
    // size is its length and whose bitmap is whole and well formed; false
    // for anything else. With a list, the bitmap read for the check is
    // kept there as the strip `id`.
    static bool BitmapOfFile(const std::vector<uint8_t>& file, CBinary* picture, CGImageList* list = nullptr,
                             int id = 0);

    // A file's bytes; false with the file error's text in `error`.
    static bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes, CString& error);

    // Copies `count` slots; their pictures go into the dialog's own image
    // list (not those made from the cell's value).
    CR_Images(CGWnd* parent, const LVImage* table, int count);
    ~CR_Images() override;

    // Writes the slots back, at most `count` and as many as the dialog
    // holds; the number written.
    int GetImages(LVImage* table, int count) const;

    const std::vector<LVImage>& Slots() const { return m_slots; }
    CCListBox* List() const { return m_list.get(); }
    CGImageList& Pictures() { return m_pictures; }

    // The handlers, as the controls run them.
    void Refresh();
    void OnChange();
    void OnDelete();
    void OnFitMode(int mode);
    void OnFromCell();
    // Loads the file at `path` into the selected slot; false (with the
    // message shown) when it is unreadable or no BMP.
    bool LoadFile(const char* path);

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // The file-open dialog; a test stands in here.
    virtual bool ChooseFile(CString& path);

private:
    int SelectedSlot() const;
    void ShowName(int slot);
    void OnClip() { OnFitMode(0); }
    void OnIsometric() { OnFitMode(1); }
    void OnStretch() { OnFitMode(2); }

    std::vector<LVImage> m_slots;
    CGImageList m_pictures;
    std::unique_ptr<CCListBox> m_list;
    std::unique_ptr<CCButton> m_change, m_delete, m_clip, m_isometric, m_stretch, m_fromCell, m_ok, m_cancel;
};
