// The selection box's description keys: the common keys by its column of
// the common table, its own keys in their order, and the value words of
// SelectType, FileFlags and SourceContextType.
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "forms/controls/controlkeys.h"
#include "forms/controls/textboxform.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/namelist.h"
#include "forms/select/selectbox.h"
#include "forms/vocabulary.h"

namespace {

struct NamedFlag {
    const char* name;
    uint32_t flag;
};

constexpr NamedFlag kFileFlagNames[] = {
    {"READONLY", 0x1},
    {"OVERWRITEPROMPT", 0x2},
    {"HIDEREADONLY", 0x4},
    {"NOCHANGEDIR", 0x8},
    {"SHOWHELP", 0x10},
    {"ALLOWMULTISELECT", 0x200},
    {"EXTENSIONDIFFERENT", 0x400},
    {"PATHMUSTEXIST", 0x800},
    {"FILEMUSTEXIST", 0x1000},
    {"CREATEPROMPT", 0x2000},
    {"SHAREAWARE", 0x4000},
    {"NOREADONLYRETURN", 0x8000},
    {"NOTESTFILECREATE", 0x10000},
    {"NONETWORKBUTTON", 0x20000},
    {"EXPLORER", 0x80000},
    {"NODEREFERENCELINKS", 0x100000},
    {"ENABLESIZING", 0x800000},
    {"DONTADDTORECENT", 0x2000000},
};

// Source kinds: a leading number, else the kind words.
uint32_t SourceKindValue(const ControlKeyCall& call)
{
    return call.integer != 0 ? static_cast<uint32_t>(call.integer) : SourceTypeFromName(call.value);
}

}  // namespace

// Both "4" and "date" give 4. A number is not checked against the known types, so "42" comes back
// as 42; "0" and texts without a leading number go on to the words.
int32_t SelectTypeFromText(const char* value)
{
    const int32_t number = static_cast<int32_t>(strtol(value ? value : "", nullptr, 10));
    if (number != 0)
        return number;
    static const struct {
        const char* word;
        int32_t type;
    } kWords[] = {{"SOURCE", kSelectBoxSource}, {"CUSTOM", kSelectBoxCustom}, {"LOGICAL", kSelectBoxLogical},
                  {"BOOL", kSelectBoxLogical},  {"DATE", kSelectBoxDate},     {"DATETIME", kSelectBoxDateTime},
                  {"FILE", kSelectBoxFile},     {"FOLDER", kSelectBoxFolder}, {"IMAGE", kSelectBoxImage}};
    // Only the first word is compared; whatever follows it has no effect.
    const std::vector<CString> words = ReadNameList(value);
    if (words.empty())
        return 0;
    for (const auto& w : kWords)
        if (SameTextNoCase(words[0].GetText(), w.word))
            return w.type;
    return 0;
}

uint32_t FileFlagsFromText(const char* value)
{
    // Base 0 lets the prefix choose the notation: "0x1000" is read as hexadecimal 4096, "010" as
    // octal 8.
    const long number = strtol(value ? value : "", nullptr, 0);
    if (number != 0)
        return static_cast<uint32_t>(number);
    uint32_t flags = 0;
    // EXPLORER and READONLY together give 0x80001. A word missing from the table adds nothing, so
    // a value without one known word yields 0 and not the default flags.
    for (const CString& word : ReadNameList(value))
        for (const NamedFlag& f : kFileFlagNames)
            if (SameTextNoCase(word.GetText(), f.name))
                flags |= f.flag;
    return flags;
}

int32_t ContextTypeFromText(const char* value)
{
    // Read as unsigned bytes because plain char may be signed: 0xD1 would then be a negative
    // number and never equal the constant it is compared with.
    const auto* v = reinterpret_cast<const unsigned char*>(value ? value : "");
    // Code page 1251: 0xD1 is "С", 0xC4 is "Д".
    if (v[0] == 'S' || v[0] == 0xD1)
        return 0;
    // Just the first byte decides, so a longer word starting with "D" gives 1 as well.
    if (v[0] == 'D' || v[0] == 0xC4)
        return 1;
    return static_cast<int32_t>(strtol(value, nullptr, 10));
}

void CSelectBox::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                             int end, CTagTextParser* reader)
{
    // m_keyReading is a member, so what the reader keeps in it lasts from one key to the next.
    ReadControlKey(this, this, &m_keyReading, record, owner, key, value, end, reader);
    // The common reader loads a named set and reports it as ImageSet; the
    // name is kept for the image form.
    if (end && key && value && SameTextNoCase(key, "ImageSetName") && !IsBlankText(value))
        m_imageSetName = value;
}

