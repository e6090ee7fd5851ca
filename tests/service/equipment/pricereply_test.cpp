// The price checkers' bytes: requests by their first byte and the bad ones
// that get no answer, the reply frame and the text reply with its name
// segments.
#include <gtest/gtest.h>

#include <string>

#include "service/equipment/pricereply.h"

namespace {

// One request and what the parser must make of it. The bytes are a std::string so that a row can
// hold a NUL inside the request; rows with mode None also expect an empty barcode.
struct RequestCase {
    const char* name;
    std::string bytes;
    PriceRequestMode mode;
    const char* barcode;
};

TEST(PriceRequest, ModeAndBarcodeByTheFirstByte)
{
    // Literals are split where a digit or a letter A to F follows an escape, which would otherwise
    // take it in: "\0" "34" unsplit would be the single byte \034. The rows with a NUL also pass
    // their length, 6 for P12, NUL, 34, because construction from a plain literal would stop at
    // the NUL. The barcode starts at byte 2 after AB 01 or FF, and at byte 1 after a single F or
    // another text byte.
    const RequestCase cases[] = {
        {"frame",
         std::string("\xAB\x01"
                     "4600000000012",
                     15),
         PriceRequestMode::Frame, "4600000000012"},
        {"two F", "FF4600000000012", PriceRequestMode::Text, "4600000000012"},
        {"one F and a digit", "F4600000000012", PriceRequestMode::Text, "4600000000012"},
        {"hash", "#123", PriceRequestMode::Text, "123"},
        {"each text byte", "i123", PriceRequestMode::Text, "123"},
        {"up to the first NUL",
         std::string("P12\0"
                     "34",
                     6),
         PriceRequestMode::Text, "12"},
        {"line end dropped", "E777\r\n", PriceRequestMode::Text, "777"},
        {"quotes are barcode characters", "#1'+\";", PriceRequestMode::Text, "1'+\";"},
        {"digit first", "1234", PriceRequestMode::None, ""},
        {"other letter", "B1234", PriceRequestMode::None, ""},
        {"high byte first",
         "\xC0"
         "123",
         PriceRequestMode::None, ""},
        {"one byte", "#", PriceRequestMode::None, ""},
        {"frame without barcode", "\xAB\x01", PriceRequestMode::None, ""},
        {"empty after NUL",
         std::string("#\0"
                     "12",
                     4),
         PriceRequestMode::None, ""},
        {"control character",
         "#12\x01"
         "3",
         PriceRequestMode::None, ""},
        {"high byte in the barcode", "#12\xC0", PriceRequestMode::None, ""},
        {"too long", "#" + std::string(kPriceBarcodeMax + 1, '7'), PriceRequestMode::None, ""},
        {"longer than a read, no NUL", "F" + std::string(2000, '7'), PriceRequestMode::None, ""},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each row, so that no barcode left by the row before can decide the
        // comparison.
        CString barcode;
        EXPECT_EQ(ParsePriceRequest(c.bytes.data(), static_cast<int>(c.bytes.size()), &barcode), c.mode);
        EXPECT_STREQ(barcode.GetText(), c.barcode);
    }
    CString barcode;
    // With length zero the pointer may be null, so the length has to be checked before the first
    // byte is read.
    EXPECT_EQ(ParsePriceRequest(nullptr, 0, &barcode), PriceRequestMode::None);
    EXPECT_EQ(ParsePriceRequest("", 0, &barcode), PriceRequestMode::None);
}

TEST(PriceReply, FramesAreNinetyThreeBytes)
{
    // The length is given because the header holds NULs; without it the string would end after
    // three bytes.
    const std::string head("\xAE\x32\x50\0\0\0\x03\x28\x28\0\0\0\0", 13);
    const std::string frame = PriceFrame("Чай", "Цена 12.50");
    // A fatal check, since substr below throws when its start lies beyond the end. The size is 13
    // header bytes plus two lines of 40.
    ASSERT_EQ(frame.size(), 93u);
    EXPECT_EQ(frame.substr(0, 13), head);
    // The padding counts bytes: 3 + 37 = 40 holds only with one byte per Cyrillic letter.
    EXPECT_EQ(frame.substr(13, 40), "Чай" + std::string(37, ' '));
    EXPECT_EQ(frame.substr(53, 40), "Цена 12.50" + std::string(30, ' '));
    // Lines are cut at 40; one text runs over both lines and is cut at 80.
    EXPECT_EQ(PriceFrame(std::string(50, 'x').c_str(), "").substr(13, 80), std::string(40, 'x') + std::string(40, ' '));
    const std::string text = PriceFrameText(std::string(90, 'y').c_str());
    EXPECT_EQ(text.size(), 93u);
    EXPECT_EQ(text.substr(13), std::string(80, 'y'));
    const std::string ready = PriceReadyFrame();
    EXPECT_EQ(ready.substr(0, 13), head);
    // The ready text takes 18 bytes, so 22 spaces fill the first line and 40 more make up the
    // empty second one.
    EXPECT_EQ(ready.substr(13), std::string("    Готов к работе") + std::string(22 + 40, ' '));
}

TEST(PriceReply, TextReplySegmentsTheNameByTwenty)
{
    // Split before B0, whose characters are hex digits and would become part of the escape.
    const std::string start = "\x1B"
                              "B0\x1B$";
    const std::string separator = "\r\x1B"
                                  "B1\x1B.8";
    // The letters repeat every 26 while segments start every 20, so the four segments differ and a
    // swapped or repeated one is noticed.
    std::string name;
    for (int i = 0; i < 90; ++i)
        name += static_cast<char>('A' + i % 26);
    struct Case {
        size_t length;
        std::string segments;
    };
    // A CR stands only between segments, as the separator brings the one after the last. Length 45
    // gives 20, 20 and 5; length 90 gives four full segments and loses its last ten characters.
    const Case cases[] = {
        {5, name.substr(0, 5)},
        {20, name.substr(0, 20)},
        {40, name.substr(0, 20) + "\r" + name.substr(20, 20)},
        {45, name.substr(0, 20) + "\r" + name.substr(20, 20) + "\r" + name.substr(40, 5)},
        {90, name.substr(0, 20) + "\r" + name.substr(20, 20) + "\r" + name.substr(40, 20) + "\r" + name.substr(60, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(PriceTextReply(name.substr(0, c.length).c_str(), "Цена 1.00"),
                  start + c.segments + separator + "Цена 1.00\x03");
    }
}

TEST(PriceReply, AnswerLines)
{
    CString name, price;
    PriceAnswerLines("  Чай 'Утро'  ", 12.5, &name, &price);
    EXPECT_STREQ(name.GetText(), "Чай 'Утро'");
    EXPECT_STREQ(price.GetText(), "Цена 12.50");
    // The same strings are passed again on purpose: price still holds the first answer and must be
    // emptied. A name of spaces counts as not found even with a price of 3.
    PriceAnswerLines("   ", 3, &name, &price);
    EXPECT_STREQ(name.GetText(), "Товар не найден");
    EXPECT_STREQ(price.GetText(), "");
}

}  // namespace
