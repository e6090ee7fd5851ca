// CTRMKIOClient: the unload worker of one peer. On its own thread and
// connection it selects the rows of the catalogue tables changed since the
// peer last received them (children nested in their parents), writes them
// as node data text compressed with bzip2 into a type-2 node packet file,
// and makes that the peer's ready ".dex" file. Errors are logged and sent
// to the peer as an error node file; a stop discards the work file.
#pragma once

#include <bzlib.h>

#include <functional>
#include <string>

#include "core/files/file.h"
#include "core/workers/basethread.h"
#include "service/nodes/noderecord.h"

class CRMKBackgroundCompressor;

struct CRMKUnloadContext {
    std::string text;  // not yet compressed
    CDatabase* database = nullptr;
    CString table;
    CString parentTable;
    CString condition;
    int32_t parentIdentity = 0;
    bool all = false;
    bool ware = false;
    CFile* output = nullptr;
    bz_stream compressor{};
    bool compressorOpen = false;
    CString error;
    // Compresses the slices on its own thread when set.
    CRMKBackgroundCompressor* background = nullptr;
    // Parent rows whose children one query asks for.
    int parentSlice = 2000;
    // Top-level rows one query reads.
    int pageRows = 10000;
    // Set when the unload is to stop.
    const std::function<bool()>* stopping = nullptr;
    bool Stopping() const { return stopping && (*stopping)(); }
};

// Writes one table level: depth 0 a top-level table with its header and
// every row's children; above 0 the child array of context.table under the
// row context.parentIdentity of context.parentTable.
bool UnloadTable(CRMKUnloadContext& context, int depth);
// Feeds text to the compressor and appends its output to the work file.
bool CompressText(CRMKUnloadContext& context, const char* text, size_t length, bool finish);
// Hands the text gathered so far to the compressor (the background one when
// the context has one) and empties it.
bool FlushUnloadText(CRMKUnloadContext& context, bool finish);

class CTRMKIOClient : public CBaseProcessing {
public:
    // Starts the unload for record.peerCode on its own thread; the worker
    // owns itself and counts itself in record.group while it runs. False
    // when the peer already has an unload running.
    static bool StartUnload(const CRMKNodeRecord& record);
    // The unload on the caller's thread (tests): true when a ".dex" file
    // was made; *path receives its name.
    static bool UnloadNow(const CRMKNodeRecord& record, CString* path = nullptr);

    DWORD Run() override;
    const CString& GetResultPath() const { return m_resultPath; }

    ~CTRMKIOClient() override;

private:
    explicit CTRMKIOClient(const CRMKNodeRecord& record);

    bool Prepare();
    bool Unload();
    bool Stopping() const;
    void ReportError(const CString& text);

    CRMKNodeRecord m_record;
    bool m_direction = false;
    CString m_folder;
    CString m_resultPath;
    bool m_owned = false;
};
