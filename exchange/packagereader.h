// Reading the lines of an unpacked package: lines end at CR (a following
// LF belongs to the line end, LFs inside a line are dropped). The loader
// reads ahead on a thread of its own: lines split into key and value,
// requests unescaped and rendered for the server, while the loader's
// thread sends what it read before. Only work that needs no answer of the
// server is done ahead; the order of the lines is kept.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/tsql/statementscan.h"
#include "platform/tsql/statementshape.h"
#include "platform/tsql/tsql.h"

class PackageLineReader {
public:
    void Reset();
    // The next line without its end; false at the end of the file.
    bool Next(std::FILE* file, std::string& line);

private:
    std::string m_buffer;
    size_t m_pos = 0;
    bool m_end = false;
};

// One statement of a rendered request with its shape worked out ahead.
struct PackageShapedStatement {
    size_t begin = 0;  // where the statement stands in the rendered text
    size_t length = 0;
    bool block = false;   // a block (DO) with its shape and dollar quote
    bool shaped = false;  // else a statement with its shape
    tsql::PgShape shape;
    std::string tag;
};

// The shape of one statement (begin and length left 0), and the
// statements of a rendered text with their shapes.
PackageShapedStatement ShapeStatement(std::string_view statement);
std::vector<PackageShapedStatement> ShapeStatements(const std::string& rendered);

// One line of a package as the loader takes it.
struct PackageReadLine {
    bool split = false;  // false: a line the loader skips
    std::string key;
    std::string value;
    int keyCode = 0;
    // A request line: the request unescaped, and (when rendering ahead)
    // its text for the server with the scan of its statements.
    std::string request;
    bool rendered = false;
    tsql::Dialect renderedFor = tsql::Dialect::Other;
    std::string renderedText;
    tsql::PgScan scan;
    std::vector<PackageShapedStatement> statements;  // of the rendered text
};

class PackageReadAhead {
public:
    // Reads file from where it stands; requests are rendered for dialect
    // when render is set. The file stays open until this is destroyed.
    PackageReadAhead(std::FILE* file, bool render, tsql::Dialect dialect);
    // Stops reading ahead and waits for the thread.
    ~PackageReadAhead();
    PackageReadAhead(const PackageReadAhead&) = delete;
    PackageReadAhead& operator=(const PackageReadAhead&) = delete;

    // The next line; false at the end of the file, or when reading ahead
    // failed (Failed()).
    bool Next(PackageReadLine& line);
    bool Failed();

private:
    void Produce();

    std::FILE* m_file;
    bool m_render;
    tsql::Dialect m_dialect;
    PackageLineReader m_reader;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<PackageReadLine>> m_ready;
    bool m_done = false;    // the producer read the last line (or gave up)
    bool m_stop = false;    // the loader needs no more lines
    bool m_failed = false;  // the producer ran out of memory: the lines after are missing

    std::vector<PackageReadLine> m_taking;  // the chunk the loader takes lines from
    size_t m_taken = 0;
    std::thread m_thread;
};
