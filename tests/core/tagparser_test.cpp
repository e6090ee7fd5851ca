/*
 * Tests the parser object without giving it any markup: they set its fields and call its push,
 * raise and pop methods by hand, then check the events, the element stack and the resources it
 * owns. Record, passed as the callback, appends events to a vector reached through the user
 * pointer, and Walk supplies one fixed sequence of calls. The order in that sequence matters: a
 * push puts the current name and text aside before the next element's are set, and a pop brings
 * them back.
 */
#include "core/formats/tagparser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/text/alloc.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

namespace {

// The strings are copies, so events can be compared after the parser has moved on or is gone.
struct Event {
    std::string context, kind, name, text;
    int end;
};

void Record(void* user, const char* context, const char* kind, const char* name, const char* text, int32_t end,
            CTagTextParser*)
{
    static_cast<std::vector<Event>*>(user)->push_back({context, kind, name, text, end});
}

// Drives the parser object the way the parse operations do for
// <a x="1"><b/>t</a>.
void Walk(CTagTextParser& p)
{
    // Nothing is open yet, so this stores an empty name, which becomes the context of "a".
    ASSERT_TRUE(p.PushElement());
    p.m_tagName = "a";
    p.m_elementText = "";
    p.RaiseElementStart();
    p.m_attributeName = "x";
    p.m_attributeValue = "1";
    p.RaiseAttribute();
    p.RaiseAttributesEnd();
    // Puts "a" and its text aside; "b" then reports "a" as its context.
    ASSERT_TRUE(p.PushElement());
    p.m_tagName = "b";
    p.m_elementText = "";
    p.RaiseElementStart();
    // "b" has no attributes, but with markers on it still gets a start and an end marker.
    p.RaiseAttributesEnd();
    p.RaiseElementEnd();
    // Restores the name "a" and its text, so the "t" added next belongs to "a".
    ASSERT_TRUE(p.PopElement());
    p.m_elementText += "t";
    p.RaiseElementEnd();
    ASSERT_TRUE(p.PopElement());
}

TEST(CTagTextParser, ConstructedState)
{
    // Only the address is compared with m_userData; no event is raised that would make Record
    // treat this int as a vector.
    int user = 0;
    CTagTextParser p(Record, &user, true);
    ASSERT_NE(p.m_slots, nullptr);
    for (int i = 0; i < CTagTextParser::kSlotCount; ++i) {
        EXPECT_TRUE(p.m_slots[i].name.IsEmpty());
        EXPECT_TRUE(p.m_slots[i].text.IsEmpty());
    }
    EXPECT_EQ(p.m_depth, 0);
    EXPECT_EQ(p.m_userData, &user);
    EXPECT_EQ(p.m_file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(p.m_readBuffer, nullptr);
    EXPECT_EQ(p.m_textBuffer, nullptr);
    EXPECT_EQ(p.m_position, 0);
    EXPECT_EQ(p.m_length, 0);
    EXPECT_EQ(p.m_codePage, 0);
    EXPECT_TRUE(p.m_attributeMarkers);
    EXPECT_TRUE(p.m_errorText.IsEmpty());
    EXPECT_STREQ(p.GetContextName(), "");
    EXPECT_TRUE(p.CheckReady());
}

TEST(CTagTextParser, EventsWithAndWithoutMarkers)
{
    for (bool markers : {false, true}) {
        std::vector<Event> events;
        CTagTextParser p(Record, &events, markers);
        Walk(p);
        std::vector<Event> expected = {{"", "ТЭГ", "a", "", 0}};
        if (markers)
            expected.push_back({"a", "НАЧАЛОАТРИБУТОВ", "a", "", 0});
        expected.push_back({"a", "АТРИБУТ", "x", "1", 0});
        if (markers)
            expected.push_back({"a", "КОНЕЦАТРИБУТОВ", "a", "", 0});
        expected.push_back({"a", "ТЭГ", "b", "", 0});
        if (markers) {
            expected.push_back({"b", "НАЧАЛОАТРИБУТОВ", "b", "", 0});
            expected.push_back({"b", "КОНЕЦАТРИБУТОВ", "b", "", 0});
        }
        expected.push_back({"a", "ТЭГ", "b", "", 1});
        expected.push_back({"", "ТЭГ", "a", "t", 1});
        // Five events without markers, nine with them. The sizes must agree first, since the loop
        // indexes both lists.
        ASSERT_EQ(events.size(), expected.size()) << markers;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].context, expected[i].context) << i;
            EXPECT_EQ(events[i].kind, expected[i].kind) << i;
            EXPECT_EQ(events[i].name, expected[i].name) << i;
            EXPECT_EQ(events[i].text, expected[i].text) << i;
            EXPECT_EQ(events[i].end, expected[i].end) << i;
        }
        EXPECT_EQ(p.m_depth, 0);
    }
}

TEST(CTagTextParser, DepthStaysWithinTheSlots)
{
    std::vector<Event> events;
    CTagTextParser p(Record, &events, false);
    for (int i = 0; i < CTagTextParser::kMaxDepth; ++i) {
        p.m_tagName = ("e" + std::to_string(i)).c_str();
        ASSERT_TRUE(p.PushElement());
    }
    // One level more is refused: no slot is overwritten.
    p.m_tagName = "deeper";
    EXPECT_FALSE(p.PushElement());
    EXPECT_EQ(p.m_depth, CTagTextParser::kMaxDepth);
    // Push number i + 1 stores "e<i>" in slot i + 1, so the last accepted push filled the last
    // slot and slot 0 stays empty.
    EXPECT_STREQ(p.m_slots[CTagTextParser::kMaxDepth].name.GetText(), "e126");
    EXPECT_TRUE(p.m_slots[0].name.IsEmpty());
    // More pops than pushes: at depth 0 a pop still succeeds and the depth does not go negative.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(p.PopElement());
    EXPECT_EQ(p.m_depth, 0);
    // Filled slots are left for the destructor to free.
    p.m_tagName = "x";
    p.PushElement();
    p.PushElement();
}

TEST(CTagTextParser, ReleasesBuffersAndFile)
{
    char path[] = "/tmp/tagparserXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Taken before the parser opens anything, so only the change in the count matters.
    size_t handles = OpenHandleCount();
    {
        CTagTextParser p(Record, nullptr, false);
        p.m_readBuffer = static_cast<char*>(MemRealloc(nullptr, CTagTextParser::kReadBufferSize, true));
        p.m_textBuffer = static_cast<char*>(MemRealloc(nullptr, 100, true));
        p.m_file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(p.m_file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(OpenHandleCount(), handles + 1);
    }
    EXPECT_EQ(OpenHandleCount(), handles);
    unlink(path);
}

TEST(CTagTextParser, NotReadyWithoutCallbackOrSlots)
{
    CTagTextParser noCallback(nullptr, nullptr, false);
    EXPECT_FALSE(noCallback.CheckReady());
    EXPECT_FALSE(noCallback.m_errorText.IsEmpty());

    SetMemFailHook([](size_t) { return true; });
    CTagTextParser noSlots(Record, nullptr, false);
    // Cleared before CheckReady, which has an error text to store.
    SetMemFailHook(nullptr);
    EXPECT_EQ(noSlots.m_slots, nullptr);
    EXPECT_FALSE(noSlots.CheckReady());
    EXPECT_STREQ(noSlots.m_errorText.GetText(), "Недостаточно памяти для разбора текста.");
    EXPECT_FALSE(noSlots.PushElement());
    EXPECT_FALSE(noSlots.PopElement());
    EXPECT_STREQ(noSlots.GetContextName(), "");
}

}  // namespace
