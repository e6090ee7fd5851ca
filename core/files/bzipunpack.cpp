#include "core/files/bzipunpack.h"

#include "core/base/cpus.h"
#include "core/files/orderedwork.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Its own namespace: the unity build joins this file with the packer's.
namespace bzipunpack {
namespace {

constexpr uint64_t kBlockMagic = 0x314159265359ull;
constexpr uint64_t kEndMagic = 0x177245385090ull;
constexpr uint64_t kNone = ~uint64_t{0};
constexpr size_t kReadStep = 1 << 20;
constexpr size_t kOneThreadStep = 64 * 1024;
constexpr int64_t kDropStep = 8 << 20;  // input kept behind the piece being cut
constexpr unsigned kMaxThreads = 8;
// Packed input held in memory below this size is unpacked on one thread:
// it holds a block or two, seldom more.
constexpr size_t kOneThreadBytes = 64 * 1024;

enum MarkerKind { kBlockMarker, kEndMarker };

// The one-thread unpacker, reading on from input offset `offset`: every
// stream in turn, the first `skip` bytes unpacked not written again.
int UnpackOnOneThread(const BzipUnpackIo& io, int64_t offset, int64_t skip)
{
    std::vector<char> in(kOneThreadStep), out(kOneThreadStep);
    size_t held = 0;  // input bytes read but not yet given to a stream
    bool inputEnded = false;
    int status = BZ_OK;
    auto read = [&](int64_t& got) {
        got = io.read(in.data(), in.size());
        if (got < 0)
            return false;
        offset += got;
        inputEnded = got == 0;
        return true;
    };
    auto emit = [&](const char* data, size_t n) {
        const size_t skipped = static_cast<size_t>(std::min<int64_t>(skip, static_cast<int64_t>(n)));
        skip -= static_cast<int64_t>(skipped);
        return n == skipped || io.write(data + skipped, n - skipped);
    };
    // One reader per concatenated stream, until the input is used up.
    while (status == BZ_OK) {
        if (held == 0 && !inputEnded) {
            int64_t got = 0;
            if (!read(got)) {
                status = BZ_IO_ERROR;
                break;
            }
            held = static_cast<size_t>(got);
        }
        if (held == 0)
            break;
        bz_stream bz{};
        status = BZ2_bzDecompressInit(&bz, 0, 0);
        if (status != BZ_OK)
            break;
        bz.next_in = in.data();
        bz.avail_in = static_cast<unsigned>(held);
        for (;;) {
            if (bz.avail_in == 0 && !inputEnded) {
                int64_t got = 0;
                if (!read(got)) {
                    status = BZ_IO_ERROR;
                    break;
                }
                bz.next_in = in.data();
                bz.avail_in = static_cast<unsigned>(got);
            }
            bz.next_out = out.data();
            bz.avail_out = static_cast<unsigned>(out.size());
            const int rc = BZ2_bzDecompress(&bz);
            const size_t produced = out.size() - bz.avail_out;
            if ((rc == BZ_OK || rc == BZ_STREAM_END) && !emit(out.data(), produced)) {
                status = BZ_IO_ERROR;
                break;
            }
            if (produced && io.progress)
                io.progress(offset);
            if (rc == BZ_STREAM_END)
                break;
            if (rc != BZ_OK) {
                status = rc;
                break;
            }
            if (bz.avail_in == 0 && inputEnded && produced == 0) {
                status = BZ_UNEXPECTED_EOF;
                break;
            }
        }
        // The bytes read past this stream's end start the next one.
        held = status == BZ_OK ? bz.avail_in : 0;
        if (held)
            std::memmove(in.data(), bz.next_in, held);
        BZ2_bzDecompressEnd(&bz);
        if (io.firstStreamOnly)
            break;
    }
    return status;
}

uint64_t LoadBigEndian(const uint8_t* p, size_t available)
{
    uint8_t bytes[8] = {};
    std::memcpy(bytes, p, std::min<size_t>(available, 8));
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

// Which pairs of bytes can be the second and third byte of a marker at
// any of the eight bit offsets in its first byte: those two bytes always
// lie wholly inside the marker.
bool MayOpenMarker(unsigned pair)
{
    static const std::array<uint64_t, 1024> pairs = [] {
        std::array<uint64_t, 1024> bits{};
        for (uint64_t marker : {kBlockMagic, kEndMagic}) {
            for (int shift = 0; shift < 8; ++shift) {
                const uint64_t window = marker << (16 - shift);
                const unsigned p = static_cast<unsigned>((window >> 40) & 0xFFFF);
                bits[p / 64] |= uint64_t{1} << (p % 64);
            }
        }
        return bits;
    }();
    return (pairs[pair / 64] >> (pair % 64)) & 1u;
}

// The packed input: read in large steps from the caller, or held in
// memory whole. Offsets count from where reading started; bit positions
// are offsets times eight.
class Input {
public:
    explicit Input(const BzipUnpackIo& io) : m_io(&io) {}
    Input(const void* data, size_t n) : m_memory(static_cast<const uint8_t*>(data)), m_length(n), m_ended(true) {}

    int64_t End() const { return m_base + static_cast<int64_t>(m_length); }
    bool Ended() const { return m_ended; }

    // Reads on; false when reading fails.
    bool More()
    {
        if (m_ended)
            return true;
        m_buffer.resize(m_length + kReadStep);
        const int64_t got = m_io->read(reinterpret_cast<char*>(m_buffer.data()) + m_length, kReadStep);
        if (got < 0)
            return false;
        m_length += static_cast<size_t>(got);
        m_buffer.resize(m_length);
        m_ended = got == 0;
        return true;
    }

    // Reads until the bytes before `end` are held or the input ends.
    bool Ensure(int64_t end)
    {
        while (End() < end && !m_ended)
            if (!More())
                return false;
        return true;
    }

    // Forgets the bytes before `offset` once there are many of them.
    void Drop(int64_t offset)
    {
        if (m_memory || offset - m_base < kDropStep)
            return;
        const size_t n = static_cast<size_t>(offset - m_base);
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n));
        m_length -= n;
        m_base = offset;
    }

