// The group box, image and label objects: their name tables and the
// members they share on the drawn item.
#include "automation/drawnobject.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "automation/dispargs.h"
#include "automation/drawnitem.h"
#include "automation/treeformat.h"
#include "automation/variantout.h"
#include "core/text/charclass.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/framework/imagelist.h"

// Each object holds a reference to its IID in m_iid, not a copy, so these have to be objects that
// live as long as the program.
const IID IID_IGroupBoxCtrl = {0x1596E357, 0x5CC8, 0x43BD, {0x95, 0x8F, 0xEF, 0xA5, 0x6E, 0x57, 0x19, 0x11}};
const IID IID_IImageCtrl = {0xE16693B9, 0x9F6F, 0x49E9, {0xB3, 0x30, 0x7A, 0xD0, 0x82, 0x68, 0x12, 0x0B}};
const IID IID_ILabelCtrl = {0x7FEBEF56, 0x3E35, 0x4944, {0x8D, 0xD8, 0x0D, 0x25, 0xA9, 0x1C, 0x26, 0xFE}};

// What a dispid of a class does; the classes share the members.
enum class DrawnMember {
    kCaption,
    kAlignment,
    kVisible,
    kEnabled,
    kTransparent,
    kFontName,
    kFontSize,
    kFontCharSet,
    kFontBold,
    kFontItalic,
    kFontUnderline,
    kFontStrikeOut,
    kForeColor,
    kBackColor,
    kDisabledForeColor,
    // These four must stay together and in this order: InvokeMember subtracts kLeft to get the
    // coordinate number of DrawnItem, so kHeight has to come out as 3. The limit members go
    // through LimitIndexOf and may stand in any order.
    kLeft,
    kTop,
    kWidth,
    kHeight,
    kMaxHeight,
    kMinHeight,
    kMaxWidth,
    kMinWidth,
    kMaxLeft,
    kMaxTop,
    kMinLeft,
    kMinTop,
    kAnchor,
    kAutoSize,
    kRefresh,
    kImageSet,
    kImageSetName,
    kImageSetFile,
    kImageWidth,
    kImageHeight,
    kActiveImage,
    kInactiveImage,
    kTransparentColor,
    kStretch,
    kBorderStyle,
};

// One row of a class's table. Several names may share a dispid, as "caption" and "text" do; such
// rows must name the same member, because FindById stops at the first row with the dispid.
struct DrawnMemberName {
    const char* name;
    DISPID id;
    DrawnMember member;
};

