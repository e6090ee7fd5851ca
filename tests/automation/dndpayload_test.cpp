// The private clipboard block of a drag-and-drop payload: packed as
// Python's struct reads it, read back the same, and a block from another
// process checked before anything in it is believed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "automation/dndpayload.h"
#include "automation/dragdropobject.h"
#include "automation/factory.h"
#include "core/value/oleobject.h"
#include "platform/window/dragdrop.h"
#include "platform/window/dropfiles.h"
#include "script/interp_helpers.h"
#include "support/pg_cluster.h"
#include "ui/framework/oledatasource.h"

namespace {

// Builds drag-and-drop payloads, packs them into the private block and checks the result from both
// sides. The block tests start from this payload: its bytes are parsed by Python and by the
// unpacker, and then damaged copies and hand-made blocks must be refused. The fixture further down
// works on the scriptable object instead: script text run through the evaluator fills it, and the
// clipboard carries its contents to a second object or hands it a list of dropped files. Order
// matters there, since the object needs a data source before it can put anything on the clipboard.
DragDropPayload Sample()
{
    DragDropPayload p;
    p.sourceType = 9;
    p.sourceName = "GRID1";
    p.contentType = "Товары";
    p.customData = "";
    p.text = "не в блоке";
    const int32_t id = 70001;
    p.SetEntry(0, "0001", "TOV", "A12", &id);  // the branch is cut to 3 characters
    const int32_t other = -5;
    p.SetEntry(2, "02", nullptr, "Z", &other);  // entry 1 comes into being as zeros
    return p;
}

TEST(DragDropBlock, PackedAsTheLayoutSaysAndReadBack)
{
    const DragDropPayload p = Sample();
    ASSERT_EQ(p.entries.size(), 3u);
    // The field is four bytes wide and keeps room for a terminator, so "0001" is stored as "000".
    EXPECT_STREQ(p.entries[0].branch, "000");
    const std::vector<unsigned char> block = PackDragDropBlock(p);
    // The fixed parts take 11 bytes: 4 for the source type, 3 terminators and 4 for the count.
    // GRID1 adds 5, the Cyrillic name 6 because it is stored as one byte per letter, and the three
    // entries 16 each, which makes 70.
    EXPECT_EQ(block.size(), 16 * 3 + 5 + 6 + 0 + 11u);

    // Python's struct reads the same fields.
    const std::string path = testsupport::TempDir() + "/dnd_block.bin";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Python opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The < in the formats means little-endian without padding. The four backslashes before the 0
    // are halved by C++ and again by the shell's double quotes, so Python sees a single one. A
    // missing terminator makes b.index raise, and then no line is printed for the test to read.
    const std::string command = "python3 -c \"import struct,sys\n"
                                "b=open(sys.argv[1],'rb').read()\n"
                                "t,=struct.unpack_from('<i',b,0);o=4;s=[]\n"
                                "for _ in range(3):\n"
                                "  e=b.index(0,o);s.append(b[o:e].decode('cp1251'));o=e+1\n"
                                "n,=struct.unpack_from('<i',b,o);o+=4\n"
                                "r=[struct.unpack_from('<4s4s4si',b,o+16*i) for i in range(n)]\n"
                                "print(t,s,n,[(a.rstrip(b'\\\\0').decode(),c.rstrip(b'\\\\0').decode(),"
                                "d.rstrip(b'\\\\0').decode(),i) for a,c,d,i in r],len(b)==o+16*n)\" " +
                                path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    // Closing before the check keeps the pipe from leaking when the read failed.
    pclose(pipe);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(line),
              // Python prints the decoded name in UTF-8.
              "9 ['GRID1', '\xD0\xA2\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8B', ''] 3 [('000', 'TOV', 'A12', 70001), "
              "('', '', '', 0), ('02', '', 'Z', -5)] "
              "True\n");

