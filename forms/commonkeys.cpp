// The keys every control understands (ParseCommonControlProperty).
#include <cstring>

#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"

namespace {

// The kind decides both the conversion of the value and which of the field functions below
// resolves the code; Special values are handled case by case in the parser.
enum class KeyKind { Int, Bool, Text, ResourceText, Colour, Special };

// The code is what the caller gets back for a recognised key, and it also selects the field of the
// record.
struct CommonKey {
    const char* key;
    int32_t code;
    KeyKind kind;
};

// A new entry needs a case for its code in the field function of its kind, because the parser
// dereferences the returned pointer without a test. ImageSet and ImageSetName share code 20, so
// ApplyImageKey tells them apart by the key's text.
const CommonKey kCommonKeys[] = {
    {"Layout", 35, KeyKind::Int},
    {"Left", 1, KeyKind::Int},
    {"Width", 2, KeyKind::Int},
    {"Top", 3, KeyKind::Int},
    {"Height", 4, KeyKind::Int},
    {"Border", 5, KeyKind::Special},
    {"BorderStyle", 6, KeyKind::Special},
    {"Alignment", 7, KeyKind::Special},
    {"ForeColor", 8, KeyKind::Colour},
    {"BackColor", 9, KeyKind::Colour},
    {"DisabledForeColor", 41, KeyKind::Colour},
    {"DisabledBackColor", 42, KeyKind::Colour},
    {"TransparentColor", 10, KeyKind::Special},
    {"Transparent", 11, KeyKind::Int},
    {"ToolTip", 12, KeyKind::ResourceText},
    {"FontName", 13, KeyKind::Text},
    {"FontSize", 14, KeyKind::Int},
    {"FontBold", 15, KeyKind::Int},
    {"FontItalic", 16, KeyKind::Int},
    {"FontUnderline", 39, KeyKind::Int},
    {"FontStrikeout", 40, KeyKind::Int},
    {"FontCharSet", 17, KeyKind::Int},
    {"ReadOnly", 18, KeyKind::Bool},
    {"HideSelection", 19, KeyKind::Bool},
    {"ImageSet", 20, KeyKind::Special},
    {"ImageSetName", 20, KeyKind::Special},
    {"ImageWidth", 22, KeyKind::Special},
    {"ImageHeight", 23, KeyKind::Special},
    {"Mark", 24, KeyKind::Int},
    {"SourceType", 25, KeyKind::Special},
    {"BranchList", 26, KeyKind::ResourceText},
    {"Source", 27, KeyKind::ResourceText},
    {"SourceResult", 28, KeyKind::ResourceText},
    {"SourceXML", 29, KeyKind::Text},
    {"IntegralHeight", 30, KeyKind::Bool},
    {"Visible", 31, KeyKind::Bool},
    {"Enabled", 32, KeyKind::Bool},
    {"AutoSize", 33, KeyKind::Bool},
    {"Text", 34, KeyKind::ResourceText},
    {"CommandID", 36, KeyKind::Int},
    {"ShowMenuOnCursor", 37, KeyKind::Bool},
    {"AllowDragAndDrop", 38, KeyKind::Bool},
};

// Null when the record has no metadata; the colour parser and the image keys below accept that and
// go without resources.
CFormResources* ResourcesOf(const DescriptionRecord* record)
{
    return record && record->metadata ? record->metadata->GetResources() : nullptr;
}

int32_t LocaleOf(const DescriptionRecord* record)
{
    return record && record->metadata ? record->metadata->GetLocale() : 0;
}

// Lets a key take either a number or a name. A sign is allowed, so "-1" counts as a number; only
// the start is looked at, so "3abc" does too, and empty text does not.
bool StartsWithNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '-' || *text == '+')
        ++text;
    return *text >= '0' && *text <= '9';
}

// Letter case and surrounding blanks do not matter; a word that is not listed gives 0.
int32_t BorderStyleFromName(const char* value)
{
    CString word(value);
    word.TrimLeft();
    word.TrimRight();
    if (SameTextNoCase(word.GetText(), "FLAT"))
        return 3;
    if (SameTextNoCase(word.GetText(), "RAISED"))
        return 1;
    if (SameTextNoCase(word.GetText(), "SUNKEN"))
        return 2;
    if (SameTextNoCase(word.GetText(), "3DSHAPE"))
        return 6;
    return 0;
}

// Holds a case for each Int code of the table; null is left for codes of other kinds.
int32_t* IntField(DescriptionRecord* r, int32_t code)
{
    switch (code) {
    case 35: return &r->layout;
    case 1: return &r->left;
    case 2: return &r->width;
    case 3: return &r->top;
    case 4: return &r->height;
    case 11: return &r->transparent;
    case 14: return &r->fontSize;
    case 15: return &r->fontBold;
    case 16: return &r->fontItalic;
    case 39: return &r->fontUnderline;
    case 40: return &r->fontStrikeout;
    case 17: return &r->fontCharSet;
    case 24: return &r->mark;
    case 36: return &r->commandId;
    default: return nullptr;
    }
}

bool* BoolField(DescriptionRecord* r, int32_t code)
{
    switch (code) {
    case 18: return &r->readOnly;
    case 19: return &r->hideSelection;
    case 30: return &r->integralHeight;
    case 31: return &r->visible;
    case 32: return &r->enabled;
    case 33: return &r->autoSize;
    case 37: return &r->showMenuOnCursor;
    case 38: return &r->allowDragAndDrop;
    default: return nullptr;
    }
}

