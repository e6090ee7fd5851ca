// The grid cell's record: its style, its typed value and its type.
#include "forms/grid/gridcell.h"

#include <cstdlib>
#include <cstring>

#include "core/base/binary.h"
#include "core/base/btree.h"
#include "core/base/object.h"
#include "core/files/picturefile.h"
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "forms/grid/grideditparams.h"
#include "forms/grid/inplaceedit.h"
#include "platform/kernel/trynew.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"

// ---- names ----

int32_t CellTypeFromName(const char* name)
{
    static const struct {
        const char* name;
        int32_t type;
    } kTypes[] = {{"TEXTBOX", kGridCellText},
                  {"IMAGETEXTBOX", kGridCellImageText},
                  {"IMAGE", kGridCellImage},
                  {"SELECTBOX", kGridCellSelectBox}};
    if (!name)
        return kGridCellNone;
    // The name is compared as given, so "textbox" is found but " TEXTBOX" with a leading blank
    // gives kGridCellNone; SelectTypeFromName trims first.
    for (const auto& entry : kTypes)
        if (SameTextNoCase(name, entry.name))
            return entry.type;
    return kGridCellNone;
}

int32_t SelectTypeFromName(const char* name)
{
    static const struct {
        const char* name;
        int32_t type;
    } kTypes[] = {{"CHAR", kSelectChar},    {"DATE", kSelectDate},    {"INT", kSelectInt},
                  {"FLOAT", kSelectFloat},  {"DOUBLE", kSelectFloat}, {"CHARND", kSelectCharNoDialog},
                  {"CUSTOM", kSelectCustom}};
    if (!name)
        return kSelectNone;
    const std::string trimmed(TrimBlanks(name));
    for (const auto& entry : kTypes)
        if (SameTextNoCase(trimmed.c_str(), entry.name))
            return entry.type;
    return kSelectNone;
}

void SelectTypeGlyphs(int32_t selectType, int32_t* first, int32_t* second)
{
    *first = *second = -1;
    // The numbers count from 1 in the paint code's button glyphs: 1 is the three dots, 2 the
    // cross, 3 the small table. The -1 set above stands for no button, which is what ints and
    // floats keep.
    if (selectType == kSelectChar) {
        *first = 1;
        *second = 2;
    } else if (selectType == kSelectDate) {
        *first = 3;
    } else if (selectType == kSelectCharNoDialog || selectType == kSelectCustom) {
        *first = 1;
    }
}

// ---- cell ----

CGridCell::CGridCell(GridColumn* owner) : m_owner(owner)
{
    m_style.cellType = kGridCellText;
}

CGridCell::CGridCell(const CGridCell* source)
{
    m_style.cellType = kGridCellText;
    // The new cell has no value and no editor yet, so the assignment has nothing of its own to
    // free; a null source leaves the defaults.
    if (source)
        *this = *source;
}

CGridCell& CGridCell::operator=(const CGridCell& source)
{
    if (&source == this)
        return *this;
    FreeValue();
    CopyFrom(source);
    // CopyFrom shares the value pointer: the copy owns a value of its own.
    SetContent(nullptr);
    // The content must be null by now. Otherwise StoreValue would find the source's own node, see
    // the same size and write into it, or free it while the source still points to it.
    if (const CBTreeNode* value = source.GetContent())
        StoreValue(value->type, value->data, value->size);
    m_style = source.m_style;
    m_owner = source.m_owner;
    m_visible = source.m_visible;
    m_readOnly = source.m_readOnly;
    // An open editor stays with the source cell. The copy starts outside editing, and an editor
    // pointer this cell held before is dropped.
    m_editing = 0;
    m_editor = nullptr;
    return *this;
}

CGridCell::~CGridCell()
{
    FreeValue();
}

void CGridCell::FreeValue()
{
    auto* value = const_cast<CBTreeNode*>(GetContent());
    if (!value)
        return;
    // The cell lets go of the node before it is freed, so it never points to freed memory. The
    // data comes from malloc in StoreValue and goes back through free, the node itself through
    // delete.
    SetContent(nullptr);
    std::free(value->data);
    value->data = nullptr;
    delete value;
}

