// The bzip2 compression of node data text: one slice of text into an open
// stream and its output onto the file, and a compressor that does that on a
// thread of its own while the unload gathers the next slice.
#pragma once

#include <bzlib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/text/cstring.h"

class CFile;

// Feeds the text to the open stream and appends what it produces to the
// file through a buffer of at most 100,000 bytes; finish ends the stream
// (open becomes false). False with the error text.
bool CompressInto(bz_stream& stream, bool& open, CFile& output, const char* text, size_t length, bool finish,
                  CString& error);

// Compresses the slices handed to it in order on its own thread. One slice
// waits at most while another is compressed, so memory holds two slices.
// The stream, its open flag and the file belong to the compressor until
// Finish returns or the object is destroyed.
class CRMKBackgroundCompressor {
public:
    CRMKBackgroundCompressor(bz_stream& stream, bool& open, CFile& output);
    // Stops without compressing what still waits.
    ~CRMKBackgroundCompressor();
    CRMKBackgroundCompressor(const CRMKBackgroundCompressor&) = delete;
    CRMKBackgroundCompressor& operator=(const CRMKBackgroundCompressor&) = delete;

    // Takes the text (which comes back empty); false, with the error text,
    // once a slice has failed.
    bool Submit(std::string& text, CString& error);
    // The last slice, compressed with finish after the others; returns when
    // the stream has ended. False with the error text.
    bool Finish(std::string& text, CString& error);

private:
    void Run();
    void Stop();

    bz_stream& m_stream;
    bool& m_open;
    CFile& m_output;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_waiting;
    bool m_hasWaiting = false;
    bool m_finishing = false;
    bool m_stopping = false;
    bool m_failed = false;
    CString m_error;
    std::thread m_thread;
};
