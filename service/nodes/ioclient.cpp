/*
 * Selects the database rows to send to a peer node and turns them into one compressed node file in
 * the exchange folder. The static starters check the peer code, claim the peer in the shared group
 * and build the worker, whose destructor gives the claim back. Prepare has to run before Unload,
 * since it settles the connection, the direction and the folder. Unload then gathers text in a
 * context that goes through bzip2 into a work file, puts the final header on it and renames it.
 * The work name differs from a ready file's, so half a file is not taken for a finished one.
 */
#include "service/nodes/ioclient.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "platform/kernel/fileapi.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/nodesql.h"
#include "service/nodes/textcompressor.h"

namespace {

// bzip2 counts block size in units of 100,000 bytes, so 2 means blocks of 200,000 bytes.
constexpr int kBlockSize = 2;
constexpr int kWorkFactor = 30;

// A first exchange: no date, or the empty dates of 1900 and 2000 before 01:00.
bool IsFirstExchange(const CDateTime& start)
{
    // An empty date is tested first because the year, month and hour below mean nothing for it.
    // With 2000-01-01, 00:59 still counts as a first exchange and 01:00 does not.
    if (start.IsEmpty())
        return true;
    const bool emptyYear =
        (start.GetYear() == 1900 || start.GetYear() == 2000) && start.GetMonth() == 1 && start.GetDay() == 1;
    return emptyYear && start.GetHour() < 1;
}

}  // namespace

// Works directly on the context's stream and file, so it must not be called while a background
// compressor is using them.
bool CompressText(CRMKUnloadContext& context, const char* text, size_t length, bool finish)
{
    return CompressInto(context.compressor, context.compressorOpen, *context.output, text, length, finish,
                        context.error);
}

// With a background compressor the text goes to its thread; otherwise it is compressed here and
// emptied even on failure. Finish is for the last slice only, as it ends the compressed stream.
bool FlushUnloadText(CRMKUnloadContext& context, bool finish)
{
    if (context.background)
        return finish ? context.background->Finish(context.text, context.error)
                      : context.background->Submit(context.text, context.error);
    const bool ok = CompressText(context, context.text.data(), context.text.size(), finish);
    context.text.clear();
    return ok;
}

CTRMKIOClient::CTRMKIOClient(const CRMKNodeRecord& record) : m_record(record)
{
    m_connect = record.connect;
    m_logFileName = record.logFileName;
    m_serviceName = "Tavro. Служба обмена данными с РМК.";
    m_folder = record.folder;
}

CTRMKIOClient::~CTRMKIOClient()
{
    // Pairs with the EnterPeer of StartUnload or UnloadNow, both of which build a worker only
    // after that call succeeded. Without this the peer would stay marked as busy.
    if (m_record.group)
        m_record.group->LeavePeer(m_record.peerCode);
}

bool CTRMKIOClient::StartUnload(const CRMKNodeRecord& record)
{
    // The code is checked before the group is entered: a refusal after EnterPeer would leave a
    // claim that no worker gives back.
    if (!IsValidNodeCode(record.peerCode) || (record.group && !record.group->EnterPeer(record.peerCode)))
        return false;
    auto* worker = new CTRMKIOClient(record);
    // Set before Start, because the new thread may finish and delete the worker before Start even
    // returns. After a successful start the pointer must not be used here.
    worker->m_owned = true;
    if (worker->Start() == 0) {
        // No thread runs, so the worker is deleted here, and its destructor releases the peer.
        delete worker;
        return false;
    }
    return true;
}

// Runs the same two steps as Run, but the unique_ptr owns the worker and m_owned stays false. The
// path is assigned on failure too and is then empty, since Unload sets it only as its last step.
bool CTRMKIOClient::UnloadNow(const CRMKNodeRecord& record, CString* path)
{
    if (!IsValidNodeCode(record.peerCode) || (record.group && !record.group->EnterPeer(record.peerCode)))
        return false;
    std::unique_ptr<CTRMKIOClient> worker(new CTRMKIOClient(record));
    const bool made = worker->Prepare() && worker->Unload();
    if (path)
        *path = worker->m_resultPath;
    return made;
}

DWORD CTRMKIOClient::Run()
{
    if (Prepare())
        Unload();
    // Must stay the last use of the object: no member may be touched after the delete.
    if (m_owned)
        delete this;
    return 0;
}

// A stop can come from this worker alone or from the whole group. Unload asks again before each
// table and once more after the loop.
bool CTRMKIOClient::Stopping() const
{
    return IsStopRequested() || (m_record.group && m_record.group->IsStopping());
}

