/*
 * Unpacks a node file into a work file and reads its table list step by step. Open must succeed
 * first; the caller then repeats Advance, which picks a parsing method by the current state and
 * leaves the next state behind. Those methods look at one byte with Current and move on with Next,
 * while Current refills the buffer and saves any part of a row that a refill would overwrite.
 * Syntax errors show only in the state, whereas HasError reports failures of Open.
 */
#include "service/nodes/datareader.h"

#include <bzlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/formats/json.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "platform/kernel/hexdigit.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"

namespace {

constexpr int32_t kReadBufferBytes = 100000;
constexpr int kBlockBytes = 65536;

// The end marker -1 is not a blank, so loops that skip blanks stop at the end of the data.
bool IsBlank(int c)
{
    return c >= 0 && IsJsonSpace(static_cast<unsigned char>(c));
}

}  // namespace

// A file holding nothing after its header gives 0 and an empty target. After an error the target
// may hold partial output, which the caller has to remove.
int DecompressNodeFile(const char* target, const char* source)
{
    CFile in;
    CFile out;
    if (!in.Open(source, CFile::modeRead | CFile::shareDenyWrite) ||
        !out.Open(target, CFile::modeCreate | CFile::modeWrite))
        return -10;
    if (in.GetLength() < kNodePacketBytes || in.Seek(kNodePacketBytes, CFile::begin) != kNodePacketBytes)
        return -4;
    std::vector<char> input(kBlockBytes);
    std::vector<char> output(kBlockBytes);
    bz_stream stream{};
    bool open = false;
    bool sourceEnd = false;
    int result = 0;
    // Streams follow each other: at a stream's end the left-over input
    // starts the next one.
    for (;;) {
        // New input is read only when the block is used up, since next_in still points into it.
        if (stream.avail_in == 0 && !sourceEnd) {
            const uint32_t n = in.Read(input.data(), kBlockBytes);
            sourceEnd = n == 0;
            stream.next_in = input.data();
            stream.avail_in = n;
        }
        if (!open) {
            // Running out of input between two streams is the regular end, and result is still 0
            // here.
            if (stream.avail_in == 0 && sourceEnd)
                break;
            if ((result = BZ2_bzDecompressInit(&stream, 0, 0)) != BZ_OK)
                break;
            open = true;
        }
        stream.next_out = output.data();
        stream.avail_out = kBlockBytes;
        const int rc = BZ2_bzDecompress(&stream);
        const uint32_t produced = kBlockBytes - stream.avail_out;
        if (produced > 0 && out.Write(output.data(), produced) != produced) {
            result = BZ_IO_ERROR;
            break;
        }
        if (rc == BZ_STREAM_END) {
            // Clearing the stream would lose the unread input, so its place is kept. If a stream
            // ends at byte 40000 of a 65536-byte block, the other 25536 bytes start the next
            // stream.
            char* rest = stream.next_in;
            const unsigned restBytes = stream.avail_in;
            BZ2_bzDecompressEnd(&stream);
            open = false;
            stream = bz_stream{};
            stream.next_in = rest;
            stream.avail_in = restBytes;
            continue;
        }
        if (rc != BZ_OK) {
            result = rc;
            break;
        }
        // With the source at its end, bzip2 may still hold output from earlier input. Only a round
        // that yields nothing proves the stream is cut short.
        if (sourceEnd && stream.avail_in == 0 && produced == 0) {
            result = BZ_UNEXPECTED_EOF;  // the source ended inside a stream
            break;
        }
    }
    // Reached with an open stream after an error inside it; bzip2's memory is released here.
    if (open)
        BZ2_bzDecompressEnd(&stream);
    return result;
}

// The number is tried first: "12" is true at once, "0" gives 0 and its first character is no
// accepted letter, so it is false, and "yes" is true through its Y. Null and empty texts are
// false.
bool IsNodeTextTrue(const char* text)
{
    if (text == nullptr)
        return false;
    while (IsBlank(static_cast<unsigned char>(*text)))
        ++text;
    if (TextToInt(text) != 0)
        return true;
    const unsigned char c = static_cast<unsigned char>(ToUpperChar(static_cast<unsigned char>(*text)));
    return c == 'T' || c == 'Y' || c == 0xC4 /* Д */ || c == 0xC8 /* И */;
}

