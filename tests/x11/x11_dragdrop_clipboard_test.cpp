// The drag-and-drop object's payload through the X clipboard: another
// program (xclip) reads the private block and the text the object puts
// there, python3 decodes the block with struct, and a file list another
// program offers is what the object's filecount and filename read.
#include "x11_fixture.h"

#include "automation/dragdropobject.h"
#include "automation/factory.h"
#include "platform/kernel/codepage.h"
#include "platform/ole/oleauto.h"
#include "platform/window/dragdrop.h"
#include "ui/framework/oledatasource.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace x11test;

// Calls a member by name with the arguments in order (a put when `put`).
HRESULT Call(IDispatch* object, const char* name, std::vector<VARIANT> args, VARIANT* result, bool put = false)
{
    // GetIDsOfNames takes wide names, so the narrow name is converted first and freed as soon as
    // the id is known.
    BSTR wide = SysAllocStringFromAnsi(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
    SysFreeString(wide);
    if (FAILED(hr))
        return hr;
    // Invoke expects the arguments last first: addobject's four values arrive as 7, "A1", "TOVAR",
    // "0001".
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A property put has to name its new value with this id, so the named count is 1 for a put and
    // 0 for a call.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
    // Asking for method and property get together lets one helper serve both kinds of member.
    hr = object->Invoke(id, IID_NULL, 0, put ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                        result, nullptr, nullptr);
    // The helper disposes of the arguments once the call is over, so callers can pass strings from
    // Text as temporaries.
    for (VARIANT& v : reversed)
        VariantClear(&v);
    return hr;
}

VARIANT Text(const char* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringFromAnsi(text);
    return v;
}

VARIANT Number(int32_t n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

class X11DragDropClipboard : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // The skip in the base SetUp returns only from that function, so it has to be checked
        // again here.
        if (IsSkipped())
            return;
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IDragDropDataObject, &made), S_OK);
        // A void pointer must first go back to the interface type it is taken to hold; casting
        // straight to the class could miss a base offset.
        object_ = static_cast<CoIDragDropDataObject*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        // The process id keeps the files of parallel runs apart.
        dir_ = ::testing::TempDir() + "x11_dndclip_" + std::to_string(getpid()) + "_";
    }
    void TearDown() override
    {
        if (object_) {
            // The object lets go of its data and source before the test's own references to both
            // are dropped.
            object_->SetDataObject(nullptr);
            object_->SetDataSource(nullptr);
            object_->Release();
        }
        if (source_)
            source_->ReleaseRef();
        Settle();
    }

    CoIDragDropDataObject* object_ = nullptr;
    COleDataSource* source_ = nullptr;
    std::string dir_;
};

TEST_F(X11DragDropClipboard, AnotherProgramReadsThePayloadAndOffersFiles)
{
    VARIANT result;
    VariantInit(&result);
    // The codes are cut to three characters so that each fits four bytes with its zero: "0001" is
    // read back as "000" and "TOVAR" as "TOV".
    ASSERT_EQ(Call(object_, "addobject", {Text("0001"), Text("TOVAR"), Text("A1"), Number(7)}, &result), S_OK);
    // With one entry present, position 1 adds a second one; the decoder expects both.
    ASSERT_EQ(Call(object_, "setobject", {Number(1), Text("02"), Text("DOC"), Text("Б5"), Number(-3)}, &result), S_OK);
    ASSERT_EQ(Call(object_, "contenttype", {Text("goods")}, nullptr, true), S_OK);
    ASSERT_EQ(Call(object_, "text", {Text("Товар A1")}, nullptr, true), S_OK);
    source_ = new COleDataSource;
    object_->SetDataSource(source_);
    // These two become the block's first number and first text.
    object_->SetSource(9, "GRID1");
    ASSERT_EQ(Call(object_, "putdatatoclipboard", {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    Settle();

    const std::string block = dir_ + "block.bin";
    // Shell blocks this thread until xclip exits, so no message is pumped here while the block is
    // being read.
    ASSERT_TRUE(Shell("xclip -selection clipboard -o -t TAVRO_INTERNAL_CLIPBOARDFORMAT > " + block));
    // The layout: source type, three terminated texts, the entry count,
    // then 16 bytes an entry (three 4-byte codes and the object id).
    const std::string decoder = dir_ + "decode.py";
    // The 11 fixed bytes are the type (4), three terminators and the count (4). Here the texts
    // take 5 + 5 + 0, so the count is at offset 17, the entries start at 21 and the block is 32 +
    // 10 + 11 = 53 bytes. The unnamed stream closes at the end of the statement, so the script is
    // complete before python3 runs.
    std::ofstream(decoder) << "import struct, sys\n"
                              "b = open(sys.argv[1], 'rb').read()\n"
                              "(kind,) = struct.unpack_from('<i', b, 0)\n"
                              "texts = b[4:].split(b'\\0', 3)[:3]\n"
                              "at = 4 + sum(len(t) + 1 for t in texts)\n"
                              "(n,) = struct.unpack_from('<i', b, at)\n"
                              "assert len(b) == 16 * n + sum(len(t) for t in texts) + 11, len(b)\n"
                              "print(kind, *[t.decode('cp1251') for t in texts], n)\n"
                              "for i in range(n):\n"
                              "    e = struct.unpack_from('<4s4s4si', b, at + 4 + 16 * i)\n"
                              "    print(*[c.rstrip(b'\\0').decode('cp1251') for c in e[:3]], e[3])\n";
    // The two spaces after "goods" surround the empty third text.
    EXPECT_EQ(Output("python3 " + decoder + " " + block),
              Cp1251ToUtf8("9 GRID1 goods  2\n000 TOV A1 7\n02 DOC Б5 -3\n"));
    EXPECT_EQ(Output("xclip -selection clipboard -o -t UTF8_STRING"), Cp1251ToUtf8("Товар A1"));

    // Another program offers files: the object reads them from the
    // clipboard's data.
    const std::string uris = dir_ + "uris.txt";
    // Each pair of escapes is one Cyrillic letter in UTF-8, so the four pairs must come back as
    // "Счёт" in the program's code page.
    std::ofstream(uris) << "file:///tmp/%D0%A1%D1%87%D1%91%D1%82.txt\r\nfile:///etc/hosts\r\n";
    ASSERT_TRUE(Shell("xclip -selection clipboard -t text/uri-list -i " + uris));
    // xclip stays in the background as the selection's owner, so the test waits until the new
    // offer is visible.
    ASSERT_TRUE(PumpUntil(
        [] { return Output("xclip -selection clipboard -o -t TARGETS").find("text/uri-list") != std::string::npos; }));
    IDataObject* clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    object_->SetDataObject(clip);
    // The object is read after this release, so it has to hold a reference of its own.
    clip->Release();
    ASSERT_EQ(Call(object_, "filecount", {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 2);
    // File positions count from zero.
    ASSERT_EQ(Call(object_, "filename", {Number(0)}, &result), S_OK);
    EXPECT_EQ(AnsiFromBSTR(result.bstrVal), "/tmp/Счёт.txt");
    // The returned string belongs to the caller.
    VariantClear(&result);
    std::remove(block.c_str());
    std::remove(decoder.c_str());
    std::remove(uris.c_str());
}

}  // namespace
