// The description reader of the XML exchange format: every element below
// the root describes a node; properties come as attributes or as child
// elements named "_" + property, applied in the order they are met.
#include <cstring>

#include "core/formats/tagparser.h"
#include "core/text/conversions.h"
#include "script/builtins/exchange_format.h"

namespace {

// The index is the kind number, so the order must follow the enum: "ТАБЛИЦА" at index 3 gives
// kExchangeTable. Kind 7 has no text here and cannot be chosen by a description.
const char* const kKindTexts[] = {"ПОЛЕДАННЫХ",         "СПРАВОЧНИК", "ДОКУМЕНТ", "ТАБЛИЦА",
                                  "ПОДЧИНЕННАЯТАБЛИЦА", "EXCHANGE",   "ПУСТО"};

struct TypeName {
    const char* russian;
    const char* english;
    int32_t type;
};
const TypeName kTypeNames[] = {
    {"СИМВОЛЬНЫЙ", "CHAR", kExchangeText},      {"ЦЕЛОЕ", "INT", kExchangeInt},
    {"ВЕЩЕСТВЕННОЕ", "FLOAT", kExchangeNumber}, {"ДАТА", "DATE", kExchangeDate},
    {"ЛОГИЧЕСКОЕ", "BOOL", kExchangeBool},      {"ДВОИЧНЫЙ", "BINARY", kExchangeBinary},
};

CString TrimmedUpper(const char* text)
{
    CString out = CString(text ? text : "").Upper();
    out.TrimLeft();
    out.TrimRight();
    return out;
}

CString KindError(const char* what, const char* parent, const char* name, const char* value)
{
    return CString("Ошибка. ") + what + " Родитель: " + parent + ". Тэг: " + name + ". Тип объекта: " + value;
}

// Applies one property to node; an empty result means success.
CString ApplyProperty(CExchangeDescNode& node, const CString& property, const char* parent, const char* name,
                      const char* value)
{
    // Names, codes and flags are taken from this trimmed upper-case copy; expressions, actions and
    // checks are stored from value, since a change of case would alter the string literals inside
    // them.
    const CString upper = TrimmedUpper(value);
    if (property == "ОБЪЕКТ") {
        // The bad kind stands until a text matches, so an unknown or blank kind is recognised
        // after the loop.
        node.m_kind = kExchangeBadKind;
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(kKindTexts)); ++i)
            if (upper == kKindTexts[i]) {
                node.m_kind = i;
                break;
            }
        // The parent's kind must already be set when a child names its own. A node without a
        // parent counts as having a bad kind, which fails both position checks below.
        const int32_t parentKind = node.m_parent ? node.m_parent->m_kind : kExchangeBadKind;
        if (node.m_kind == kExchangeBadKind)
            return KindError("Неизвестный тип объекта.", parent, name, value);
        if (node.IsObject() && parentKind != kExchangeRoot && parentKind != kExchangeGroup)
            return KindError("Объекты СПРАВОЧНИК, ДОКУМЕНТ и ТАБЛИЦА должны находиться на верхнем уровне.", parent,
                             name, value);
        // The range test relies on catalogue, document and table having consecutive numbers, 1 to
        // 3. A group is accepted as a parent too, whatever the group itself lies in.
        if (node.m_kind == kExchangeChildTable && !(parentKind >= kExchangeCatalogue && parentKind <= kExchangeTable) &&
            parentKind != kExchangeGroup)
            return KindError("Объект ПОДЧИНЕННАЯТАБЛИЦА должен быть подчинен объекту СПРАВОЧНИК, ДОКУМЕНТ или "
                             "ТАБЛИЦА.",
                             parent, name, value);
        return {};
    }
    // One member serves both an object's code and a field's default value; if both are given, the
    // later one stays.
    if (property == "КОДОБЪЕКТА" || property == "ЗНАЧЕНИЕПОУМОЛЧАНИЮ") {
        node.m_code = upper;
        return {};
    }
    if (property == "ИМЯТАБЛИЦЫ" || property == "ИМЯПОЛЯ") {
        node.m_tableName = upper;
        return {};
    }
    if (property == "ДЕЙСТВИЕ") {
        node.m_action = value;
        return {};
    }
    if (property == "ВЫРАЖЕНИЕ") {
        node.m_expression = value;
        return {};
    }
    if (property == "РЕЗУЛЬТАТ") {
        node.m_result = upper;
        return {};
    }
    if (property == "ПРОВЕРКАЗНАЧЕНИЯ") {
        node.m_valueCheck = value;
        return {};
    }
    // A new node counts as a field until its kind is applied, so on an object this property has to
    // follow ОБЪЕКТ; before it, the text falls through to the unknown-property error at the end.
    if (property == "СИНХРОНИЗАЦИЯ" && node.m_kind != kExchangeField) {
        node.m_owner = value;
        return {};
    }
    if (property == "ИДЕНТИФИКАТОРВЛАДЕЛЬЦА" || property == "ПОЛЕВЛАДЕЛЬЦА") {
        node.m_owner = upper;
        // Naming the owner's identifier also makes the field an identifying one; ПОЛЕВЛАДЕЛЬЦА
        // sets the owner alone and leaves the flag as it was.
        if (property == "ИДЕНТИФИКАТОРВЛАДЕЛЬЦА")
            node.m_identifier = true;
        return {};
    }
    const struct {
        const char* name;
        bool CExchangeDescNode::*flag;
    } flags[] = {
        {"ДОБАВЛЯТЬ", &CExchangeDescNode::m_add},
        {"УДАЛЯТЬ", &CExchangeDescNode::m_delete},
        {"ОБНОВЛЯТЬ", &CExchangeDescNode::m_update},
        {"ОТМЕНЯТЬПРОВЕДЕНИЕ", &CExchangeDescNode::m_cancelPosting},
        {"ИДЕНТИФИКАТОР", &CExchangeDescNode::m_identifier},
        {"ПРОВЕРЯТЬУНИКАЛЬНОСТЬ", &CExchangeDescNode::m_checkUnique},
    };
    for (const auto& flag : flags)
        if (property == flag.name) {
            // Any text that IsTrueText does not accept clears the flag. That is how m_add and
            // m_delete, which start as true, are switched off.
            node.*flag.flag = IsTrueText(upper);
            return {};
        }
    if (property == "ВЕРСИЯ" && node.m_kind == kExchangeRoot) {
        // Older versions pass and newer ones fail: 0.9 and 1.0 are accepted, 1.1 is not. The text
        // kept in m_code is what the data reader later compares the data file's version with.
        if (StrToDouble(upper) > kExchangeFormatVersion)
            return CString("Ошибка. Неверная версия формата файла. Текущий формат: 1.0. Указанный формат: ") + upper +
                   ". ";
        node.m_code = upper;
        return {};
    }
    if (property == "ТИПЗНАЧЕНИЯ") {
        // A type set earlier is dropped first, so a second, unknown type name is an error and does
        // not leave the former type in force.
        node.m_valueType = kExchangeNoType;
        for (const TypeName& type : kTypeNames)
            if (upper == type.russian || upper == type.english)
                node.m_valueType = type.type;
        if (node.m_valueType == kExchangeNoType)
            return CString("Ошибка. Неизвестный тип данных. Родитель: ") + parent + ". Тэг: " + name +
                   ". Тип данных: " + value;
        return {};
    }
    // A description is accepted and dropped; without this case it would end the parse as an
    // unknown property.
    if (property == "ОПИСАНИЕ")
        return {};
    return CString("Ошибка. Неизвестный тэг или атрибут. Родитель: ") + parent + ". Тэг/атрибут: " + name +
           ". Значение: " + value;
}

}  // namespace

