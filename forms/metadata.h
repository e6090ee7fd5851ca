// CMetaData: the forms engine's access to the descriptions of its objects
// (table metadatadepository). It reads the rows of an object once, caches
// one record per customization layer and chains the layers as
// pseudo-parents ending in the object's real parent. It owns the script
// repository, the form resources and the loaded function libraries.
#pragma once

#include <cstdint>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/textcache.h"
// GetObject is a macro of the GDI header (GetObjectA): included here so that
// every user of the class sees the same name.
#include "platform/gdi/wingdi.h"

class CDataSource;
class CScriptDepo;
class CFormResources;
class CFunctionsLibs;

struct MetadataRecord {
    CString key;         // the key it is cached under
    CString objectName;  // stored name, not interpreted
    CString objectType;
    CString description;    // the XML description
    CString parentKey;      // the layer below, or the real parent
    bool instance = false;  // a run-time instance's name (AddObject): its scripts are its parent's
};

class CMetaData : public CObject {
public:
    // A locale of 0 takes the thread locale's low 16 bits.
    CMetaData(CDataSource* source, const char* branch, int32_t customizationLevel, int32_t locale);
    ~CMetaData() override;
    CMetaData(const CMetaData&) = delete;
    CMetaData& operator=(const CMetaData&) = delete;

    // The record cached under the key, loading the object on a miss; null
    // for a blank key or an object that cannot be read.
    MetadataRecord* GetObject(const char* key);
    // Reads every visible row of the object and caches one record per
    // row; the record of the highest visible level, or null.
    MetadataRecord* LoadObject(const char* objectId);
    // The record of a run-time instance named `name` inheriting from the
    // parent key; null when the name is cached already (the first stays).
    MetadataRecord* AddObject(const char* parentKey, const char* name);
    // Drops the record and every script cached for the key.
    void RemoveObject(const char* key);
    // The descriptions of the object's chain, the object's highest layer
    // first; a new array (the caller deletes it, not the texts) and the
    // count. A parent chain that returns to a key stops there, logged.
    const char** GetDescriptionChain(const char* objectId, int32_t* count);

    CDataSource* GetDataSource() const { return m_source; }
    const CString& GetBranch() const { return m_branch; }
    int32_t GetCustomizationLevel() const { return m_level; }
    int32_t GetLocale() const { return m_locale; }
    CScriptDepo* GetScriptDepo() const { return m_scripts; }
    CFormResources* GetResources() const { return m_resources; }
    CFunctionsLibs* GetFunctionsLibs() const { return m_libraries; }
    void* GetModuleHandle() const { return m_module; }
    void SetModuleHandle(void* module);
    // The name the image set was loaded under; false when there is none.
    bool GetImageSetName(int32_t setNumber, CString* name) const;

private:
    CTextKeyCache m_cache;
    CDataSource* m_source = nullptr;
    CString m_branch;
    int32_t m_level = 0;
    int32_t m_locale = 0;
    void* m_module = nullptr;
    CScriptDepo* m_scripts = nullptr;
    CFormResources* m_resources = nullptr;
    CFunctionsLibs* m_libraries = nullptr;
};

// Walks parent keys from a start key and stops at the first key seen
// twice (the caller logs it once).
class CKeyChainGuard {
public:
    // True the first time a key is met (without regard to case).
    bool Visit(const char* key);

private:
    CTextKeyCache m_seen{nullptr};
};