bool CRMKDataReader::Open(const char* nodeFilePath)
{
    // A reader can be opened again: the earlier work file is closed and deleted before its path is
    // replaced.
    Close();
    m_error = false;
    m_errorText.Empty();
    m_endOfFile = false;
    // Stays in force on each failing return below, so Advance after a failed Open reads nothing.
    m_state = kError;
    m_workPath = CString(nodeFilePath) + ".data";
    if (DecompressNodeFile(m_workPath, nodeFilePath) != 0) {
        DeleteFileWithRetry(m_workPath, false);
        m_error = true;
        m_errorText = CString("<error decompressing file ") + m_workPath + ">";
        return false;
    }
    m_name.Empty();
    m_all = m_ware = false;
    m_recCount = 0;
    // A position outside the buffer makes the first Current() load it.
    m_pos = -1;
    m_fill = 0;
    m_captureStart = -1;
    m_row.clear();
    m_buffer.reset(new (std::nothrow) char[kReadBufferBytes]);
    if (!m_buffer) {
        m_error = true;
        m_errorText = "<insufficient memory to complete operation>";
        return false;
    }
    if (!m_file.Open(m_workPath, CFile::modeRead | CFile::shareExclusive)) {
        m_error = true;
        m_errorText = CString("<file does not exists ") + nodeFilePath + ">";
        return false;
    }
    m_state = kStart;
    return true;
}

// The file is closed before it is deleted, as Windows refuses to delete a file held open without
// delete sharing. Emptying the path keeps a second call, such as the destructor's, from deleting
// again.
void CRMKDataReader::Close()
{
    if (m_file.IsOpen())
        m_file.Close();
    if (!m_workPath.IsEmpty())
        DeleteFileWithRetry(m_workPath, false);
    m_workPath.Empty();
    m_buffer.reset();
}