    DragDropPayload back;
    ASSERT_TRUE(UnpackDragDropBlock(block.data(), block.size(), &back));
    EXPECT_EQ(back.sourceType, 9);
    EXPECT_EQ(back.sourceName, "GRID1");
    EXPECT_EQ(back.contentType, "Товары");
    EXPECT_EQ(back.customData, "");
    // The drop text is not part of the block, so it comes back empty although Sample sets it.
    EXPECT_EQ(back.text, "");
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_STREQ(back.entries[0].objectCode, "A12");
    EXPECT_EQ(back.entries[0].objectId, 70001);
    EXPECT_EQ(back.entries[2].objectId, -5);
    // Packing again gives identical bytes, so the zero entry 1 and the padding of the short fields
    // are reproduced too.
    EXPECT_EQ(PackDragDropBlock(back), block);
    EXPECT_FALSE(DragDropPayload().SetEntry(-1, "X", nullptr, nullptr, nullptr));
}

TEST(DragDropBlock, AMalformedBlockGivesTheEmptyPayload)
{
    const std::vector<unsigned char> good = PackDragDropBlock(Sample());
    struct Case {
        const char* what;
        std::vector<unsigned char> block;
    };
    std::vector<Case> cases;
    // Seven bytes, under the 11 that even a block with empty texts and no entries needs.
    cases.push_back({"shorter than any block", {1, 0, 0, 0, 0, 0, 0}});
    cases.push_back({"cut inside the entries", std::vector<unsigned char>(good.begin(), good.end() - 1)});
    std::vector<unsigned char> beyond = good;
    // The count sits right before the entries: 70 - 48 - 4 = 18 is its low byte, and 21 its high
    // byte.
    beyond[good.size() - 16 * 3 - 4] = 4;  // four entries declared, three present
    cases.push_back({"count beyond its size", beyond});
    std::vector<unsigned char> negative = good;
    // The high byte carries the sign, so the count becomes 0xFF000003.
    negative[good.size() - 16 * 3 - 1] = 0xFF;
    cases.push_back({"negative count", negative});
    std::vector<unsigned char> huge = good;
    // 0x7F000003 is a positive count, but times 16 it no longer fits in 32 bits; a length check
    // done in that width would compare the wrapped 0xF0000030.
    huge[good.size() - 16 * 3 - 1] = 0x7F;
    cases.push_back({"count that overflows", huge});
    // A text without its terminator: the zeros of the name and the rest
    // replaced, so the last text runs to the block's end.
    std::vector<unsigned char> unterminated = {9, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'};
    cases.push_back({"text without terminator", unterminated});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        // Starting from a filled payload shows that a refusal also clears what the caller had,
        // including the text.
        DragDropPayload payload = Sample();
        EXPECT_FALSE(UnpackDragDropBlock(c.block.data(), c.block.size(), &payload)) << c.what;
        EXPECT_EQ(payload.sourceType, 0) << c.what;
        EXPECT_TRUE(payload.sourceName.empty() && payload.text.empty() && payload.entries.empty()) << c.what;
    }
}

}  // namespace

namespace {

// Runs scripts against one object known to the evaluator as D. Eval answers with a type number, a
// colon and the value: 11 for a truth value, 30 for text, 3 for an integer.
class DragDropObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ev.EnsureErrorLog();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IDragDropDataObject, &made), S_OK);
        // The factory hands out an IDispatch pointer through void*, so the cast back has to name
        // IDispatch first and step down from there.
        object = static_cast<CoIDragDropDataObject*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        CEvalValue value;
        SetEvalDispatch(&value, object);
        ev.SetVariable("D", &value);
    }
    void TearDown() override
    {
        // The script variable goes first, while the fixture's own reference still keeps the object
        // alive.
        ev.RemoveVariable("D");
        object->Release();
    }

    CEvaluate ev;
    CoIDragDropDataObject* object = nullptr;
};

