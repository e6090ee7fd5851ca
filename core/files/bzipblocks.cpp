// Whole-file bzip2 packing on several threads that writes, byte for byte,
// the stream of the one-thread packer: the input is cut where libbz2
// itself ends a block, each piece is packed alone as a stream of one block,
// and the blocks are joined bit by bit under one stream header, followed by
// the end-of-stream marker and the combined CRC of the block CRCs.
#include "core/files/bzipblocks.h"

#include "core/base/cpus.h"
#include "core/files/bzipfile.h"
#include "core/files/bzipsortedblock.h"
#include "core/files/orderedwork.h"

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

#include <bzlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the block cutter reads eight bytes as a little-endian word");

namespace {

constexpr DWORD kReadStep = 64 * 1024;
constexpr int64_t kProgressStep = 5000;  // the one-thread packer's read step
constexpr size_t kSinkFlush = 1 << 20;
constexpr uint64_t kBlockMagic = 0x314159265359ull;
constexpr uint64_t kEndMagic = 0x177245385090ull;
constexpr unsigned kMaxThreads = 8;
constexpr size_t kHeldLimit = 64u * 1024 * 1024;  // input bytes waiting to be packed
constexpr size_t kSparePieces = 4;                // joined pieces' memory kept for the next

// Follows libbz2's first run-length step to find where it ends a block.
// A run of one byte value (at most 255 long) enters the block when the
// next run starts: 1 to 3 bytes as they are, a longer run as 4 bytes and a
// count. Once the block holds its limit, the run that just started opens
// the next block; the runs themselves never depend on where blocks end.
class BlockCutter {
public:
    explicit BlockCutter(int blockSize) : m_limit(static_cast<uint32_t>(blockSize) * 100000u - 19u) {}

    // The offset in [0, n) of the byte that opens the next block, or n
    // when the block goes on past the bytes.
    size_t Next(const unsigned char* p, size_t n)
    {
        uint32_t ch = m_ch, len = m_len, held = m_held;
        size_t i = 0;
        for (; i < n; ++i) {
            // Bytes that each differ from the byte before them end the run
            // held and make runs of one byte: the block grows by the held
            // run and one byte for each but the last, which is held. Up to
            // eight at once, while the block cannot fill up on the way.
            while (ch < 256 && n - i >= 8 && held + 5 + 7 < m_limit) {
                uint64_t word;
                std::memcpy(&word, p + i, 8);
                const uint64_t same = word ^ ((word << 8) | ch);  // byte k: p[i+k] ^ the byte before it
                constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
                const uint64_t zero = ~(((same & kLow7) + kLow7) | same | kLow7);
                const unsigned k = zero ? static_cast<unsigned>(std::countr_zero(zero)) / 8 : 8;
                if (k == 0)
                    break;  // the next byte goes on with the run held
                held += (len < 4 ? len : 5) + (k - 1);
                ch = p[i + k - 1];
                len = 1;
                i += k;
            }
            if (i == n)
                break;
            const uint32_t c = p[i];
            if (c == ch && len < 255) {
                ++len;
                continue;
            }
            if (ch < 256)
                held += len < 4 ? len : 5;
            ch = c;
            len = 1;
            if (held >= m_limit) {
                held = 0;
                break;
            }
        }
        m_ch = ch;
        m_len = len;
        m_held = held;
        return i;
    }

private:
    uint32_t m_limit;
    uint32_t m_ch = 256;  // no run yet
    uint32_t m_len = 0;
    uint32_t m_held = 0;  // bytes in the current block
};

uint32_t ReadBits(const unsigned char* data, uint64_t at, int n)
{
    uint32_t v = 0;
    for (int k = 0; k < n; ++k, ++at)
        v = (v << 1) | ((data[at >> 3] >> (7 - (at & 7))) & 1u);
    return v;
}

uint64_t ReadBits64(const unsigned char* data, uint64_t at, int n)
{
    return n > 32 ? (static_cast<uint64_t>(ReadBits(data, at, n - 32)) << 32) | ReadBits(data, at + n - 32, 32)
                  : ReadBits(data, at, n);
}

// One piece of the input and its block.
struct Piece {
    std::string input;
    std::string packed;  // a stream of one block: header, block, end
    uint64_t blockBits = 0;
    uint32_t blockCrc = 0;
    int64_t end = 0;  // input offset after the piece
    int status = BZ_OK;
};

// Finds the block inside the one-block stream: it starts after the 4-byte
// header and ends where the 48-bit end marker and the 32-bit CRC (equal to
// the block's own in a one-block stream) are followed only by the zero
// bits that fill the last byte.
bool LocateBlock(Piece& piece)
{
    const auto* data = reinterpret_cast<const unsigned char*>(piece.packed.data());
    const uint64_t total = static_cast<uint64_t>(piece.packed.size()) * 8;
    if (total < 32 + 48 + 32 + 80 || ReadBits64(data, 32, 48) != kBlockMagic)
        return false;
    piece.blockCrc = ReadBits(data, 80, 32);
    for (uint64_t pad = 0; pad < 8; ++pad) {
        const uint64_t end = total - pad;
        if (pad && ReadBits(data, end, static_cast<int>(pad)) != 0)
            continue;
        if (ReadBits64(data, end - 80, 48) == kEndMagic && ReadBits(data, end - 32, 32) == piece.blockCrc) {
            piece.blockBits = end - 80 - 32;
            return true;
        }
    }
    return false;
}

void PackPiece(Piece& piece, int blockSize, int workFactor)
{
    // The suffix-sorted coder writes libbz2's very block, faster; what it
    // leaves (a block that repeats itself whole) libbz2 packs.
    if (CodeBzipBlock(piece.input.data(), piece.input.size(), blockSize, piece.packed, piece.blockBits, piece.blockCrc))
        return;
    bz_stream bz{};
    piece.status = BZ2_bzCompressInit(&bz, blockSize, 0, workFactor);
    if (piece.status != BZ_OK)
        return;
    try {
        piece.packed.resize(piece.input.size() + piece.input.size() / 100 + 600);
        bz.next_in = piece.input.data();
        bz.avail_in = static_cast<unsigned>(piece.input.size());
        size_t produced = 0;
        for (;;) {
            bz.next_out = piece.packed.data() + produced;
            bz.avail_out = static_cast<unsigned>(piece.packed.size() - produced);
            const int rc = BZ2_bzCompress(&bz, BZ_FINISH);
            produced = piece.packed.size() - bz.avail_out;
            if (rc == BZ_STREAM_END)
                break;
            if (rc != BZ_FINISH_OK) {
                piece.status = rc;
                break;
            }
            piece.packed.resize(piece.packed.size() * 2);
        }
        piece.packed.resize(produced);
    } catch (const std::bad_alloc&) {
        piece.status = BZ_MEM_ERROR;
    }
    BZ2_bzCompressEnd(&bz);
    if (piece.status == BZ_OK && !LocateBlock(piece))
        piece.status = BZ_SEQUENCE_ERROR;  // libbz2 wrote no block as expected
}

// The joined stream, written out in large steps; bits wait for the byte
// they end.
class BitSink {
public:
    // Without an output the stream stays in memory until one is given.
    explicit BitSink(HANDLE output) : m_output(output) {}

    void SetOutput(HANDLE output) { m_output = output; }
    // Gives back the memory of bytes held before an output was named.
    void Release() { std::string().swap(m_out); }
    // The bytes held, for a sink without an output.
    void Take(std::string& out)
    {
        out.swap(m_out);
        m_out.clear();
    }
    size_t Held() const { return m_out.size(); }

    void Put(uint64_t value, int n)
    {
        for (int k = n - 1; k >= 0; --k)
            PutBit(static_cast<unsigned>((value >> k) & 1u));
    }

    void PutBits(const unsigned char* data, uint64_t bits)
    {
        const uint64_t bytes = bits / 8;
        if (m_count == 0) {
            m_out.append(reinterpret_cast<const char*>(data), bytes);
        } else {
            const int shift = m_count;
            unsigned pending = m_pending;
            for (uint64_t k = 0; k < bytes; ++k) {
                m_out.push_back(static_cast<char>((pending << (8 - shift)) | (data[k] >> shift)));
                pending = data[k] & ((1u << shift) - 1u);
            }
            m_pending = pending;
        }
        Put(data[bytes] >> (8 - bits % 8), static_cast<int>(bits % 8));
    }

    // Fills the last byte with zero bits.
    void Close()
    {
        while (m_count)
            PutBit(0);
    }

    bool Flush(bool all)
    {
        if (!m_output || (!all && m_out.size() < kSinkFlush))
            return true;
        DWORD written = 0;
        const bool ok =
            m_out.empty() || (WriteFile(m_output, m_out.data(), static_cast<DWORD>(m_out.size()), &written, nullptr) &&
                              written == m_out.size());
        m_out.clear();
        return ok;
    }

private:
    void PutBit(unsigned bit)
    {
        m_pending = (m_pending << 1) | bit;
        if (++m_count == 8) {
            m_out.push_back(static_cast<char>(m_pending));
            m_pending = 0;
            m_count = 0;
        }
    }

