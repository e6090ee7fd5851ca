// Table images ("CTBL"): a whole table in one memory block, and the table
// rebuilt from one. Images also arrive from the network, so LoadImage
// checks every count and length against the size of the block.
#include <cstring>
#include <vector>

#include "core/tables/table.h"

namespace {

// Packs a whole table into one memory block and rebuilds a table from such a block. The parts lie
// in a fixed order: the 16-byte head, the record offsets, the header length and header, the field
// descriptors, then the length and bytes of the table file. SaveImage is meant to be called twice,
// first for the size and then to fill a buffer of that size. LoadImage first works out where the
// parts lie and checks them, and only then creates the in-memory files and fills in the table's
// members.
constexpr int kImageHead = 16;  // magic, image length, record count, n

int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

// Returns the image size in bytes, or 0 on failure. A null `buffer` asks for the size alone;
// otherwise `*buffer` must already point to that many bytes, since nothing is allocated here.
int CTable::SaveImage(uint8_t** buffer)
{
    int n = m_rc.GetData(nullptr);
    // No offset data although the table has records means the offsets could not be had, so no
    // image is made.
    if (n == 0 && m_recCount > 0)
        return 0;
    int fields = m_record.GetFieldCount();
    int32_t fileLength = IsOpen() ? GetLength() : 0;
    if (fileLength < 0)
        return 0;
    // Summed in 64 bits so that a large table file is refused below instead of wrapping. The fixed
    // 56 bytes stand for the 16-byte head, the 2-byte header length, the header and the 4-byte
    // file length.
    int64_t size = static_cast<int64_t>(n) + int64_t{kFieldDescriptorSize} * fields + 56 + fileLength;
    if (size > INT32_MAX)
        return 0;
    if (!buffer)
        return static_cast<int>(size);
    if (!*buffer)
        return 0;
    uint8_t* p = *buffer;
    std::memcpy(p, "CTBL", 4);
    std::memcpy(p + 4, &m_imageLength, 4);
    int32_t count = n / static_cast<int>(sizeof(RecordOffsetEntry));
    std::memcpy(p + 8, &count, 4);
    std::memcpy(p + 12, &n, 4);
    p += kImageHead;
    p += m_rc.GetData(p);
    std::memcpy(p, &m_headerLength, 2);
    std::memcpy(p + 2, &m_header, sizeof m_header);
    p += 2 + sizeof m_header;
    for (int i = 0; i < fields; ++i, p += kFieldDescriptorSize)
        std::memcpy(p, m_record.GetFieldInfo(i)->Bytes(), kFieldDescriptorSize);
    std::memcpy(p, &fileLength, 4);
    p += 4;
    if (fileLength > 0 && !IoRead(0, p, fileLength))
        return 0;
    return static_cast<int>(size);
}

bool CTable::LoadImage(const void* image, int size)
{
    // The old table is closed before the image is looked at, so a rejected image also leaves the
    // table closed.
    Close();
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || size < kImageHead || std::memcmp(bytes, "CTBL", 4) != 0)
        return false;
    int32_t imageLength = ReadInt32(bytes + 4);
    int32_t count = ReadInt32(bytes + 8);
    int32_t n = ReadInt32(bytes + 12);
    // An offset entry takes 8 bytes: a count of 3 goes only with n = 24.
    if (count < 0 || n < 0 || int64_t{n} != int64_t{count} * 8)
        return false;
    // Offsets of the parts, in 64 bits so that forged counts cannot wrap.
    int64_t headerAt = kImageHead + int64_t{n};
    if (headerAt + 2 + int64_t{sizeof(TableFileHeader)} > size)
        return false;
    int16_t headerLength;
    std::memcpy(&headerLength, bytes + headerAt, 2);
    if (headerLength != static_cast<int16_t>(sizeof(TableFileHeader)))
        return false;
    TableFileHeader header;
    std::memcpy(&header, bytes + headerAt + 2, sizeof header);
    int fields = header.fieldCount;
    if (fields < 1)
        return false;
    int64_t descriptorsAt = headerAt + 2 + int64_t{sizeof(TableFileHeader)};
    int64_t lengthAt = descriptorsAt + int64_t{kFieldDescriptorSize} * fields;
    if (lengthAt + 4 > size)
        return false;
    int32_t fileLength = ReadInt32(bytes + lengthAt);
    if (fileLength < 0 || lengthAt + 4 + fileLength > size)
        return false;
    // The checks above keep n below the block size, so a forged count cannot ask for a huge
    // vector.
    std::vector<RecordOffsetEntry> entries(static_cast<size_t>(count));
    if (n)
        std::memcpy(entries.data(), bytes + kImageHead, static_cast<size_t>(n));
    // A record must end inside the table file: with a file length of 100, offset 90 and length 10
    // pass, length 11 does not.
    for (const RecordOffsetEntry& e : entries)
        if (e.offset < 0 || e.length < 0 || int64_t{e.offset} + e.length > fileLength)
            return false;

    // The table files, in memory.
    if (!m_rc.Create("table.rno", true) || !CFile::Open("table", modeCreate | modeReadWrite | modeTempMemory)) {
        Close();
        return false;
    }
    if (!m_rc.LoadFromImage(bytes + kImageHead, n) || !m_record.SetFieldCount(fields)) {
        Close();
        return false;
    }
    m_header = header;
    m_headerLength = headerLength;
    for (int i = 0; i < fields; ++i) {
        if (!m_record.SetFieldDescriptor(bytes + descriptorsAt + int64_t{kFieldDescriptorSize} * i, i)) {
            Close();
            return false;
        }
    }
    const uint8_t* file = bytes + lengthAt + 4;
    // An image saved without an open table file carries no file bytes, so the new file gets just
    // the header.
    bool written = fileLength == 0
                       ? Write(&m_header, sizeof m_header) == sizeof m_header
                       : Write(file, static_cast<uint32_t>(fileLength)) == static_cast<uint32_t>(fileLength);
    if (!written) {
        Close();
        return false;
    }
    m_recCount = count;
    m_imageLength = imageLength;
    m_position = 0;
    m_open = true;
    m_openState = 1;
    SetEvent(m_openEvent);
    ClearError();
    GoTop();
    return true;
}