namespace {

using M = DrawnMember;

const DrawnMemberName kGroupBoxNames[] = {
    {"alignment", 151, M::kAlignment},
    {"visible", 152, M::kVisible},
    {"enabled", 153, M::kEnabled},
    {"fontname", 154, M::kFontName},
    {"fontsize", 155, M::kFontSize},
    {"fontcharset", 156, M::kFontCharSet},
    {"fontbold", 157, M::kFontBold},
    {"fontitalic", 158, M::kFontItalic},
    {"forecolor", 159, M::kForeColor},
    {"backcolor", 160, M::kBackColor},
    {"disabledforecolor", 161, M::kDisabledForeColor},
    {"left", 162, M::kLeft},
    {"top", 163, M::kTop},
    {"width", 164, M::kWidth},
    {"height", 165, M::kHeight},
    {"maxheight", 166, M::kMaxHeight},
    {"minheight", 167, M::kMinHeight},
    {"maxwidth", 168, M::kMaxWidth},
    {"minwidth", 169, M::kMinWidth},
    {"maxleft", 170, M::kMaxLeft},
    {"maxtop", 171, M::kMaxTop},
    {"minleft", 172, M::kMinLeft},
    {"mintop", 173, M::kMinTop},
    {"anchor", 174, M::kAnchor},
    {"caption", 175, M::kCaption},
    {"text", 175, M::kCaption},
    {"transparent", 176, M::kTransparent},
    {"fontunderline", 177, M::kFontUnderline},
    {"fontstrikeout", 178, M::kFontStrikeOut},
    {"refresh", 1150, M::kRefresh},
};

// There is no caption or font row here, and InvokeMember counts on that: its caption code treats a
// non-label as a CGroupBox, and its font code uses the item's font unchecked, which is null for an
// image. A row of that kind would need its own handling first.
const DrawnMemberName kImageNames[] = {
    {"imageset", 251, M::kImageSet},
    {"imagesetname", 252, M::kImageSetName},
    {"imagewidth", 253, M::kImageWidth},
    {"imageheight", 254, M::kImageHeight},
    {"activeimage", 255, M::kActiveImage},
    {"image", 255, M::kActiveImage},
    {"imagenumber", 255, M::kActiveImage},
    {"inactiveimage", 256, M::kInactiveImage},
    {"transparentcolor", 257, M::kTransparentColor},
    {"alignment", 258, M::kAlignment},
    {"visible", 259, M::kVisible},
    {"enabled", 260, M::kEnabled},
    {"backcolor", 261, M::kBackColor},
    {"transparent", 262, M::kTransparent},
    {"left", 263, M::kLeft},
    {"top", 264, M::kTop},
    {"width", 265, M::kWidth},
    {"height", 266, M::kHeight},
    {"maxheight", 267, M::kMaxHeight},
    {"minheight", 268, M::kMinHeight},
    {"maxwidth", 269, M::kMaxWidth},
    {"minwidth", 270, M::kMinWidth},
    {"maxleft", 271, M::kMaxLeft},
    {"maxtop", 272, M::kMaxTop},
    {"minleft", 273, M::kMinLeft},
    {"mintop", 274, M::kMinTop},
    {"anchor", 275, M::kAnchor},
    {"stretch", 276, M::kStretch},
    {"borderstyle", 277, M::kBorderStyle},
    {"imagesetfile", 278, M::kImageSetFile},
    {"refresh", 1250, M::kRefresh},
};

// The one table with "autosize". InvokeMember casts to CStatic for that member without testing the
// type, so the row must not be copied to another class.
const DrawnMemberName kLabelNames[] = {
    {"alignment", 351, M::kAlignment},
    {"visible", 352, M::kVisible},
    {"enabled", 353, M::kEnabled},
    {"fontname", 354, M::kFontName},
    {"fontsize", 355, M::kFontSize},
    {"fontcharset", 356, M::kFontCharSet},
    {"fontbold", 357, M::kFontBold},
    {"fontitalic", 358, M::kFontItalic},
    {"forecolor", 359, M::kForeColor},
    {"backcolor", 360, M::kBackColor},
    {"disabledforecolor", 361, M::kDisabledForeColor},
    {"left", 362, M::kLeft},
    {"top", 363, M::kTop},
    {"width", 364, M::kWidth},
    {"height", 365, M::kHeight},
    {"maxheight", 366, M::kMaxHeight},
    {"minheight", 367, M::kMinHeight},
    {"maxwidth", 368, M::kMaxWidth},
    {"minwidth", 369, M::kMinWidth},
    {"maxleft", 370, M::kMaxLeft},
    {"maxtop", 371, M::kMaxTop},
    {"minleft", 372, M::kMinLeft},
    {"mintop", 373, M::kMinTop},
    {"anchor", 374, M::kAnchor},
    {"caption", 375, M::kCaption},
    {"text", 375, M::kCaption},
    {"autosize", 376, M::kAutoSize},
    {"transparent", 377, M::kTransparent},
    {"fontunderline", 378, M::kFontUnderline},
    {"fontstrikeout", 379, M::kFontStrikeOut},
    {"refresh", 1350, M::kRefresh},
};

// Compares without regard to case, so "FontName" finds "fontname". The casts to unsigned char keep
// characters above 127 from reaching ToUpperChar as negative numbers.
bool SameName(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (ToUpperChar(static_cast<unsigned char>(a[i])) != ToUpperChar(static_cast<unsigned char>(b[i])))
            return false;
    // The loop stops at the end of the shorter text, so both must have ended. Otherwise "left"
    // would match "leftmost", or an empty name would match the first row.
    return !a[i] && i == b.size();
}

const DrawnMemberName* FindById(const DrawnMemberName* names, int32_t count, DISPID id)
{
    for (int32_t i = 0; i < count; ++i)
        if (names[i].id == id)
            return &names[i];
    return nullptr;
}

// The limit index (DrawnItem) of a limit member, -1 for another member.
int LimitIndexOf(DrawnMember member)
{
    switch (member) {
    // The number has to agree with the limit order of DrawnItem, which works out the coordinate
    // and the direction from it. kMaxWidth gives 6, the maximum of coordinate 2.
    case M::kMinLeft: return 0;
    case M::kMinTop: return 1;
    case M::kMaxLeft: return 2;
    case M::kMaxTop: return 3;
    case M::kMinWidth: return 4;
    case M::kMinHeight: return 5;
    case M::kMaxWidth: return 6;
    case M::kMaxHeight: return 7;
    // -1 and not 0, because 0 is the min left.
    default: return -1;
    }
}

// The colour role of a colour member, 0 for another member.
int ColourRoleOf(DrawnMember member)
{
    switch (member) {
    // The numbers go unchanged to CGShapeColors. None of them is 0, so the caller can use 0 to
    // tell that the member is no colour.
    case M::kBackColor: return 1;
    case M::kForeColor: return 2;
    case M::kDisabledForeColor: return 4;
    default: return 0;
    }
}

// An argument as a factor: a real as it is, anything else as an integer.
double FactorOf(const VARIANT& v)
{
    // Reals are taken out first because PutInteger gives a whole number: a factor of 0.5 would
    // lose its fraction there.
    if (v.vt == VT_R4)
        return v.fltVal;
    if (v.vt == VT_R8)
        return v.dblVal;
    return PutInteger(v);
}

// A file that can't be opened and an empty one give the same empty vector, and the caller treats
// both as a failed load. Binary mode keeps the bytes of the picture from being translated.
std::vector<char> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// ---- the frame ----------------------------------------------------------------

CoIDrawnObject::CoIDrawnObject(int32_t type, const IID& iid, const char* className, const DrawnMemberName* names,
                               int32_t nameCount)
    : m_type(type),
      m_iid(iid),
      m_names(names),
      m_nameCount(nameCount)
{
    // The base class keeps its own fields for the class id, type and name; they are filled from
    // the same arguments so that both halves of the object agree.
    m_classIID = iid;
    m_controlType = type;
    m_className = className;
}

// Compares with the class's own IID alone and does not ask the base class's Answers.
bool CoIDrawnObject::Answers(REFIID iid) const
{
    return iid == m_iid;
}

HRESULT CoIDrawnObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    // Only the first name is checked; the later entries of the array are never read here.
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    const std::string name = AnsiFromBSTR(names[0]);
    for (int32_t i = 0; i < m_nameCount; ++i)
        if (SameName(m_names[i].name, name)) {
            ids[0] = m_names[i].id;
            // Names after the first stand for named arguments, which these members don't have.
            // They get DISPID_UNKNOWN and the call reports DISP_E_UNKNOWNNAME, yet ids[0] is
            // already valid.
            for (UINT k = 1; k < count; ++k)
                ids[k] = DISPID_UNKNOWN;
            return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
        }
    // Reached when the table has no such name. The table is searched first, so its name wins over
    // an equal one of the base class.
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

void CoIDrawnObject::Attach(CObject* item)
{
    if (!item) {
        DetachWrapped();
        return;
    }
    // The object hands over its present class id, object id and name together with the item.
    AttachWrapped(m_type, item, GetClassId().GetText(), GetObjectId().GetText(), GetName().GetText());
}

// This is the item's address, so it is of use only inside this process and while the item exists.
intptr_t CoIDrawnObject::GetControlValue() const
{
    return reinterpret_cast<intptr_t>(GetWrapped());
}

int32_t CoIDrawnObject::Create(const char* classId, const char* objectId, const char* name)
{
    return CreateWrapped(m_type, classId, objectId, name, nullptr) ? 0 : 1;
}

// Runs one member in fixed steps: find its row, pass foreign dispids to the base class, put the
// arguments in order, make sure there is an item, then act. Limits and colours are settled first
// through their number, the shared members in the first switch and the image's own in the second.
HRESULT CoIDrawnObject::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    const DrawnMemberName* entry = FindById(m_names, m_nameCount, id);
    // The class's range: 151-178 and 1150 for the group box, 251-278 and
    // 1250 for the image, 351-379 and 1350 for the label.
    const DISPID first = m_type == 6 ? 151 : m_type == 12 ? 251 : 351;
    // For the label 351 + 28 = 379, for the others 27 are added: 151 + 27 = 178 and 251 + 27 =
    // 278.
    const DISPID last = first + (m_type == 5 ? 28 : 27);
    // The refresh dispid lies 999 above the first one: 151 + 999 = 1150. Dispids in the range
    // without a row are claimed too, so they never reach the base class.
    const bool own = entry || (id >= first && id <= last) || id == first + 999;
    // Decided before the arguments are reversed, because the reversal changes params in place and
    // the base class must get them as they came.
    if (!own)
        return IObject::InvokeMember(id, flags, params, result);
    // COM passes arguments last one first. After this a[0] is the first argument as the caller
    // wrote it.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    // Clears the error of an earlier call, so that the object doesn't go on reporting it after
    // this one succeeds.
    SetError(S_OK);
    CObject* wrapped = GetWrapped();
    if (!wrapped)
        return SetErrorWithText(OLE_E_BLANK, "Объект не был корректно инициализирован.");
    if (!entry)
        return S_OK;  // a dispid of the range without a member
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    MemberArgs a;
    if (!SplitMemberArgs(params, put, &a))
        return SetError(E_INVALIDARG);
    DrawnItem item(m_type, wrapped);
    const DrawnMember member = entry->member;
    const VARIANT* value = a.value;
    // Both readings of the value are made up front for a put, whatever its type. Members that take
    // text ignore them and look at the value itself.
    const int32_t n = put ? PutInteger(*value) : 0;
    const bool on = put && PutBoolean(*value);
    VARIANT scratch;
    VariantInit(&scratch);
    // The caller may pass no result when it doesn't want the answer; the getters below can write
    // through out without testing for that.
    VARIANT* out = result ? result : &scratch;

