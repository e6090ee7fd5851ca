/*
 * Makes a selection box scriptable as a text box with extra settings for its chooser. InvokeOwn
 * sorts the calls: two renumbered text box members go back to the base under their old ids, 319 to
 * 350 go to Setting, and the rest are text box members. Setting reads or writes the fields of the
 * CSelectBox directly, through tables for texts and flags and a switch for numbers. Assigning a
 * text or value first clears the box, so an earlier choice does not outlast its text.
 */
#include "automation/selectboxobject.h"

#include <algorithm>
#include <iterator>

#include "automation/variantout.h"
#include "forms/select/selectbox.h"
#include "forms/vocabulary.h"

const IID IID_ISelectbox = {0x1BEBB2D1, 0x9F38, 0x4868, {0x8E, 0x28, 0x25, 0x9F, 0x51, 0x00, 0x63, 0xA4}};

namespace {

// The settings held as texts.
const DISPID kSelectTextIds[] = {319, 320, 321, 323, 328, 329, 330, 332, 333,
                                 334, 337, 338, 339, 340, 343, 344, 346, 347};

// The list behind this must name the same ids as kTexts in Setting. An id missing here would not
// be announced as a text by TakesText, although Setting stores it as one.
bool IsSelectText(DISPID id)
{
    return std::find(std::begin(kSelectTextIds), std::end(kSelectTextIds), id) != std::end(kSelectTextIds);
}

}  // namespace

CoISelectbox::CoISelectbox()
{
    m_classIID = IID_ISelectbox;
    m_controlType = kControlSelectBox;
    m_className = "SELECTBOX";
}

bool CoISelectbox::Answers(REFIID iid) const
{
    return iid == IID_ISelectbox || CoITextbox::Answers(iid);
}

const CoIControlObject::MemberName* CoISelectbox::OwnNames(int32_t* count) const
{
    // The first list gives inherited names a new id, the second adds names. Selectonentry and
    // emptyvalue have to move because code and name use 319 and 320 here. The list is built once
    // and kept, so the returned pointer stays valid.
    static const std::vector<MemberName> kNames =
        NamesWith({{"selectonentry", 351}, {"emptyvalue", 352}},
                  {{"code", 319},          {"name", 320},         {"codeslist", 321},      {"folderslist", 323},
                   {"deletebutton", 324},  {"selectbutton", 325}, {"selecttype", 326},     {"sourcetype", 327},
                   {"source", 328},        {"sourcexml", 329},    {"sourceresult", 330},   {"acsourcetype", 331},
                   {"acsource", 332},      {"acsourcexml", 333},  {"acsourceresult", 334}, {"multiselect", 335},
                   {"selectfolders", 336}, {"codefield", 337},    {"namefield", 338},      {"folderfield", 339},
                   {"foldericfield", 340}, {"buttoncolor", 341},  {"fileopen", 342},       {"filedefext", 343},
                   {"filedefname", 344},   {"fileflags", 345},    {"filefilter", 346},     {"imagesetname", 347},
                   {"imagesetid", 348},    {"imagewidth", 349},   {"imageheight", 350}});
    *count = static_cast<int32_t>(kNames.size());
    return kNames.data();
}

bool CoISelectbox::TakesText(DISPID id) const
{
    if (id == 352)
        return true;
    // The base must not be asked about these ids, since it knows 319 and 320 as other members.
    if (id >= 319 && id <= 350)
        return IsSelectText(id);
    return CoITextbox::TakesText(id);
}

CSelectBox* CoISelectbox::Select() const
{
    return WrappedAs<CSelectBox>();
}

void CoISelectbox::ReadValue(CCTextBox* box, VARIANT* result)
{
    // The format of the text box decides, not m_selectType.
    if (box->m_formatType == kTextBoxDate || box->m_formatType == kTextBoxDateTime)
        SetVariantDateOf(result, box);
    else
        CoITextbox::ReadValue(box, result);
}

HRESULT CoISelectbox::InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    (void)flags;
    // Turns the id back into the text box's own number: 351 becomes 319 and 352 becomes 320. This
    // has to happen before the range test below, because there 319 and 320 mean code and name.
    if (id == 351 || id == 352)
        return TextboxMember(id - 32, params, put, result);
    CSelectBox* box = Select();
    if (id >= 319 && id <= 350) {
        if (!box)
            return SetError(OLE_E_BLANK);
        return Setting(box, id, put, result);
    }
    // A text or value assignment starts from an empty box: the choice goes
    // with the old text (a logical value keeps it).
    if (box && put.put && (id == 304 || (id == 311 && put.value->vt != VT_BOOL)))
        box->ClearText(true);
    // Must come after the clearing, which would otherwise wipe the text just assigned. A null box
    // is not refused here; the call goes on to the text box code.
    return TextboxMember(id, params, put, result);
}

