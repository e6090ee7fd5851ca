// IObject: the scriptable object every form, control and data object of
// the forms engine stands on. Scripts reach it through IDispatch: the
// eleven base members (objectid ... loadfunctionslib, dispids 0-11), the
// functions of loaded script libraries (500000 + i) and dynamic members,
// names nobody declared (200000 + i): a variable of the object when read
// or written, the object's script of that name when called. Every call
// leaves an error state (errorcode, errordescription). The object may wrap
// a native object of the forms engine (a window or a drawn item), which it
// owns; it keeps its environment (data source, metadata, evaluator) and its
// own variables and arrays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "core/value/oleobject.h"
#include "forms/elements.h"
#include "forms/scriptdepo.h"
#include "platform/ole/oleauto.h"

class CArrayDict;
class CDataSource;
class CEvaluate;
class CEvalValue;
class CFunctionsLibs;
class CGWnd;
class CMetaData;
class CVariableDict;
class DispatchNameIndex;
struct MemberCatalogueEntry;

// Names handed out as dispids: entries are compared without regard to
// case (code page 1251), never removed, and keep their index.
class CDispatchNames {
public:
    // The index of the name, appended when absent; -1 for null.
    int32_t AddOrFind(const char* name);
    int32_t Find(const char* name) const;
    // A copy of entry i; empty when out of range.
    CString GetAt(int32_t i) const;
    // Entry i in upper case, the form variables are kept under; null when
    // out of range.
    const CString* UpperAt(int32_t i) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_names.size()); }

private:
    static std::string Key(const char* name);

    std::vector<CString> m_names;
    std::vector<CString> m_upper;
    std::unordered_map<std::string, int32_t> m_index;  // upper-case name
};

// The object also takes the members a description adds (IFormMembers,
// forms/elements.h): properties with their value, arrays and script
// methods.
class IObject : public IDispatch, public IFormMembers {
public:
    static constexpr DISPID kDynamicBase = 200000;
    static constexpr DISPID kLibraryBase = 500000;
    static constexpr size_t kErrorSize = 251;

    // Copies the environment's data source and metadata and binds its
    // evaluator (automation/factory.h).
    IObject();
    virtual ~IObject();
    IObject(const IObject&) = delete;
    IObject& operator=(const IObject&) = delete;

    // ---- IUnknown, IDispatch ----
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    // Type information of the members the catalogue lists for the object's
    // interface (automation/catalogue.h); index 0 only.
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // ---- the object's own operations ----
    HRESULT GetErrorDescription(BSTR* out) const;
    // S_OK when stored, S_FALSE otherwise (no metadata, no name).
    HRESULT AddMethod(const char* name, const char* script, const char* parameters);
    HRESULT AddProperty(const char* name);

    // ---- IFormMembers (what a description adds) ----
    // A property with its value (a held name takes the new value).
    HRESULT AddDynamicProperty(const char* name, const CEvalValue& value) override;
    HRESULT AddArrayProperty(const char* name, int32_t count) override;
    HRESULT AddScriptMethod(const char* name, const char* script, const char* parameters) override;
    // The resource of a type ("FONT"/"ШРИФТ", "COLOR"/"ЦВЕТ",
    // "STRING"/"СТРОКА", "IMAGE"/"ИЗОБРАЖЕНИЕ") from the form resources;
    // S_FALSE with an empty result for another type. A language below 1 is
    // the thread's.
    HRESULT GetResource(const char* type, const char* name, int32_t image, int32_t language, VARIANT* out);
    // Null: an evaluator of the object's own (unless it has one already);
    // else the given one, borrowed.
    void SetEvaluator(CEvaluate* evaluator);
    CEvaluate* GetEvaluator() const { return m_evaluator; }
    // Whether the evaluator is the object's own (not lent to it).
    bool OwnsEvaluator() const { return m_evaluator && !m_evaluatorBorrowed; }
    void SetMetaData(CMetaData* metadata)
    {
        m_metadata = metadata;
        ++m_namesVersion;
    }
    CMetaData* GetMetaData() const { return m_metadata; }
    CDataSource* GetDataSource() const { return m_source; }
    // Made on first use: most objects never hold a variable or an array.
    CVariableDict* GetVariables() const;
    CArrayDict* GetArrays() const;
    void SetClassId(const char* text) { m_classId = text ? text : ""; }
    CString GetClassId() const { return CString(m_classId.c_str()); }
    void SetObjectId(const char* text) { m_objectId = text ? text : ""; }
    CString GetObjectId() const { return CString(m_objectId.c_str()); }
    void SetName(const char* text) { m_name = text ? text : ""; }
    CString GetName() const { return CString(m_name.c_str()); }
    int32_t GetControlType() const { return m_controlType; }
    CString GetClassName() const { return CString(m_className.c_str()); }
    bool GetOwnLocals() const { return m_ownLocals; }
    void SetOwnLocals(bool on) { m_ownLocals = on; }

    // ---- the wrapped object ----
    // Forgets the wrapped object without deleting it (its type code 0); a
    // wrapped window that only points at this object forgets it too.
    void DetachWrapped();
    // The wrapped object while it lives (one destroyed elsewhere reads as
    // none). Asked several times by every member call: the registry only
    // when an object has gone since the wrapped one was last found live.
    CObject* GetWrapped() const
    {
        if (m_wrapped && m_wrappedLiveAt == LiveObjectRemovals() + 1)
            return m_wrapped;
        return FindWrappedLive();
    }
    // The wrapped object as a class of the forms engine (dynamic_cast).
    // The answer depends only on the object's address and its dynamic type
    // (which moves during its construction and destruction), so it is kept
    // under both: member calls ask it several times each.
    template <typename T>
    T* WrappedAs() const
    {
        CObject* wrapped = GetWrapped();
        if (!wrapped)
            return nullptr;
        const std::type_info* dynamic = &typeid(*wrapped);
        if (m_castType != &typeid(T) || m_castFrom != wrapped || m_castDynamic != dynamic) {
            m_castType = &typeid(T);
            m_castFrom = wrapped;
            m_castDynamic = dynamic;
            m_castResult = dynamic_cast<T*>(wrapped);
        }
        return static_cast<T*>(m_castResult);
    }
    // The wrapped window (type codes 1-4, 7-11, 14-18), label (5), image
    // (12), group box (6) or separator (13); null otherwise.
    CGWnd* GetWindow() const { return GetWrapped() ? m_wrappedWindow : nullptr; }
    CObject* GetLabel() const { return WrappedOfType(5); }
    CObject* GetImage() const { return WrappedOfType(12); }
    CObject* GetGroupBox() const { return WrappedOfType(6); }
    CObject* GetSeparator() const { return WrappedOfType(13); }
    // The automation object of the form the wrapped object belongs to (no
    // extra reference): a wrapped form's own object; for a control the
    // object of its owning form (a drawn item's through the window that
    // hosts it); null without a wrapped object or a form with an object.
    IObject* GetFormObject();
    // Makes the native object of a type code (deleting the current one); a
    // window made or attached learns this object as its own
    // (CGWnd::SetWindowObject):
    // the control classes that exist (1 button, 2 text box, 3 list box,
    // 4 combo box, 5 label, 6 group box, 7 tree, 8 page frame, 9 grid,
    // 12 image, 17 spinner; the tree gets the object's data source,
    // metadata and evaluator and `source` as its branch list) and a plain
    // window for codes outside 1-18; null for the codes whose class is not
    // built (10, 11, 13, 14, 15, 16, 18).
    CObject* CreateWrapped(int32_t type, const char* classId, const char* objectId, const char* name,
                           const char* source);
    // Wraps an existing object for codes 1-18 (a plain window otherwise).
    CObject* AttachWrapped(int32_t type, CObject* existing, const char* classId, const char* objectId,
                           const char* name);
    // The automation object that wraps a native object, or null.
    static IObject* FromWrapped(const CObject* wrapped);

    // ---- own variables and arrays ----
    bool HasVariable(const char* name) const;
    bool GetVariable(const char* name, CEvalValue* out) const;
    bool SetVariable(const char* name, const CEvalValue& value);
    bool DeclareArray(const char* name, int32_t size);
    bool GetArrayElement(const char* name, int32_t index, CEvalValue* out) const;
    bool SetArrayElement(const char* name, int32_t index, const CEvalValue& value);
    // False for a name held already (its value stays).
    bool AddVariable(const char* name, const CEvalValue& value);
    // The owner its scripts are kept under: the object id, or for an object
    // without one its window's name (the name its events run under).
    CString ScriptOwner() const;
    // The object's script of that name in the metadata's script cache
    // (replaced when cached); false without metadata.
    bool SetMethodScript(const char* name, const char* script, const char* parameters);
    // The number of the named image set of the form resources; -1 without.
    virtual int32_t LoadImageSet(const char* name);

