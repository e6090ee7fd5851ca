// Reading GETJSON/GETXML descriptions and the extra attributes of elements.
#include "script/builtins/export_node.h"

#include <cstdlib>
#include <cstring>

#include "core/formats/tagparser.h"
#include "core/formats/xml_write.h"
#include "core/text/textutil.h"
#include "script/evaluate.h"

namespace {

// Lets names and flags match whatever their case and surrounding blanks.
CString UpperTrimmed(const char* text)
{
    CString s = CString(text).Upper();
    s.TrimLeft();
    s.TrimRight();
    return s;
}

bool StartsWithText(const CString& text, const char* prefix)
{
    return std::strncmp(text.GetText(), prefix, std::strlen(prefix)) == 0;
}

// Null and text without a leading number give 0; "4 blanks" gives 4.
int32_t LeadingNumber(const char* text)
{
    return static_cast<int32_t>(std::strtol(text ? text : "", nullptr, 10));
}

// Elements are taken at their end, when their text is known; attributes
// when they come.
void DescriptionEvent(void* user, const char*, const char* kind, const char* name, const char* text, int32_t end,
                      CTagTextParser*)
{
    // An element's attributes thus reach SetProperty before its own text, and where both set the
    // same property the text wins.
    if (std::strcmp(kind, kTagEventTag) == 0 && !end)
        return;
    if (std::strcmp(kind, kTagEventTag) != 0 && std::strcmp(kind, kTagEventAttribute) != 0)
        return;
    static_cast<CExportNode*>(user)->SetProperty(name, text);
}

}  // namespace

CExportNode::CExportNode()
{
    m_skip.Create("_getjson_skipfld( fieldname char )", true);
}

// SetProperty is called while the parser runs. After a false result the properties met so far stay
// set, and a second Read would add to the lists, not restart them.
bool CExportNode::Read(const char* description)
{
    CTagTextParser parser(DescriptionEvent, this, false);
    return parser.Parse(description);
}

// Accepts Russian and English names alike and ignores unknown ones.
void CExportNode::SetProperty(const char* name, const char* value)
{
    const CString key = UpperTrimmed(name);
    auto is = [&key](const char* a, const char* b, const char* c = nullptr) {
        return key == a || key == b || (c && key == c);
    };
    if (is("ЗАПРОС", "QUERY")) {
        m_query = value;
    } else if (is("ВЫЧИСЛИТЬ", "EVALUATE")) {
        // Presence alone switches this on; the value is not looked at, so even "0" counts. The
        // same holds for the generated attributes and the messages.
        m_evaluate = true;
    } else if (is("ФОРМИРОВАТЬАТРИБУТЫ", "GENERATEATTRIBUTES")) {
        m_generateAttributes = true;
    } else if (is("ИМЯКОНТЕКСТА", "CONTEXTNAME")) {
        m_contextName = value;
    } else if (is("ПРОПУСКАТЬ", "ПРОПУСТИТЬ", "SKIP")) {
        const CString upper = CString(value).Upper();
        m_skipNames.push_back(upper);
        // m_skipNames has the name even if the table could not be opened, so IsSkipped does not
        // depend on it.
        if (m_skip.IsTableOpen()) {
            m_skip.GetRecord().SetText(0, upper);
            m_skip.Append(false);
        }
    } else if (is("ВЛАДЕЛЕЦ", "MASTER")) {
        m_master = value;
    } else if (is("ТЭГЗАГОЛОВКА", "HEADERTAG")) {
        m_headerTag = value;
    } else if (is("ТЭГСТРОКИ", "ROWTAG")) {
        m_rowTag = value;
    } else if (is("ОТСТУП", "INDENT")) {
        m_indent = LeadingNumber(value);
    } else if (is("ИНДИКАТОР", "PROGRESSBAR")) {
        m_progressStep = LeadingNumber(value);
    } else if (is("СООБЩЕНИЯ", "MESSAGES")) {
        m_messages = true;
    } else if (is("ТЕКУЩАЯСТРОКА", "CURRENTROW")) {
        const CString flag = UpperTrimmed(value);
        // Unlike the other switches this one reads its value: anything but these three turns it
        // off.
        m_currentRowOnly = flag == "1" || flag == "TRUE" || flag == "ИСТИНА";
    } else if (StartsWithText(key, "АТРИБУТ") || StartsWithText(key, "ATTRIBUTE") ||
               StartsWithText(key, "ВЫЧИСЛЯЕМЫЙАТРИБУТ") || StartsWithText(key, "EVALUATEATTRIBUTE")) {
        // Taken from name and not from key, because FormatAttributes compares the element with its
        // case. Attribute_Row belongs to Row, and Attribute_doc_line to doc_line, as the first
        // underscore splits. Without an underscore the whole name is the element.
        const char* underscore = std::strchr(name, '_');
        Attribute attribute;
        attribute.element = underscore ? underscore + 1 : name;
        attribute.text = value;
        attribute.evaluate = StartsWithText(key, "ВЫЧИСЛЯЕМЫЙАТРИБУТ") || StartsWithText(key, "EVALUATEATTRIBUTE");
        m_attributes.push_back(attribute);
    } else if (is("РЕКУРСИЯ", "RECURSION")) {
        // A blank value still asks for recursion, so it is stored as the expression "true".
        m_recursion = IsBlankText(value) ? "true" : value;
    }
}

bool CExportNode::IsSkipped(const char* upperName) const
{
    // The comparison is exact, hence the caller must upper-case the name first.
    for (const CString& name : m_skipNames)
        if (std::strcmp(name, upperName) == 0)
            return true;
    return false;
}

CString CExportNode::FormatAttributes(CEvaluate& evaluator, const char* element) const
{
    CString out;
    for (const Attribute& attribute : m_attributes) {
        if (std::strcmp(attribute.element, element) != 0)
            continue;
        // Evaluated at each call, so the text can differ from row to row; escaping comes
        // afterwards and covers the result too. If no attribute fits the element, the returned
        // text is empty.
        const CString text = attribute.evaluate ? evaluator.EvaluateString(attribute.text) : attribute.text;
        out += " ";
        out += XmlEscapeAttribute(text);
    }
    return out;
}
