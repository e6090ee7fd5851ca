/*
 * Lets scripts read, change and set up a form button through dispids. OwnNames supplies the name
 * table, and InvokeOwn sends 200-224 to Property and 1200-1206 to Method. Both fetch the wrapped
 * button anew on every call and report OLE_E_BLANK when there is none. Property has one switch for
 * reading and one for writing, so a new property needs a case in each, besides its line in the
 * name table. The optimal size is the one value kept in this object: calculateoptimalrect must run
 * before optimalwidth and optimalheight show anything but 0.
 */
#include "automation/buttonobject.h"

#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "forms/automationtext.h"
#include "forms/controls/formbutton.h"
#include "forms/events.h"
#include "forms/vocabulary.h"
#include "ui/framework/formslink.h"

const IID IID_IButton = {0x55BED5C9, 0xDDC7, 0x4C12, {0x88, 0x8C, 0x74, 0xAF, 0xF1, 0xB3, 0x41, 0x3C}};

namespace {

// Keeps the low 16 bits and reads them as signed: 65535 becomes -1, 40000 becomes -25536 and 70000
// becomes 4464. Picture indexes and the drop-down width pass through it on writing.
int16_t Low16(int32_t value)
{
    return static_cast<int16_t>(value & 0xFFFF);
}

}  // namespace

CoIButton::CoIButton()
{
    m_classIID = IID_IButton;
    m_controlType = kControlButton;
    m_className = "BUTTON";
}

bool CoIButton::Answers(REFIID iid) const
{
    return iid == IID_IButton || IWindow::Answers(iid);
}

