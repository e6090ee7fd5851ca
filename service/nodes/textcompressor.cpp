/*
 * Feeds text slices to an open bzip2 stream and writes the output to a file, either directly or on
 * a worker thread. Submit and Finish put a slice into a single waiting slot, and Run takes it out
 * and passes it to CompressInto. One mutex guards the slot and the flags, and one condition
 * variable signals changes in both directions. Submit may be called repeatedly, then Finish once,
 * as the thread is gone afterwards.
 */
#include "service/nodes/textcompressor.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/files/file.h"

namespace {

constexpr size_t kCompressOutput = 100000;

}  // namespace

bool CompressInto(bz_stream& stream, bool& open, CFile& output, const char* text, size_t length, bool finish,
                  CString& error)
{
    // A stream that is already closed counts as success, and the text is dropped.
    if (!open)
        return true;
    std::vector<char> buffer;
    try {
        // A 300-byte slice gets a 300-byte buffer and a 250,000-byte one gets 100,000; empty text,
        // as a last slice may be, gets the full 100,000.
        buffer.resize(std::max<size_t>(1, std::min(length > 0 ? length : kCompressOutput, kCompressOutput)));
    } catch (const std::bad_alloc&) {
        error = "<no enough memory to compress data>";
        return false;
    }
    stream.next_in = const_cast<char*>(text);
    stream.avail_in = static_cast<unsigned>(length);
    for (;;) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<unsigned>(buffer.size());
        const int rc = BZ2_bzCompress(&stream, finish ? BZ_FINISH : BZ_RUN);
        if (rc < 0) {
            error = CString("<error compressing data>") + IntToString(rc);
            return false;
        }
        const uint32_t produced = static_cast<uint32_t>(buffer.size() - stream.avail_out);
        if (produced > 0 && output.Write(buffer.data(), produced) != produced) {
            error = "<unknown error while preparing data>";
            return false;
        }
        // Output can exceed one buffer. A plain run is done once the input is consumed, but
        // finishing must repeat until bzip2 reports the stream's end, or its tail would be lost.
        if (finish ? rc == BZ_STREAM_END : stream.avail_in == 0)
            break;
    }
    if (finish) {
        BZ2_bzCompressEnd(&stream);
        open = false;
    }
    return true;
}

CRMKBackgroundCompressor::CRMKBackgroundCompressor(bz_stream& stream, bool& open, CFile& output)
    : m_stream(stream),
      m_open(open),
      m_output(output),
      m_thread([this] { Run(); })
{}

CRMKBackgroundCompressor::~CRMKBackgroundCompressor()
{
    Stop();
}

void CRMKBackgroundCompressor::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CRMKBackgroundCompressor::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_hasWaiting || m_stopping; });
        // Checked before the slot, so a stop discards a waiting slice.
        if (m_stopping || m_failed)
            return;
        std::string slice;
        slice.swap(m_waiting);
        const bool finish = m_finishing;
        // Freeing the slot before compressing lets the caller queue the next slice meanwhile.
        m_hasWaiting = false;
        m_changed.notify_all();
        lock.unlock();
        CString error;
        const bool ok = CompressInto(m_stream, m_open, m_output, slice.data(), slice.size(), finish, error);
        lock.lock();
        if (!ok) {
            m_failed = true;
            m_error = error;
            m_changed.notify_all();
        }
        if (finish || !ok)
            return;
    }
}

// Blocks while the slot is full. An error reported here comes from an earlier slice, and the text
// is then left untouched.
bool CRMKBackgroundCompressor::Submit(std::string& text, CString& error)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_hasWaiting || m_failed; });
    if (m_failed) {
        error = m_error;
        return false;
    }
    m_waiting.swap(text);
    text.clear();
    m_hasWaiting = true;
    m_changed.notify_all();
    return true;
}

bool CRMKBackgroundCompressor::Finish(std::string& text, CString& error)
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return !m_hasWaiting || m_failed; });
        if (!m_failed) {
            m_waiting.swap(text);
            text.clear();
            m_hasWaiting = true;
            // Set under the same lock as the slice, so Run sees both together.
            m_finishing = true;
            m_changed.notify_all();
        }
    }
    // The thread ends after the last slice, or at once after a failure.
    if (m_thread.joinable())
        m_thread.join();
    // After the join the result is final, including a failure in the last slice.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_failed)
        error = m_error;
    return !m_failed;
}
