// The node data text as it travels: a JSON-shaped CP1251 list of table
// objects ({"f_all":0,"f_ware":0,"reccount":n,"name":"t","data":[rows]}),
// bzip2-compressed after the 56-byte node packet header of a ".dex" file.
// CRMKDataReader decompresses such a file to a work file and walks it with
// a small state machine, one table header and one raw row object at a time,
// so that files of any size load in bounded memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/files/file.h"
#include "core/text/cstring.h"

// Writes the decompressed data of a node file (every bzip2 stream after the
// packet header, one after another) to target: 0 on success, -10 when a
// file cannot be opened, -4 when the header cannot be skipped, else the
// bzip2 error code (BZ_UNEXPECTED_EOF for a truncated stream).
int DecompressNodeFile(const char* target, const char* source);

// True for a header flag: a non-zero number, or a text beginning with T, Y,
// Д or И (either case).
bool IsNodeTextTrue(const char* text);

class CRMKDataReader {
public:
    enum State : int {
        kError = 0,     // error or unexpected character; reading stops
        kStart = 1,     // a "[" is expected
        kHeader = 2,    // a table header is being read
        kTableEnd = 3,  // the rows of the current table have ended
        kRow = 4,       // a row is in the row text
        kListEnd = 5,   // the closing "]" was read
    };

    CRMKDataReader() = default;
    ~CRMKDataReader() { Close(); }
    CRMKDataReader(const CRMKDataReader&) = delete;
    CRMKDataReader& operator=(const CRMKDataReader&) = delete;

    // Decompresses the node file to its path + ".data" and opens that work
    // file; false with the error text on failure.
    bool Open(const char* nodeFilePath);
    // One step from the current state; the new state.
    int Advance();
    // Closes and deletes the work file.
    void Close();

    int GetState() const { return m_state; }
    bool IsEnd() const { return m_endOfFile; }
    bool HasError() const { return m_error; }
    const CString& GetErrorText() const { return m_errorText; }
    const CString& GetTableName() const { return m_name; }
    bool GetAll() const { return m_all; }
    bool GetWare() const { return m_ware; }
    int32_t GetRecCount() const { return m_recCount; }
    // The raw text of the current row object (state 4).
    const std::string& GetRowText() const { return m_row; }

private:
    int Current();
    void Next() { ++m_pos; }
    void SkipBlanks();
    bool ReadToken(std::string& out);
    int ReadHeader();
    int ReadRow();
    int ReadTableEnd();
    int Fail() { return m_state = kError; }

    CString m_workPath;
    CFile m_file;
    std::unique_ptr<char[]> m_buffer;
    int32_t m_fill = 0;
    int32_t m_pos = -1;
    bool m_endOfFile = false;
    bool m_error = false;
    CString m_errorText;
    int m_state = kError;
    CString m_name;
    bool m_all = false;
    bool m_ware = false;
    int32_t m_recCount = 0;
    std::string m_row;
    int32_t m_captureStart = -1;
};