    HANDLE m_output;
    std::string m_out;
    unsigned m_pending = 0;  // the m_count bits not yet in a byte
    int m_count = 0;
};

int64_t InputSize(HANDLE h)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(h, &size) ? size.QuadPart : 0;
}

unsigned ThreadCount(unsigned requested)
{
    const unsigned n = requested ? requested : UsableCpuCount();
    return std::clamp(n, 1u, kMaxThreads);
}

}  // namespace

struct BzipBlockStream::State {
    State(int blockSize, int workFactor, unsigned threads, HANDLE output)
        : cutter(blockSize),
          // The calling thread cuts, joins and writes: with more than one
          // thread every one of them packs.
          pipeline(
              threads > 1 ? threads : 0,
              [blockSize, workFactor](Piece& p, NoWorkContext&) { PackPiece(p, blockSize, workFactor); }, kHeldLimit),
          sink(output),
          pieceBytes(static_cast<size_t>(blockSize) * 100000 + kReadStep)
    {
        piece = NewPiece();
    }

    // A piece with room for a block of text: it is filled without a copy
    // of what it holds at every doubling, in the memory of a piece already
    // joined when there is one.
    std::unique_ptr<Piece> NewPiece()
    {
        auto made = std::make_unique<Piece>();
        if (!spare.empty()) {
            made->input.swap(spare.back());
            spare.pop_back();
            made->input.clear();
        }
        made->input.reserve(pieceBytes);
        return made;
    }

    // Keeps the input memory of a joined piece for a next one.
    void Recycle(Piece& joined)
    {
        if (spare.size() < kSparePieces)
            spare.push_back(std::move(joined.input));
    }

    BlockCutter cutter;
    OrderedWork<Piece> pipeline;
    BitSink sink;
    size_t pieceBytes;
    std::vector<std::string> spare;  // input memory of joined pieces
    std::unique_ptr<Piece> piece;
    size_t scanned = 0;  // bytes of the piece the cutter has seen
    int64_t total = 0;
    int64_t joined = 0;    // input behind the blocks in the sink
    int64_t reported = 0;  // progress reported up to here
    uint32_t combinedCrc = 0;
    size_t memoryLimit = 0;
};

BzipBlockStream::BzipBlockStream(int blockSize, int workFactor, unsigned threads, HANDLE output, size_t memoryLimit)
{
    // Settings libbz2 refuses fail as they do on one thread.
    bz_stream probe{};
    m_status = BZ2_bzCompressInit(&probe, blockSize, 0, workFactor);
    if (m_status != BZ_OK)
        return;
    BZ2_bzCompressEnd(&probe);
    try {
        m_state = std::make_unique<State>(blockSize, workFactor, ThreadCount(threads), output);
        m_state->memoryLimit = memoryLimit;
        BitSink& sink = m_state->sink;
        sink.Put('B', 8);
        sink.Put('Z', 8);
        sink.Put('h', 8);
        sink.Put(static_cast<unsigned>('0' + blockSize), 8);
    } catch (const std::bad_alloc&) {
        m_status = BZ_MEM_ERROR;
    }
}

BzipBlockStream::~BzipBlockStream() = default;

int64_t BzipBlockStream::Size() const
{
    return m_state ? m_state->total : 0;
}

size_t BzipBlockStream::Held() const
{
    return m_state ? m_state->sink.Held() : 0;
}

int BzipBlockStream::Redirect(HANDLE output)
{
    if (m_status != BZ_OK)
        return m_status;
    BitSink& sink = m_state->sink;
    sink.SetOutput(output);
    if (!sink.Flush(true))
        m_status = BZ_IO_ERROR;
    sink.Release();
    return m_status;
}

void BzipBlockStream::Drain(bool wait, BzipProgress progress, void* user)
{
    State& s = *m_state;
    while (m_status == BZ_OK && !s.pipeline.Empty()) {
        std::unique_ptr<Piece> piece = s.pipeline.Take(wait);
        if (!piece)
            return;
        if (piece->status != BZ_OK) {
            m_status = piece->status;
            return;
        }
        s.combinedCrc = ((s.combinedCrc << 1) | (s.combinedCrc >> 31)) ^ piece->blockCrc;
        s.sink.PutBits(reinterpret_cast<const unsigned char*>(piece->packed.data()) + 4, piece->blockBits);
        s.joined = piece->end;
        s.Recycle(*piece);
        if (!s.sink.Flush(false)) {
            m_status = BZ_IO_ERROR;
            return;
        }
        if (s.memoryLimit && s.sink.Held() > s.memoryLimit) {
            m_status = BZ_MEM_ERROR;
            return;
        }
        Report(progress, user);
        wait = wait && s.pipeline.Full();
    }
}