TEST_F(DragDropObject, EntriesTextsAndTheClipboardRoundTrip)
{
    EXPECT_EQ(Eval(ev, "d.addobject('0001', 'TOVAR', 'A1', 7)"), "11:Истина") << LastText(ev);
    EXPECT_EQ(Eval(ev, "d.branch[0]"), "30:000");
    EXPECT_EQ(Eval(ev, "d.objtype[0]"), "30:TOV");
    // Reads outside the list give an empty text, below zero as well as past the single entry.
    EXPECT_EQ(Eval(ev, "d.branch[-1] + d.branch[1]"), "30:");
    // Writing entry 5 grows the list with zero entries.
    EXPECT_EQ(Eval(ev, "d.objid[5] = 42; d.objcount"), "3:6") << LastText(ev);
    EXPECT_EQ(Eval(ev, "d.objid[3]"), "3:0");
    EXPECT_EQ(Eval(ev, "d.setobject(2, 'B', 'T', 'C', 9); d.objcode[2]"), "30:C");
    // A script's assignment to sourcetype has no effect; the value is set from C++ through
    // SetSource further down.
    EXPECT_EQ(Eval(ev, "d.contenttype = 'goods'; d.text = 'Текст'; d.sourcetype = 5; d.sourcetype"), "3:0");
    // Without an outgoing data source nothing goes to the clipboard.
    EXPECT_EQ(Eval(ev, "d.putdatatoclipboard()"), "fail");
    EXPECT_EQ(object->GetErrorCode(), OLE_E_BLANK);
    // Negative indexes change nothing; wrong argument counts are refused.
    EXPECT_NE(Eval(ev, "d.setobject(-1, 'B', 'T', 'C', 9)"), "fail");
    EXPECT_EQ(Eval(ev, "d.objcount"), "3:6");
    (void)Eval(ev, "d.addobject('B', 'T', 'C')");
    EXPECT_EQ(object->GetErrorCode(), E_INVALIDARG);
    (void)Eval(ev, "d.contenttype = 5");
    EXPECT_EQ(object->GetErrorCode(), E_INVALIDARG);

    // With a data source: the payload through the clipboard into a new object.
    auto* source = new COleDataSource;
    object->SetDataSource(source);
    object->SetSource(9, "GRID1");
    EXPECT_EQ(Eval(ev, "d.putdatatoclipboard()"), "11:Истина") << LastText(ev);
    IDataObject* clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    CoIDragDropDataObject reader;
    // The reader is a local variable; this extra reference keeps balanced AddRef and Release calls
    // from taking its count to zero.
    reader.AddRef();
    reader.SetDataObject(clip);
    clip->Release();
    const DragDropPayload& got = reader.GetPayload();
    EXPECT_EQ(got.sourceType, 9);
    EXPECT_EQ(got.sourceName, "GRID1");
    EXPECT_EQ(got.contentType, "goods");
    // The private block does not carry the text, so it must have crossed the clipboard outside
    // that block.
    EXPECT_EQ(got.text, "Текст");
    ASSERT_EQ(got.entries.size(), 6u);
    EXPECT_STREQ(got.entries[0].branch, "000");
    EXPECT_EQ(got.entries[5].objectId, 42);
    EXPECT_EQ(PackDragDropBlock(got), PackDragDropBlock(object->GetPayload()));
    // Both objects let go of their data before the test gives up its reference to the source.
    reader.SetDataObject(nullptr);
    object->SetDataSource(nullptr);
    source->ReleaseRef();
}

TEST_F(DragDropObject, DroppedFilesFromTheReceivedData)
{
    // No data received: no file list.
    EXPECT_EQ(Eval(ev, "d.filecount"), "3:0");
    EXPECT_EQ(Eval(ev, "d.filename[0]"), "30:");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // A successful call passes ownership of the block to the clipboard, so the test does not free
    // it.
    SetClipboardData(CF_HDROP, MakeDropFilesBlock({"/tmp/Счёт 5.txt", "/etc/hosts"}));
    CloseClipboard();
    IDataObject* clip = nullptr;
    ASSERT_EQ(OleGetClipboard(&clip), S_OK);
    object->SetDataObject(clip);
    clip->Release();
    EXPECT_EQ(Eval(ev, "d.filecount"), "3:2") << LastText(ev);
    EXPECT_EQ(Eval(ev, "d.filename[0]"), "30:/tmp/Счёт 5.txt") << LastText(ev);
    EXPECT_EQ(Eval(ev, "d.filename[1]"), "30:/etc/hosts");
    EXPECT_EQ(Eval(ev, "d.filename[2] + d.filename[-1]"), "30:");
    object->SetDataObject(nullptr);
    // Emptying the clipboard keeps these files from reaching a later test.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace
