/*
 * Builds and tears down the set of shared objects that the automation layer works with, and
 * answers scripts that address the application object. InitializeEnvironment makes the pieces from
 * the data source upwards, since later ones take pointers to earlier ones, and stores them through
 * StoreEnvironment. The destructor fetches the same set, empties the store and then deletes the
 * pieces. The ownership flag ties the two together, so an object that never ran the set-up leaves
 * the environment alone. On the script side, names become dispids first and InvokeMember then
 * splits the fixed member from the dynamic ones.
 */
#include "automation/applicationobject.h"

#include <new>
#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "core/text/textutil.h"
#include "datasource/datasource.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "script/concepts.h"
#include "script/evaluate.h"
#include "script/userfunctions.h"
#include "script/variables.h"
#include "ui/editor/editorsetup.h"

const IID IID_IApplication = {0xE4A4EAAE, 0x76FD, 0x405F, {0xAD, 0x4D, 0xA2, 0xDD, 0x3E, 0x31, 0x7A, 0xD7}};

CoIApplication::CoIApplication()
{
    m_classIID = IID_IApplication;
}

CoIApplication::~CoIApplication()
{
    if (!m_ownsEnvironment)
        return;
    // The pointers are copied out before the store is emptied, as they could not be reached for
    // deletion afterwards.
    const AutomationEnvironment environment = GetAutomationEnvironment();
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // This object's own evaluator may be the environment's: it is borrowed.
    delete environment.evaluator;
    // The metadata was built over the source and the evaluator over the variables, so each user
    // goes before what it uses. Pieces that were never made are null, and deleting null does
    // nothing.
    delete environment.metadata;
    delete environment.source;
    delete environment.variables;
    delete environment.concepts;
    delete environment.functions;
    FreeEditorWordLists();
}

bool CoIApplication::Answers(REFIID iid) const
{
    return iid == IID_IApplication || IObject::Answers(iid);
}

CMetaData* CoIApplication::GetMetaData() const
{
    return GetAutomationEnvironment().metadata;
}

int32_t CoIApplication::InitializeEnvironment(void* instance, const ApplicationConnection* connection,
                                              const char* settings, int32_t level, int32_t locale)
{
    m_instance = instance;
    // Set before anything is allocated, so that the destructor also cleans up after a set-up that
    // returned 1.
    m_ownsEnvironment = true;
    CDataSource* source = nullptr;
    bool connected = false;
    if (connection) {
        source = new (std::nothrow) CDataSource(connection->server, connection->database, connection->user,
                                                connection->password, connection->kind, connection->driver);
        connected = source && source->IsBound();
    }
    // The metadata is made even when there is no source, and null settings are passed on as an
    // empty text.
    auto* metadata = new (std::nothrow) CMetaData(source, settings ? settings : "", level, locale);
    if (metadata) {
        metadata->SetModuleHandle(instance);
        if (metadata->GetResources())
            metadata->GetResources()->SetModuleHandle(instance);
    }
    // Without a source the database stays null, and the concept directory and the evaluator are
    // both given that null.
    CDatabase* database = source ? source->GetDatabase() : nullptr;
    auto* variables = new (std::nothrow) CVariableDict;
    auto* concepts = new (std::nothrow) CConceptDirectory(database, "sprconcepts");
    auto* functions = new (std::nothrow) CUserFunctionLibrary;
    auto* evaluator = new (std::nothrow) CEvaluate(variables, nullptr, nullptr);
    if (evaluator)
        evaluator->m_database = database;
    StoreEnvironment(source, metadata, evaluator, variables, concepts, functions);
    // The whole && chain is the condition of the ?:. Without a connection `connected` stays false,
    // so the result is 1 even when every other piece was made.
    return connected && metadata && variables && concepts && functions && evaluator ? 0 : 1;
}

HRESULT CoIApplication::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        const std::string name = AnsiFromBSTR(names[0]);
        // The comparison ignores case, so "InitializeEnvironment" also gets 1080 and does not
        // become a dynamic name.
        if (SameTextNoCase(name.c_str(), "initializeenvironment")) {
            ids[0] = 1080;
            return S_OK;
        }
        // Every other name is the object's own dynamic member.
        ids[0] = kDynamicBase + AddDynamicName(name.c_str());
        return S_OK;
    } catch (...) {
        // A C++ exception must not cross the COM boundary, so one thrown while converting or
        // adding the name becomes an error code.
        return E_INVALIDARG;
    }
}

HRESULT CoIApplication::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    // DISPPARAMS carries arguments last to first. Dynamic members have already left for the base
    // class above, with their arguments untouched.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    if ((flags & DISPATCH_PROPERTYPUT) && !PutValueOf(params))
        return SetError(E_INVALIDARG);
    SetError(S_OK);
    // The fixed member has no value, so the caller gets an empty variant. Nothing here starts
    // InitializeEnvironment.
    if (result)
        VariantClear(result);
    return S_OK;
}