    // Setting a limit can also move or resize the item, since SetLimit brings a coordinate that
    // breaks it to the new value.
    if (const int limit = LimitIndexOf(member); limit >= 0) {
        if (put)
            item.SetLimit(limit, n);
        else
            SetVariantLong(out, item.Limit(limit));
        return S_OK;
    }
    if (const int role = ColourRoleOf(member); role) {
        CGShapeColors* colours = item.Colors();
        if (put)
            colours->SetColor(role, n);
        else
            SetVariantLong(out, static_cast<int32_t>(colours->Rgb(role)));
        return S_OK;
    }
    // Null for an image. The font cases use it without a test, which holds because the image's
    // table leads to none of them.
    CGFontInfo* font = item.Font();
    auto* image = m_type == 12 ? static_cast<CImageCtrl*>(wrapped) : nullptr;
    switch (member) {
    case M::kCaption:
        // Only a string is taken as a caption. A number is refused with E_INVALIDARG and is not
        // turned into text.
        if (put && value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        // The label takes its text through SetText, while the group box has the text put straight
        // into its field, with no repaint here. The else branch assumes a group box, the only
        // other class with a caption row.
        if (auto* label = m_type == 5 ? static_cast<CStatic*>(wrapped) : nullptr) {
            if (put)
                label->SetText(TextOfVariant(*value).c_str(), true);
            else
                SetVariantText(out, label->GetText().GetText());
        } else if (auto* box = static_cast<CGroupBox*>(wrapped); put) {
            box->m_text = TextOfVariant(*value).c_str();
        } else {
            SetVariantText(out, box->m_text.GetText());
        }
        return S_OK;
    case M::kAlignment:
        // A string is looked up as the name of an alignment; any other value is taken as the code
        // itself.
        if (put)
            item.SetAlignment(value->vt == VT_BSTR ? AlignmentFromName(TextOfVariant(*value).c_str()) : n);
        else
            SetVariantLong(out, item.Alignment());
        return S_OK;
    case M::kVisible:
        if (put)
            item.SetVisible(on);
        else
            SetVariantBool(out, item.Visible());
        return S_OK;
    case M::kEnabled:
        if (put)
            item.SetEnabled(on);
        else
            SetVariantBool(out, item.Enabled());
        return S_OK;
    case M::kTransparent:
        if (put)
            item.SetTransparent(on);
        else
            SetVariantBool(out, item.Transparent());
        return S_OK;
    case M::kFontName:
        if (put && value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        if (put)
            font->SetFaceName(TextOfVariant(*value).c_str());
        else
            SetVariantText(out, font->GetFaceName().c_str());
        return S_OK;
    case M::kFontSize:
        if (put)
            font->SetPointSize(n);
        else
            SetVariantLong(out, font->m_points);
        return S_OK;
    case M::kFontCharSet:
        if (put)
            font->SetCharSet(n);
        else
            SetVariantLong(out, font->m_logFont.lfCharSet);
        return S_OK;
    case M::kFontBold:
        // Bold is read back from the weight: 700 and above counts as bold, 600 does not.
        if (put)
            font->SetBold(on);
        else
            SetVariantBool(out, font->m_logFont.lfWeight > 699);
        return S_OK;
    case M::kFontItalic:
        if (put)
            font->m_logFont.lfItalic = on ? 1 : 0;
        else
            SetVariantBool(out, font->m_logFont.lfItalic != 0);
        return S_OK;
    case M::kFontUnderline:
        if (put)
            font->SetUnderline(on);
        else
            SetVariantBool(out, font->m_logFont.lfUnderline != 0);
        return S_OK;
    case M::kFontStrikeOut:
        if (put)
            font->m_logFont.lfStrikeOut = on ? 1 : 0;
        else
            SetVariantBool(out, font->m_logFont.lfStrikeOut != 0);
        return S_OK;
    case M::kLeft:
    case M::kTop:
    case M::kWidth:
    case M::kHeight: {
        // kWidth stands two places after kLeft and gives 2. A value that the limits refuse is
        // dropped by SetCoordinate, and the member still returns S_OK.
        const int which = static_cast<int>(member) - static_cast<int>(M::kLeft);
        if (put)
            item.SetCoordinate(which, n);
        else
            SetVariantLong(out, item.Coordinate(which));
        return S_OK;
    }
    case M::kAnchor: {
        // The factors a caller leaves out stay at 1.0. An assignment has room for the flags alone
        // and so sends all four as 1.0.
        double factors[4] = {1.0, 1.0, 1.0, 1.0};
        if (put) {
            // Three ways in: an assignment sets the flags, a get reads them, and a plain call sets
            // flags with factors. The get flag is tested before the call, so a request that
            // carries both the get and the method flag reads the anchor and ignores its arguments.
            item.SetAnchor(n, factors);
        } else if (flags & DISPATCH_PROPERTYGET) {
            SetVariantLong(out, item.Anchor());
        } else {
            // One argument for the flags and up to four factors. A call with 3 and 0.5 sends flags
            // 3 and the factors 0.5, 1.0, 1.0, 1.0. A sixth argument would run past the array,
            // hence the upper bound.
            if (a.count < 1 || a.count > 5)
                return SetError(E_INVALIDARG);
            for (int32_t i = 1; i < a.count; ++i)
                factors[i - 1] = FactorOf(a[i]);
            item.SetAnchor(PutInteger(a[0]), factors);
        }
        return S_OK;
    }
    case M::kAutoSize: {
        auto* label = static_cast<CStatic*>(wrapped);
        if (!put) {
            SetVariantBool(out, label->m_autoSize);
        } else {
            label->m_autoSize = on;
            // Switching it on fits the label at once. The old area is invalidated before AutoSize
            // can change the size and the new one after it. Switching it off leaves the size as it
            // is.
            if (on) {
                label->Invalidate(false);
                label->AutoSize();
                label->Invalidate(true);
            }
        }
        return S_OK;
    }
    case M::kRefresh: item.Invalidate(true); return S_OK;
    default: break;
    }
    // The image's own members.
    if (!image)
        return S_OK;
    // An image without a list of its own works on the shared one, so the size members below can
    // change a set that other images draw from.
    CGImageList* list = image->m_images ? image->m_images : GetSharedImageList();
    // One way for all set changes. The number goes in first because UpdateImageSize takes no
    // argument and has to find it in the image; it runs only when m_state[0] is on.
    auto takeSet = [image](int32_t set) {
        image->m_settings[0] = set;
        if (image->m_state[0])
            image->UpdateImageSize();
    };
    switch (member) {
    case M::kImageSet:
        // A string is loaded as a set by LoadImageSet and its number used; any other value is the
        // set number itself.
        if (put)
            takeSet(value->vt == VT_BSTR ? LoadImageSet(TextOfVariant(*value).c_str()) : n);
        else
            SetVariantLong(out, image->m_settings[0]);
        return S_OK;
    case M::kImageSetName: {
        if (put) {
            if (value->vt != VT_BSTR)
                return SetError(E_INVALIDARG);
            takeSet(LoadImageSet(TextOfVariant(*value).c_str()));
            return S_OK;
        }
        // Without metadata the name stays empty, and an empty text is returned instead of an
        // error.
        CString name;
        if (CMetaData* metadata = GetMetaData())
            metadata->GetImageSetName(image->m_settings[0], &name);
        SetVariantText(out, name.GetText());
        return S_OK;
    }
    case M::kImageSetFile: {
        // A read gives the set number, not a file name. As with the anchor, a request with the get
        // flag is a read even if it is also marked as a call.
        if (!put && (flags & DISPATCH_PROPERTYGET)) {
            SetVariantLong(out, image->m_settings[0]);
            return S_OK;
        }
        // The file comes from the assigned value or from the first argument of a call. Only the
        // call has room for a cell width and height; -1 is passed for what is left out.
        const VARIANT* file = put ? value : (a.count > 0 ? a.args[0] : nullptr);
        if (!file || file->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        const int32_t width = put ? -1 : a.Int(1, -1);
        const int32_t height = put ? -1 : a.Int(2, -1);
        // Stays -1 when there is no metadata or when the file is missing or empty.
        int32_t set = -1;
        const std::string path = TextOfVariant(*file);
        if (GetMetaData()) {
            const std::vector<char> bytes = ReadWholeFile(path);
            if (!bytes.empty())
                set = list->FindOrAddNamedStrip(bytes.data(), bytes.size(), path.c_str(), false, width, height);
        }
        // The list is tied to the image only after a set was really found or added in it; a failed
        // load leaves the image without a list of its own.
        if (!image->m_images && set >= 0)
            image->m_images = list;
        // Runs for a failed load too, so -1 then replaces the former set number, and the caller
        // sees the same -1 as the result.
        takeSet(set);
        SetVariantLong(out, set);
        return S_OK;
    }
    case M::kImageWidth:
    case M::kImageHeight: {
        const bool wide = member == M::kImageWidth;
        const int32_t set = image->m_settings[0];
        // A negative position means that the list doesn't have the set. The size then exists only
        // in the image's own slots, 3 for the width and 4 for the height.
        const bool known = list->FindStrip(set) >= 0;
        if (put) {
            if (known) {
                if (wide)
                    list->SetCellWidth(n, set);
                else
                    list->SetCellHeight(n, set);
            }
            // For a known set the size is read back from the list after the change, so the image
            // keeps what the list holds and not merely what was asked for. For an unknown set the
            // asked value itself is kept.
            image->m_settings[wide ? 3 : 4] = known ? (wide ? list->GetCellWidth(set) : list->GetCellHeight(set)) : n;
        } else {
            SetVariantLong(out, known ? (wide ? list->GetCellWidth(set) : list->GetCellHeight(set))
                                      : image->m_settings[wide ? 3 : 4]);
        }
        return S_OK;
    }
    case M::kActiveImage:
    case M::kInactiveImage: {
        // The image's settings array holds the set number in slot 0, these two picture numbers in
        // 1 and 2, and the cell size in 3 and 4.
        const int slot = member == M::kActiveImage ? 1 : 2;
        if (put)
            image->m_settings[slot] = n;
        else
            SetVariantLong(out, image->m_settings[slot]);
        return S_OK;
    }
    case M::kTransparentColor:
        if (put)
            image->m_colour = n;
        else
            SetVariantLong(out, static_cast<int32_t>(image->m_colour));
        return S_OK;
    case M::kStretch:
        if (!put) {
            SetVariantLong(out, image->m_setting1);
        } else if (value->vt != VT_BSTR) {
            // A number is stored as the mode without a range check. A word is looked up by its
            // place in the list, in any case: "Isometric" gives 1. An unknown word leaves the mode
            // as it was, and the member still succeeds.
            image->m_setting1 = n;
        } else {
            const std::string word = TextOfVariant(*value);
            const char* const modes[] = {"clip", "isometric", "stretch"};
            for (int i = 0; i < 3; ++i)
                if (SameName(modes[i], word))
                    image->m_setting1 = i;
        }
        return S_OK;
    case M::kBorderStyle:
        if (put)
            image->m_setting2 = n;
        else
            SetVariantLong(out, image->m_setting2);
        return S_OK;
    default: return S_OK;
    }
}

// ---- the three classes ----------------------------------------------------------

CoIGroupBoxCtrl::CoIGroupBoxCtrl()
    : CoIDrawnObject(6, IID_IGroupBoxCtrl, "GROUPBOX", kGroupBoxNames, static_cast<int32_t>(std::size(kGroupBoxNames)))
{}

// The type number decides which class InvokeMember and DrawnItem cast the item to, and the table
// decides which members get there. The two must be changed together.
CoIImageCtrl::CoIImageCtrl()
    : CoIDrawnObject(12, IID_IImageCtrl, "IMAGE", kImageNames, static_cast<int32_t>(std::size(kImageNames)))
{}

CoILabelCtrl::CoILabelCtrl()
    : CoIDrawnObject(5, IID_ILabelCtrl, "STATIC", kLabelNames, static_cast<int32_t>(std::size(kLabelNames)))
{}
