// Picture cells: a cell value that names a picture file or holds picture
// bytes becomes a 32-bit bitmap fitted to the cell, kept as bytes while the
// window's picture budget lasts and as a temporary ".bmp" file after that.
#include <cstring>
#include <vector>

#include "core/files/filepath.h"
#include "core/logs/errorlog.h"
#include "platform/gdi/picture.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "report/picture_cells.h"
#include "report/report_document.h"
#include "script/evaluate.h"
#include "ui/framework/imagelist.h"

namespace {

// A bitmap file image: the 14-byte file header, then the header block.
constexpr uint32_t kFileHeaderBytes = 14;

// Bitmaps decoded by the image list's checked reader, as a picture.
std::unique_ptr<Picture> LoadBitmapBytes(const std::vector<uint8_t>& bytes)
{
    CGImageList list;
    HBITMAP bitmap = nullptr;
    if (!list.LoadBitmapFile(bytes.data(), bytes.size(), -1, 0, 0, false, &bitmap) || !bitmap)
        return nullptr;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    std::unique_ptr<Picture> picture;
    if (info.bmWidth > 0 && info.bmHeight > 0) {
        BITMAPINFO header{};
        header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        header.bmiHeader.biWidth = info.bmWidth;
        // A negative height asks GDI for top-down rows, so the first pixel is the top left one.
        header.bmiHeader.biHeight = -info.bmHeight;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
        HDC screen = CreateCompatibleDC(nullptr);
        const int rows =
            GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &header, DIB_RGB_COLORS);
        DeleteDC(screen);
        // A bitmap whose rows were not all read gives no picture, rather than one with blank rows.
        if (rows == info.bmHeight) {
            // Bitmaps carry no transparency: every pixel is opaque.
            for (uint32_t& p : pixels)
                p |= 0xFF000000u;
            picture = Picture::FromPixels(info.bmWidth, info.bmHeight, std::move(pixels));
        }
    }
    DeleteObject(bitmap);
    return picture;
}

}  // namespace

// The general loader is tried first, and the image list's bitmap reader gets only what that loader
// refuses.
std::unique_ptr<Picture> DecodePicture(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    if (auto picture = Picture::Load(bytes.data(), bytes.size()))
        return picture;
    return LoadBitmapBytes(bytes);
}

// One side is kept and the other derived from it. For a 100 x 100 cell, a 200 x 400 picture gives
// 100 * 200 / 400 = 50, so 50 x 100, and a 400 x 200 one gives 100 x 50. The product is taken in
// 64 bits so that it cannot overflow. Division rounds down, so a very flat picture can end with a
// side of 0, which RenderPicture refuses.
SIZE FitPictureSize(int32_t pictureWidth, int32_t pictureHeight, int32_t width, int32_t height)
{
    // A picture without a usable size takes the whole cell, which also avoids dividing by zero.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return SIZE{width, height};
    if (pictureHeight > pictureWidth)
        width = static_cast<int32_t>(static_cast<int64_t>(height) * pictureWidth / pictureHeight);
    else
        height = static_cast<int32_t>(static_cast<int64_t>(width) * pictureHeight / pictureWidth);
    return SIZE{width, height};
}

// The bits must hold header.biSizeImage bytes, so that field has to be filled in, even though GDI
// lets it be 0 for uncompressed bitmaps. A 10 x 10 picture has 400 bytes of bits, giving 452 bytes
// in the plain form and 466 as a file image.
std::vector<uint8_t> MakePictureBytes(const BITMAPINFOHEADER& header, const void* bits, bool fileImage)
{
    const size_t bitBytes = header.biSizeImage;
    const size_t prefix = fileImage ? kFileHeaderBytes : 0;
    std::vector<uint8_t> out(prefix + kPictureHeaderBlock + bitBytes, 0);
    uint8_t* at = out.data();
    if (fileImage) {
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;  // "BM"
        file.bfSize = static_cast<DWORD>(bitBytes + kFileHeaderBytes + kPictureHeaderBlock);
        file.bfOffBits = kFileHeaderBytes + kPictureHeaderBlock;
        std::memcpy(at, &file, kFileHeaderBytes);
        at += kFileHeaderBytes;
        std::memcpy(at, &header, sizeof header);
        // The bits start after the whole 52-byte block, so the 12 bytes behind the 40-byte header
        // keep the zeros the vector was created with. In the plain form below, the bits follow the
        // header directly and the zeros end up last.
        std::memcpy(at + kPictureHeaderBlock, bits, bitBytes);
    } else {
        // The information header, the pixel bits, then 12 bytes of nothing.
        std::memcpy(at, &header, sizeof header);
        std::memcpy(at + sizeof header, bits, bitBytes);
    }
    return out;
}

// Without an error log the message is dropped; without an evaluator it is filed with an empty
// source label.
void CBlankovarDocument::LogPictureError(const char* text)
{
    if (m_errorLog)
        m_errorLog->AddMessage(text, m_evaluator ? m_evaluator->m_errors.sourceLabel.GetText() : "", "", "");
}