    // The catalogue's entries (MemberCatalogueEntry, automation/
    // catalogue.h) of an interface, the base object's first, whose kind
    // the mask asks for (1 properties, 2 methods): with a null buffer their
    // number, else how many were copied (at most `capacity`). A null
    // identifier lists nothing.
    int32_t ListCatalogueMembers(const IID* iid, MemberCatalogueEntry* buffer, int32_t capacity, int32_t kinds);
    // Copies the object's interface identifier into *out and answers out.
    GUID* GetClassIID(GUID* out) const
    {
        *out = m_classIID;
        return out;
    }
    // The object as its IDispatch, no reference added.
    IDispatch* GetDispatch() { return this; }
    IObject* GetSelf() { return this; }
    // Records the code and its description (at most 250 bytes kept);
    // returns the code.
    HRESULT SetError(HRESULT hr, const char* text = nullptr)
    {
        // Clearing a clear state again changes nothing (every member call
        // starts so).
        if (hr == S_OK && m_errorCleared)
            return hr;
        return RecordError(hr, text);
    }
    // Records the code with this very description (a blank one: SetError's
    // text); returns the code.
    HRESULT SetErrorWithText(HRESULT hr, const char* text);
    HRESULT GetErrorCode() const { return m_errorCode; }
    const char* GetErrorText() const { return m_errorText; }
    // Whether the ids GetIDsOfNames gives keep until NamesVersion moves on,
    // so that callers may remember them: true for this class and IWindow
    // themselves; a class resolving names of its own answers true only
    // when its NamesVersion covers them.
    virtual bool KeepsDispatchIds() const;
    // A class whose own names are a fixed table looked up before any other
    // gives a key of its own (null: none) and tells the ids of that table:
    // every object of the class gives such an id for its name, so callers
    // may keep it across objects whatever NamesVersion says.
    virtual const void* FixedNamesKey() const { return nullptr; }
    virtual bool IsFixedNameId(DISPID) const { return false; }
    // Moves on whenever a name may resolve to another id: a library loaded,
    // the metadata or its function libraries changed.
    uint32_t NamesVersion();
    // The library function names (library.function) handed out.
    const CDispatchNames& GetLibraryFunctionNames() const { return m_libraryFunctions; }
    // Adds the base member names to a class's fixed index (after the
    // class's own, which go first).
    static void AddBaseNames(DispatchNameIndex* index);

protected:
    // The interfaces the object answers besides IUnknown and IDispatch.
    virtual bool Answers(REFIID iid) const;
    // The source of the exception information of a failed call.
    virtual const char* ExceptionSource() const { return "CoIForm"; }
    // Fills the exception record and records DISP_E_EXCEPTION.
    HRESULT FailWithException(EXCEPINFO* exception);
    // The member of a dispid (the base members, dynamic members and
    // library functions here); Invoke catches what it throws. A class
    // answers its own dispids and passes the others on.
    virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    // Called when the wrapped object is about to be forgotten (it is being
    // destroyed, or the object lets go of it); it may be gone already.
    virtual void WrappedDetaching() {}
    HRESULT InvokeBaseMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT InvokeDynamicMember(int32_t index, WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT InvokeLibraryFunction(int32_t index, WORD flags, DISPPARAMS* params, VARIANT* result);
    // A script method run with the object's own variables as the
    // evaluator's (ownlocals).
    void RunInOwnLocals(CScriptDepo* scripts, const CString& name, const ScriptArguments& arguments, CEvalValue* out);
    // The base names, library functions and dynamic names, for classes
    // that looked their own table up first.
    HRESULT ResolveBaseName(const char* name, DISPID* id);
    // The index of a dynamic member name, added when new (-1 for null).
    int32_t AddDynamicName(const char* name) { return m_dynamicNames.AddOrFind(name); }

    GUID m_classIID{};
    // Short texts that need no allocation: objects are made per call.
    std::string m_className;
    int32_t m_controlType = 0;

private:
    CObject* WrappedOfType(int32_t type) const;
    // GetWrapped when the registry must be asked.
    CObject* FindWrappedLive() const;
    // The wrapped object of a type code (null: none).
    void SetWrapped(CObject* wrapped, int32_t type);
    HRESULT RecordError(HRESULT hr, const char* text);
    // The wrapped window learns this object as its own.
    void BindWrappedWindow();
    void SetBackReference(CObject* wrapped);
    void DeleteWrapped();

    int32_t m_refs = 0;
    char m_errorText[kErrorSize] = {};
    HRESULT m_errorCode = S_OK;
    bool m_errorCleared = false;  // the state holds S_OK with its text
    std::string m_objectId;
    std::string m_name;
    std::string m_classId;
    CDataSource* m_source = nullptr;
    CMetaData* m_metadata = nullptr;
    CEvaluate* m_evaluator = nullptr;
    bool m_evaluatorBorrowed = true;
    bool m_ownLocals = false;
    CDispatchNames m_dynamicNames;
    mutable std::unique_ptr<CVariableDict> m_variables;  // see GetVariables
    mutable std::unique_ptr<CArrayDict> m_arrays;
    std::vector<CString> m_libraries;
    CDispatchNames m_libraryFunctions;
    uint32_t m_namesVersion = 0;
    uint32_t m_lastNamesVersion = 0;                  // the version last given
    const CFunctionsLibs* m_seenLibraries = nullptr;  // the libraries it was given under
    CObject* m_wrapped = nullptr;
    // m_wrapped as a window when its type code is one (see GetWindow).
    CGWnd* m_wrappedWindow = nullptr;
    // LiveObjectRemovals() + 1 when m_wrapped was last found live; 0 never.
    mutable uint64_t m_wrappedLiveAt = 0;
    // The last WrappedAs answer: for which class, of which object of which
    // dynamic type.
    mutable const std::type_info* m_castType = nullptr;
    mutable const CObject* m_castFrom = nullptr;
    mutable const std::type_info* m_castDynamic = nullptr;
    mutable void* m_castResult = nullptr;
};

// A VARIANT holding a new reference to the object (VT_DISPATCH; null
// gives a null dispatch).
void SetVariantObject(VARIANT* out, IObject* object);
