/*
 * Answers requests for form resources, from a cache when it can and from the database when it
 * must. The typed Load methods fill a ResourceRequest and pass it to LoadResource, which looks in
 * the request's cache, runs one query on a miss, stores the result and lets Deliver copy it out;
 * hits take the same last step. Image entries keep set numbers only: the pixels stay in m_images,
 * and ExtractImage cuts a cell from there.
 */
#include "forms/formresources.h"

#include <cstring>
#include <new>

#include "core/cursor/datacursor.h"
#include "forms/formsquery.h"
#include "platform/kernel/winerror.h"

// LoadFont passes the literal 60 as its target length, so a structure of another size would be
// overrun or left partly unfilled.
static_assert(sizeof(LOGFONTA) == 60, "a font resource is a 60-byte LOGFONTA");

namespace {

// What the caches keep: the bytes of fonts and colours, the text of a text
// resource, the set number of image sets.
struct CachedResource {
    CBinary bytes;
    CString text;
    int32_t setNumber = -1;
};

// One query covers both the locale and its fallback. LoadResource reads the columns by position
// (data 0, locale 1, image type 2, width 3, height 4), so their order must stay.
CString ResourceQuery(int32_t type, const char* name, int32_t locale)
{
    CString sql = "SELECT ";
    sql += type == kResourceText ? "CAST( resource_data AS varchar( max ) ) AS resource_data" : "resource_data";
    sql += ", locale, imagetype, imagewidth, imageheight\t\t\tFROM resourcedepository\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
           "WHERE type = ";
    sql += IntToString(type);
    sql += " AND locale IN ( 0, ";
    sql += IntToString(locale);
    sql += " ) AND\t\t\tname = '";
    sql += SqlEscapeText(name);
    // For locale 1033 its own row sorts as 0 and the neutral row as 1, so the first row is the
    // better match.
    sql += "'\t\t\t\t\t\t\t\t\t\tORDER BY CASE WHEN locale = 0 THEN 1 ELSE 0 END";
    return sql;
}

bool Refuse(DWORD error)
{
    SetLastError(error);
    return false;
}

}  // namespace

// The fixed width keeps locale and name apart: locale 1 with "2x" gives "1     2x", locale 12 with
// "x" gives "12    x". LoadResource caps the locale at 99999, so five digits fit.
CString ResourceKey(int32_t locale, const char* name)
{
    CString key = locale == 0 ? CString("      ") : StrPadRight(IntToString(locale).GetText(), 6);
    key += name ? name : "";
    return key;
}

CFormResources::CFormResources(CDataSource* source, const char* branch, int32_t locale)
    : m_fonts(DeleteCachedValue<CachedResource>),
      m_colors(DeleteCachedValue<CachedResource>),
      m_texts(DeleteCachedValue<CachedResource>),
      m_imageCache(DeleteCachedValue<CachedResource>),
      m_source(source),
      m_branch(branch ? branch : ""),
      m_locale(locale)
{}

CFormResources::~CFormResources()
{
    m_fonts.RemoveAll();
    m_colors.RemoveAll();
    m_texts.RemoveAll();
    m_imageCache.RemoveAll();
}

// Sets and single images share a cache because both need only the set number. Deliver casts what
// it finds to CachedResource, so nothing else may be inserted through the returned pointer.
CTextKeyCache* CFormResources::GetCache(int32_t type)
{
    switch (type) {
    case kResourceFont: return &m_fonts;
    case kResourceColor: return &m_colors;
    case kResourceText: return &m_texts;
    case kResourceImageSet:
    case kResourceImage: return &m_imageCache;
    default: return nullptr;
    }
}

bool CFormResources::Deliver(const ResourceRequest& request, const void* cachedValue)
{
    const CachedResource& cached = *static_cast<const CachedResource*>(cachedValue);
    switch (request.type) {
    case kResourceText:
        if (request.target)
            *static_cast<CString*>(request.target) = cached.text;
        return true;
    case kResourceImage: return ExtractImage(cached.setNumber, request.image, static_cast<CBinary*>(request.target));
    case kResourceImageSet:
        if (request.target && request.length >= 4)
            std::memcpy(request.target, &cached.setNumber, 4);
        return true;
    default:
        if (request.target && request.length > 0) {
            // A stored value shorter than asked leaves the rest zero.
            std::memset(request.target, 0, static_cast<size_t>(request.length));
            const int n = cached.bytes.GetLength() < request.length ? cached.bytes.GetLength() : request.length;
            if (n > 0)
                std::memcpy(request.target, cached.bytes.GetData(), static_cast<size_t>(n));
        }
        return true;
    }
}