CExchangeDescNode::CExchangeDescNode(const char* name, CExchangeDescNode* parent)
    : m_name(CString(name ? name : "").Upper()),
      m_parent(parent)
{}

CExchangeDescNode* CExchangeDescNode::AddChild(const char* name)
{
    m_children.push_back(std::make_unique<CExchangeDescNode>(name, this));
    return m_children.back().get();
}

const CExchangeDescNode* CExchangeDescNode::FormatRoot() const
{
    // The search starts at the node itself, so a root returns itself, and it ends with null once
    // the parents run out.
    const CExchangeDescNode* node = this;
    while (node && node->m_kind != kExchangeRoot)
        node = node->m_parent;
    return node;
}

void ExchangeDescriptionCallback(void* cell, const char* parent, const char* kind, const char* name, const char* value,
                                 int32_t end, CTagTextParser* parser)
{
    auto** current = static_cast<CExchangeDescNode**>(cell);
    if (!current || !parser)
        return;
    // The prefix is cut off before the lookup, so the attribute ДЕЙСТВИЕ and the element _ДЕЙСТВИЕ
    // reach ApplyProperty as the same property.
    const bool underscore = name[0] == '_';
    const CString property = CString(underscore ? name + 1 : name).Upper();
    const bool attribute = std::strcmp(kind, kTagEventAttribute) == 0;
    if (std::strcmp(kind, kTagEventTag) != 0 && !attribute)
        return;  // attribute markers carry nothing of the format
    CExchangeDescNode* node = *current;
    // An attribute is applied at once, a property element at its closing tag. Its opening tag is
    // passed over below without moving the current node, so the closing tag still finds the node
    // it belongs to.
    if ((node && attribute) || (underscore && end)) {
        if (!node) {
            parser->Stop(ExchangeStructureError(parent, name, value));
            return;
        }
        const CString error = ApplyProperty(*node, property, parent, name, value);
        if (!error.IsEmpty())
            parser->Stop(error);
        return;
    }
    if (attribute || underscore)
        return;  // an attribute with no element, or the start of a "_" element
    if (end) {
        if (!node)
            return;
        if (node->m_name != property) {
            parser->Stop(CString("Ошибка. Имя закрывающего тэга не совпадает с именем объекта. Родитель: ") + parent +
                         ". Тэг: " + name + ". Объект: " + node->m_name);
            return;
        }
        *current = node->m_parent;
        return;
    }
    if (!node) {
        // The root has ended: there is nothing to attach this element to.
        parser->Stop(ExchangeStructureError(parent, name, value));
        return;
    }
    if (node->m_kind == kExchangeReaderRoot) {
        if (property != kExchangeRootName) {
            parser->Stop(CString("Ошибка. Первым тэгом должен идти тэг описания формата. Родитель: ") + parent +
                         ". Тэг: " + name + ". ");
            return;
        }
        CExchangeDescNode* root = node->AddChild(name);
        // The kind is set here because the root element need not carry ОБЪЕКТ. It must be in place
        // before the root's properties arrive: ВЕРСИЯ is accepted on this kind only, and top-level
        // objects check it in their parent.
        root->m_kind = kExchangeRoot;
        *current = root;
        return;
    }
    // Since nodes start as fields, an element meant to hold others must have received its ОБЪЕКТ
    // property before the first nested element opens; otherwise the parse stops here.
    if (node->m_kind == kExchangeField) {
        parser->Stop(CString("Ошибка. Нельзя добавлять новые объекты в поле данных. Родитель: ") + parent +
                     ". Тэг: " + name + ". Объект: " + node->m_name);
        return;
    }
    *current = node->AddChild(name);
}

bool ReadExchangeDescription(const char* fileName, CExchangeDescNode& root, CString& error)
{
    // The callback gets the address of this pointer and moves it down at opening tags and up at
    // closing ones; the nodes themselves are owned by root and outlive the call.
    CExchangeDescNode* current = &root;
    return ParseExchangeFile(fileName, ExchangeDescriptionCallback, &current, error);
}
