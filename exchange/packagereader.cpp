/*
 * Turns an open package file into a stream of prepared lines. PackageLineReader cuts the bytes
 * into lines; PackageReadAhead runs it on a producer thread that splits, unescapes and optionally
 * renders them, then queues them in chunks. Next, on the loader's side, takes whole chunks from
 * the queue and hands out their lines one by one. One mutex guards the queue and the done, stop
 * and failed flags, and one condition variable wakes both sides.
 */
#include "exchange/packagereader.h"

#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

#include "exchange/package.h"

namespace {

// Lines handed over at a time, and chunks read ahead at most: enough to
// keep the loader busy while it sends a batch, little memory.
constexpr size_t kReadAheadLines = 256;
// At most 32 x 256 = 8192 lines wait in the queue, besides the chunk being filled and the one
// being handed out.
constexpr size_t kReadAheadChunks = 32;

}  // namespace

// ---- lines -------------------------------------------------------------------

void PackageLineReader::Reset()
{
    // Needed before the reader goes on with another file or position: the buffer holds bytes read
    // past the last line, and m_end stays set once the end was met.
    m_buffer.clear();
    m_pos = 0;
    m_end = false;
}

// "A", LF, "B", CR, LF, "C" gives "AB" and then "C": a last line without CR still counts, while a
// final CR LF adds no empty line. The file is read in 64 KB blocks, so its position runs ahead of
// the line returned.
bool PackageLineReader::Next(std::FILE* file, std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        if (m_pos >= m_buffer.size()) {
            if (m_end)
                return any;
            m_buffer.resize(1 << 16);
            const size_t n = std::fread(m_buffer.data(), 1, m_buffer.size(), file);
            m_buffer.resize(n);
            m_pos = 0;
            // Only a read of zero bytes counts as the end; a short read is used as it is.
            if (n == 0) {
                m_end = true;
                return any;
            }
        }
        const char* begin = m_buffer.data() + m_pos;
        const char* end = m_buffer.data() + m_buffer.size();
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<size_t>(end - begin)));
        const char* stop = cr ? cr : end;
        // LFs inside a line are dropped; runs between them are copied whole.
        for (const char* p = begin; p < stop;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
            const char* to = lf ? lf : stop;
            line.append(p, static_cast<size_t>(to - p));
            p = lf ? lf + 1 : stop;
        }
        any = true;
        m_pos = static_cast<size_t>(stop - m_buffer.data());
        // Without a CR in this chunk the line goes on, and the next chunk is appended to it.
        if (cr) {
            ++m_pos;
            // The LF of CR LF belongs to the line end (possibly in the next chunk).
            if (m_pos >= m_buffer.size() && !m_end) {
                // The CR was the last byte of the chunk, so one byte is read to see whether an LF
                // follows. Any other byte is put back, or the next line would lose its first
                // character.
                const int next = std::fgetc(file);
                if (next != EOF && next != '\n')
                    std::ungetc(next, file);
                m_buffer.clear();
                m_pos = 0;
            } else if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n') {
                ++m_pos;
            }
            return true;
        }
    }
}

// ---- shapes --------------------------------------------------------------------

PackageShapedStatement ShapeStatement(std::string_view statement)
{
    PackageShapedStatement shaped;
    shaped.block = tsql::ShapeBlock(statement, shaped.shape, shaped.tag);
    if (!shaped.block) {
        // The failed block attempt may have left something in shape and tag, so both are emptied
        // before the plain statement is tried.
        shaped.shape = {};
        shaped.tag.clear();
        shaped.shaped = tsql::ShapePostgres(statement, shaped.shape);
    }
    return shaped;
}

std::vector<PackageShapedStatement> ShapeStatements(const std::string& rendered)
{
    std::vector<PackageShapedStatement> out;
    const std::vector<std::string_view> statements = tsql::SplitPostgres(rendered);
    out.reserve(statements.size());
    for (const std::string_view statement : statements) {
        PackageShapedStatement& shaped = out.emplace_back(ShapeStatement(statement));
        // Kept as an offset, not a view, because the rendered text is later moved along with its
        // line and a view could then point to the old place. The statements must be views into
        // rendered for this subtraction to hold.
        shaped.begin = static_cast<size_t>(statement.data() - rendered.data());
        shaped.length = statement.size();
    }
    return out;
}

// ---- reading ahead -------------------------------------------------------------

PackageReadAhead::PackageReadAhead(std::FILE* file, bool render, tsql::Dialect dialect)
    : m_file(file),
      m_render(render),
      m_dialect(dialect)
{
    // Started in the body, when all members are initialised, because Produce uses the lock, the
    // queue and the reader at once.
    m_thread = std::thread([this] { Produce(); });
}

PackageReadAhead::~PackageReadAhead()
{
    {
        // Set under the lock so that the producer cannot miss it between testing its condition and
        // going to sleep. The producer looks at it only between chunks, so the join may wait for
        // one chunk to be finished.
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool PackageReadAhead::Next(PackageReadLine& line)
{
    // m_taking and m_taken are used without the lock, so only one thread may call Next. The lock
    // is needed once per chunk instead of once per line.
    if (m_taken >= m_taking.size()) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return !m_ready.empty() || m_done; });
        // After a failure, chunks still queued are not handed out; at a normal end the queue is
        // emptied first.
        if (m_ready.empty() || m_failed)
            return false;
        m_taking = std::move(m_ready.front());
        m_ready.pop_front();
        m_taken = 0;
        hold.unlock();
        m_changed.notify_all();
    }
    line = std::move(m_taking[m_taken++]);
    return true;
}

// To be asked once Next has returned false, to tell a failure from the end of the file.
bool PackageReadAhead::Failed()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_failed;
}

void PackageReadAhead::Produce()
{
    try {
        std::string text;
        std::vector<PackageReadLine> chunk;
        bool more = true;
        while (more) {
            chunk.reserve(kReadAheadLines);
            while (chunk.size() < kReadAheadLines && (more = m_reader.Next(m_file, text))) {
                PackageReadLine& line = chunk.emplace_back();
                std::string_view key, value;
                line.split = SplitPackageLine(text, key, value);
                // Skipped lines are queued too, with split false, so the loader still sees them in
                // their place.
                if (!line.split)
                    continue;
                line.key.assign(key);
                line.value.assign(value);
                line.keyCode = PackageKeyCode(key);
                if (line.keyCode != kKeyReq)
                    continue;
                line.request = UnescapeRequest(value);
                if (m_render) {
                    line.renderedText = tsql::Render(line.request, m_dialect);
                    line.scan = tsql::ScanPostgres(line.renderedText);
                    line.rendered = true;
                    line.renderedFor = m_dialect;
                    line.statements = ShapeStatements(line.renderedText);
                }
            }
            std::unique_lock<std::mutex> hold(m_lock);
            // Reading and rendering above ran without the lock; it is held only to wait for room
            // and to queue the chunk.
            m_changed.wait(hold, [this] { return m_ready.size() < kReadAheadChunks || m_stop; });
            if (m_stop)
                return;
            if (!chunk.empty())
                m_ready.push_back(std::move(chunk));
            chunk = {};
            // Set under the same lock as the last chunk, so Next sees both together.
            if (!more)
                m_done = true;
            hold.unlock();
            m_changed.notify_all();
        }
    } catch (const std::exception&) {
        // Out of memory: the loader stops there and fails the load.
        const std::lock_guard<std::mutex> hold(m_lock);
        // An exception leaving the thread would end the whole program, so it becomes a flag here.
        // m_done follows below, or Next would wait forever.
        m_failed = true;
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_done = true;
    }
    m_changed.notify_all();
}
