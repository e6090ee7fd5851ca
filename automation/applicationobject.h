// CoIApplication: the forms engine as a whole. Its native operation sets
// up the automation environment every new object takes (a data source of
// its own, the metadata repository, the evaluator and its dictionaries)
// and its destruction tears that down again. Scripts see one inert member,
// `initializeenvironment`; every other name is a dynamic member.
#pragma once

#include <cstdint>

#include "automation/object.h"

class CMetaData;

extern const IID IID_IApplication;

// The connection an application object opens for its environment.
struct ApplicationConnection {
    const char* server = nullptr;
    const char* database = nullptr;
    const char* user = nullptr;
    const char* password = nullptr;
    int32_t kind = 1;
    const char* driver = nullptr;
};

class CoIApplication : public IObject {
public:
    CoIApplication();
    // When it made the environment: deletes the six pieces, empties the
    // environment and frees the code editor's word lists.
    ~CoIApplication() override;

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // Makes and stores the environment: a data source from the connection
    // (none without one), the metadata repository over it with the
    // settings text and the two numbers, a variables dictionary, a concept
    // directory ("sprconcepts") and a user-function library, and an
    // evaluator over them. 0 when the data source connected and all exist,
    // else 1; what was made stays in the environment either way.
    int32_t InitializeEnvironment(void* instance, const ApplicationConnection* connection, const char* settings,
                                  int32_t level, int32_t locale);
    CMetaData* GetMetaData() const;

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIApplication"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    void* m_instance = nullptr;
    bool m_ownsEnvironment = false;
};