// Serves both Text and ResourceText entries, which differ only in how the value is obtained.
CString* TextField(DescriptionRecord* r, int32_t code)
{
    switch (code) {
    case 12: return &r->toolTip;
    case 13: return &r->fontName;
    case 26: return &r->branchList;
    case 27: return &r->source;
    case 28: return &r->sourceResult;
    case 29: return &r->sourceXml;
    case 34: return &r->text;
    default: return nullptr;
    }
}

uint32_t* ColourField(DescriptionRecord* r, int32_t code)
{
    switch (code) {
    case 8: return &r->foreColor;
    case 9: return &r->backColor;
    case 41: return &r->disabledForeColor;
    case 42: return &r->disabledBackColor;
    default: return nullptr;
    }
}

// The image-set keys: a number, or a set loaded by name; the width and
// height go to a set already given at once.
void ApplyImageKey(const CommonKey& entry, const char* value, DescriptionRecord* r, bool resourceTexts)
{
    CFormResources* resources = ResourcesOf(r);
    // The key's text is compared here since the code cannot separate the two set keys.
    if (SameTextNoCase(entry.key, "ImageSet")) {
        // The number is stored even when there are no resources to load from. The load gets the
        // width and height read so far, so sizes given before the set take effect here, and later
        // ones through the last branch.
        r->imageSet = DescriptionInt(value);
        if (resources && r->imageSet > 0)
            resources->LoadBuiltinImageSet(r->imageSet, r->imageWidth, r->imageHeight);
    } else if (SameTextNoCase(entry.key, "ImageSetName")) {
        const CString name = ResourceText(value, r->metadata, resourceTexts);
        // The set goes into a local first, so a failed load leaves the record's earlier image set
        // in place.
        int32_t set = 0;
        if (resources && resources->LoadImageSet(name.GetText(), &set))
            r->imageSet = set;
    } else {
        // Codes 22 and 23 share this branch. The size is kept in the record in any case, and
        // passed to the image list only when a set is already known.
        const bool width = entry.code == 22;
        (width ? r->imageWidth : r->imageHeight) = DescriptionInt(value);
        if (resources && r->imageSet > 0) {
            CGImageList& images = resources->GetImageList();
            if (width)
                images.SetCellWidth(r->imageWidth, r->imageSet);
            else
                images.SetCellHeight(r->imageHeight, r->imageSet);
        }
    }
}

}  // namespace

// With resource texts switched on, "@name" is looked up as "name". When the lookup fails, or there
// are no resources, the value comes back as written, with its "@".
CString ResourceText(const char* value, CMetaData* metadata, bool resourceTexts)
{
    CString text(value ? value : "");
    if (!resourceTexts || !value || value[0] != '@' || !metadata || !metadata->GetResources())
        return text;
    CString loaded;
    if (metadata->GetResources()->LoadText(value + 1, &loaded))
        return loaded;
    return text;
}

// Finds the key in the table, converts the value by the entry's kind and stores it in the record.
// False means the key is not one of these or an argument is null or blank; the record and *code
// are then untouched, so the caller can try the key elsewhere.
bool ParseCommonControlProperty(const char* key, const char* value, DescriptionRecord* record, int32_t* code,
                                bool resourceTexts)
{
    if (!key || !value || !record || CString(key).IsBlank() || CString(value).IsBlank())
        return false;
    const CommonKey* entry = nullptr;
    for (const CommonKey& k : kCommonKeys)
        if (SameTextNoCase(k.key, key))
            entry = &k;
    if (!entry)
        return false;
    DescriptionRecord* r = record;
    // The pointers from the field functions are used directly, which holds as long as table and
    // functions agree on the codes.
    switch (entry->kind) {
    case KeyKind::Int: *IntField(r, entry->code) = DescriptionInt(value); break;
    case KeyKind::Bool: *BoolField(r, entry->code) = DescriptionBool(value); break;
    case KeyKind::Text: *TextField(r, entry->code) = value; break;
    case KeyKind::ResourceText: *TextField(r, entry->code) = ResourceText(value, r->metadata, resourceTexts); break;
    // Missing metadata is no obstacle: the parser then gets null resources and locale 0, and a
    // named colour counts as 0.
    case KeyKind::Colour:
        *ColourField(r, entry->code) = ParseColorExpression(value, ResourcesOf(r), LocaleOf(r));
        break;
    case KeyKind::Special:
        switch (entry->code) {
        case 5:
            // The two flags are set together and stay opposites.
            r->border = DescriptionBool(value);
            r->noBorder = !r->border;
            break;
        case 6: r->borderStyle = BorderStyleFromName(value); break;
        case 7: r->alignment = StartsWithNumber(value) ? TextToInt(value) : AlignmentFromName(value); break;
        case 10: {
            // The three words must be tried before the colour parser, which would look them up as
            // names of colour resources. Their negative codes stay apart from colours put together
            // from channels, which lie between 0 and 0xFFFFFF.
            CString word(value);
            word.TrimLeft();
            word.TrimRight();
            if (SameTextNoCase(word.GetText(), "DEFAULT"))
                r->transparentColor = -2;
            else if (SameTextNoCase(word.GetText(), "ALPHA"))
                r->transparentColor = -3;
            else if (SameTextNoCase(word.GetText(), "WHITE"))
                r->transparentColor = -1;
            else
                r->transparentColor = static_cast<int32_t>(ParseColorExpression(value, ResourcesOf(r), LocaleOf(r)));
            break;
        }
        case 25:
            r->sourceType =
                StartsWithNumber(value) ? static_cast<uint32_t>(TextToInt(value)) : SourceTypeFromName(value);
            break;
        // The image keys, codes 20, 22 and 23, end up here.
        default: ApplyImageKey(*entry, value, r, resourceTexts); break;
        }
        break;
    }
    // Reached for recognised keys only, also when the value was a name that fell back to a
    // default.
    if (code)
        *code = entry->code;
    return true;
}
