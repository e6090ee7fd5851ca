// The XML exchange format: a description file names the objects
// (catalogues, documents, tables), their tables and fields; a data file
// carries the values in the shape the description gives. Both are read with
// the tag-text parser: the description into a tree of CExchangeDescNode,
// the data into a tree of CExchangeDataNode whose top-level objects go to an
// uploader as soon as their closing tag has been read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"

class CTagTextParser;

// Object kinds (the ОБЪЕКТ property).
enum : int32_t {
    kExchangeBadKind = -1,
    kExchangeField = 0,       // ПОЛЕДАННЫХ
    kExchangeCatalogue = 1,   // СПРАВОЧНИК
    kExchangeDocument = 2,    // ДОКУМЕНТ
    kExchangeTable = 3,       // ТАБЛИЦА
    kExchangeChildTable = 4,  // ПОДЧИНЕННАЯТАБЛИЦА
    kExchangeRoot = 5,        // the file's root element
    kExchangeGroup = 6,       // ПУСТО
    kExchangeReaderRoot = 7,  // the reader's own node above the file's root
};

// Value types of a data field (ТИПЗНАЧЕНИЯ); 7 marks an object whose column
// types have been read from its table.
enum : int32_t {
    kExchangeNoType = 0,
    kExchangeText = 1,
    kExchangeInt = 2,
    kExchangeNumber = 3,
    kExchangeDate = 4,
    kExchangeBool = 5,
    kExchangeBinary = 6,
    kExchangeTypesRead = 7,
};

// The format version this reader knows.
inline constexpr double kExchangeFormatVersion = 1.0;
inline constexpr const char* kExchangeRootName = "TAVROEXCHANGE";

// One element of the description file.
class CExchangeDescNode {
public:
    CExchangeDescNode(const char* name, CExchangeDescNode* parent);
    CExchangeDescNode(const CExchangeDescNode&) = delete;
    CExchangeDescNode& operator=(const CExchangeDescNode&) = delete;

    CExchangeDescNode* AddChild(const char* name);
    bool IsObject() const { return m_kind >= kExchangeCatalogue && m_kind <= kExchangeTable; }
    // The nearest node of kind 5 at or above this one; null when none.
    const CExchangeDescNode* FormatRoot() const;

    CString m_code;  // КОДОБЪЕКТА, ЗНАЧЕНИЕПОУМОЛЧАНИЮ or ВЕРСИЯ (trimmed, upper case)
    CString m_name;        // the tag name, upper case
    CString m_tableName;   // ИМЯТАБЛИЦЫ or ИМЯПОЛЯ (trimmed, upper case)
    CString m_action;      // ДЕЙСТВИЕ as written
    CString m_expression;  // ВЫРАЖЕНИЕ as written
    CString m_owner;       // owner field of a data field, or СИНХРОНИЗАЦИЯ of an object
    CString m_result;      // РЕЗУЛЬТАТ (trimmed, upper case)
    CString m_valueCheck;  // ПРОВЕРКАЗНАЧЕНИЯ as written
    int32_t m_kind = kExchangeField;
    int32_t m_valueType = kExchangeNoType;
    int32_t m_size = 0;
    bool m_identifier = false;
    bool m_update = false;
    bool m_delete = true;
    bool m_add = true;
    bool m_checkUnique = false;
    bool m_cancelPosting = false;
    bool m_present = false;  // working mark of CompleteChildren
    CExchangeDescNode* m_parent;
    std::vector<std::unique_ptr<CExchangeDescNode>> m_children;
};

class CExchangeDataNode;

// What receives each top-level object of the data file once it is read.
class CExchangeUploader {
public:
    virtual ~CExchangeUploader() = default;
    // False ends the reading with error (empty: no message of its own).
    virtual bool UploadObject(CExchangeDataNode& node, CString& error) = 0;
};

// One element of the data file.
class CExchangeDataNode {
public:
    CExchangeDataNode(CExchangeDescNode* description, CExchangeDataNode* parent, CExchangeUploader* uploader);
    CExchangeDataNode(const CExchangeDataNode&) = delete;
    CExchangeDataNode& operator=(const CExchangeDataNode&) = delete;

    CExchangeDataNode* AddChild(CExchangeDescNode* description);
    // Adds a node without a value for every data field of the description
    // that the data did not carry.
    void CompleteChildren();

    CString m_value;
    CExchangeDescNode* m_description;  // not owned
    CExchangeDataNode* m_parent;       // not owned
    std::vector<std::unique_ptr<CExchangeDataNode>> m_children;
    bool m_hasValue = false;
    bool m_defaultUsed = false;
    CExchangeUploader* m_uploader;  // not owned
};

// Parser callbacks. The user data is a pointer to the current node pointer,
// which the description reader starts at a node named "ROOT" of kind 7 and
// the data reader at a data node over that root. An error ends the parse
// with its message (CTagTextParser::Stop).
void ExchangeDescriptionCallback(void* cell, const char* parent, const char* kind, const char* name, const char* value,
                                 int32_t end, CTagTextParser* parser);
void ExchangeDataCallback(void* cell, const char* parent, const char* kind, const char* name, const char* value,
                          int32_t end, CTagTextParser* parser);

// The reader's text for an element where the structure allows none: an
// element after the root's end, or a closing tag of another element.
CString ExchangeStructureError(const char* parent, const char* name, const char* value);

// Parses a file with one of the callbacks above and the cell; false with
// the parser's error text.
bool ParseExchangeFile(const char* fileName,
                       void (*callback)(void*, const char*, const char*, const char*, const char*, int32_t,
                                        CTagTextParser*),
                       void* cell, CString& error);

// Reads a description file into root (a node named "ROOT" of kind 7); false
// with the parser's error text.
bool ReadExchangeDescription(const char* fileName, CExchangeDescNode& root, CString& error);
// Reads a data file against a description read by ReadExchangeDescription,
// handing every object to the uploader; false with the error text.
bool ReadExchangeData(const char* fileName, CExchangeDescNode& root, CExchangeUploader* uploader, CString& error);
