// The editor's document: the line index through edits at every kind of
// line end, undo and redo steps with their change flags, styles and fold
// levels following the text.
#include "ui/editor/document.h"
#include "ui/editor/scimsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Starts(const CEditDocument& doc)
{
    std::vector<int> starts;
    for (int line = 0; line < doc.LineCount(); ++line)
        starts.push_back(doc.LineStart(line));
    return starts;
}

// The line starts a fresh scan of the text finds.
std::vector<int> Scanned(const std::string& text)
{
    std::vector<int> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            starts.push_back(static_cast<int>(i + 1));
    return starts;
}

TEST(EditDocument, LineIndexFollowsEveryEdit)
{
    const struct {
        const char* text;
        int pos;
        const char* insert;  // null: delete `length` characters at pos
        int length;
    } cases[] = {
        {"ab\r\ncd", 3, "x", 0},      // between CR and LF: two line ends
        {"ab\rcd", 3, "\n", 0},       // LF after a lone CR joins them
        {"ab\r\ncd", 2, nullptr, 1},  // deleting the CR leaves LF
        {"ab\r\ncd", 3, nullptr, 1},  // deleting the LF leaves a lone CR
        {"a\nb\nc\n", 1, nullptr, 4}, {"", 0, "one\rtwo\r\nthree\n", 0},
        {"x\r", 2, "\n", 0},          {"a\r\r\nb", 2, nullptr, 2},
    };
    for (const auto& c : cases) {
        CEditDocument doc;
        std::string text = c.text;
        doc.InsertText(0, text.data(), static_cast<int>(text.size()));
        if (c.insert) {
            doc.InsertText(c.pos, c.insert, static_cast<int>(strlen(c.insert)));
            text.insert(c.pos, c.insert);
        } else {
            doc.DeleteRange(c.pos, c.length);
            text.erase(c.pos, c.length);
        }
        EXPECT_EQ(doc.Text(), text);
        EXPECT_EQ(Starts(doc), Scanned(text)) << c.text;
        EXPECT_EQ(doc.LineFromPosition(doc.Length()), doc.LineCount() - 1);
    }
}

TEST(EditDocument, LineEndsAndIndentation)
{
    CEditDocument doc;
    const char text[] = "\t  x\r\n    y\rz";
    doc.InsertText(0, text, sizeof text - 1);
    ASSERT_EQ(doc.LineCount(), 3);
    EXPECT_EQ(doc.LineEnd(0), 4);
    EXPECT_EQ(doc.LineEnd(1), 11);
    EXPECT_EQ(doc.LineEnd(2), doc.Length());
    EXPECT_EQ(doc.LineIndentation(0, 4), 6);
    EXPECT_EQ(doc.LineIndentPosition(0), 3);
    EXPECT_EQ(doc.LineIndentation(1, 4), 4);
    EXPECT_FALSE(doc.InsertText(99, "a", 1));
    EXPECT_FALSE(doc.DeleteRange(10, 99));
}

TEST(EditDocument, UndoStepsAndTheirFlags)
{
    CEditDocument doc;
    std::vector<int> flags;
    doc.onChange = [&](const CEditDocument::Change& change) { flags.push_back(change.flags); };
    doc.InsertText(0, "abc", 3);
    // Typed characters next to each other are one step.
    doc.SetCoalesceTyping(true);
    doc.InsertText(3, "d", 1);
    doc.InsertText(4, "e", 1);
    doc.SetCoalesceTyping(false);
    // A grouped replacement is one step of two actions.
    doc.BeginUndoAction();
    doc.DeleteRange(0, 1);
    doc.InsertText(0, "X\nY", 3);
    doc.EndUndoAction();
    ASSERT_EQ(doc.Text(), "X\nYbcde");
    EXPECT_TRUE(doc.IsModified());

    flags.clear();
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), "abcde");
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0], SC_MOD_DELETETEXT | SC_PERFORMED_UNDO | SC_MULTISTEPUNDOREDO | SC_MULTILINEUNDOREDO);
    EXPECT_EQ(flags[1], SC_MOD_INSERTTEXT | SC_PERFORMED_UNDO | SC_MULTISTEPUNDOREDO | SC_LASTSTEPINUNDOREDO);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), "abc");
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), "");
    EXPECT_FALSE(doc.Undo());
    EXPECT_FALSE(doc.IsModified());

    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), "X\nYbcde");
    EXPECT_EQ(doc.LineCount(), 2);
    // A new edit drops what could be redone.
    doc.Undo();
    doc.InsertText(0, "!", 1);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.Text(), "!abcde");
}

TEST(EditDocument, ReadOnlyRefusesEdits)
{
    CEditDocument doc;
    doc.InsertText(0, "abc", 3);
    doc.SetReadOnly(true);
    EXPECT_FALSE(doc.InsertText(0, "x", 1));
    EXPECT_FALSE(doc.DeleteRange(0, 1));
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(doc.Text(), "abc");
}

TEST(EditDocument, StylesAndLevelsFollowTheText)
{
    CEditDocument doc;
    doc.InsertText(0, "aa\nbb\ncc", 8);
    doc.StartStyling(0);
    doc.SetStyling(8, 5);
    EXPECT_EQ(doc.EndStyled(), 8);
    doc.SetLevel(1, 0x2401);
    doc.SetLevel(2, 0x402);
    // Inserting lines inside line 0 moves the levels of the lines below.
    doc.InsertText(1, "\n\n", 2);
    EXPECT_EQ(doc.EndStyled(), 1);
    EXPECT_EQ(doc.StyleAt(1), 0);
    EXPECT_EQ(doc.StyleAt(3), 5);
    EXPECT_EQ(doc.GetLevel(3), 0x2401);
    EXPECT_EQ(doc.GetLevel(4), 0x402);
    doc.DeleteRange(1, 2);
    EXPECT_EQ(doc.Text(), "aa\nbb\ncc");
    EXPECT_EQ(doc.LineCount(), 3);
    EXPECT_EQ(doc.GetLevel(1), 0x2401);
    EXPECT_EQ(doc.GetLevel(2), 0x402);
}

}  // namespace
