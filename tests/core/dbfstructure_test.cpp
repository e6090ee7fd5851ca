// The structure text of a new dBASE table: field types, lengths, name
// cutting and the limits of the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dbase/dbfstructure.h"

namespace {

// Flattens the parsed fields into one string, so a single comparison covers their order, their
// number and all four attributes.
std::string Shown(const std::vector<CDbfFieldSpec>& fields)
{
    std::string text;
    for (const CDbfFieldSpec& f : fields)
        text += f.name + " " + f.type + " " + std::to_string(f.length) + " " + std::to_string(f.decimals) + ";";
    return text;
}

TEST(DbfStructure, FieldsOfEachTypeLetter)
{
    std::vector<CDbfFieldSpec> fields;
    ASSERT_EQ(ParseDbfStructure("NAME C(20), PRICE N(10,2), QTY I, D1 D, OK l, NOTE M, RATE F, X c, Y n( 12 , 3 ),"
                                " Цена N",
                                &fields),
              0);
    EXPECT_EQ(Shown(fields), "NAME C 20 0;PRICE N 10 2;QTY N 10 0;D1 D 8 0;OK L 1 0;NOTE M 10 0;RATE F 8 0;X C 1 0;"
                             "Y N 12 3;Цена N 10 0;");
}

TEST(DbfStructure, LongNamesAreCutAndNumbered)
{
    std::vector<CDbfFieldSpec> fields;
    ASSERT_EQ(ParseDbfStructure("LONGFIELDNAME1 C(5), longfieldname2 N, LONGFIELDNAME3 L, SHORT D", &fields), 0);
    // Names hold ten characters. The second name repeats the first once cut, ignoring case, so it
    // keeps eight characters plus a number: longfiel01.
    EXPECT_EQ(Shown(fields), "LONGFIELDN C 5 0;longfiel01 N 10 0;LONGFIEL02 L 1 0;SHORT D 8 0;");
}

TEST(DbfStructure, WhatTheFormatCannotHoldIsRefused)
{
    // Code -1 stands for empty text or an unclosed bracket, -106 for an unusable type or size. The
    // accepted row sits on the limits, C 254 and N 19.
    const struct {
        const char* text;
        int32_t code;
    } cases[] = {
        {"", -1},           {"   ", -1},        {"A X", -106}, {"A", -106}, {"A N(10", -1}, {"A C(254), B N(19,2)", 0},
        {"A C(255)", -106}, {"A C(300)", -106},  // never cut down to one byte
        {"A N(20)", -106},  {"A N(5,5)", -106},
    };
    for (const auto& c : cases) {
        std::vector<CDbfFieldSpec> fields;
        EXPECT_EQ(ParseDbfStructure(c.text, &fields), c.code) << c.text;
    }
    std::string many;
    for (int i = 0; i < 256; ++i)
        many += "F" + std::to_string(i) + " L,";
    std::vector<CDbfFieldSpec> fields;
    // The text ends in a comma, which adds no field, so the next call can append a 257th.
    EXPECT_EQ(ParseDbfStructure(many.c_str(), &fields), 0);
    EXPECT_EQ(fields.size(), 256u);
    EXPECT_EQ(ParseDbfStructure((many + "LAST L").c_str(), &fields), -1);  // the 257th field
}

TEST(DbfStructure, FieldListWords)
{
    EXPECT_EQ(DbfFieldWords(" name, Price\tqty "), (std::vector<std::string>{"NAME", "PRICE", "QTY"}));
    EXPECT_TRUE(DbfFieldWords("").empty());
}

}  // namespace
