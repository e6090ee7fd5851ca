// The automation object model: BSTRs, SAFEARRAYs, VARIANT ownership, class
// ids from ProgIDs in the registry, creation through class objects and
// type information.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole/comclass.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/typeinfo.h"
#include "support/pg_cluster.h"
#include "support/test_dispatch.h"
#include "support/test_server.h"

namespace {

TEST(OleStrings, BstrKeepsLengthAndCodePage1251RoundTrips)
{
    BSTR text = SysAllocStringFromAnsi("Сумма 5");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(text[0], u'С');
    EXPECT_EQ(AnsiFromBSTR(text), "Сумма 5");
    SysFreeString(text);
    const WCHAR unmapped[] = {u'a', 0x4E2D, 0};
    EXPECT_EQ(AnsiFromBSTR(unmapped), "a?");
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // ASCII, Cyrillic, the upper half's other letters and signs, each way.
    const struct {
        const char* ansi;
        std::u16string wide;
    } cases[] = {
        {"", u""},
        {"Item 100000", u"Item 100000"},
        {"\x7F~ \x01", u"\x7F~ \x01"},
        {"Ёлка ёж №5 \xAB\xBB", u"Ёлка ёж №5 «»"},
        {"Яя\x80\xBF", u"Яя\u0402\u0457"},
    };
    for (const auto& c : cases) {
        BSTR wide = SysAllocStringFromAnsi(c.ansi);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::u16string(wide, SysStringLen(wide)), c.wide) << c.ansi;
        EXPECT_EQ(AnsiFromBSTR(wide), c.ansi);
        SysFreeString(wide);
    }
}