bool CGridCell::StoreValue(int32_t type, const void* data, int32_t size)
{
    // A value of the same size is overwritten in place (every fill
    // replaces every row cell's value).
    if (auto* value = const_cast<CBTreeNode*>(GetContent()); value && size > 0 && value->size == size && value->data) {
        // The type is written too, because equal size does not mean equal type: the text "abc"
        // with its terminator and an int both take 4 bytes.
        value->type = type;
        std::memcpy(value->data, data, static_cast<size_t>(size));
        return true;
    }
    FreeValue();
    auto* value = TryNew<CBTreeNode>();
    if (!value)
        return false;
    value->type = type;
    // A size of 0 stores a node with a type but allocates no data, and still counts as success.
    // When an allocation fails the old value is already gone and the cell is left without one.
    if (size > 0) {
        value->data = TryNewShouldFail() ? nullptr : std::malloc(static_cast<size_t>(size));
        if (!value->data) {
            delete value;
            return false;
        }
        std::memcpy(value->data, data, static_cast<size_t>(size));
        value->size = size;
    }
    SetContent(value);
    return true;
}

bool CGridCell::SetValue(const CEvalValue& value)
{
    switch (value.GetType()) {
    case kEvalShort:
    case kEvalLong:
    case kEvalChar:
    case kEvalByte:
    case 18:
    case 19: {
        // All these types go through GetInt into one 4-byte int, so GetValue later hands back an
        // int whatever the expression's type was.
        const int32_t n = value.GetInt();
        return StoreValue(CBTreeNode::kInt, &n, 4);
    }
    case kEvalFloat:
    case kEvalDouble: {
        const double x = value.GetDouble();
        return StoreValue(CBTreeNode::kDouble, &x, 8);
    }
    case kEvalDate: {
        const CDateTime date = value.GetDate();
        // The date goes into bytes 0 to 3 and the time into bytes 4 to 7; GetValue takes them
        // apart in the same order.
        uint8_t bytes[8];
        std::memcpy(bytes, &date.date, 4);
        std::memcpy(bytes + 4, &date.time, 4);
        return StoreValue(CBTreeNode::kDateTime, bytes, 8);
    }
    case kEvalLogical: {
        // Only the first byte carries the truth value, and GetValue tests only that one for
        // non-zero; the other three are padding.
        const uint8_t bytes[4] = {static_cast<uint8_t>(value.IsTrue() ? 0xFF : 0), 0, 0, 0};
        return StoreValue(CBTreeNode::kLogical, bytes, 4);
    }
    case kEvalString: return SetText(value.GetText());
    case kEvalBinary: {
        const CBinary* data = value.GetBinary();
        // An empty binary replaces the old value by a node of type 0 without data and returns
        // true, unlike an unsupported type, which leaves no node at all.
        if (!data || data->GetLength() <= 0)
            return StoreValue(0, nullptr, 0);
        return StoreValue(CBTreeNode::kBinary, data->GetData(), data->GetLength());
    }
    default:
        // Any other type leaves the cell without a value.
        FreeValue();
        return false;
    }
}

bool CGridCell::SetText(const char* text)
{
    if (!text) {
        FreeValue();
        return false;
    }
    // The size counts the terminator: "abc" is stored with size 4, and an empty text with size 1,
    // so it is a value where null is none.
    return StoreValue(CBTreeNode::kText, text, static_cast<int32_t>(std::strlen(text)) + 1);
}