// Peeks without moving on: 0 to 255 for a byte, -1 at the end, so byte 0xFF is not mistaken for
// the end.
int CRMKDataReader::Current()
{
    if (m_pos < 0 || m_pos >= m_fill) {
        if (m_endOfFile || !m_buffer)
            return -1;
        // A row being captured is about to be overwritten. If it began at position 99990 of a full
        // 100000-byte buffer, its 10 bytes go to m_row and the capture continues from 0 in the new
        // block.
        if (m_captureStart >= 0) {
            if (m_fill > m_captureStart)
                m_row.append(m_buffer.get() + m_captureStart, static_cast<size_t>(m_fill - m_captureStart));
            m_captureStart = 0;
        }
        const uint32_t n = m_file.Read(m_buffer.get(), kReadBufferBytes);
        m_pos = 0;
        m_fill = static_cast<int32_t>(n);
        if (n == 0) {
            // Text that breaks off early sets this too, so IsEnd() alone does not show that the
            // list was complete; state kListEnd does.
            m_endOfFile = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

void CRMKDataReader::SkipBlanks()
{
    while (IsBlank(Current()))
        Next();
}

// Reads a quoted string or a bare value and drops the difference: 0 and "0" both give the text 0.
// False means the data ended too early. Blanks after the token are skipped, so the caller can test
// for ':' or ',' at once.
bool CRMKDataReader::ReadToken(std::string& out)
{
    out.clear();
    SkipBlanks();
    int c = Current();
    if (c < 0)
        return false;
    if (c == '"') {
        Next();
        for (;;) {
            c = Current();
            if (c < 0)
                return false;
            Next();
            if (c == '"')
                break;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            c = Current();
            if (c < 0)
                return false;
            Next();
            switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                int value = 0;
                for (int k = 0; k < 4; ++k) {
                    const int c4 = Current();
                    const int h = c4 < 0 ? -1 : HexDigitValue(static_cast<char>(c4));
                    if (h < 0)
                        break;
                    value = value * 16 + h;
                    Next();
                }
                out += static_cast<char>(value & 0xFF);
                break;
            }
            default: out += static_cast<char>(c); break;
            }
        }
    } else {
        // The delimiter is left unread for the caller. Blanks do not end a bare value, so those
        // before the delimiter are trimmed afterwards.
        while ((c = Current()) >= 0 && c != ',' && c != ':' && c != '}' && c != ']') {
            out += static_cast<char>(c);
            Next();
        }
        while (!out.empty() && IsBlank(static_cast<unsigned char>(out.back())))
            out.pop_back();
    }
    SkipBlanks();
    return true;
}

// The other keys may come in any order, and missing ones keep their defaults, but "data" must be
// last because reading passes straight into the rows. One step therefore yields both the header
// values and the first row, or kTableEnd for a table without rows. An unknown key fails.
int CRMKDataReader::ReadHeader()
{
    m_all = m_ware = false;
    m_recCount = 0;
    m_name.Empty();
    m_state = kHeader;
    SkipBlanks();
    if (Current() != '{')
        return Fail();
    Next();
    SkipBlanks();
    std::string key;
    std::string value;
    for (;;) {
        if (!ReadToken(key) || Current() != ':')
            return Fail();
        Next();
        SkipBlanks();
        if (key == "data") {
            if (Current() != '[')
                return Fail();
            Next();
            SkipBlanks();
            return ReadRow();
        }
        if (key != "name" && key != "f_all" && key != "f_ware" && key != "reccount")
            return Fail();
        if (!ReadToken(value))
            return Fail();
        if (key == "name")
            m_name = value.c_str();
        else if (key == "f_all")
            m_all = IsNodeTextTrue(value.c_str());
        else if (key == "f_ware")
            m_ware = IsNodeTextTrue(value.c_str());
        else
            m_recCount = TextToInt(value.c_str());
        if (Current() == ',') {
            Next();
            SkipBlanks();
        }
    }
}

// Copies one row object unparsed, finding its end by counting braces. The text stays in m_row
// until the next row or table end is read.
int CRMKDataReader::ReadRow()
{
    m_row.clear();
    const int c = Current();
    if (c == ']') {
        Next();
        SkipBlanks();
        return m_state = kTableEnd;
    }
    if (c != '{')
        return Fail();
    m_captureStart = m_pos;
    int depth = 0;
    for (;;) {
        const int ch = Current();
        if (ch < 0) {
            m_captureStart = -1;
            return Fail();
        }
        Next();
        // Braces inside strings must not count: in {"a":"}"} only the last brace brings depth back
        // to 0. The byte after a backslash is skipped, so \" does not end the string.
        if (ch == '"') {
            // A string, its escapes skipped.
            for (;;) {
                const int s = Current();
                if (s < 0) {
                    m_captureStart = -1;
                    return Fail();
                }
                Next();
                if (s == '\\') {
                    if (Current() < 0) {
                        m_captureStart = -1;
                        return Fail();
                    }
                    Next();
                } else if (s == '"') {
                    break;
                }
            }
        } else if (ch == '{') {
            ++depth;
        } else if (ch == '}' && --depth == 0) {
            break;
        }
    }
    // Blanks skipped here still belong to the capture, so the row text may end in blanks.
    SkipBlanks();
    // Current() may have refilled the buffer: what was captured before is
    // in the row text already and the capture starts at 0.
    if (m_pos > m_captureStart)
        m_row.append(m_buffer.get() + m_captureStart, static_cast<size_t>(m_pos - m_captureStart));
    // Capturing stops before the next Current(), whose refill would otherwise append the following
    // text to this row.
    m_captureStart = -1;
    if (Current() == ',') {
        Next();
        SkipBlanks();
    }
    return m_state = kRow;
}

// After a comma the next table's header and first row are read in the same step, so the previous
// table's name and flags are already replaced on return.
int CRMKDataReader::ReadTableEnd()
{
    m_row.clear();
    SkipBlanks();
    if (Current() != '}')
        return Fail();
    Next();
    SkipBlanks();
    if (Current() == ',') {
        Next();
        SkipBlanks();
        return ReadHeader();
    }
    if (Current() == ']') {
        Next();
        return m_state = kListEnd;
    }
    return Fail();
}

// For [{"name":"t","data":[{"a":1}]}] the calls return kRow, kTableEnd and kListEnd in turn.
int CRMKDataReader::Advance()
{
    switch (m_state) {
    case kStart:
        SkipBlanks();
        if (Current() != '[')
            return Fail();
        Next();
        SkipBlanks();
        // An empty list ends the data.
        if (Current() == ']') {
            Next();
            return m_state = kListEnd;
        }
        return ReadHeader();
    case kHeader: return ReadHeader();
    case kTableEnd: return ReadTableEnd();
    case kRow: return ReadRow();
    // IsEnd() may turn true only with this further call, since reading the closing bracket does
    // not set the flag.
    case kListEnd: m_endOfFile = true; return m_state;
    // An error is final: the state stays kError until Open succeeds again.
    default: return m_state;
    }
}
