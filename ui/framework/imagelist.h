// Image lists: numbered strips of equal-sized pictures (menu images,
// button faces, report pictures), one process-wide shared list and one per
// control. Strips come from DIB and BMP bytes (checked against their byte
// count, since pictures come from the database), from PNG and JPEG
// pictures, or are built (the check marks); images are drawn copied,
// scaled, keyed by a colour, blended by alpha or half transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <memory>

#include "core/text/cstring.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/wingdi.h"

struct CGImageStrip {
    int32_t id = -1;
    HBITMAP bitmap = nullptr;  // the whole strip
    int32_t width = 0, height = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t imageCount = 0;
    std::vector<uint32_t> pixels;  // 32-bit pixels, rows bottom-up (blue, green, red, alpha)
    CString name;
    std::unique_ptr<Picture> picture;  // a picture strip (PNG, JPEG)

    ~CGImageStrip();
    void UpdateImageCount();
};

class CGImageList {
public:
    static constexpr int32_t kFirstAutomaticId = 0xD000;
    // LoadBitmapFile flag: white pixels take the replacement colour.
    static constexpr int32_t kReplaceWhite = 0x20;

    CGImageList() = default;
    virtual ~CGImageList();
    CGImageList(const CGImageList&) = delete;
    CGImageList& operator=(const CGImageList&) = delete;

    // Index of the strip with the id (-1: the current index), or -1.
    int32_t FindStrip(int32_t id) const;
    // Makes the strip current; its index, or the strip count when absent
    // (then no strip is current).
    int32_t SelectStrip(int32_t id);
    int32_t GetCurrentStrip() const { return m_current; }
    int32_t GetStripCount() const { return static_cast<int32_t>(m_strips.size()); }
    const CGImageStrip* GetStrip(int32_t index) const;
    HBITMAP GetStripBitmap(int32_t id) const;
    int32_t GetCurrentCellWidth() const;
    int32_t GetCurrentCellHeight() const;
    int32_t GetCellWidth(int32_t id) const;
    int32_t GetCellHeight(int32_t id) const;
    // A value below 1 stands for the strip's whole width or height.
    bool SetCellWidth(int32_t value, int32_t id);
    bool SetCellHeight(int32_t value, int32_t id);
    // Source rectangle of an image of the strip at `stripIndex`; an image
    // outside 0..count-1 gives an empty rectangle and false.
    bool GetImageRect(int32_t image, RECT* out, int32_t stripIndex) const;
    // As GetImageRect, but an image below 0 gives the whole strip.
    bool GetImageRectEx(int32_t image, RECT* out, int32_t stripIndex) const;
    // Appends an empty strip; id -1 takes the first free id from 0xD000.
    // The new index, or -1 when the id is taken.
    int32_t AddStrip(int32_t id);
    void RemoveStrip(int32_t id);

