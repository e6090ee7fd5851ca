// The papers of a printer: a CUPS queue's media as its scheduler reports
// them (the sizes of its PPD, or what the printer itself says), else the
// built-in table.
#include "platform/print/papers.h"
#include "platform/print/printers.h"

#include <cups/cups.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace print {

namespace {

std::vector<PrinterPaper> BuiltInPapers()
{
    std::vector<PrinterPaper> out;
    for (const Paper& p : Papers())
        out.push_back({p.code, p.name, p.width, p.height});
    return out;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// One media name of the queue as a paper; false for a name that is no
// single size (the bounds of a custom size range) or one already taken.
bool AddMedia(const char* media, int* nextUser, std::vector<PrinterPaper>* out)
{
    if (!media || StartsWith(media, "custom_min_") || StartsWith(media, "custom_max_"))
        return false;
    pwg_media_t* pwg = pwgMediaForPWG(media);
    if (!pwg || pwg->width <= 0 || pwg->length <= 0)
        return false;
    // PWG sizes are hundredths of a millimetre.
    const int width = (pwg->width + 5) / 10, height = (pwg->length + 5) / 10;
    if (width > SHRT_MAX || height > SHRT_MAX)
        return false;  // beyond what a DEVMODE holds
    const Paper* standard = PaperByPwg(media);
    if (!standard)
        standard = PaperBySize(width, height);
    if (standard) {
        if (FindPaper(*out, standard->code))
            return false;
        out->push_back({standard->code, standard->name, standard->width, standard->height});
        return true;
    }
    for (const PrinterPaper& p : *out)
        if (p.width == width && p.height == height)
            return false;
    std::string name = pwg->ppd ? pwg->ppd : "";
    name.resize(std::min<size_t>(name.size(), 63));
    out->push_back({static_cast<short>((*nextUser)++), name, width, height});
    return true;
}

std::vector<PrinterPaper> QueueMedia(const std::string& queue)
{
    std::vector<PrinterPaper> out;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (!dest)
        return out;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* media = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media")) {
            int nextUser = DMPAPER_USER;
            for (int i = 0; i < ippGetCount(media); ++i)
                AddMedia(ippGetString(media, i, nullptr), &nextUser, &out);
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return out;
}

}  // namespace

std::vector<PrinterPaper> PrinterPapers(const PrinterEntry& printer)
{
    if (printer.kind == PrinterKind::Cups) {
        std::vector<PrinterPaper> media = QueueMedia(printer.name);
        if (!media.empty())
            return media;
    }
    return BuiltInPapers();
}

const PrinterPaper* FindPaper(const std::vector<PrinterPaper>& papers, int code)
{
    for (const PrinterPaper& p : papers)
        if (p.code == code)
            return &p;
    return nullptr;
}

void SetDevModePaper(DEVMODEA* devmode, int code, const char* name, int width, int height)
{
    devmode->dmPaperSize = static_cast<short>(code);
    devmode->dmPaperWidth = static_cast<short>(width);
    devmode->dmPaperLength = static_cast<short>(height);
    devmode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    std::memset(devmode->dmFormName, 0, sizeof devmode->dmFormName);
    std::strncpy(reinterpret_cast<char*>(devmode->dmFormName), name ? name : "", CCHFORMNAME - 1);
}

}  // namespace print