// Tries the texts, then the flags, then the numbers, and returns at the first table entry that
// fits, so an id belongs in one group only. An id in none of them, such as 322, returns S_OK and
// changes nothing.
HRESULT CoISelectbox::Setting(CSelectBox* box, DISPID id, const ControlPut& put, VARIANT* result)
{
    // Each entry pairs an id with a pointer to a member, so one loop serves both reading and
    // writing. A new text setting needs a row here and its id in kSelectTextIds.
    struct TextSlot {
        DISPID id;
        CString CSelectBox::*field;
    };
    static const TextSlot kTexts[] = {
        {319, &CSelectBox::m_codeText},        {320, &CSelectBox::m_nameText},
        {321, &CSelectBox::m_codesList},       {323, &CSelectBox::m_foldersList},
        {328, &CSelectBox::m_source},          {329, &CSelectBox::m_sourceXml},
        {330, &CSelectBox::m_sourceResult},    {332, &CSelectBox::m_acSource},
        {333, &CSelectBox::m_acSourceXml},     {334, &CSelectBox::m_acSourceResult},
        {337, &CSelectBox::m_sourceCodeField}, {338, &CSelectBox::m_sourceNameField},
        {339, &CSelectBox::m_folderField},     {340, &CSelectBox::m_foldericField},
        {343, &CSelectBox::m_fileDefExt},      {344, &CSelectBox::m_fileDefName},
        {346, &CSelectBox::m_fileFilter},      {347, &CSelectBox::m_imageSetName},
    };
    for (const TextSlot& slot : kTexts) {
        if (slot.id != id)
            continue;
        if (put.put)
            box->*slot.field = TextOfVariant(*put.value).c_str();
        else
            SetVariantText(result, (box->*slot.field).GetText());
        return S_OK;
    }
    struct FlagSlot {
        DISPID id;
        bool CSelectBox::*field;
    };
    static const FlagSlot kFlags[] = {{324, &CSelectBox::m_clearButton},
                                      {325, &CSelectBox::m_selectButton},
                                      {335, &CSelectBox::m_multiSelect},
                                      {336, &CSelectBox::m_selectFolders},
                                      {342, &CSelectBox::m_fileOpen}};
    for (const FlagSlot& slot : kFlags) {
        if (slot.id != id)
            continue;
        if (put.put)
            box->*slot.field = put.IsTrue();
        else
            SetVariantBool(result, box->*slot.field);
        return S_OK;
    }
    const int32_t n = put.integer;
    // Unsigned fields are read as signed numbers with the same bits: file flags of 0xFFFFFFFF read
    // as -1, and putting -1 stores 0xFFFFFFFF again.
    if (!put.put) {
        switch (id) {
        case 326: SetVariantLong(result, box->m_selectType); break;
        case 327: SetVariantLong(result, static_cast<int32_t>(box->m_sourceType)); break;
        case 331: SetVariantLong(result, static_cast<int32_t>(box->m_acSourceType)); break;
        case 341: SetVariantLong(result, static_cast<int32_t>(box->m_buttonColor)); break;
        case 345: SetVariantLong(result, static_cast<int32_t>(box->m_fileFlags)); break;
        case 348: SetVariantLong(result, box->m_imageSet); break;
        case 349: SetVariantLong(result, box->m_imageWidth); break;
        case 350: SetVariantLong(result, box->m_imageHeight); break;
        default: break;  // 322 is not a member
        }
        return S_OK;
    }
    switch (id) {
    case 326:
        // A date kind makes the box a date box first.
        if (n == kSelectBoxDate || n == kSelectBoxDateTime) {
            box->SetFormat(n == kSelectBoxDate ? kTextBoxDate : kTextBoxDateTime, -1, -1, -1);
            box->ClearUndo();
            box->Invalidate(FALSE);
        }
        box->m_selectType = n;
        break;
    // From here on a put fills the field and asks for no repaint.
    case 327: box->m_sourceType = static_cast<uint32_t>(n); break;
    case 331: box->m_acSourceType = static_cast<uint32_t>(n); break;
    case 341: box->m_buttonColor = static_cast<COLORREF>(n); break;
    case 345: box->m_fileFlags = static_cast<uint32_t>(n); break;
    case 348: box->m_imageSet = n; break;
    case 349: box->m_imageWidth = n; break;
    case 350: box->m_imageHeight = n; break;
    default: break;
    }
    return S_OK;
}