// More than a test: on success the value itself has been replaced by the finished picture. Blank
// text and empty bytes are turned down before any file is read or error logged.
bool CBlankovarDocument::HasPictureValue(CEvalValue* value, int32_t width, int32_t height)
{
    const bool text = value->IsString() && !CString(value->GetText()).IsBlank();
    const bool bytes = value->IsBinary() && value->GetBinary()->GetLength() > 0;
    if (!text && !bytes)
        return false;
    return BuildPictureFromValue(value, width, height);
}

// Replaces a file name or raw picture bytes in value with the fitted bitmap. If reading or
// decoding fails, the error is logged and value keeps its content; if rendering fails, value is
// cleared without a message.
bool CBlankovarDocument::BuildPictureFromValue(CEvalValue* value, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes;
    if (value->IsString()) {
        const CString path = value->GetText();
        if (path.IsBlank())
            return false;
        CString error;
        if (!ReadPictureFile(path, &bytes, &error)) {
            LogPictureError(error);
            return false;
        }
    } else if (value->IsBinary()) {
        const CBinary* data = value->GetBinary();
        const auto* begin = static_cast<const uint8_t*>(data->GetData());
        // The bytes are copied out because RenderPicture later stores its result in the same
        // value.
        bytes.assign(begin, begin + data->GetLength());
    } else {
        return false;
    }
    const std::unique_ptr<Picture> picture = DecodePicture(bytes);
    if (!picture) {
        LogPictureError("Рисунок не распознан (ожидается BMP, PNG или JPEG)");
        return false;
    }
    const SIZE fitted = FitPictureSize(picture->Width(), picture->Height(), width, height);
    if (RenderPicture(*picture, fitted.cx, fitted.cy, value) == 0) {
        value->Clear();
        return false;
    }
    return true;
}

// Returns 2 when value received the picture's bytes, 1 when it received the name of a temporary
// file, and 0 when nothing was stored.
int32_t CBlankovarDocument::RenderPicture(const Picture& picture, int32_t width, int32_t height, CEvalValue* value)
{
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return 0;
    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;  // bottom-up rows
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // The side limit keeps this within 32 bits: 8192 * 8192 * 4 is 268435456.
    header.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    header.biXPelsPerMeter = header.biYPelsPerMeter = kPicturePixelsPerMetre;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap || !bits) {
        if (dc)
            DeleteDC(dc);
        return 0;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    // The white ground shows through wherever the picture is transparent.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    // Himetric y runs upwards, so the source starts at the full height and is taken with a
    // negative height.
    const bool drawn = picture.Render(dc, 0, 0, width, height, 0, picture.HimetricHeight(), picture.HimetricWidth(),
                                      -picture.HimetricHeight());
    int32_t result = 0;
    if (drawn) {
        // The running total includes this picture before the choice is made, and grows for
        // pictures sent to files too. At 1000 x 1000 each one adds 4000052 bytes: 24 make 96001248
        // and stay in memory, while the 25th brings 100001300 and goes to a file.
        m_pictureBytes += static_cast<int64_t>(header.biSizeImage) + kPictureHeaderBlock;
        if (m_pictureBytes < kPictureBudget) {
            const std::vector<uint8_t> bytes = MakePictureBytes(header, bits, false);
            value->SetBytes(bytes.data(), static_cast<int>(bytes.size()));
            result = 2;
        } else {
            const std::vector<uint8_t> bytes = MakePictureBytes(header, bits, true);
            const CString name = MakeTempFileName() + ".bmp";
            HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            if (file != INVALID_HANDLE_VALUE) {
                // A short write counts as a failure, and the partial file is deleted below.
                const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                written == bytes.size();
                CloseHandle(file);
                if (ok) {
                    RegisterCreatedFile(name);
                    // The name is remembered so that DeletePictureFiles can remove the file later.
                    m_pictureFiles.push_back(name);
                    value->SetCString(name);
                    result = 1;
                } else {
                    DeleteFileA(name);
                }
            }
        }
    }
    // The bitmap must be out of the device context before it can be deleted, and its bits are
    // valid only until then.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return result;
}

// Works only for a cell whose image entry is marked as taking its picture from the cell's value.
// Picture indexes start at 1, so index 1 is m_images[0].
void CBlankovarDocument::ApplyPictureValue(CellId id, CEvalValue* value)
{
    const CCell* cell = GetCell(id);
    const int32_t image = cell ? cell->GetPictureIndex() : 0;
    if (image < 1 || image > kMaxImages || !m_images[image - 1].pictureFromCell)
        return;
    RECT doc;
    if (!GetCellDocRect(id, &doc))
        return;
    const bool text = value->IsString();
    const bool bytes = value->IsBinary() && value->GetBinary()->GetLength() > 0;
    // A value that is neither text nor non-empty bytes leaves the cell's image as it is. Blank
    // text passes this point, fails in HasPictureValue and so resets the image.
    if (!text && !bytes)
        return;
    if (!HasPictureValue(value, LogicalToScreenX(doc.right - doc.left), LogicalToScreenY(doc.bottom - doc.top))) {
        // Bytes that gave no picture are cleared, while text stays in the value.
        if (value->IsBinary())
            value->Clear();
        SetCellImage(id, -1);
    }
}

void CBlankovarDocument::DeletePictureFiles()
{
    for (const CString& name : m_pictureFiles)
        DeleteFileA(name);
    // The list is emptied so that a second call does not try the same names again.
    m_pictureFiles.clear();
}
