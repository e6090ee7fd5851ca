// Reading an unpacked package's lines, and reading them ahead on a thread:
// line ends, order, requests rendered as the connection would render them,
// and a loader that stops early.
#include "exchange/packagereader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exchange/package.h"
#include "platform/tsql/tsql.h"

namespace {

// A temporary file holding text, positioned at its start.
std::FILE* FileOf(const std::string& text)
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return nullptr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

std::vector<std::string> ReadLines(const std::string& text)
{
    std::FILE* file = FileOf(text);
    EXPECT_NE(file, nullptr);
    std::vector<std::string> lines;
    if (!file)
        return lines;
    PackageLineReader reader;
    std::string line;
    while (reader.Next(file, line))
        lines.push_back(line);
    std::fclose(file);
    return lines;
}

}  // namespace

TEST(PackageReader, LineEnds)
{
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"#A 1\r\n#B 2\r\n", {"#A 1", "#B 2"}},
        {"#A 1\r#B 2\r", {"#A 1", "#B 2"}},
        // LFs inside a line are dropped; a last line without its end counts.
        {"#A x\ny\n\r\n#B", {"#A xy", "#B"}},
        {"\r\n\r\n", {"", ""}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLines(c.text), c.lines) << c.text;
}

TEST(PackageReader, LineEndAcrossTheReadChunk)
{
    // The CR ends the first 64 KiB the reader takes, its LF begins the next.
    const size_t chunk = size_t{1} << 16;
    for (const size_t crAt : {chunk - 1, chunk - 2, chunk}) {
        std::string first = "#REQ " + std::string(crAt - 5, 'x');
        const std::string text = first + "\r\n#B 2\r\n";
        EXPECT_EQ(ReadLines(text), (std::vector<std::string>{first, "#B 2"})) << crAt;
    }
}

TEST(PackageReader, ReadsAheadInOrderAndRendersRequests)
{
    std::string text = "#TYPE COMMAND\r\nnot a key\r\n";
    for (int i = 0; i < 2000; ++i)
        text += PackageLine("REQ", "SELECT ISNULL(a, " + std::to_string(i) + ") FROM t\r\nGO");
    text += "#TABLE t\r\n";
    for (const bool render : {true, false}) {
        std::FILE* file = FileOf(text);
        ASSERT_NE(file, nullptr);
        {
            PackageReadAhead reader(file, render, tsql::Dialect::PostgreSQL);
            PackageReadLine line;
            ASSERT_TRUE(reader.Next(line));
            EXPECT_TRUE(line.split);
            EXPECT_EQ(line.key, "TYPE");
            EXPECT_EQ(line.value, "COMMAND");
            EXPECT_EQ(line.keyCode, kKeyType);
            ASSERT_TRUE(reader.Next(line));
            EXPECT_FALSE(line.split);
            for (int i = 0; i < 2000; ++i) {
                ASSERT_TRUE(reader.Next(line));
                const std::string request = "SELECT ISNULL(a, " + std::to_string(i) + ") FROM t\r\nGO";
                EXPECT_EQ(line.keyCode, kKeyReq);
                ASSERT_EQ(line.request, request);
                EXPECT_EQ(line.rendered, render);
                if (render) {
                    EXPECT_EQ(line.renderedFor, tsql::Dialect::PostgreSQL);
                    ASSERT_EQ(line.renderedText, tsql::Render(request, tsql::Dialect::PostgreSQL));
                    EXPECT_TRUE(line.scan.closed);
                    EXPECT_FALSE(line.scan.statements.empty());
                }
            }
            ASSERT_TRUE(reader.Next(line));
            EXPECT_EQ(line.keyCode, kKeyTable);
            EXPECT_FALSE(reader.Next(line));
            EXPECT_FALSE(reader.Next(line));
            EXPECT_FALSE(reader.Failed());
        }
        std::fclose(file);
    }
}

TEST(PackageReader, StopsWhenTheLoaderStopsEarly)
{
    // Far more lines than are read ahead: the reader is waiting for room
    // when the loader gives up, and must stop and be joined at once.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += PackageLine("REQ", "INSERT INTO t (n) VALUES (" + std::to_string(i) + ")");
    std::FILE* file = FileOf(text);
    ASSERT_NE(file, nullptr);
    for (const int taken : {0, 1, 300}) {
        std::rewind(file);
        PackageReadAhead reader(file, true, tsql::Dialect::PostgreSQL);
        PackageReadLine line;
        for (int i = 0; i < taken; ++i) {
            ASSERT_TRUE(reader.Next(line));
            EXPECT_EQ(line.request, "INSERT INTO t (n) VALUES (" + std::to_string(i) + ")");
        }
    }
    std::fclose(file);
}

TEST(PackageReader, ShapesTheStatementsOfARenderedRequest)
{
    const std::string rendered = "DO $b$BEGIN INSERT INTO t (a, s) VALUES (1, 'x'); END$b$;\n"
                                 "INSERT INTO t (a) VALUES (2);\n ;\nSET datestyle = 'DMY'";
    const std::vector<PackageShapedStatement> shaped = ShapeStatements(rendered);
    const std::vector<std::string_view> statements = tsql::SplitPostgres(rendered);
    ASSERT_EQ(shaped.size(), statements.size());
    ASSERT_EQ(shaped.size(), 3u);
    for (size_t i = 0; i < shaped.size(); ++i) {
        EXPECT_EQ(rendered.substr(shaped[i].begin, shaped[i].length), statements[i]);
        tsql::PgShape shape;
        std::string tag;
        const bool block = tsql::ShapeBlock(statements[i], shape, tag);
        EXPECT_EQ(shaped[i].block, block) << i;
        if (!block) {
            shape = {};
            EXPECT_EQ(shaped[i].shaped, tsql::ShapePostgres(statements[i], shape)) << i;
        }
        EXPECT_EQ(shaped[i].shape.text, shape.text) << i;
        EXPECT_EQ(shaped[i].shape.arguments, shape.arguments) << i;
    }
    EXPECT_TRUE(shaped[0].block);
    EXPECT_TRUE(shaped[1].shaped);
    EXPECT_FALSE(shaped[2].block || shaped[2].shaped);
    // A text that does not end outside its literals has no statements.
    EXPECT_TRUE(ShapeStatements("SELECT 'open").empty());
}