bool CFormResources::LoadResource(const ResourceRequest& request)
{
    if (!request.name || CString(request.name).IsBlank() || request.locale < 0 || request.locale > 99999 || !m_source ||
        !request.cache)
        return Refuse(ERROR_INVALID_PARAMETER);
    if (void* hit = request.cache->Find(ResourceKey(request.locale, request.name).GetText()))
        return Deliver(request, hit);
    if (void* hit = request.cache->Find(ResourceKey(0, request.name).GetText()))
        return Deliver(request, hit);

    CDataCursor rows;
    if (!FormsQuery(m_source, m_branch, ResourceQuery(request.type, request.name, request.locale).GetText(), &rows))
        return Refuse(ERROR_READ_FAULT);
    rows.Go(0);
    if (rows.IsEof())
        return Refuse(ERROR_FILE_NOT_FOUND);
    CachedResource* value = new (std::nothrow) CachedResource;
    if (!value)
        return Refuse(ERROR_OUTOFMEMORY);
    // The key takes the locale of the row found, not the one asked for. If 1033 falls back to the
    // neutral row, the entry goes under six blanks, where the second lookup above finds it next
    // time.
    const CString key = ResourceKey(rows.GetInt(1), request.name);
    switch (request.type) {
    case kResourceImageSet:
    case kResourceImage: {
        const CBinary bitmap = rows.GetBinary(0);
        const int32_t imageType = rows.GetInt(2);
        value->setNumber =
            m_images.FindOrAddNamedStrip(bitmap.GetData(), static_cast<size_t>(bitmap.GetLength()), request.name,
                                         imageType != 0 && imageType != 1, rows.GetInt(3), rows.GetInt(4));
        if (value->setNumber < 0) {
            delete value;
            return Refuse(ERROR_INVALID_DATA);
        }
        break;
    }
    case kResourceText: {
        CString text = rows.GetText(0);
        value->text = text;
        break;
    }
    default: {
        const CBinary bytes = rows.GetBinary(0);
        // The bytes are cut to the asked length before they are cached, so requests for one name
        // must agree on the length, as LoadFont and LoadColor do.
        const int n = request.length < bytes.GetLength() ? request.length : bytes.GetLength();
        value->bytes.Assign(bytes.GetData(), n > 0 ? n : 0);
        break;
    }
    }
    // On success the cache owns the value; on failure it still belongs to this method.
    if (!request.cache->Insert(key.GetText(), value)) {
        delete value;
        return Refuse(ERROR_OUTOFMEMORY);
    }
    return Deliver(request, value);
}

bool CFormResources::LoadFont(const char* name, LOGFONTA* font)
{
    ResourceRequest r{kResourceFont, name, m_locale, font, 60, &m_fonts, -1};
    return LoadResource(r);
}

bool CFormResources::LoadColor(const char* name, COLORREF* color)
{
    ResourceRequest r{kResourceColor, name, m_locale, color, 4, &m_colors, -1};
    return LoadResource(r);
}

bool CFormResources::LoadImageSet(const char* name, int32_t* setNumber)
{
    ResourceRequest r{kResourceImageSet, name, m_locale, setNumber, 4, &m_imageCache, -1};
    return LoadResource(r);
}

bool CFormResources::LoadText(const char* name, CString* text)
{
    ResourceRequest r{kResourceText, name, m_locale, text, 0, &m_texts, -1};
    return LoadResource(r);
}

// Once a set is cached, its other images need no query; each call cuts its image out of the strip
// anew.
bool CFormResources::LoadImage(const char* setName, int32_t image, CBinary* dib)
{
    ResourceRequest r{kResourceImage, setName, m_locale, dib, 0, &m_imageCache, image};
    return LoadResource(r);
}

bool CFormResources::ExtractImage(int32_t setNumber, int32_t image, CBinary* target)
{
    if (!target)
        return false;
    const int32_t index = m_images.FindStrip(setNumber);
    const CGImageStrip* strip = index >= 0 ? m_images.GetStrip(index) : nullptr;
    RECT cell{};
    // The pixel count is checked before rows are addressed. A missing or empty cell still answers
    // true, so a caller must look at the target's length to tell.
    if (!strip || !m_images.GetImageRect(image, &cell, index) || cell.right <= cell.left || cell.bottom <= cell.top ||
        strip->pixels.size() < static_cast<size_t>(strip->width) * static_cast<size_t>(strip->height)) {
        target->Clear();
        return true;
    }
    const int32_t w = cell.right - cell.left;
    const int32_t h = cell.bottom - cell.top;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biSizeImage = static_cast<DWORD>(w * h * 4);
    const int total = static_cast<int>(sizeof header) + w * h * 4;
    if (!target->Reserve(total)) {
        SetLastError(ERROR_OUTOFMEMORY);
        return false;
    }
    target->Assign(&header, sizeof header);
    // Rows bottom-up, as the strip keeps them.
    for (int32_t row = h - 1; row >= 0; --row) {
        // Cell coordinates count from the top, strip rows from the bottom. In a strip 32 high, a
        // cell at top 16 with height 16 starts with row 15, strip row 32 - 1 - 31 = 0, and ends
        // with row 0, strip row 15.
        const int32_t stripRow = strip->height - 1 - (cell.top + row);
        const uint32_t* from = strip->pixels.data() + static_cast<size_t>(stripRow) * strip->width + cell.left;
        target->Append(from, w * 4);
    }
    return true;
}

bool CFormResources::LoadBuiltinImageSet(int32_t resourceId, int32_t cellWidth, int32_t cellHeight)
{
    return m_images.LoadBitmapStrip(m_module, resourceId, cellWidth, cellHeight, 0, 0);
}

// False leaves the caller's text as it was; a null `name` only asks whether the set has one.
bool CFormResources::GetImageSetName(int32_t setNumber, CString* name) const
{
    const int32_t index = m_images.FindStrip(setNumber);
    const CGImageStrip* strip = index >= 0 ? m_images.GetStrip(index) : nullptr;
    if (!strip || strip->name.IsEmpty())
        return false;
    if (name)
        *name = strip->name;
    return true;
}