bool CGridCell::GetValue(CEvalValue* out) const
{
    const CBTreeNode* value = GetContent();
    if (!value || !out)
        return false;
    switch (value->type) {
    case CBTreeNode::kInt: out->SetInt(TypedValueToInt(value)); return true;
    case CBTreeNode::kText:
    case CBTreeNode::kTextNoCase:
        // The terminator counted by SetText is taken off again, so "abc" with size 4 comes back as
        // 3 bytes.
        out->SetStringBytes(static_cast<const char*>(value->data), value->size > 0 ? value->size - 1 : 0);
        return true;
    case CBTreeNode::kDouble: out->SetDouble(TypedValueToDouble(value)); return true;
    case CBTreeNode::kLogical:
        out->SetLogical(value->size > 0 && static_cast<const uint8_t*>(value->data)[0] != 0);
        return true;
    case CBTreeNode::kDateTime: {
        // Both 4-byte halves must be there before they are copied out.
        if (value->size < 8)
            return false;
        CDateTime date;
        std::memcpy(&date.date, value->data, 4);
        std::memcpy(&date.time, static_cast<const uint8_t*>(value->data) + 4, 4);
        out->SetDate(date);
        return true;
    }
    case CBTreeNode::kBinary: out->SetBytes(value->data, value->size); return true;
    default: return false;
    }
}

CString CGridCell::GetText() const
{
    const CBTreeNode* value = GetContent();
    if (!value)
        return CString();
    // The null pointers mean that colours set by the format are not wanted here; painting passes
    // its own. The returned buffer is copied into the CString before it is given back by the
    // resize to 0.
    char* text = FormatTypedValue(value, m_style.formats, nullptr, nullptr);
    if (!text)
        return CString();
    CString out(text);
    MemRealloc(text, 0, false);
    return out;
}

bool CGridCell::SetCellType(int32_t type, int32_t image, int32_t imageSet, int32_t imageAlignment)
{
    // Only the upper four bits choose the case, but the whole byte is stored below: 0x13 is kept
    // as 0x13 and GetCellType reports 0x10. A refused type returns before the style is touched.
    switch (type & 0xF0) {
    case kGridCellText:
        m_style.image = m_style.imageSet = -1;
        // 0xFF means no alignment of its own for the picture; Paint then uses the cell's
        // alignment.
        m_style.imageAlignment = 0xFF;
        break;
    case kGridCellImageText:
    case kGridCellImage:
        m_style.image = image;
        m_style.imageSet = imageSet;
        // With -1 a pure picture cell gets 0 (centred) and a picture beside text gets 2 (right).
        // These are the same codes that DrawPlainText uses for the text.
        m_style.imageAlignment =
            static_cast<uint8_t>(imageAlignment != -1 ? imageAlignment : ((type & 0xF0) == kGridCellImage ? 0 : 2));
        break;
    case kGridCellSelectBox:
        m_style.image = m_style.imageSet = -1;
        m_style.imageAlignment = 2;
        break;
    default: return false;
    }
    m_style.cellType = static_cast<uint8_t>(type);
    return true;
}

void CGridCell::ResolveColors(CCellPaintInfo* info, COLORREF border, COLORREF back, COLORREF fore) const
{
    // In the style -1 means a colour is not set, so the caller's colour applies.
    info->textColor = m_style.foreColor != -1 ? static_cast<COLORREF>(m_style.foreColor) : fore;
    info->backColor = m_style.backColor != -1 ? static_cast<COLORREF>(m_style.backColor) : back;
    // The order left, right, top, bottom has to match the indexes of the style's borderColors.
    COLORREF* sides[4] = {&info->leftBorder, &info->rightBorder, &info->topBorder, &info->bottomBorder};
    for (int i = 0; i < 4; ++i)
        *sides[i] = m_style.borderColors[i] != -1 ? static_cast<COLORREF>(m_style.borderColors[i]) : border;
}

