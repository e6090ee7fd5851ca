// bzip2 packing on several threads, fed as the data comes: the stream of
// BzipCompressFile, byte for byte. The input is cut where libbz2 itself ends
// a block, the pieces are packed apart and their blocks joined in order.
#pragma once

#include "core/files/bzipfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class BzipBlockStream {
public:
    // Block size 1..9 and work factor as for BzipCompressFile; threads 0:
    // one per CPU the process may run on, at most 8. Without an output the
    // packed stream stays in memory (failing with BZ_MEM_ERROR past
    // memoryLimit bytes, 0: no limit) until Finish names one. The output
    // handle stays the caller's.
    BzipBlockStream(int blockSize, int workFactor, unsigned threads = 0, HANDLE output = nullptr,
                    size_t memoryLimit = 0);
    ~BzipBlockStream();
    BzipBlockStream(const BzipBlockStream&) = delete;
    BzipBlockStream& operator=(const BzipBlockStream&) = delete;

    // bzip2's status: BZ_OK (0) until something failed.
    int Status() const { return m_status == kFinished ? 0 : m_status; }
    // Bytes given so far.
    int64_t Size() const;
    // Bytes of the packed stream held in memory for want of an output.
    size_t Held() const;
    // From now on the packed stream goes to output, what is held first;
    // the output stays the caller's. Returns the status.
    int Redirect(HANDLE output);
    // Takes more input; progress (1, bytes done) in 5000-byte steps as
    // blocks are done. Returns the status.
    int Append(const char* data, size_t n, BzipProgress progress = nullptr, void* user = nullptr);
    // Packs what is left, writes the end of the stream (to output when
    // given, else to the output given at the start) and reports the
    // progress steps not reported yet, the last one the whole size.
    int Finish(HANDLE output, BzipProgress progress, void* user);
    // Finish for a stream given no output: the packed stream is moved into
    // packed.
    int Finish(std::string& packed);

private:
    static constexpr int kFinished = 1;
    struct State;
    void Drain(bool wait, BzipProgress progress, void* user);
    void Report(BzipProgress progress, void* user);

    std::unique_ptr<State> m_state;
    int m_status = 0;
};
