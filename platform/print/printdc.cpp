// Printer DCs and the jobs on them.
#include "platform/print/printdc.h"

#include "platform/print/printers.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/winerror.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <cups/cups.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Keeps one Job per printer DC and carries it from StartDocA through pairs of StartPage and
// EndPage to EndDoc or AbortDoc. Drawing collects in two layers, a white raster and a vector text
// recording, which EndPage paints into a cairo document kept in a temporary file. EndDoc then
// renames that file to its target or sends it to the CUPS queue. The functions find the Job
// through a locked map keyed by the DC, and deleting the DC removes the entry. Lengths are device
// pixels at kDpi until Points turns them into cairo's 72 per inch.
constexpr int kDpi = 300;
// The unprintable band at each edge of a CUPS printer's page, in device
// pixels (about 4 mm); the PDF printer prints to the edge.
constexpr int kQueueMargin = 50;

// One printer DC's settings and the state of its current document. Close ends only the document,
// so the printer, devmode, raster and abort procedure remain for the next StartDocA on the same
// DC.
struct Job {
    print::PrinterEntry printer;
    DEVMODEA devmode{};
    int pageWidth = 0, pageHeight = 0;  // physical, device pixels
    // Both are zero for the PDF printer. The raster measures the page minus twice the offset in
    // each direction.
    int offsetX = 0, offsetY = 0;
    // Borrowed: the DC holds the only lasting reference, which is why Close and the destructor
    // leave it alone.
    cairo_surface_t* raster = nullptr;  // the printable area
    cairo_surface_t* text = nullptr;    // this page's text, vector
    cairo_surface_t* document = nullptr;
    std::string tempPath;    // the document while it is written
    std::string targetPath;  // where a finished file goes (empty: the queue)
    std::string docName;
    ABORTPROC abortProc = nullptr;
    bool information = false;  // an information context: no page, no job
    bool inDoc = false, inPage = false;
    int pages = 0;
    // A document written to a file makes its copies itself: each page
    // recorded (with its size in points) for the collated copies that
    // follow the first at the end.
    struct RecordedPage {
        // Owned by the `recorded` list once pushed there; Close destroys it.
        cairo_surface_t* surface;
        double width, height;
    };
    // Filled by EndPage only for collated multi-copy files, and replayed by EndDoc.
    std::vector<RecordedPage> recorded;

    ~Job() { Close(false); }
    // Ends the document; without `keep` its file is removed.
    void Close(bool keep)
    {
        // Each pointer is nulled once released, so a second Close, such as the one from the
        // destructor, finds nothing left to do.
        if (text) {
            cairo_surface_destroy(text);
            text = nullptr;
        }
        if (document) {
            // Finishing makes cairo write out and close its file, so it has to come before the
            // unlink below.
            cairo_surface_finish(document);
            cairo_surface_destroy(document);
            document = nullptr;
        }
        for (RecordedPage& page : recorded)
            cairo_surface_destroy(page.surface);
        recorded.clear();
        if (!keep && !tempPath.empty())
            unlink(tempPath.c_str());
        tempPath.clear();
        inDoc = inPage = false;
    }
};

// Guards the map alone, not the Jobs in it: callers go on using a Job after the lock is released.
std::mutex& JobsLock()
{
    static std::mutex m;
    return m;
}
std::map<HDC, std::unique_ptr<Job>>& Jobs()
{
    static std::map<HDC, std::unique_ptr<Job>> jobs;
    return jobs;
}

// The map holds unique_ptrs, so the returned pointer is unaffected by other DCs coming and going.
// It stays valid until ForgetJob removes this DC. Null means the DC is not a printer DC.
Job* JobOf(HDC dc)
{
    std::lock_guard<std::mutex> g(JobsLock());
    const auto it = Jobs().find(dc);
    return it == Jobs().end() ? nullptr : it->second.get();
}

