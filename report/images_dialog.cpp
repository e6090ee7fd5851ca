/*
 * Edits a copy of a table of picture slots and previews the selected one. The constructor copies
 * the caller's slots and loads their pictures into m_pictures; GetImages hands the slots back.
 * List row, slot index and strip id are one and the same number, which SelectedSlot supplies to
 * the handlers. A handler changes the slot, rewrites its row through ShowName if the name changed,
 * and ends in Refresh, which sets the buttons and invalidates the preview for OnDraw to paint.
 * Bytes of a new BMP go through ReadFileBytes and BitmapOfFile before a slot takes them.
 */
#include "report/images_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/exception.h"
#include "core/files/file.h"
#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/list_dialogs.h"
#include "ui/controls/button/button.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/dc.h"

namespace {

constexpr const char* kEmptySlot = "(пусто)";
constexpr const char* kReadError = "Ошибка чтения файла";
// Size in bytes of the header that starts a BMP file. LoadFile stores a slot's picture without it.
constexpr size_t kFileHeader = 14;

void LoadPicture(CGImageList& list, int slot, const CBinary& picture)
{
    // The old strip goes first, so an empty picture leaves the slot with no strip at all.
    list.RemoveStrip(slot);
    if (!picture.IsEmpty())
        list.LoadBitmapFile(picture.GetData(), static_cast<size_t>(picture.GetLength()), slot, 0, 0, true, nullptr);
}

// The name a file gives its slot: the file's name without ".bmp".
CString SlotName(const char* path)
{
    std::string name = path;
    // Both separators count: "C:\pics/Logo.BMP" becomes "Logo".
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The length test keeps the pointer inside the string for names shorter than the extension;
    // the comparison ignores case.
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".bmp") == 0)
        name.resize(name.size() - 4);
    return name.c_str();
}

// A fit-mode radio button with its tooltip.
std::unique_ptr<CCButton> FitRadio(CGWnd* owner, int id, const char* caption, const char* tip, int x, int width)
{
    auto radio = std::make_unique<CCButton>(owner, static_cast<UINT>(id));
    radio->MoveWindow(x, 245, width, 20);
    radio->InitRadioButton(caption, tip, 1, -6, -7, -1);
    return radio;
}

}  // namespace

CG_BEGIN_MESSAGE_MAP(CR_Images, CGDialog)
CG_ON_CONTROL(LBN_SELCHANGE, CR_Images::kListId, Refresh)
CG_ON_CONTROL(LBN_DBLCLK, CR_Images::kListId, OnChange)
CG_ON_COMMAND(CR_Images::kChangeId, OnChange)
CG_ON_COMMAND(CR_Images::kDeleteId, OnDelete)
CG_ON_COMMAND(CR_Images::kClipId, OnClip)
CG_ON_COMMAND(CR_Images::kIsometricId, OnIsometric)
CG_ON_COMMAND(CR_Images::kStretchId, OnStretch)
CG_ON_COMMAND(CR_Images::kFromCellId, OnFromCell)
CG_END_MESSAGE_MAP()

RECT CR_Images::PreviewRect(int width, int height, int mode)
{
    // Any mode but 1 and 2 keeps the picture's own size, and so does mode 1 when a side is zero,
    // which also avoids dividing by it.
    int w = width, h = height;
    if (mode == 1 && width > 0 && height > 0) {
        // The side that is relatively longer sets the scale, so the whole picture fits with its
        // proportions kept. A 440 x 135 picture is wider in proportion than the 220 x 135 area:
        // the factor is 0.5, the result 220 x 67, and top becomes 85 + 68 / 2 = 119.
        const double factor = static_cast<double>(width) / height > static_cast<double>(kPreviewWidth) / kPreviewHeight
                                  ? static_cast<double>(kPreviewWidth) / width
                                  : static_cast<double>(kPreviewHeight) / height;
        w = static_cast<int>(width * factor);
        h = static_cast<int>(height * factor);
    } else if (mode == 2) {
        w = kPreviewWidth;
        h = kPreviewHeight;
    }
    // Centres the picture, but pins one larger than the area to its top left corner: a width of
    // 300 would start at 260 and starts at 300 instead, running on to 600.
    const int left = std::max(kPreviewLeft, kPreviewLeft + (kPreviewWidth - w) / 2);
    const int top = std::max(kPreviewTop, kPreviewTop + (kPreviewHeight - h) / 2);
    return RECT{left, top, left + w, top + h};
}