bool CTRMKIOClient::Prepare()
{
    if (!EnsureConnected()) {
        LogError((CString("Выгрузка данных ") + m_record.ownCode + " => " + m_record.peerCode +
                  ". Нет соединения с базой данных.")
                     .GetText());
        return false;
    }
    UseDayMonthDates(m_database);
    // Codes are checked ([0-9A-Za-z_-]) before they reach a statement.
    CTable peer;
    CTable own;
    if (!peer.CreateFromQuery(CString("SELECT hlevel FROM sprexchangenodes WHERE code = '") + m_record.peerCode + "'",
                              m_database, nullptr, true) ||
        !own.CreateFromQuery(CString("SELECT hlevel, filefolder FROM sprexchangenodes WHERE code = '") +
                                 m_record.ownCode + "'",
                             m_database, nullptr, true))
        return LogError((peer.GetErrorText() + own.GetErrorText()).GetText());
    // When either node has no row, the direction stays false and the folder stays the one from the
    // record.
    if (peer.IsTableOpen() && own.IsTableOpen() && peer.GetRecCount() > 0 && own.GetRecCount() > 0) {
        peer.GoTop();
        own.GoTop();
        // True when the peer's level number is the smaller one: peer 1 and own 2 give true, equal
        // levels give false. The table loop in Unload chooses tables by it.
        m_direction = std::atoi(peer.GetFieldText(0).GetText()) < std::atoi(own.GetFieldText(0).GetText());
        // A folder in this node's own row overrides the record's. It is normalized because file
        // names are appended to it without adding a separator.
        const CString folder = TrimmedNodeText(own.GetFieldText(1));
        if (!folder.IsEmpty())
            m_folder = NormalizeNodeFolder(folder);
    }
    return true;
}

// Logs the error and leaves it for the peer as a ready node file. Its name fits the mask that
// Unload clears on success, so the next good unload removes it.
void CTRMKIOClient::ReportError(const CString& text)
{
    LogError((CString("Узел ") + m_record.ownCode + " => " + m_record.peerCode + ". " + text).GetText());
    const CTRMKPacket packet(kNodeErrorText, m_record.ownCode, text.GetLength(), text.GetText());
    packet.SaveAsNodeFile(m_record.peerCode, m_folder);
}

