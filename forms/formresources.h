// CFormResources: fonts, colours, image sets, texts and single images of
// forms (table resourcedepository), read for the user's locale with the
// language-neutral row (locale 0) as the fallback, and cached. Image sets
// go into the resources' image list, one strip per name. Failures answer
// false and set the thread's last error: 87 a refused request, 30 a failed
// query, 2 no row, 14 no memory.
#pragma once

#include <cstdint>

#include "core/base/binary.h"
#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/textcache.h"
#include "platform/gdi/wingdi.h"
#include "ui/framework/imagelist.h"

class CDataSource;

enum : int32_t {
    kResourceFont = 1,      // 60 bytes, a LOGFONTA
    kResourceColor = 2,     // 4 bytes, a COLORREF
    kResourceImageSet = 3,  // the set's number in the image list
    kResourceText = 4,      // text
    kResourceImage = 5,     // one image of a set, as a packed DIB
};

struct ResourceRequest {
    int32_t type = 0;
    const char* name = nullptr;
    int32_t locale = 0;
    void* target = nullptr;  // bytes, a CString (texts) or a CBinary (images)
    int32_t length = 0;      // 60 fonts, 4 colours and sets, 0 otherwise
    CTextKeyCache* cache = nullptr;
    int32_t image = -1;  // the image of a set (type 5)
};

class CFormResources : public CObject {
public:
    CFormResources(CDataSource* source, const char* branch, int32_t locale);
    ~CFormResources() override;
    CFormResources(const CFormResources&) = delete;
    CFormResources& operator=(const CFormResources&) = delete;

    bool LoadResource(const ResourceRequest& request);

    // The typed entries, for the resources' locale.
    bool LoadFont(const char* name, LOGFONTA* font);
    bool LoadColor(const char* name, COLORREF* color);
    bool LoadImageSet(const char* name, int32_t* setNumber);
    bool LoadText(const char* name, CString* text);
    bool LoadImage(const char* setName, int32_t image, CBinary* dib);

    // One image of a set as a packed DIB (a 40-byte header, 32-bit rows
    // bottom-up); an image the set does not have empties the target.
    bool ExtractImage(int32_t setNumber, int32_t image, CBinary* target);
    // A bitmap strip of the module as a set of its own.
    bool LoadBuiltinImageSet(int32_t resourceId, int32_t cellWidth, int32_t cellHeight);
    bool GetImageSetName(int32_t setNumber, CString* name) const;

    void SetModuleHandle(void* module) { m_module = module; }
    int32_t GetLocale() const { return m_locale; }
    CGImageList& GetImageList() { return m_images; }
    // The cache of a resource type; null for other types.
    CTextKeyCache* GetCache(int32_t type);

private:
    bool Deliver(const ResourceRequest& request, const void* cached);

    CTextKeyCache m_fonts;
    CTextKeyCache m_colors;
    CTextKeyCache m_texts;
    CTextKeyCache m_imageCache;
    CGImageList m_images;
    CDataSource* m_source = nullptr;
    CString m_branch;
    void* m_module = nullptr;
    int32_t m_locale = 0;
};

// The cache key of a resource: the locale left-aligned in six characters
// (six blanks for 0), then the name.
CString ResourceKey(int32_t locale, const char* name);

// A colour expression of a description: a number (hexadecimal after X or
// 0X), RGB(r,g,b), CMYK(c,m,y,k), HSL/HLS/HSI(h,s,v), or a colour resource
// name optionally followed by a comma and a value subtracted per channel.
COLORREF ParseColorExpression(const char* text, CFormResources* resources, int32_t locale);