const CoIControlObject::MemberName* CoIButton::OwnNames(int32_t* count) const
{
    // Two names share 204, so activeimage and imagenumber read and write the same picture. The
    // table is static because the caller receives a pointer to it.
    static const MemberName kNames[] = {
        {"flat", 200},
        {"checktype", 201},
        {"radiotype", 202},
        {"separator", 203},
        {"activeimage", 204},
        {"imagenumber", 204},
        {"inactiveimage", 205},
        {"pressedimage", 206},
        {"inactivepressedimage", 207},
        {"text", 208},
        {"extended", 209},
        {"exwidth", 210},
        {"imagewidth", 211},
        {"imageheight", 212},
        {"imageset", 213},
        {"imagesetname", 214},
        {"autosize", 215},
        {"default", 216},
        {"cancel", 217},
        {"style", 218},
        {"highlightactive", 219},
        {"group", 220},
        {"commandfrommenu", 221},
        {"optimalheight", 222},
        {"optimalwidth", 223},
        {"value", 224},
        {"setstdbutton", 1200},
        {"setstdpicturebutton", 1201},
        {"setstdcheckBoxbutton", 1202},
        {"setstdradiobutton", 1203},
        {"setstdhypertextbutton", 1204},
        {"calculateoptimalrect", 1205},
        {"onexclick", 1206},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

CFormButton* CoIButton::Button() const
{
    return WrappedAs<CFormButton>();
}

HRESULT CoIButton::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    // Both ranges must grow with the name table, since an id outside them returns S_OK without
    // doing anything.
    if (id >= 200 && id <= 224)
        return Property(id, put, result);
    if (id >= 1200 && id <= 1206)
        return Method(id, params, result);
    return S_OK;  // a dispid of the class's range it does not know
}

HRESULT CoIButton::Property(DISPID id, const ControlPut& put, VARIANT* result)
{
    CFormButton* b = Button();
    if (!b)
        return SetError(OLE_E_BLANK);
    // The bit of value 2 is masked out, so two kinds that differ only in that bit compare alike.
    // Without the mask, checktype and radiotype would read false whenever the bit is set.
    const int kind = b->GetKind() & ~2;
    if (!put.put) {
        switch (id) {
        case 200: SetVariantBool(result, b->m_flat != FALSE); break;
        case 201: SetVariantBool(result, kind == CCButton::kCheckBox); break;
        case 202: SetVariantBool(result, kind == CCButton::kRadio); break;
        case 203: SetVariantBool(result, b->m_separator); break;
        case 204: SetVariantLong(result, b->m_normalPicture); break;
        case 205: SetVariantLong(result, b->m_disabledPicture); break;
        case 206: SetVariantLong(result, b->m_checkedPicture); break;
        case 207: SetVariantLong(result, b->m_disabledCheckedPicture); break;
        // The variant type is set by hand here because AnsiToBstr fills only the string pointer.
        // Its return code goes straight back to the caller.
        case 208: result->vt = VT_BSTR; return AnsiToBstr(&result->bstrVal, b->GetCaption().GetText());
        case 209: SetVariantBool(result, b->HasDropDownPart()); break;
        case 210: SetVariantLong(result, b->GetDropDownWidth()); break;
        case 211: SetVariantLong(result, b->m_pictureWidth); break;
        case 212: SetVariantLong(result, b->m_pictureHeight); break;
        case 213: SetVariantLong(result, b->m_pictureStrip); break;
        // The strip number is turned into a name on each read; no name is kept in this object.
        case 214: return ImageSetNameResult(b->m_pictureStrip, result);
        case 215: SetVariantBool(result, b->m_autoSize); break;
        case 216: SetVariantBool(result, b->m_defaultButton); break;
        case 217: SetVariantBool(result, b->m_cancelButton); break;
        case 218: SetVariantLong(result, b->m_frameStyle); break;
        case 219: SetVariantBool(result, b->m_highlightOverlay); break;
        case 220: SetVariantLong(result, b->m_radioGroup); break;
        case 221: SetVariantBool(result, b->m_menuCommands); break;
        // Taken from the rectangle stored by the last calculateoptimalrect call. A later change of
        // caption or picture does not alter it until that method runs again.
        case 222: SetVariantLong(result, m_optimal.bottom - m_optimal.top); break;
        case 223: SetVariantLong(result, m_optimal.right - m_optimal.left); break;
        case 224: SetVariantBool(result, b->GetValue() != 0); break;
        default: break;
        }
        return S_OK;
    }
    // Both readings of the written value are prepared once: flags use `on`, numbers use `n`, and
    // the text and image set cases go back to the variant itself.
    const bool on = put.IsTrue();
    const int32_t n = put.integer;
    switch (id) {
    case 200: b->SetFlat(on ? TRUE : FALSE); break;
    case 201: b->SetCheckBox(on); break;
    case 202: b->SetRadio(on); break;
    // The flag is stored first so that the kind is worked out from the new value, and the layout
    // then follows the new kind.
    case 203:
        b->m_separator = on;
        b->UpdateKind();
        b->Relayout();
        break;
    case 204: b->SetPictureIndex(Low16(n)); break;
    case 205: b->SetDisabledPicture(Low16(n)); break;
    case 206: b->SetCheckedPicture(Low16(n)); break;
    case 207: b->SetDisabledCheckedPicture(Low16(n)); break;
    case 208: b->SetCaption(TextOfVariant(*put.value).c_str()); break;
    case 209: b->SetDropDownPart(on); break;
    case 210: b->SetDropDownWidth(Low16(n)); break;
    // The width is stored in the button and, when an image list is present, also set there for the
    // button's current strip. Without a list only the button's own number changes. Unlike picture
    // indexes, it is not cut to 16 bits.
    case 211:
        b->m_pictureWidth = n;
        if (b->m_imageList)
            b->m_imageList->SetCellWidth(n, b->m_pictureStrip);
        break;
    case 212:
        b->m_pictureHeight = n;
        if (b->m_imageList)
            b->m_imageList->SetCellHeight(n, b->m_pictureStrip);
        break;
    // imageset accepts whatever ImageSetOfArgument can resolve, while imagesetname below takes the
    // value as text and loads the set by that name. Both end in the same SetPictureStrip call.
    case 213: b->SetPictureStrip(ImageSetOfArgument(*put.value)); break;
    case 214: b->SetPictureStrip(LoadImageSet(TextOfVariant(*put.value).c_str())); break;
    case 215: b->SetAutoSize(on); break;
    // This mark, like the cancel mark, style, highlight, group and menu flags below, is only
    // stored. No layout or kind update is started from here.
    case 216: b->m_defaultButton = on; break;
    case 217: b->m_cancelButton = on; break;
    case 218: b->m_frameStyle = n; break;
    case 219: b->m_highlightOverlay = on; break;
    case 220: b->m_radioGroup = n; break;
    case 221: b->m_menuCommands = on; break;
    // A written value is reduced to 1 or 0, so writing 5 reads back as true, not as 5.
    case 224: b->SetValueByProgram(on ? 1 : 0); break;
    default: break;  // the optimal size is read only
    }
    return S_OK;
}

HRESULT CoIButton::Method(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CFormButton* b = Button();
    if (!b)
        return SetError(OLE_E_BLANK);
    // In the cases below a[0] is the first argument of the set-up call. Each one tests the count
    // before it looks at an element, because || stops at the first true test and a short argument
    // list is then never indexed. Only the text arguments are type-checked; numbers go through
    // VariantToInt.
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    switch (id) {
    case 1200:
        if (n != 3 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]))
            return SetError(E_INVALIDARG);
        b->InitPushButton(TextOfVariant(a[0]).c_str(), TextOfVariant(a[1]).c_str(), VariantToInt(&a[2]));
        return S_OK;
    case 1201:
        // The text comes last in this method, so it is a[3] that is checked here and not a[0].
        if (n != 4 || !IsTextArgument(a[3]))
            return SetError(E_INVALIDARG);
        b->InitToolButton(VariantToInt(&a[0]), VariantToInt(&a[1]), ImageSetOfArgument(a[2]),
                          TextOfVariant(a[3]).c_str());
        // Clears a separator mark left from earlier use of the same button, as a script may call
        // the set-up methods on any wrapped button.
        b->m_separator = false;
        return S_OK;
    case 1202:
        if (n != 7 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]))
            return SetError(E_INVALIDARG);
        b->InitCheckBox(TextOfVariant(a[0]).c_str(), TextOfVariant(a[1]).c_str(), VariantToInt(&a[2]),
                        VariantToInt(&a[3]), VariantToInt(&a[4]), VariantToInt(&a[5]), ImageSetOfArgument(a[6]));
        // Set after the init call, so the plain style stands whatever that call or an earlier
        // script left in the field.
        b->m_frameStyle = CFormButton::kStylePlain;
        return S_OK;
    case 1203:
        if (n != 6 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]))
            return SetError(E_INVALIDARG);
        b->InitRadioButton(TextOfVariant(a[0]).c_str(), TextOfVariant(a[1]).c_str(), VariantToInt(&a[2]),
                           VariantToInt(&a[3]), VariantToInt(&a[4]), ImageSetOfArgument(a[5]));
        b->m_frameStyle = CFormButton::kStylePlain;
        return S_OK;
    case 1204:
        if (n != 2 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]))
            return SetError(E_INVALIDARG);
        b->InitLinkButton(TextOfVariant(a[0]).c_str(), TextOfVariant(a[1]).c_str());
        return S_OK;
    case 1205: {
        // Measures the content without resizing the button. The rectangle starts at 0,0, so a size
        // of 120 by 24 later reads as optimalwidth 120 and optimalheight 24.
        const SIZE size = b->ContentSize();
        m_optimal = RECT{0, 0, size.cx, size.cy};
        return S_OK;
    }
    // The event's result is passed through to the caller, so the script sees what the handler
    // returned.
    case 1206: return FireForResult(kEventExClick, result);
    default: return S_OK;
    }
}