bool CR_Images::BitmapOfFile(const std::vector<uint8_t>& file, CBinary* picture, CGImageList* list, int id)
{
    // The size test comes first, so the bytes read here and below exist. A file of 14 bytes or
    // fewer has no room for a bitmap.
    if (file.size() <= kFileHeader || file[0] != 'B' || file[1] != 'M')
        return false;
    // The file size stands in bytes 2 to 5, lowest byte first: 36 04 00 00 in hex is 0x436, or
    // 1078. Putting it together byte by byte does not depend on the machine's byte order or
    // alignment.
    const uint32_t recorded = static_cast<uint32_t>(file[2]) | static_cast<uint32_t>(file[3]) << 8 |
                              static_cast<uint32_t>(file[4]) << 16 | static_cast<uint32_t>(file[5]) << 24;
    // A file cut short or with bytes appended is refused here.
    if (recorded != file.size())
        return false;
    // The bitmap itself must be whole and well formed, as a cell will draw it.
    CGImageList check;
    CGImageList& into = list ? *list : check;
    if (!into.LoadBitmapFile(file.data(), file.size(), id, 0, 0, true, nullptr))
        return false;
    // Reached only after the checks have passed, so on false the caller's picture is untouched.
    if (picture)
        picture->Assign(file.data() + kFileHeader, static_cast<int>(file.size() - kFileHeader));
    return true;
}

CR_Images::CR_Images(CGWnd* parent, const LVImage* table, int count)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, "Список рисунков"), kTemplateId), parent)
{
    // A null table gives a dialog without slots. A slot marked as made from the cell's value is
    // copied but gets no strip, so its preview stays empty.
    for (int i = 0; table && i < count; ++i) {
        m_slots.push_back(table[i]);
        if (!table[i].pictureFromCell)
            LoadPicture(m_pictures, i, table[i].picture);
    }
}

CR_Images::~CR_Images()
{
    // The window is destroyed here, while the slots, strips and controls that its messages may
    // reach still exist; members are destroyed only after this body.
    DestroyWindow();
}

int CR_Images::GetImages(LVImage* table, int count) const
{
    const int n = std::min(count, static_cast<int>(m_slots.size()));
    for (int i = 0; i < n; ++i)
        table[i] = m_slots[i];
    return n;
}

BOOL CR_Images::OnInitDialog()
{
    PlaceDialog(m_hWnd, 550, 380);
    m_list = MakeDialogList(this, kListId, 15, 60, 265, 210, 2);
    m_change = MakeDialogButton(this, kChangeId, "", "Изменить рисунок", kPictureChange, 15, 35, 24, 24);
    m_delete = MakeDialogButton(this, kDeleteId, "", "Удалить рисунок", kPictureDelete, 40, 35, 24, 24);
    // Wider than 50: the caption is drawn after the radio mark and would be
    // cut; the room up to "Isometric" takes it whole.
    m_clip = FitRadio(this, kClipId, "Clip", "Выводить картинку обрезая края", 295, 62);
    m_isometric =
        FitRadio(this, kIsometricId, "Isometric", "Выводить картинку изометрически сжимая/растягивая ее", 360, 100);
    m_stretch = FitRadio(this, kStretchId, "Stretch", "Выводить картинку сжимая/растягивая по размеру ячейки", 455, 80);
    m_fromCell = MakeDialogCheckBox(this, kFromCellId, "Формировать изображение из значения ячейки",
                                    "Формировать изображение из значения ячейки", 15, 277, 400, 20, false);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_ok = MakeDialogButton(this, IDOK, "Записать", "Записать изменения", kPictureOk, 345, client.bottom - 32, 100, 27);
    m_cancel = MakeDialogButton(this, IDCANCEL, "Отмена", "Выйти без сохранения", kPictureCancel, 447,
                                client.bottom - 32, 90, 27);
    // Rows are added in slot order, which is what lets a row number serve as a slot index. The
    // second column carries the slot number, but MakeDialogList gives it zero width.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_list->AddItem(m_slots[i].name.IsEmpty() ? kEmptySlot : m_slots[i].name.GetText());
        m_list->SetItemText(std::to_string(i).c_str(), static_cast<int>(i), 1);
    }
    if (m_list->GetCount() > 0) {
        m_list->SetCurSel(0, false);
        m_list->ScrollTo(0);
    }
    // Must come after the controls are made, since Refresh uses them without null checks, and
    // after the selection, so that the buttons match the first slot.
    Refresh();
    return CGDialog::OnInitDialog();
}