void BzipBlockStream::Report(BzipProgress progress, void* user)
{
    State& s = *m_state;
    if (!progress)
        return;
    for (; s.reported + kProgressStep <= s.joined; s.reported += kProgressStep)
        progress(1, s.reported + kProgressStep, user);
}

int BzipBlockStream::Append(const char* data, size_t n, BzipProgress progress, void* user)
{
    if (m_status != BZ_OK || n == 0)
        return m_status;
    State& s = *m_state;
    try {
        s.piece->input.append(data, n);
        s.total += static_cast<int64_t>(n);
        while (s.scanned < s.piece->input.size()) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(s.piece->input.data());
            const size_t cut = s.scanned + s.cutter.Next(bytes + s.scanned, s.piece->input.size() - s.scanned);
            if (cut == s.piece->input.size()) {
                s.scanned = cut;
                break;
            }
            // The byte at the cut opens the next piece; the cutter has seen it.
            auto next = s.NewPiece();
            next->input.append(s.piece->input, cut, std::string::npos);
            s.piece->input.resize(cut);
            s.piece->end = s.total - static_cast<int64_t>(next->input.size());
            const size_t weight = s.piece->input.size();
            s.pipeline.Submit(std::move(s.piece), weight);
            s.piece = std::move(next);
            s.scanned = 1;
            Drain(s.pipeline.Full(), progress, user);
            if (m_status != BZ_OK)
                break;
        }
    } catch (const std::bad_alloc&) {
        m_status = BZ_MEM_ERROR;
    }
    return m_status;
}

int BzipBlockStream::Finish(HANDLE output, BzipProgress progress, void* user)
{
    if (m_status != BZ_OK)
        return m_status;
    State& s = *m_state;
    try {
        if (output)
            s.sink.SetOutput(output);
        if (!s.sink.Flush(false)) {
            m_status = BZ_IO_ERROR;
            return m_status;
        }
        Report(progress, user);
        if (!s.piece->input.empty()) {
            s.piece->end = s.total;
            const size_t weight = s.piece->input.size();
            s.pipeline.Submit(std::move(s.piece), weight);
            s.piece = s.NewPiece();
        }
        while (m_status == BZ_OK && !s.pipeline.Empty())
            Drain(true, progress, user);
        if (m_status != BZ_OK)
            return m_status;
        if (progress && s.reported < s.total)
            progress(1, s.total, user);
        s.sink.Put(kEndMagic, 48);
        s.sink.Put(s.combinedCrc, 32);
        s.sink.Close();
        if (!s.sink.Flush(true))
            m_status = BZ_IO_ERROR;
        else
            m_status = kFinished;
    } catch (const std::bad_alloc&) {
        m_status = BZ_MEM_ERROR;
    }
    return m_status == kFinished ? BZ_OK : m_status;
}

int BzipBlockStream::Finish(std::string& packed)
{
    packed.clear();
    if (m_state && m_status == BZ_OK && Finish(nullptr, nullptr, nullptr) == BZ_OK)
        m_state->sink.Take(packed);
    return Status();
}

int BzipCompressFileParallel(HANDLE input, HANDLE output, int blockSize, int workFactor, BzipProgress progress,
                             void* user, unsigned threads)
{
    if (progress)
        progress(0, InputSize(input), user);
    int status;
    {
        BzipBlockStream stream(blockSize, workFactor, threads, output);
        std::vector<char> buffer(kReadStep);
        status = stream.Status();
        while (status == BZ_OK) {
            DWORD got = 0;
            if (!ReadFile(input, buffer.data(), kReadStep, &got, nullptr)) {
                status = BZ_IO_ERROR;  // a read error is no end of the input
                break;
            }
            if (got == 0)
                break;
            status = stream.Append(buffer.data(), got, progress, user);
        }
        if (status == BZ_OK)
            status = stream.Finish(nullptr, progress, user);
    }
    // The packed file is on the disk before a caller deletes its source.
    if (status == BZ_OK && !FlushFileBuffers(output))
        status = BZ_IO_ERROR;
    CloseHandle(input);
    if (!CloseHandle(output) && status == BZ_OK)
        status = BZ_IO_ERROR;
    return status;
}