bool CGridCell::LoadPictureFromValue(CCellPaintInfo* info, std::vector<uint8_t>* buffer) const
{
    // Cleared before any return, so that a paint record used for several cells does not keep a
    // pointer to the picture of an earlier one.
    info->pictureData = nullptr;
    info->pictureSize = 0;
    info->pictureIsFileImage = false;
    // The value serves as the picture only when the style has image 0 and no image set, as after
    // SetCellType(kGridCellImage, 0). Image -1 also stops here, and pictureNumber is then left as
    // it was.
    if (m_style.image != 0 || m_style.imageSet >= 0)
        return false;
    info->pictureNumber = -1;
    const CBTreeNode* value = GetContent();
    if (!value || !value->data)
        return false;
    if (value->type == CBTreeNode::kText || value->type == CBTreeNode::kTextNoCase) {
        // A path named by data: a regular file under the cap, and only a
        // whole "BM" file whose header tells its true size; the image
        // list's reader checks the rest against the bytes held.
        CString error;
        if (!ReadPictureFile(static_cast<const char*>(value->data), buffer, &error))
            return false;
        uint32_t declared = 0;
        // The size test comes first, so that the bytes read after it exist. Bytes 2 to 5 hold the
        // file's declared length: a file declaring 1000 bytes of which 900 were read is refused
        // and the buffer emptied.
        if (buffer->size() < 14 || (*buffer)[0] != 'B' || (*buffer)[1] != 'M' ||
            (std::memcpy(&declared, buffer->data() + 2, 4), declared != buffer->size())) {
            buffer->clear();
            return false;
        }
        // The record points into the caller's buffer, which must stay unchanged until the cell has
        // been painted.
        info->pictureData = buffer->data();
        info->pictureSize = buffer->size();
        info->pictureIsFileImage = true;
        info->pictureNumber = kPictureFromData;
        info->pictureStrip = -1;
        return true;
    }
    if (value->type == CBTreeNode::kBinary && value->size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(value->data);
        // The record points straight at the cell's value, so it holds only until the value is
        // replaced or freed. The result is false although a picture was found, since the buffer
        // was not used; pictureNumber tells the caller about the picture.
        info->pictureData = bytes;
        info->pictureSize = static_cast<size_t>(value->size);
        info->pictureIsFileImage = value->size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
        info->pictureNumber = kPictureFromData;
        info->pictureStrip = -1;
    }
    return false;
}

bool CGridCell::BeginEdit(GridEditParams* params)
{
    if (!params)
        return false;
    auto* open = static_cast<CInPlaceEdit*>(m_editor);
    // The editor is held as a plain pointer, so it is checked for being alive before its window is
    // touched.
    if (m_editing && open && IsLiveObject(open)) {
        // A second start only types its character into the open editor.
        if (open->m_hWnd)
            SendMessageA(open->m_hWnd, WM_CHAR, static_cast<WPARAM>(params->initialChar & 0xFF), 0);
        return true;
    }
    m_editing = 1;
    params->cell = this;
    params->hasFont = true;
    params->font = m_style.font;
    params->alignment = m_style.alignment;
    // Black on a light background, white on a dark one.
    const COLORREF back = params->backColor;
    // A background of (200, 200, 200) averages 200 and gets black text; pure red averages 85 and
    // gets white. An average of exactly 176 still gives white.
    const int average = (GetRValue(back) + GetGValue(back) + GetBValue(back)) / 3;
    params->textColor = average > 176 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    CInPlaceEdit* editor = CInPlaceEdit::Open(*params);
    // The editing flag was set before the editor opened, so a failed opening has to take it back,
    // or the cell would go on claiming to be edited.
    if (!editor) {
        m_editing = 0;
        m_editor = nullptr;
        return false;
    }
    m_editor = editor;
    return true;
}

int32_t CGridCell::EndEdit()
{
    auto* editor = static_cast<CInPlaceEdit*>(m_editor);
    // The order matters: the window handle is read only once the object is known to be alive. The
    // editing state is not cleared here; that is left to DetachEditor.
    if (!editor || !IsLiveObject(editor) || !editor->m_hWnd || !IsWindow(editor->m_hWnd))
        return 0;
    return editor->EndEdit();
}

void CGridCell::DetachEditor()
{
    // Drops the reference only; the editor is not destroyed here and the cell's value stays as it
    // is.
    m_editing = 0;
    m_editor = nullptr;
}