bool CTRMKIOClient::Unload()
{
    const CString& own = m_record.ownCode;
    const CString& peer = m_record.peerCode;
    const CString route = own + " => " + peer;
    CDateTime now;
    now.SetNow(false);
    const CString base = m_folder + own + "_" + peer + "_" + DateTimeToString(now.date, now.time, 9, 0);
    const CString work = base + ".data";
    CFile file;
    CRMKUnloadContext context;
    // Destroyed first: its thread uses the file and the context's stream.
    std::unique_ptr<CRMKBackgroundCompressor> background;
    const std::function<bool()> stopping = [this] { return Stopping(); };
    context.stopping = &stopping;
    context.database = m_database;
    context.output = &file;
    // Opens the array of tables. The matching ']' is added only after the last table, just before
    // the finishing flush.
    context.text += '[';

    bool ok = file.Open(work, CFile::modeCreate | CFile::modeReadWrite);
    if (!ok)
        context.error = "<unknown error while preparing data>";
    if (ok)
        LogMessage((CString("Выгрузка данных ") + route + ". Файл " + base).GetText());
    ok = ok && rmk_cln_checkTables(m_database, context.error);

    CDateTime start;
    CDateTime received;
    CDateTime end;
    if (ok) {
        // One row gives both dates: column 0 is where this unload starts, column 1 goes into the
        // packet header.
        const CString dates = CString("SELECT exchangedate_out AS startdate, exchangedate_in\t\tFROM "
                                      "exchangenodesinfo\t\t\t\tWHERE node = '") +
                              peer + "'";
        bool found = false;
        ok = QueryNodeDate(m_database, dates, 0, start, &found, context.error) &&
             QueryNodeDate(m_database, dates, 1, received, nullptr, context.error);
        // A missing row is an error, while a row with an empty date means a first exchange and
        // sends everything.
        if (ok && !found) {
            ok = false;
            context.error = CString("<no exchangenodesinfo row for node ") + peer + ">";
        }
        // Taken from the database server before any table is read, so edits made during the unload
        // fall after this date.
        ok = ok && QueryNodeDate(m_database, "SELECT GETDATE( ) AS enddate", 0, end, &found, context.error);
    }
    CTRMKPacket header(kNodeData, own, received, end, 0, nullptr);
    if (ok) {
        // Reserves the first 56 bytes with a data length of 0. The true length is known only after
        // compression, and the header is then written over this one.
        header.SetStatedDataLength(0);
        ok = header.WriteTo(file);
        if (!ok)
            context.error = "<unknown error while preparing data>";
    }
    if (ok) {
        if (BZ2_bzCompressInit(&context.compressor, kBlockSize, 0, kWorkFactor) != BZ_OK) {
            ok = false;
            context.error = "<no enough memory to compress data>";
        } else {
            // From here on the cleanup paths must end the stream; while the flag is false they
            // must not touch it.
            context.compressorOpen = true;
            // Rows are selected and written while the last slice compresses.
            background = std::make_unique<CRMKBackgroundCompressor>(context.compressor, context.compressorOpen, file);
            context.background = background.get();
        }
    }
    if (ok) {
        const bool first = IsFirstExchange(start);
        // Four-digit years: a two-digit year reads wrongly after 2049.
        const CString condition =
            CString(" WHERE ") + (first ? CString("1 = 1") : CString("edit_dat >= '") + NodeDateText(start) + "'");
        bool firstTable = true;
        for (const CRMKCatalogueEntry* e = kRMKCatalogue; *e->name && ok && !Stopping(); ++e) {
            // With dir1=1 and dir0=0 a table goes only when m_direction is true, with 0 and 1 only
            // when it is false. Equal flags, both 0 or both 1, send it either way.
            if (e->kind != 0 || !(e->dir1 == (m_direction ? 1 : 0) || e->dir0 == (m_direction ? 0 : 1)))
                continue;
            context.table = e->name;
            context.condition = condition;
            if (*e->condition)
                context.condition += CString(" AND ") + e->condition;
            context.all = first || e->forceAll;
            context.ware = e->goodsData != 0;
            // The comma depends on tables written, not on the catalogue position, so skipped
            // entries leave no stray commas.
            if (!firstTable)
                context.text += ',';
            firstTable = false;
            ok = UnloadTable(context, 0);
            if (ok)
                context.text += '}';
        }
    }
    if (!ok || Stopping()) {
        // The stream and the file are this thread's again.
        context.background = nullptr;
        background.reset();
    }
    // A stop leaves no file: the peer must not learn of data it never got.
    if (ok && Stopping()) {
        // A stop returns from here without ReportError, so the peer gets no error file either. If
        // an error came first, ok is false and the error branch below handles it.
        if (context.compressorOpen)
            BZ2_bzCompressEnd(&context.compressor);
        file.SetDeleteOnClose(true);
        file.Close();
        LogMessage((CString("Выгрузка данных ") + route + " прервана остановкой службы.").GetText());
        return false;
    }
    if (ok) {
        context.text += ']';
        ok = FlushUnloadText(context, true);
        // The background thread has to be gone before the file is measured and its header
        // rewritten by this thread.
        context.background = nullptr;
        background.reset();
    }
    if (ok) {
        const int32_t length = file.GetLength();
        // The length block counts only the data: a file of 10,056 bytes states 10,000, and WriteTo
        // adds the 56 back for the total field.
        header.SetStatedDataLength(length - kNodePacketBytes);
        ok = file.Seek(0, CFile::begin) == 0 && header.WriteTo(file);
        if (!ok)
            context.error = "<unknown error while preparing data>";
        if (ok)
            LogMessage((CString("Выгрузка данных ") + route + " завершена. Файл " + base + ", размер файла " +
                        IntToString(length))
                           .GetText());
    }
    if (!ok) {
        if (context.compressorOpen)
            BZ2_bzCompressEnd(&context.compressor);
        // An open work file is removed by closing it; if it could not be opened, any file of that
        // name is deleted directly.
        if (file.IsOpen()) {
            file.SetDeleteOnClose(true);
            file.Close();
        } else {
            DeleteFileWithRetry(work, false);
        }
        LogError((CString("Выгрузка данных ") + route + ". Ошибка " + context.error).GetText());
        ReportError(context.error);
        return false;
    }
    file.Close();
    // Clears the peer's earlier ready files before the rename: the mask does not match ".data",
    // but after the rename it would match the new file too.
    DeleteFileWithRetry(m_folder + own + "_" + peer + "_*.dex", true);
    if (!MoveFileWithRetry(work, base + ".dex"))
        return LogError(
            (CString("Выгрузка данных ") + route + ". Ошибка <unknown error while preparing data>").GetText());
    m_resultPath = base + ".dex";
    return true;
}