    // Loads a packed DIB (a BITMAPINFOHEADER first) or a BMP file image of
    // `size` bytes. An id that is present: true at once, or with `replace`
    // the strip is emptied and filled again. Id -1 makes the bitmap without
    // adding a strip. The bitmap goes to *made when asked (it stays the
    // list's when a strip holds it). False for bytes that are not a whole,
    // well-formed DIB.
    bool LoadBitmapFile(const void* bytes, size_t size, int32_t id, COLORREF replacement, int32_t flags, bool replace,
                        HBITMAP* made);
    // A bitmap resource of the module (null: the program; RT_BITMAP,
    // platform/window/dialog.h) as the strip with its id, cut into cells of the size given (below 1:
    // the whole width or height); true at once for an id already present,
    // false for an id that is neither. With kReplaceWhite in the flags
    // white pixels take the replacement colour.
    bool LoadBitmapStrip(void* module, int32_t id, int32_t cellWidth, int32_t cellHeight, COLORREF replacement,
                         UINT flags);
    // A PNG or JPEG picture as a new strip with an automatic id (cells of
    // the whole picture for a cell size of 0 or less). False for other
    // bytes.
    bool AddPictureStrip(const void* bytes, size_t size, const char* name, int32_t cellWidth, int32_t cellHeight);
    // A BMP file (when "BM" starts it and its size field is the byte
    // count) or, with `asDib`, a packed DIB, as a new strip with an
    // automatic id; other bytes go to AddPictureStrip.
    bool AddDibStrip(const void* bytes, size_t size, const char* name, bool asDib, int32_t cellWidth,
                     int32_t cellHeight);
    // The id of the strip of that name (without regard to case), else of a
    // strip added by AddDibStrip; -1 for a blank name or on failure.
    int32_t FindOrAddNamedStrip(const void* bytes, size_t size, const char* name, bool asDib, int32_t cellWidth,
                                int32_t cellHeight);
    // The dialogs' button pictures, drawn in code (dialog_pictures.cpp):
    // the strip buttons use by default, its cell size and count, and the
    // place of each picture by role.
    static constexpr int32_t kDialogPictureStrip = 131;
    static constexpr int kDialogPictureSize = 17, kDialogPictureCount = 212;
    enum DialogPicture : int {
        kPictureChange = 3,
        kPictureUp = 15,
        kPictureDown = 16,
        kPictureParameters = 17,
        kPictureCancelled = 27,
        kPictureAdded = 29,
        kPictureDeleted = 30,
        kPictureAccepted = 38,
        kPictureParametersOff = 40,
        kPictureText = 61,
        kPictureTextOff = 88,
        kPictureAddedOff = 96,
        kPictureDeletedOff = 97,
        kPictureBorderTop = 131,  // then bottom, left and right
        kPictureAllBorders = 135,
        kPictureNoBorders = 136,
        kPictureProperties = 25,
        kPictureLoad = 70,
        kPictureTreeShown = 141,
        kPictureTreeHidden = 142,
        kPictureFilterOff = 210,
        kPictureFilterOn = 211,
    };
    // Draws them as the strip with the id; LoadBitmapStrip does so for
    // kDialogPictureStrip when the program has no bitmap of that id.
    bool AddDialogPictures(int32_t id);
    // Four 5 x 5 check marks (plain, and three shades) in the colours.
    bool AddCheckMarkStrip(COLORREF inner, COLORREF outer, COLORREF shade, int32_t id, bool replace, HBITMAP* made);

    // Draws an image (below 0: the whole strip) at (x, y) in its own size;
    // a picture strip in `pictureMode` (0 natural size, 1 fit, else
    // stretch). The source rectangle goes to *src when asked. Drawing
    // always goes to the DC itself (`direct` is kept for callers).
    bool DrawImageAt(int32_t image, HDC dc, int x, int y, RECT* src, bool direct, int32_t id, int32_t pictureMode);

    // Draws an image (below 0: the whole strip) of the strip with the id
    // into `dst`: mode 2 stretches it, 1 scales it by the smaller ratio at
    // the top-left corner, 0 copies the destination's size unscaled from
    // the source position. `src` replaces the image's rectangle when given.
    bool DrawImageInRect(int32_t image, HDC dc, const RECT* dst, int32_t mode, const RECT* src, int32_t id);
    // Draws an image at (x, y) over what the DC shows there, keyed as
    // DrawImageBlended; a destination rectangle of another size scales the
    // image by the smaller ratio. With `opaqueAlpha` the image's pixels get
    // alpha 255.
    bool DrawImage(int32_t image, HDC dc, int x, int y, const RECT* dst, bool direct, int32_t id, int32_t keyColour,
                   bool opaqueAlpha, int32_t pictureMode);
    // Draws an image at (x, y) in the destination rectangle's size over the
    // background read from `background` at `backgroundPoint`: key colour -3
    // blends by each pixel's alpha; -1 (white), -2 and -4 (the image's
    // bottom-left pixel) or an 0xRRGGBB value show the background where the
    // image has that colour, and -4 shows the rest half transparent.
    bool DrawImageBlended(int32_t image, HDC dc, HDC background, int x, int y, const RECT* dst, POINT backgroundPoint,
                          int32_t id, int32_t keyColour);

private:
    bool Compose(const CGImageStrip& strip, const RECT& from, HDC dc, int x, int y, int w, int h, HDC background,
                 POINT backgroundPoint, int32_t keyColour, bool opaqueAlpha);
    bool DrawPicture(const CGImageStrip& strip, int32_t image, HDC dc, int x, int y, int w, int h, int32_t mode);
    bool FillStrip(CGImageStrip* strip, const std::vector<uint32_t>& dib);
    CGImageStrip* StripById(int32_t id);
    const CGImageStrip* StripById(int32_t id) const;

    std::vector<CGImageStrip*> m_strips;
    int32_t m_current = -1;
};

// The process-wide shared image list.
CGImageList* GetSharedImageList();
