// CoIDataSource: a database connection of a script's own (createobject
// "DATASOURCE" / "ИСТОЧНИКДАННЫХ"): server, database, user, password, port
// and source type, connect, queries on a branch into a value or a data
// cursor object, one query gathered from several branches into a cursor,
// and code/name lists from directories and sources. The password stays
// readable by scripts; it never goes into an error text.
#pragma once

#include <cstdint>

#include "automation/object.h"

class CDataSource;
class CDatabase;

extern const IID IID_IDataSource;

class CoIDataSource : public IObject {
public:
    CoIDataSource();
    ~CoIDataSource() override;

    // The wrapped data source, or null.
    CDataSource* GetWrappedSource() const { return m_wrapped; }
    // Borrows a data source (an owned one is deleted first) and points the
    // object's evaluator at its database (none for null); an evaluator the
    // object was lent is replaced by one of its own first.
    void AttachDataSource(CDataSource* source);
    // Owns a data source again: a borrowed one is replaced by a new empty
    // one.
    CDataSource* TakeOwnDataSource();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIDataSource"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    // Points the object's evaluator at the database (none for null), taking
    // one of its own first when it was lent one.
    void PointEvaluatorAt(CDatabase* database);
    HRESULT Connect(DISPPARAMS* params, VARIANT* result);
    HRESULT Query(DISPPARAMS* params, VARIANT* result);
    HRESULT DataCollecting(DISPPARAMS* params, VARIANT* result);
    HRESULT FillListFromSpr(DISPPARAMS* params, VARIANT* result);
    HRESULT FillSourceList(DISPPARAMS* params, VARIANT* result);

    CDataSource* m_wrapped = nullptr;
    bool m_borrowed = false;
};

// The data source of a data source object, or null for another object.
CDataSource* DataSourceOfObject(IDispatch* object);