    unsigned Byte(int64_t offset) const { return Data()[offset - m_base]; }

    // n <= 32 bits from bit `at`, all of them held.
    uint32_t Bits(uint64_t at, int n) const
    {
        const uint8_t* d = Data();
        uint32_t v = 0;
        for (uint64_t k = at - Bit0(); n > 0; --n, ++k)
            v = (v << 1) | ((d[k >> 3] >> (7 - (k & 7))) & 1u);
        return v;
    }

    // The first marker that starts at bit `from` or later and ends within
    // the bytes held; kNone when there is none.
    uint64_t FindMarker(uint64_t from, MarkerKind& kind) const
    {
        const uint8_t* d = Data();
        const uint64_t bits = static_cast<uint64_t>(m_length) * 8;
        const uint64_t local = from - Bit0();
        if (bits < 48 || local > bits - 48)
            return kNone;
        const uint64_t last = bits - 48;  // the last bit a whole marker can start at
        for (size_t i = static_cast<size_t>(local / 8); i * 8 <= last; ++i) {
            const unsigned pair = (i + 2 < m_length) ? (unsigned{d[i + 1]} << 8) | d[i + 2] : 0;
            if (i + 2 < m_length && !MayOpenMarker(pair))
                continue;
            const uint64_t word = LoadBigEndian(d + i, m_length - i);
            for (unsigned shift = 0; shift < 8; ++shift) {
                const uint64_t at = i * 8 + shift;
                if (at < local)
                    continue;
                if (at > last)
                    break;
                const uint64_t candidate = (word << shift) >> 16;
                if (candidate == kBlockMagic || candidate == kEndMagic) {
                    kind = candidate == kBlockMagic ? kBlockMarker : kEndMarker;
                    return at + Bit0();
                }
            }
        }
        return kNone;
    }

    // The bits [from, to), all held, appended to out from a whole byte on.
    void CopyBits(uint64_t from, uint64_t to, std::string& out) const
    {
        const uint8_t* d = Data();
        const uint64_t local = from - Bit0();
        const size_t first = static_cast<size_t>(local / 8);
        const unsigned shift = static_cast<unsigned>(local % 8);
        const size_t whole = static_cast<size_t>((to - from) / 8);
        const size_t at = out.size();
        out.resize(at + whole);
        char* o = out.data() + at;
        if (shift == 0) {
            std::memcpy(o, d + first, whole);
        } else {
            for (size_t k = 0; k < whole; ++k)
                o[k] = static_cast<char>((d[first + k] << shift) | (d[first + k + 1] >> (8 - shift)));
        }
    }

private:
    const uint8_t* Data() const { return m_memory ? m_memory : m_buffer.data(); }
    uint64_t Bit0() const { return static_cast<uint64_t>(m_base) * 8; }

    const BzipUnpackIo* m_io = nullptr;
    const uint8_t* m_memory = nullptr;
    std::vector<uint8_t> m_buffer;
    size_t m_length = 0;
    int64_t m_base = 0;  // the input offset of the first byte held
    bool m_ended = false;
};

// Bits written from the most significant on, as bzip2 writes them.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : m_out(out) {}
    void Put(uint64_t value, int n)
    {
        for (int k = n - 1; k >= 0; --k) {
            m_pending = (m_pending << 1) | ((value >> k) & 1u);
            if (++m_count == 8) {
                m_out.push_back(static_cast<char>(m_pending));
                m_pending = 0;
                m_count = 0;
            }
        }
    }
    void Close()
    {
        if (m_count)
            Put(0, 8 - m_count);
    }

private:
    std::string& m_out;
    unsigned m_pending = 0;
    int m_count = 0;
};

// One block, as a stream of its own, and what it unpacks to.
struct Piece {
    std::string packed;
    std::string out;
    uint32_t crc = 0;  // the block's own CRC, as stored
    int level = 9;
    int64_t end = 0;  // the input offset of the byte after the block's last bit
    bool ok = false;
};

// The block in bits [from, to) wrapped as a one-block stream: header,
// block, end marker and, as the combined CRC of a single block, its own.
std::unique_ptr<Piece> CutPiece(const Input& in, int level, uint64_t from, uint64_t to)
{
    auto piece = std::make_unique<Piece>();
    piece->level = level;
    piece->crc = in.Bits(from + 48, 32);
    piece->end = static_cast<int64_t>((to + 7) / 8);
    std::string& packed = piece->packed;
    packed.reserve(static_cast<size_t>((to - from) / 8) + 20);
    packed += "BZh";
    packed += static_cast<char>('0' + level);
    in.CopyBits(from, to, packed);
    const uint64_t whole = (to - from) / 8 * 8;
    BitWriter bits(packed);
    const int rest = static_cast<int>(to - from - whole);
    bits.Put(rest ? in.Bits(from + whole, rest) : 0, rest);
    bits.Put(kEndMagic, 48);
    bits.Put(piece->crc, 32);
    bits.Close();
    return piece;
}

// libbz2's working memory (four bytes per byte of block, and its state),
// kept by one thread for its next block: a block then unpacks into pages
// already there instead of fresh ones.
class BlockMemory {
public:
    BlockMemory() = default;
    BlockMemory(const BlockMemory&) = delete;
    BlockMemory& operator=(const BlockMemory&) = delete;
    ~BlockMemory()
    {
        for (void* p : m_kept)
            std::free(p);
    }

    static void* Allocate(void* self, int items, int size)
    {
        const size_t n = static_cast<size_t>(items) * static_cast<size_t>(size);
        auto& kept = static_cast<BlockMemory*>(self)->m_kept;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (SizeOf(*it) == n) {
                void* p = *it;
                kept.erase(it);
                return static_cast<char*>(p) + kHead;
            }
        }
        void* p = std::malloc(n + kHead);
        if (!p)
            return nullptr;
        std::memcpy(p, &n, sizeof n);
        return static_cast<char*>(p) + kHead;
    }

    static void Free(void* self, void* p)
    {
        if (!p)
            return;
        void* block = static_cast<char*>(p) - kHead;
        auto& kept = static_cast<BlockMemory*>(self)->m_kept;
        if (kept.size() < kKept)
            kept.push_back(block);
        else
            std::free(block);
    }

private:
    static constexpr size_t kHead = 16;  // the size, in front of the bytes
    static constexpr size_t kKept = 4;   // libbz2 asks for two blocks at most
    static size_t SizeOf(void* block)
    {
        size_t n;
        std::memcpy(&n, block, sizeof n);
        return n;
    }
    std::vector<void*> m_kept;
};

void UnpackPiece(Piece& piece, BlockMemory& memory)
{
    bz_stream bz{};
    bz.bzalloc = BlockMemory::Allocate;
    bz.bzfree = BlockMemory::Free;
    bz.opaque = &memory;
    if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK)
        return;
    try {
        piece.out.resize(static_cast<size_t>(piece.level) * 100000 + 4096);
        bz.next_in = piece.packed.data();
        bz.avail_in = static_cast<unsigned>(piece.packed.size());
        size_t produced = 0;
        for (;;) {
            bz.next_out = piece.out.data() + produced;
            bz.avail_out = static_cast<unsigned>(piece.out.size() - produced);
            const int rc = BZ2_bzDecompress(&bz);
            produced = piece.out.size() - bz.avail_out;
            if (rc == BZ_STREAM_END) {
                piece.ok = bz.avail_in == 0;
                break;
            }
            if (rc != BZ_OK || bz.avail_out != 0)
                break;  // broken, or the input used up before the end
            piece.out.resize(piece.out.size() * 2);
        }
        piece.out.resize(produced);
    } catch (const std::bad_alloc&) {
        piece.ok = false;
    }
    BZ2_bzDecompressEnd(&bz);
    std::string().swap(piece.packed);
}

// Whether a stream with at least one block opens at `offset`: "BZh", the
// block size and a block marker.
bool BlockStreamOpens(const Input& in, int64_t offset)
{
    if (in.End() < offset + 10 || in.Byte(offset) != 'B' || in.Byte(offset + 1) != 'Z' || in.Byte(offset + 2) != 'h')
        return false;
    const unsigned level = in.Byte(offset + 3);
    const uint64_t at = static_cast<uint64_t>(offset + 4) * 8;
    return level >= '1' && level <= '9' && ((uint64_t{in.Bits(at, 16)} << 32) | in.Bits(at + 16, 32)) == kBlockMagic;
}

class ParallelUnpack {
public:
    // The taker unpacks too: a stream of one block is unpacked by the
    // calling thread alone.
    ParallelUnpack(const BzipUnpackIo& io, Input& in, unsigned threads)
        : m_io(io),
          m_in(in),
          m_workers(threads, UnpackPiece)
    {}

    int Run()
    {
        for (int64_t stream = 0;;) {
            if (!m_in.Ensure(stream + 10))
                return BZ_IO_ERROR;
            if (m_in.End() <= stream)
                return BZ_OK;  // the input ends after a whole stream
            m_written = 0;
            m_combined = 0;
            if (!BlockStreamOpens(m_in, stream))
                return OnOneThreadFrom(stream);
            const int level = static_cast<int>(m_in.Byte(stream + 3)) - '0';
            // A block packs to little more than its text; a marker much
            // further on is not the next block's.
            const int64_t longest = int64_t{level} * 125000 + 4096;
            uint64_t start = static_cast<uint64_t>(stream + 4) * 8;
            uint64_t scan = start + 48;
            MarkerKind kind = kBlockMarker;
            while (kind == kBlockMarker) {
                uint64_t next = kNone;
                for (;;) {
                    next = m_in.FindMarker(scan, kind);
                    if (next != kNone || m_in.Ended() || m_in.End() - static_cast<int64_t>(start / 8) > longest)
                        break;
                    scan = std::max(scan, static_cast<uint64_t>(m_in.End()) * 8 - 47);
                    if (!m_in.More())
                        return Failed(BZ_IO_ERROR);
                }
                if (next == kNone || static_cast<int64_t>((next - start) / 8) > longest)
                    return OnOneThreadFrom(stream);
                m_workers.Submit(CutPiece(m_in, level, start, next));
                const int rc = Write(false);
                if (rc != BZ_OK)
                    return rc == kPieceFailed ? OnOneThreadFrom(stream) : Failed(rc);
                m_in.Drop(static_cast<int64_t>(next / 8));
                start = next;
                scan = next + 48;
            }
            // The end marker and the combined CRC.
            const int64_t end = static_cast<int64_t>((start + 80 + 7) / 8);
            if (!m_in.Ensure(end))
                return Failed(BZ_IO_ERROR);
            const int rc = Write(true);
            if (rc != BZ_OK)
                return rc == kPieceFailed ? OnOneThreadFrom(stream) : Failed(rc);
            if (m_in.End() < end || m_in.Bits(start + 48, 32) != m_combined)
                return OnOneThreadFrom(stream);
            if (m_io.progress)
                m_io.progress(end);
            if (m_io.firstStreamOnly)
                return BZ_OK;
            stream = end;
        }
    }

private:
    static constexpr int kPieceFailed = 1;

    // Writes the pieces unpacked in order: all of them, or while too many
    // are on their way.
    int Write(bool all)
    {
        while (!m_workers.Empty() && (all || m_workers.Full())) {
            std::unique_ptr<Piece> piece = m_workers.Take(true);
            if (!piece->ok)
                return kPieceFailed;
            if (!piece->out.empty() && !m_io.write(piece->out.data(), piece->out.size()))
                return BZ_IO_ERROR;
            m_written += static_cast<int64_t>(piece->out.size());
            m_combined = ((m_combined << 1) | (m_combined >> 31)) ^ piece->crc;
            if (m_io.progress)
                m_io.progress(piece->end);
        }
        return BZ_OK;
    }

    int Failed(int status)
    {
        m_workers.Stop();
        return status;
    }

    // The rest on one thread, from the start of the stream, past the bytes
    // of it already written.
    int OnOneThreadFrom(int64_t stream)
    {
        m_workers.Stop();
        if (!m_io.rewind(stream))
            return BZ_IO_ERROR;
        return UnpackOnOneThread(m_io, stream, m_written);
    }

    const BzipUnpackIo& m_io;
    Input& m_in;
    OrderedWork<Piece, BlockMemory> m_workers;
    int64_t m_written = 0;  // bytes of the current stream written
    uint32_t m_combined = 0;
};

unsigned ThreadCount(unsigned requested)
{
    const unsigned n = requested ? requested : UsableCpuCount();
    return std::clamp(n, 1u, kMaxThreads);
}

}  // namespace
}  // namespace bzipunpack

using bzipunpack::Input;
using bzipunpack::ParallelUnpack;
using bzipunpack::UnpackOnOneThread;

int BzipUnpack(const BzipUnpackIo& io, unsigned threads)
{
    threads = bzipunpack::ThreadCount(threads);
    if (threads == 1)
        return UnpackOnOneThread(io, 0, 0);
    try {
        Input in(io);
        ParallelUnpack unpack(io, in, threads);
        return unpack.Run();
    } catch (const std::bad_alloc&) {
        return BZ_MEM_ERROR;
    }
}

int BzipUnpackMemory(const void* packed, size_t n, const BzipUnpackIo& output, unsigned threads)
{
    BzipUnpackIo io = output;
    size_t position = 0;
    const char* bytes = static_cast<const char*>(packed);
    io.read = [&](char* buffer, size_t want) {
        const size_t k = std::min(want, n - position);
        if (k)
            std::memcpy(buffer, bytes + position, k);
        position += k;
        return static_cast<int64_t>(k);
    };
    io.rewind = [&](int64_t offset) {
        if (offset < 0 || static_cast<size_t>(offset) > n)
            return false;
        position = static_cast<size_t>(offset);
        return true;
    };
    threads = n < bzipunpack::kOneThreadBytes ? 1 : bzipunpack::ThreadCount(threads);
    if (threads == 1)
        return UnpackOnOneThread(io, 0, 0);
    try {
        Input in(packed, n);
        ParallelUnpack unpack(io, in, threads);
        return unpack.Run();
    } catch (const std::bad_alloc&) {
        return BZ_MEM_ERROR;
    }
}