int CR_Images::SelectedSlot() const
{
    // The handlers take -1 to mean that there is nothing to act on and return at once.
    const int row = m_list->GetCurSel();
    return m_list->GetCount() > 0 && KeyInArray(row, m_slots.size()) ? row : -1;
}

void CR_Images::ShowName(int slot)
{
    // The slot must be a valid index; callers pass what SelectedSlot returned after ruling out -1.
    m_list->SetItemText(m_slots[slot].name.IsEmpty() ? kEmptySlot : m_slots[slot].name.GetText(), slot, 0);
    m_list->Refresh();
}

void CR_Images::Refresh()
{
    const int slot = SelectedSlot();
    // The name decides whether a slot counts as filled: without one, there is nothing to delete
    // and no fit mode to choose.
    const bool named = slot >= 0 && !m_slots[slot].name.IsEmpty();
    m_delete->EnableWindow(named);
    m_clip->EnableWindow(named);
    m_isometric->EnableWindow(named);
    m_stretch->EnableWindow(named);
    if (named) {
        // A stored mode other than 0, 1 or 2 leaves the three radio buttons unmarked.
        const int mode = m_slots[slot].stretch;
        m_clip->SetChecked(mode == 0);
        m_isometric->SetChecked(mode == 1);
        m_stretch->SetChecked(mode == 2);
        m_fromCell->SetChecked(m_slots[slot].pictureFromCell ? 1 : 0);
    } else {
        m_fromCell->SetChecked(0);
    }
    if (slot >= 0) {
        // OnDelete relies on this: it clears the slot's picture and leaves it to this step to drop
        // the strip.
        if (m_slots[slot].picture.IsEmpty())
            m_pictures.RemoveStrip(slot);
        m_pictures.SelectStrip(slot);
    }
    // The area of PreviewRect with ten more pixels above it.
    RECT preview{300, 75, 520, 220};
    InvalidateRect(m_hWnd, &preview, TRUE);
}

