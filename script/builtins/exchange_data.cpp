// The data reader of the XML exchange format: elements are matched against
// the description, values are the element texts, and each top-level object
// goes to the uploader at its closing tag.
#include <cstring>

#include "core/formats/tagparser.h"
#include "core/text/conversions.h"
#include "script/builtins/exchange_format.h"

namespace {

// The described element of that (upper-case) name: among the children of
// the description, then among the data fields directly under the format's
// root.
CExchangeDescNode* MatchDescription(CExchangeDescNode* description, const CString& name)
{
    // Names are compared exactly, so name must come in upper case like m_name. Among equal names
    // the first in description order wins, and a child wins over a root field of the same name.
    for (const auto& child : description->m_children)
        if (child->m_name == name)
            return child.get();
    const CExchangeDescNode* root = description->FormatRoot();
    if (!root)
        return nullptr;
    // Restricted to fields, so a table or document described at the top cannot be nested in
    // another object through this fallback.
    for (const auto& child : root->m_children)
        if (child->m_kind == kExchangeField && child->m_name == name)
            return child.get();
    return nullptr;
}

}  // namespace

CString ExchangeStructureError(const char* parent, const char* name, const char* value)
{
    return CString("Ошибка. Нарушение структуры XML файла. Родитель: ") + parent + ". Тэг/атрибут: " + name +
           ". Значение: " + value;
}

CExchangeDataNode::CExchangeDataNode(CExchangeDescNode* description, CExchangeDataNode* parent,
                                     CExchangeUploader* uploader)
    : m_description(description),
      m_parent(parent),
      m_uploader(uploader)
{}

CExchangeDataNode* CExchangeDataNode::AddChild(CExchangeDescNode* description)
{
    // The pointer handed back stays valid while the vector grows, since growth moves only the
    // owning pointers; the reader keeps such a pointer as its current node.
    m_children.push_back(std::make_unique<CExchangeDataNode>(description, this, m_uploader));
    return m_children.back().get();
}

void CExchangeDataNode::CompleteChildren()
{
    if (!m_description)
        return;
    // The marks sit on the description, which rows of the same table share, so those left by an
    // earlier row are cleared first.
    for (const auto& child : m_description->m_children)
        child->m_present = false;
    for (const auto& child : m_children)
        if (child->m_description)
            child->m_description->m_present = true;
    // Added nodes keep m_hasValue false, which tells a missing field from an element that came
    // with empty text.
    for (const auto& child : m_description->m_children)
        if (!child->m_present && child->m_kind == kExchangeField)
            AddChild(child.get());
}

void ExchangeDataCallback(void* cell, const char* parent, const char* kind, const char* name, const char* value,
                          int32_t end, CTagTextParser* parser)
{
    auto** current = static_cast<CExchangeDataNode**>(cell);
    if (!current || !*current || !parser)
        return;
    const bool tag = std::strcmp(kind, kTagEventTag) == 0;
    if (!tag && std::strcmp(kind, kTagEventAttribute) != 0)
        return;
    CExchangeDataNode* node = *current;
    const CString upper = CString(name).Upper();
    if (tag && end) {
        if (!node->m_description || node->m_description->m_name != upper) {
            parser->Stop(ExchangeStructureError(parent, name, value));
            return;
        }
        // The element's text is taken at its closing tag, after its children have closed, so an
        // object reaching the uploader already has its whole subtree.
        node->m_value = value;
        node->m_hasValue = true;
        if (node->m_description->IsObject() && node->m_uploader) {
            CString error;
            if (!node->m_uploader->UploadObject(*node, error)) {
                parser->Stop(error);
                return;
            }
        }
        if (!node->m_parent) {
            parser->Stop(ExchangeStructureError(parent, name, value));
            return;
        }
        *current = node->m_parent;
        return;
    }
    if (upper == "ВЕРСИЯ" && node->m_description && node->m_description->m_kind == kExchangeRoot) {
        const CString& described = node->m_description->m_code;
        // Compared as numbers, not as texts: 1 and 1.0 agree, while 1.0 and 1.1 stop the reading.
        if (StrToDouble(value) != StrToDouble(described))
            parser->Stop(CString("Ошибка. Неверная версия формата файла с данными. Формат описания: ") + described +
                         ". Указанный формат: " + value + ". ");
        return;
    }
    // While the node is the reader's own root, FormatRoot finds nothing at or above it and only
    // its children count, so the first element has to be the format's root.
    CExchangeDescNode* match = node->m_description ? MatchDescription(node->m_description, upper) : nullptr;
    if (!match) {
        parser->Stop(CString("Ошибка. Неизвестный тэг или атрибут. Родитель: ") + parent + ". Тэг/атрибут: " + name +
                     ".");
        return;
    }
    *current = node->AddChild(match);
}

bool ParseExchangeFile(const char* fileName,
                       void (*callback)(void*, const char*, const char*, const char*, const char*, int32_t,
                                        CTagTextParser*),
                       void* cell, CString& error)
{
    CTagTextParser parser(callback, cell, false);
    if (parser.ParseFile(fileName))
        return true;
    error = parser.GetErrorText();
    return false;
}

bool ReadExchangeData(const char* fileName, CExchangeDescNode& root, CExchangeUploader* uploader, CString& error)
{
    // The data tree lives for this call alone: an uploader can use a node during UploadObject but
    // must not keep a pointer to it afterwards. The callback moves current through its address.
    CExchangeDataNode top(&root, nullptr, uploader);
    CExchangeDataNode* current = &top;
    return ParseExchangeFile(fileName, ExchangeDataCallback, &current, error);
}