TEST(OleArrays, BoundsAreOneBasedDimensionsAndCopiesAreDeep)
{
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 2, bounds);
    ASSERT_NE(array, nullptr);
    LONG lower = -1;
    LONG upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), S_OK);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(SafeArrayGetLBound(array, 3, &lower), DISP_E_BADINDEX);
    static_cast<uint8_t*>(array->pvData)[5] = 9;

    VARIANT a;
    VariantInit(&a);
    a.vt = VT_ARRAY | VT_UI1;
    a.parray = array;
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.parray, a.parray);
    EXPECT_EQ(static_cast<uint8_t*>(b.parray->pvData)[5], 9);
    void* data = nullptr;
    SafeArrayAccessData(a.parray, &data);
    EXPECT_EQ(SafeArrayDestroy(a.parray), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(a.parray);
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(a.vt, VT_EMPTY);
    // Arrays of unknown element types and absurd sizes are refused.
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 3), nullptr);
    SAFEARRAYBOUND huge[2] = {{0x7FFFFFFF, 0}, {0x7FFFFFFF, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
}

TEST(OleVariants, ClearReleasesInterfacesButNotWhatByRefPointsAt)
{
    auto* object = new testsupport::CTestDispatch;
    const int live = testsupport::CTestDispatch::Live();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    BSTR text = SysAllocStringFromAnsi("x");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &text;
    VariantClear(&ref);
    EXPECT_EQ(AnsiFromBSTR(text), "x");
    SysFreeString(text);
    VariantClear(&v);
    EXPECT_EQ(testsupport::CTestDispatch::Live(), live - 1);

    DECIMAL d{0, 2, 0x80, 0, 12345};
    double x = 0;
    EXPECT_EQ(VarR8FromDec(&d, &x), S_OK);
    EXPECT_DOUBLE_EQ(x, -123.45);
}

TEST(OleErrors, ErrorInformationIsHandedOverOnceAndResultsHaveTexts)
{
    IErrorInfo* info = CreateErrorInfoText("Нет связи");
    SetErrorInfo(0, info);
    info->Release();
    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    BSTR description = nullptr;
    taken->GetDescription(&description);
    EXPECT_EQ(AnsiFromBSTR(description), "Нет связи");
    SysFreeString(description);
    taken->Release();
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
    EXPECT_EQ(taken, nullptr);

    EXPECT_EQ(SystemTextOfResult(MakeHResult(0x80070005u)), "Отказано в доступе.\r\n");
    EXPECT_EQ(SystemTextOfResult(REGDB_E_CLASSNOTREG), "Класс не зарегистрирован\r\n");
    EXPECT_EQ(SystemTextOfResult(MakeHResult(0x8123ABCDu)), "");
}

// A dispatch object without type information.
class CBareDispatch final : public CRefCounted<IDispatch> {
public:
    bool Answers(REFIID iid) const override { return iid == IID_IDispatch; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

TEST(OleTypeInfo, ReadablePropertiesAreTheVariablesThenThePropertyReads)
{
    auto* object = new testsupport::CTestDispatch;
    std::vector<std::string> names;
    EXPECT_EQ(ReadablePropertyNames(object, &names), S_OK);
    // The methods and the property write are not among them; the indexed
    // read is (it fails when read without its indexes).
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Child", "Cell", "Calls"}));

    ITypeInfo* info = nullptr;
    ASSERT_EQ(object->GetTypeInfo(0, 0, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->cVars, 1);
    EXPECT_EQ(attr->cFuncs, 6);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    info->ReleaseTypeAttr(attr);
    FUNCDESC* func = nullptr;
    EXPECT_EQ(info->GetFuncDesc(6, &func), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(info->GetFuncDesc(4, &func), S_OK);
    EXPECT_EQ(func->memid, 12);
    EXPECT_EQ(func->invkind, INVOKE_PROPERTYPUT);
    EXPECT_EQ(func->cParams, 3);
    info->ReleaseFuncDesc(func);
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(99, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    ASSERT_EQ(info->GetDocumentation(14, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(AnsiFromBSTR(name), "Calls");
    SysFreeString(name);
    info->Release();
    EXPECT_EQ(object->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    object->Release();

    // An object without type information lists nothing.
    auto* bare = new CBareDispatch;
    names.clear();
    EXPECT_EQ(ReadablePropertyNames(bare, &names), E_NOTIMPL);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ReadablePropertyNames(nullptr, &names), E_POINTER);
    bare->Release();
}

class OleClasses : public ::testing::Test {
protected:
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
};

TEST_F(OleClasses, GuidTextsRoundTripAndMalformedOnesAreRefused)
{
    GUID g{};
    ASSERT_TRUE(GuidFromText("{5A1B2C3D-1111-4222-8333-444455556666}", &g));
    EXPECT_EQ(g, testsupport::kTestObjectClsid);
    EXPECT_EQ(GuidToText(g), "{5A1B2C3D-1111-4222-8333-444455556666}");
    for (const char* bad : {"", "5A1B2C3D-1111-4222-8333-444455556666", "{5A1B2C3D-1111-4222-8333-44445555666}",
                            "{5A1B2C3D-1111-4222-8333X444455556666}", "{5A1B2C3D-1111-4222-8333-44445555666G}"})
        EXPECT_FALSE(GuidFromText(bad, &g)) << bad;
}

TEST_F(OleClasses, ProgIdLeadsThroughTheRegistryToTheClassObject)
{
    CLSID clsid{};
    BSTR name = SysAllocStringFromAnsi("Tavro.TestObject");
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
    {
        testsupport::CScopedTestClass registered;
        ASSERT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
        EXPECT_EQ(clsid, testsupport::kTestObjectClsid);
        IDispatch* object = nullptr;
        ASSERT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
        DISPID id = 0;
        LPOLESTR names[1] = {SysAllocStringFromAnsi("add")};
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        SysFreeString(names[0]);
        object->Release();
        // A context the class object does not serve finds no class.
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_REMOTE_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
    }
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
    IDispatch* object = nullptr;
    EXPECT_EQ(CoCreateInstance(testsupport::kTestObjectClsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    SysFreeString(name);
    // A ProgID may not reach into other keys.
    BSTR escape = SysAllocStringFromAnsi("CLSID\\{5A1B2C3D-1111-4222-8333-444455556666}");
    EXPECT_EQ(CLSIDFromProgID(escape, &clsid), CO_E_CLASSSTRING);
    SysFreeString(escape);
}

}  // namespace