void ForgetJob(HDC dc)
{
    // The job is moved out under the lock but destroyed after it is released, because its
    // destructor may finish a document and write to disk while other threads need the map.
    std::unique_ptr<Job> job;
    {
        std::lock_guard<std::mutex> g(JobsLock());
        const auto it = Jobs().find(dc);
        if (it == Jobs().end())
            return;
        job = std::move(it->second);
        Jobs().erase(it);
    }
    if (job) {
        // The DC lets go of the text layer before the job's destructor releases that surface.
        SetDCTextLayer(dc, nullptr);
        job.reset();
    }
}

// Kept per thread, so a job finishing on another thread does not change what LastPrintedFile
// answers here.
thread_local std::string t_lastFile;

// Makes one path component of a document name: "Report: 1/2." becomes "Report_ 1_2". A name with
// nothing left, such as "..", becomes "document".
std::string FileNamePart(const std::string& name)
{
    std::string out;
    // Reading bytes as unsigned keeps those of multi-byte UTF-8 characters above the 0x20 test; as
    // signed chars they would be negative and turn into underscores.
    for (unsigned char c : name)
        out += (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                c == '>' || c == '|')
                   ? '_'
                   : static_cast<char>(c);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    // A leading dot would make the file hidden.
    while (!out.empty() && out.front() == '.')
        out.erase(0, 1);
    return out.empty() ? std::string("document") : out;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A fresh file beside `target` (same folder, so the final rename stays on
// one file system); empty on failure with errno set.
std::string TempBeside(const std::string& target)
{
    std::string pattern;
    if (target.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/print-XXXXXX";
    } else {
        pattern = target + ".XXXXXX";
    }
    // mkstemp writes the chosen name over the X characters, so it needs a writable, NUL-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0)
        return {};
    // Only the name is needed, since cairo opens the file again by path. The file already exists,
    // which keeps the name taken.
    close(fd);
    return std::string(buf.data());
}

DWORD ErrorFromErrno(int e)
{
    switch (e) {
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_OPEN_FAILED;
    }
}

// An A4 page 2480 pixels wide gives 2480 * 72 / 300 = 595.2 points.
double Points(int pixels)
{
    return pixels * 72.0 / kDpi;
}

// The queue still takes jobs; false when it is gone or cupsd does not answer.
bool QueueThere(const std::string& name)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

// White is what InkBounds takes for "nothing drawn", so the two must agree on the colour.
void ClearRaster(cairo_surface_t* raster)
{
    cairo_t* cr = cairo_create(raster);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// The smallest rectangle holding every pixel that is not white; false for
// a blank page.
bool InkBounds(cairo_surface_t* raster, int* x0, int* y0, int* x1, int* y1)
{
    // Drawing that cairo still holds back must reach the pixels before they are read directly.
    cairo_surface_flush(raster);
    const unsigned char* data = cairo_image_surface_get_data(raster);
    const int stride = cairo_image_surface_get_stride(raster);
    const int w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
    // The bounds start inside out, so the first inked row replaces all of them, and a `right`
    // still at -1 afterwards means a blank page. The results are half-open: a single dark pixel at
    // (10, 20) gives 10, 20, 11, 21.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the stride in bytes, which may exceed the width. The mask below
        // drops the top byte, which RGB24 leaves undefined.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return false;
    *x0 = left;
    *y0 = top;
    *x1 = right + 1;
    *y1 = bottom + 1;
    return true;
}

void DeleteHook(HDC dc)
{
    ForgetJob(dc);
}

}  // namespace

std::string PdfPrinterFolder()
{
    // A variable that is set but empty counts as unset, here and for HOME.
    if (const char* dir = std::getenv("TAVRO_PDF_FOLDER"); dir && *dir)
        return dir;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/PDF";
}

std::string LastPrintedFile()
{
    return t_lastFile;
}

namespace {

// A printer DC, or with `information` an information context on a surface
// of one pixel.
HDC CreatePrinterDC(const char* device, const DEVMODEA* devmode, bool information)
{
    // Until the job enters the map at the end, this unique_ptr frees it on each early return.
    auto job = std::make_unique<Job>();
    job->information = information;
    if (!device || !print::FindPrinter(device, &job->printer)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // The printer's defaults come first, so fields the caller's DEVMODE does not mark still have
    // usable values.
    job->devmode = print::DefaultDevMode(job->printer);
    if (devmode)
        print::MergeDevMode(&job->devmode, *devmode, &job->printer);
    int w10 = 0, h10 = 0;
    print::PageSizeOf(job->devmode, &w10, &h10);
    // Tenths of a millimetre to pixels, with 254 tenths to the inch and rounding to nearest: A4 at
    // 2100 x 2970 becomes 2480 x 3508.
    job->pageWidth = static_cast<int>(w10 * kDpi / 254.0 + 0.5);
    job->pageHeight = static_cast<int>(h10 * kDpi / 254.0 + 0.5);
    if (job->printer.kind == print::PrinterKind::Cups)
        job->offsetX = job->offsetY = kQueueMargin;
    // An information context gets one pixel here but still reports the full page size through
    // SetDCPrinterGeometry below. For A4 on a CUPS queue the real raster is 2380 x 3408.
    job->raster = information ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)
                              : cairo_image_surface_create(CAIRO_FORMAT_RGB24, job->pageWidth - 2 * job->offsetX,
                                                           job->pageHeight - 2 * job->offsetY);
    // cairo reports failure through the status of a surface object rather than a null pointer, so
    // the status has to be checked.
    if (cairo_surface_status(job->raster) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(job->raster);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ClearRaster(job->raster);
    HDC dc = CreateSurfaceDC(job->raster, 0, 0, nullptr);
    cairo_surface_destroy(job->raster);  // the DC holds it
    if (!dc) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SetDCResolution(dc, kDpi, kDpi);
    SetDCPrinterGeometry(dc, job->pageWidth, job->pageHeight, job->offsetX, job->offsetY);
    // Ties the job's life to the DC: deleting the DC runs ForgetJob, which also discards a
    // document still open.
    SetDCDeleteHook(dc, DeleteHook);
    std::lock_guard<std::mutex> g(JobsLock());
    Jobs()[dc] = std::move(job);
    return dc;
}

}  // namespace

HDC CreateDCA(const char*, const char* device, const char*, const DEVMODEA* devmode)
{
    return CreatePrinterDC(device, devmode, false);
}

HDC CreateICA(const char*, const char* device, const char*, const DEVMODEA* devmode)
{
    return CreatePrinterDC(device, devmode, true);
}

HDC ResetDCA(HDC dc, const DEVMODEA* devmode)
{
    Job* job = JobOf(dc);
    if (!job || !devmode || job->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Merged into a copy, so a failed allocation below leaves the job's settings and raster as
    // they were.
    DEVMODEA merged = job->devmode;
    print::MergeDevMode(&merged, *devmode, &job->printer);
    int w10 = 0, h10 = 0;
    print::PageSizeOf(merged, &w10, &h10);
    const int width = static_cast<int>(w10 * kDpi / 254.0 + 0.5);
    const int height = static_cast<int>(h10 * kDpi / 254.0 + 0.5);
    // With the size unchanged, for instance when only the copies differ, the present raster is
    // kept.
    if (width != job->pageWidth || height != job->pageHeight) {
        cairo_surface_t* raster =
            job->information
                ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)
                : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width - 2 * job->offsetX, height - 2 * job->offsetY);
        if (cairo_surface_status(raster) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(raster);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        ClearRaster(raster);
        // The DC takes the new raster before the job's borrowed pointer moves to it, so the two
        // end up naming the same surface.
        SetDCSurface(dc, raster);
        cairo_surface_destroy(raster);  // the DC holds it
        job->raster = raster;
        job->pageWidth = width;
        job->pageHeight = height;
        SetDCPrinterGeometry(dc, width, height, job->offsetX, job->offsetY);
        // The document's next page takes the new size.
        if (job->document) {
            // cairo applies a new size to the current page and wants it before anything is drawn
            // there, which holds because an open page was refused above.
            if (cairo_surface_get_type(job->document) == CAIRO_SURFACE_TYPE_PDF)
                cairo_pdf_surface_set_size(job->document, Points(width), Points(height));
            else
                cairo_ps_surface_set_size(job->document, Points(width), Points(height));
        }
    }
    job->devmode = merged;
    return dc;
}

int SetAbortProc(HDC dc, ABORTPROC proc)
{
    Job* job = JobOf(dc);
    if (!job)
        return SP_ERROR;
    // Stays set across documents until replaced; a null procedure means EndPage asks nobody.
    job->abortProc = proc;
    return 1;
}

// Settles the destination, opens a temporary file and creates the cairo document over it. `inDoc`
// is set only once all of that has worked, so after a failure the DC can start another document.
int StartDocA(HDC dc, const DOCINFOA* info)
{
    Job* job = JobOf(dc);
    if (!job || !info) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    if (job->inDoc || job->information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // The UTF-8 name serves as the PDF title, the PDF printer's file name and the CUPS job title.
    job->docName = Cp1251ToUtf8(info->lpszDocName ? info->lpszDocName : "");
    const bool toFile = info->lpszOutput && *info->lpszOutput;
    const bool pdf = job->printer.kind == print::PrinterKind::Pdf;
    job->targetPath.clear();
    if (toFile) {
        job->targetPath = PathToNative(info->lpszOutput);
    } else if (pdf) {
        const std::string folder = PdfPrinterFolder();
        // The result is not looked at: the folder usually exists already, and if it could not be
        // made TempBeside fails and reports the error.
        mkdir(folder.c_str(), 0755);
        const std::string base = folder + "/" + FileNamePart(job->docName);
        std::string path = base + ".pdf";
        // If "Report.pdf" exists, "Report (2).pdf" is tried next, then "Report (3).pdf".
        for (int n = 2; Exists(path) && n < 10000; ++n)
            path = base + " (" + std::to_string(n) + ").pdf";
        job->targetPath = path;
    } else if (!QueueThere(job->printer.name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return SP_ERROR;
    }
    // An empty target, meaning a queue job, puts the file in the temporary folder.
    job->tempPath = TempBeside(job->targetPath);
    if (job->tempPath.empty()) {
        SetLastError(ErrorFromErrno(errno));
        return SP_ERROR;
    }
    const double w = Points(job->pageWidth), h = Points(job->pageHeight);
    // A CUPS printer printed to a file gets PostScript, as a printer's own
    // language; everything else is PDF.
    if (toFile && !pdf)
        job->document = cairo_ps_surface_create(job->tempPath.c_str(), w, h);
    else
        job->document = cairo_pdf_surface_create(job->tempPath.c_str(), w, h);
    if (cairo_surface_status(job->document) != CAIRO_STATUS_SUCCESS) {
        // Also removes the temporary file that TempBeside has already created.
        job->Close(false);
        SetLastError(ERROR_OPEN_FAILED);
        return SP_ERROR;
    }
    if (cairo_surface_get_type(job->document) == CAIRO_SURFACE_TYPE_PDF && !job->docName.empty())
        cairo_pdf_surface_set_metadata(job->document, CAIRO_PDF_METADATA_TITLE, job->docName.c_str());
    job->inDoc = true;
    job->pages = 0;
    static int jobId = 0;
    // A process-wide counter starting at 1, so the id cannot be taken for SP_ERROR at the start.
    // It is not the job number CUPS assigns.
    return ++jobId;
}

int StartPage(HDC dc)
{
    Job* job = JobOf(dc);
    if (!job || !job->inDoc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // The raster is reused from page to page, so the previous page's ink has to be wiped.
    ClearRaster(job->raster);
    if (job->text)
        cairo_surface_destroy(job->text);
    // The text layer covers the printable area, as the raster does. It is
    // bounded: cairo 1.16 leaks 384 bytes a page when an unbounded
    // recording surface is painted into a PDF page (a C program doing just
    // that shows it); a bounded one is freed.
    const cairo_rectangle_t area{0, 0, static_cast<double>(job->pageWidth - 2 * job->offsetX),
                                 static_cast<double>(job->pageHeight - 2 * job->offsetY)};
    // Alpha content leaves the layer transparent between glyphs, so painting it over the raster
    // image does not cover the image.
    job->text = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &area);
    SetDCTextLayer(dc, job->text);
    job->inPage = true;
    return 1;
}

namespace {

// How many copies a job writes into its file itself (a queue makes a
// queue's copies).
int FileCopies(const Job& job)
{
    // An empty target means a queue job. Zero or negative copies also count as one.
    if (job.targetPath.empty() || job.devmode.dmCopies <= 1)
        return 1;
    return std::min<int>(job.devmode.dmCopies, 999);
}

// The page's ink and text onto a surface in points.
void PaintPage(Job* job, cairo_surface_t* target)
{
    cairo_t* cr = cairo_create(target);
    // After this scale, coordinates are device pixels, so the offsets below are given in pixels:
    // 50 pixels move the page by 12 points.
    cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
    cairo_translate(cr, job->offsetX, job->offsetY);
    int x0, y0, x1, y1;
    if (InkBounds(job->raster, &x0, &y0, &x1, &y1)) {
        // Only the inked part of the page goes in as an image.
        cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0);
        cairo_t* pc = cairo_create(part);
        // The shift by (-x0, -y0) puts the first inked column and row at the corner of `part`;
        // painting it at (x0, y0) below restores its place on the page.
        cairo_set_source_surface(pc, job->raster, -x0, -y0);
        cairo_paint(pc);
        cairo_destroy(pc);
        cairo_set_source_surface(cr, part, x0, y0);
        cairo_paint(cr);
        cairo_surface_destroy(part);
    }
    // Text goes on after the image, because the opaque image would otherwise hide glyphs beneath
    // it.
    if (job->text) {
        cairo_set_source_surface(cr, job->text, 0, 0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
}

// A recorded page onto the document as its next page.
void ShowRecordedPage(Job* job, const Job::RecordedPage& page)
{
    // Set for each page, since ResetDCA may have changed the paper between recorded pages.
    if (cairo_surface_get_type(job->document) == CAIRO_SURFACE_TYPE_PDF)
        cairo_pdf_surface_set_size(job->document, page.width, page.height);
    else
        cairo_ps_surface_set_size(job->document, page.width, page.height);
    cairo_t* cr = cairo_create(job->document);
    cairo_set_source_surface(cr, page.surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_show_page(job->document);
}

}  // namespace

int EndPage(HDC dc)
{
    Job* job = JobOf(dc);
    if (!job || !job->inDoc || !job->inPage) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // Detached first, so nothing more is recorded into the layer while it is painted and then
    // released.
    SetDCTextLayer(dc, nullptr);
    const int copies = FileCopies(*job);
    if (copies == 1) {
        PaintPage(job, job->document);
        cairo_surface_show_page(job->document);
    } else {
        // Several copies are painted once into a recording and replayed from it, which keeps the
        // content vector.
        Job::RecordedPage recorded{nullptr, Points(job->pageWidth), Points(job->pageHeight)};
        const cairo_rectangle_t area{0, 0, recorded.width, recorded.height};
        recorded.surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &area);
        PaintPage(job, recorded.surface);
        // Uncollated: the copies of a page follow each other; collated: the
        // further copies of the whole document come at its end.
        const bool collate = job->devmode.dmCollate == DMCOLLATE_TRUE;
        // With 3 copies of pages A and B, uncollated output is A A A B B B from here. Collated
        // output is A B from here, and EndDoc adds A B A B.
        for (int i = 0; i < (collate ? 1 : copies); ++i)
            ShowRecordedPage(job, recorded);
        // The list takes over the surface here; in the other branch it is finished with and
        // released at once.
        if (collate)
            job->recorded.push_back(recorded);
        else
            cairo_surface_destroy(recorded.surface);
    }
    if (job->text) {
        cairo_surface_destroy(job->text);
        job->text = nullptr;
    }
    // The page is closed before the checks below, so after an error or a stop the document is
    // still open, but between pages, and the caller can end it with AbortDoc.
    job->inPage = false;
    ++job->pages;
    // A cairo surface keeps its first error, so a failed write on an earlier page shows here too.
    if (cairo_surface_status(job->document) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_WRITE_FAULT);
        return SP_ERROR;
    }
    if (job->abortProc && !job->abortProc(dc, 0)) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_APPABORT;
    }
    // Only jobs bound for a queue depend on it; a CUPS printer printing to a file skips the
    // question.
    if (job->printer.kind == print::PrinterKind::Cups && job->targetPath.empty() && !QueueThere(job->printer.name)) {
        SetLastError(ERROR_PRINTER_NOT_FOUND);
        return SP_ERROR;
    }
    return 1;
}

int EndDoc(HDC dc)
{
    Job* job = JobOf(dc);
    if (!job || !job->inDoc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // A page left open is laid into the document rather than lost.
    if (job->inPage)
        EndPage(dc);
    // The further collated copies of a document written to a file.
    for (int copy = 1; copy < FileCopies(*job); ++copy)
        for (const Job::RecordedPage& page : job->recorded)
            ShowRecordedPage(job, page);
    // The end of the document is written only now, so a full disk may first show in the status,
    // which must be read before the surface is destroyed.
    cairo_surface_finish(job->document);
    const bool written = cairo_surface_status(job->document) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(job->document);
    // Nulled so that Close does not finish and destroy the surface a second time.
    job->document = nullptr;
    if (!written) {
        job->Close(false);
        SetLastError(ERROR_WRITE_FAULT);
        return SP_ERROR;
    }
    t_lastFile.clear();
    if (!job->targetPath.empty()) {
        // The temporary file lies in the target's folder, so the rename puts the complete document
        // in place in one step, replacing any file of that name.
        if (rename(job->tempPath.c_str(), job->targetPath.c_str()) != 0) {
            // Saved first, because the unlink in Close may change errno.
            const int e = errno;
            job->Close(false);
            SetLastError(ErrorFromErrno(e));
            return SP_ERROR;
        }
        // mkstemp creates files readable by their owner only; this gives the delivered file
        // ordinary permissions.
        chmod(job->targetPath.c_str(), 0644);
        t_lastFile = job->targetPath;
        job->tempPath.clear();
        job->Close(true);
        return 1;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    const DEVMODEA& dm = job->devmode;
    // For a queue the document holds each page once, and these options ask CUPS to make and order
    // the copies.
    if (dm.dmCopies > 1) {
        count = cupsAddOption("copies", std::to_string(dm.dmCopies).c_str(), count, &options);
        count =
            cupsAddOption("multiple-document-handling",
                          dm.dmCollate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                          count, &options);
    }
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, job->printer.name.c_str(), job->tempPath.c_str(),
                                  job->docName.empty() ? "document" : job->docName.c_str(), count, options);
    cupsFreeOptions(count, options);
    // The spool file is removed whether or not CUPS accepted the job; `id` is 0 when it did not.
    job->Close(false);
    if (id == 0) {
        SetLastError(ERROR_PRINTER_NOT_FOUND);
        return SP_ERROR;
    }
    return 1;
}

// Works inside a page or between pages. The temporary file is removed and the DC remains ready for
// another StartDocA.
int AbortDoc(HDC dc)
{
    Job* job = JobOf(dc);
    if (!job || !job->inDoc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    SetDCTextLayer(dc, nullptr);
    job->Close(false);
    return 1;
}