// Copies the value the common reader has already parsed into the record to the box's own field,
// picked by the key's code. Codes without a case of their own go to the text box's handling, and
// the answer is true in every case.
bool CSelectBox::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 20: m_imageSet = r.imageSet; return true;
    case 22: m_imageWidth = r.imageWidth; return true;
    case 23: m_imageHeight = r.imageHeight; return true;
    case 25: m_sourceType = r.sourceType; return true;
    case 27: m_source = r.source; return true;
    case 28: m_sourceResult = r.sourceResult; return true;
    case 29: m_sourceXml = r.sourceXml; return true;
    // Listed by name to keep them out of the default branch, where the text box's handling would
    // get them.
    case 10:
    case 11:
    case 24:
    case 26:
    case 35:
    case 36: return true;  // without meaning to the box
    default: ApplyTextBoxCommonKey(this, code, r); return true;
    }
}

// Tries the names one after another, without regard to case, and the first match ends the search.
// The order matters around ApplySharedTextKey: names tested above it win over the shared text
// keys, while names below it are reached only if it does not take the key. Its own branch is empty
// because the call has already done the work. A new key that shares a name with a shared one must
// therefore stand above that call.
bool CSelectBox::ApplyOwnKey(const ControlKeyCall& call)
{
    const char* key = call.key;
    const char* value = call.value;
    auto is = [key](const char* name) { return SameTextNoCase(key, name); };
    if (is("ACSourceType")) {
        m_acSourceType = SourceKindValue(call);
    } else if (is("ACSource")) {
        m_acSource = value;
    } else if (is("ACSourceXML")) {
        m_acSourceXml = value;
    } else if (is("ACSourceResult")) {
        m_acSourceResult = value;
    } else if (is("Type")) {
        // DATE and DATETIME both give date and time here.
        int32_t type = TextBoxTypeFromWord(value);
        if (type == kTextBoxDate)
            type = kTextBoxDateTime;
        // A negative type or type 8 leaves the format as it was. The -1 arguments go along with
        // the type alone being set here.
        if (type >= 0 && type != 8)
            SetFormat(type, -1, -1, -1);
    } else if (ApplySharedTextKey(this, call, true)) {
    } else if (is("ShadowColor")) {
        // Without metadata the colour expression is parsed with no form resources and locale 0;
        // ButtonColor does the same.
        m_colors.SetColor(
            5, static_cast<CGColorValue>(ParseColorExpression(value, m_metadata ? m_metadata->GetResources() : nullptr,
                                                              m_metadata ? m_metadata->GetLocale() : 0)));
    } else if (is("ButtonColor")) {
        m_buttonColor = ParseColorExpression(value, m_metadata ? m_metadata->GetResources() : nullptr,
                                             m_metadata ? m_metadata->GetLocale() : 0);
    } else if (is("MultiSelect")) {
        m_multiSelect = call.truth;
    } else if (is("SelectFolders")) {
        m_selectFolders = call.truth;
    } else if (is("SelectType")) {
        // The date types also set the text format. DATE stays a pure date here, unlike under the
        // Type key, which turns it into date and time. Both keys call SetFormat, so when a
        // description has both, the one read later decides the format. The other select types
        // leave the format alone.
        m_selectType = SelectTypeFromText(value);
        if (m_selectType == kSelectBoxDate)
            SetFormat(kTextBoxDate, -1, -1, -1);
        else if (m_selectType == kSelectBoxDateTime)
            SetFormat(kTextBoxDateTime, -1, -1, -1);
    } else if (is("FolderField")) {
        m_folderField = value;
    } else if (is("FoldericField")) {
        m_foldericField = value;
    } else if (is("FileOpen")) {
        m_fileOpen = call.truth;
    } else if (is("FileDefExt")) {
        m_fileDefExt = value;
    } else if (is("FileDefName")) {
        m_fileDefName = value;
    } else if (is("FileFlags")) {
        // Assigned rather than OR-ed: a description that wants to keep a default flag has to name
        // it again.
        m_fileFlags = FileFlagsFromText(value);
    } else if (is("FileFilter")) {
        m_fileFilter = value;
    } else if (is("SourceCodeField")) {
        m_sourceCodeField = value;
    } else if (is("SourceNameField")) {
        m_sourceNameField = value;
    } else if (is("SourceEmptyText")) {
        m_sourceEmptyText = value;
    } else if (is("SourceEmptyCode")) {
        m_sourceEmptyCode = value;
    } else if (is("SourceContext")) {
        m_sourceContext = value;
    } else if (is("SourceContextType")) {
        // Words and numbers both end up as a number here, the form in which OpenSelection passes
        // it to the window.
        m_sourceContextType = ContextTypeFromText(value);
    } else if (is("SourceOrder")) {
        m_sourceOrder = value;
    } else if (is("SourceAddCondition")) {
        m_sourceAddCondition = value;
    } else if (is("SourceParameters")) {
        m_sourceParameters = value;
    } else {
        // Tells the caller that the key is neither one of the box's own nor a shared text key.
        return false;
    }
    return true;
}