bool CR_Images::ChooseFile(CString& path)
{
    CGFileDialog dialog(TRUE, "bmp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Точечные рисунки (*.bmp)|*.bmp||",
                        this);
    // On cancel the caller's path stays as it was.
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

bool CR_Images::ReadFileBytes(const char* path, std::vector<uint8_t>& bytes, CString& error)
{
    CFileException problem;
    CFile file;
    if (!file.Open(path, CFile::modeRead, &problem)) {
        char text[512] = {};
        problem.GetErrorMessage(text, sizeof text);
        error = text;
        return false;
    }
    // A length of zero or less gives an empty buffer and still counts as success; LoadFile then
    // has such a file refused by BitmapOfFile.
    const int32_t length = file.GetLength();
    bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
    const uint32_t read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The buffer is cut to the bytes actually read. If the file's header records 1078 bytes and
    // 1000 arrived, BitmapOfFile sees the mismatch and refuses it.
    file.Close();
    // A file that shrank while it was read is as good as unreadable here.
    bytes.resize(read);
    return true;
}

bool CR_Images::LoadFile(const char* path)
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return false;
    std::vector<uint8_t> bytes;
    CString error;
    if (!ReadFileBytes(path, bytes, error)) {
        MessageBoxA(m_hWnd, error, kReadError, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The check reads the bitmap into the slot's strip; bytes it refuses
    // leave the strip as it was.
    CBinary picture;
    if (!BitmapOfFile(bytes, &picture, &m_pictures, slot)) {
        MessageBoxA(m_hWnd, "Выбранный файл не содержит изображения в формате BMP.", kReadError,
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    // The slot changes only once the file has been read and checked, so a failure leaves its name,
    // picture and mode alone. A new picture starts in clip mode and takes away the mark of a
    // picture made from the cell.
    LVImage& s = m_slots[slot];
    s.picture = picture;
    s.name = SlotName(path);
    s.stretch = 0;
    s.pictureFromCell = 0;
    ShowName(slot);
    Refresh();
    return true;
}

void CR_Images::OnChange()
{
    // Checked before the file dialog opens, so the user is not asked for a file that has no slot
    // to go to.
    if (SelectedSlot() < 0)
        return;
    CString path;
    if (ChooseFile(path))
        LoadFile(path);
}

void CR_Images::OnDelete()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    if (MessageBoxA(nullptr, "Вы уверены, что хотите удалить строку?", "Удаление рисунка",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The slot is emptied, not removed, so the indexes of the slots after it do not shift.
    m_slots[slot].name.Empty();
    m_slots[slot].picture = CBinary();
    ShowName(slot);
    Refresh();
}

void CR_Images::OnFitMode(int mode)
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    // The three radio buttons end here with modes 0, 1 and 2; Refresh then sets their marks from
    // the stored mode.
    m_slots[slot].stretch = mode;
    Refresh();
}

void CR_Images::OnFromCell()
{
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    LVImage& s = m_slots[slot];
    const bool set = m_fromCell->IsChecked();
    // The question appears only if a picture would be lost. Refusing takes the mark off again and
    // leaves the slot unchanged.
    if (set && !s.picture.IsEmpty() &&
        MessageBoxA(m_hWnd, "При установке данного признака, текущее выбранное изображение будет удалено.\nПродолжить?",
                    "Формировать изображение из значения ячейки", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_fromCell->SetChecked(0);
        return;
    }
    // Both directions drop the picture and go back to clip mode. Marking gives the slot the fixed
    // name, and unmarking leaves it empty.
    s.picture = CBinary();
    s.stretch = 0;
    s.pictureFromCell = set ? 1 : 0;
    if (set)
        s.name = kFromCellName;
    else
        s.name.Empty();
    ShowName(slot);
    m_pictures.RemoveStrip(slot);
    Refresh();
}

void CR_Images::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    CGroupBox("", RECT{7, 30, 538, 310}, this).Draw(h);
    CGroupBox(" Просмотр ", RECT{290, 65, 530, 230}, this).Draw(h);
    DrawDialogLabels(this, h, {{"Рисунки:", RECT{15, 10, 235, 30}, 9}}, false);
    const int slot = SelectedSlot();
    // A slot without a strip, whether empty or made from the cell's value, shows just the frame.
    const int index = slot >= 0 ? m_pictures.FindStrip(slot) : -1;
    if (const CGImageStrip* strip = index >= 0 ? m_pictures.GetStrip(index) : nullptr) {
        const int mode = m_slots[slot].stretch;
        const RECT place = PreviewRect(strip->width, strip->height, mode);
        // Clip mode draws from the top left corner of the rectangle; the other modes draw into the
        // whole rectangle, which already holds the scaled size.
        if (mode == 0)
            m_pictures.DrawImageAt(-1, h, place.left, place.top, nullptr, true, slot, 0);
        else
            m_pictures.DrawImageInRect(-1, h, &place, 2, nullptr, slot);
    }
    DrawClientBorder(h, 6);
}
