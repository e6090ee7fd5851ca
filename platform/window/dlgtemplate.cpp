// Dialog templates in memory: the builder, the reader and the program's
// table of dialog resources.
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/winerror.h"
#include "platform/window/dlgparse.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

namespace {

// Pairs a class ordinal with its class name. AddItem searches the table by name and
// ParseDialogTemplate by ordinal, so one entry serves both directions; a class missing here is
// written as text, and its ordinal is refused when read.
struct StandardOrdinal {
    WORD atom;
    const char* name;
};
constexpr StandardOrdinal kOrdinals[] = {{0x80, "BUTTON"},  {0x81, "EDIT"},      {0x82, "STATIC"},
                                         {0x83, "LISTBOX"}, {0x84, "SCROLLBAR"}, {0x85, "COMBOBOX"}};

// Low byte first. ReadWord copies the two bytes straight into a WORD, so both sides agree on a
// little-endian machine.
void PutWord(std::vector<BYTE>& b, WORD w)
{
    b.push_back(static_cast<BYTE>(w & 0xFF));
    b.push_back(static_cast<BYTE>(w >> 8));
}
// The low word goes first, so 0x12345678 is stored as 78 56 34 12.
void PutDword(std::vector<BYTE>& b, DWORD d)
{
    PutWord(b, static_cast<WORD>(d & 0xFFFF));
    PutWord(b, static_cast<WORD>(d >> 16));
}
// The cast keeps the bit pattern: -1 is stored as 0xFFFF, and ReadShort turns it back into -1.
void PutShort(std::vector<BYTE>& b, short s)
{
    PutWord(b, static_cast<WORD>(s));
}
// Pads with zeros to a multiple of four counted from the start of the buffer, not from a memory
// address. AlignedDword counts the same way, so writer and reader skip the same padding.
void AlignDword(std::vector<BYTE>& b)
{
    while (b.size() % 4)
        b.push_back(0);
}
// A code page 1251 text as NUL-terminated UTF-16 (null: an empty text).
void PutText(std::vector<BYTE>& b, const char* text)
{
    if (text && *text) {
        const int n = static_cast<int>(std::strlen(text));
        std::vector<WCHAR> wide(static_cast<size_t>(n) + 1);
        // The length is passed without the NUL, so the result holds characters only and the
        // terminator is written separately below.
        const int got = MultiByteToWideChar(1251, 0, text, n, wide.data(), n + 1);
        for (int i = 0; i < got; ++i)
            PutWord(b, static_cast<WORD>(wide[static_cast<size_t>(i)]));
    }
    PutWord(b, 0);
}

// Reads through memcpy because a field may stand at an address unsuited to a direct WORD access.
// The cursor moves past the value, so the order of the Read calls is the layout itself; no end is
// checked, and the caller must supply a complete template.
WORD ReadWord(const BYTE*& p)
{
    WORD w;
    std::memcpy(&w, p, sizeof w);
    p += sizeof w;
    return w;
}
DWORD ReadDword(const BYTE*& p)
{
    DWORD d;
    std::memcpy(&d, p, sizeof d);
    p += sizeof d;
    return d;
}
short ReadShort(const BYTE*& p)
{
    return static_cast<short>(ReadWord(p));
}
// A NUL-terminated UTF-16 text as code page 1251.
std::string ReadText(const BYTE*& p)
{
    std::vector<WCHAR> wide;
    for (WORD w; (w = ReadWord(p)) != 0;)
        wide.push_back(static_cast<WCHAR>(w));
    // An empty text still consumed its terminator, so the cursor already stands on the next field.
    if (wide.empty())
        return {};
    // Code page 1251 needs one byte per character, so twice the count is ample; the string is cut
    // to the real length afterwards. Characters the code page lacks become '?'.
    std::string out(wide.size() * 2, '\0');
    const int n = WideCharToMultiByte(1251, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                      static_cast<int>(out.size()), "?", nullptr);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}
// A name field: 0 (none), 0xFFFF and an ordinal, or a text.
void ReadName(const BYTE*& p, WORD* ordinal, std::string* text)
{
    WORD first;
    // Only peeks: when the field is a text, this word is its first character and ReadText must see
    // it again. Just one of the two outputs is written, or neither for an empty field, so the
    // caller sets defaults beforehand.
    std::memcpy(&first, p, sizeof first);
    if (first == 0) {
        p += 2;
    } else if (first == 0xFFFF) {
        p += 2;
        *ordinal = ReadWord(p);
    } else {
        *text = ReadText(p);
    }
}
const BYTE* AlignedDword(const BYTE* base, const BYTE* p)
{
    const size_t off = static_cast<size_t>(p - base);
    // Rounds the offset up to a multiple of four: 30 becomes 32, and 32 stays 32.
    return base + ((off + 3) & ~static_cast<size_t>(3));
}

// An HRSRC is a pointer to one of these entries.
struct Resource {
    std::vector<BYTE> bytes;
};
// Held around every use of Table(). As a static inside a function, the mutex is created on first
// use, so resources may be registered during static initialization.
std::mutex& TableLock()
{
    static std::mutex m;
    return m;
}
// Keyed by type and name: integer ids as "#id"; texts upper-cased (names
// compare without case).
std::map<std::string, Resource>& Table()
{
    static std::map<std::string, Resource> t;
    return t;
}
std::string NameKey(LPCSTR name)
{
    // Must come first: an integer id is a number in pointer form and cannot be read as a string.
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    std::string key(name);
    // A text such as "#101" gives the same key as the integer id 101.
    if (key.size() > 1 && key[0] == '#')
        return key;
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}
// Only the program's own resource types are kept.
bool KnownType(LPCSTR type)
{
    // Compares pointer values, so a type given as the text "#5" is not recognized as RT_DIALOG.
    return type == RT_DIALOG || type == RT_BITMAP || type == RT_CURSOR;
}
// Dialog 101 gets the key "#5:#101", so a dialog and a bitmap may share one id.
std::string KeyOf(LPCSTR type, LPCSTR name)
{
    return NameKey(type) + ":" + NameKey(name);
}
// A module's own resources carry its handle in front of the key.
std::string KeyOf(HMODULE module, LPCSTR type, LPCSTR name)
{
    if (!module)
        return KeyOf(type, name);
    return "@" + std::to_string(reinterpret_cast<uintptr_t>(module)) + ":" + KeyOf(type, name);
}

}  // namespace

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                             const char* caption, const char* fontName, WORD pointSize,
                                             const char* className)
{
    // The reader expects a point size and font name exactly when this bit is set, so the bit
    // follows fontName whatever the caller passed.
    if (fontName)
        style |= DS_SETFONT;
    else
        style &= ~DS_SETFONT;
    PutDword(m_bytes, style);
    PutDword(m_bytes, exStyle);
    PutWord(m_bytes, 0);  // the item count, counted by AddItem
    PutShort(m_bytes, x);
    PutShort(m_bytes, y);
    PutShort(m_bytes, cx);
    PutShort(m_bytes, cy);
    PutWord(m_bytes, 0);  // no menu
    PutText(m_bytes, className);
    PutText(m_bytes, caption);
    if (fontName) {
        PutWord(m_bytes, pointSize);
        PutText(m_bytes, fontName);
    }
}

// Appends one item and raises the count in the header. The buffer may move as it grows, so a
// pointer taken from Get() earlier must be fetched again.
void DialogTemplateBuilder::AddItem(DWORD style, short x, short y, short cx, short cy, WORD id, const char* className,
                                    const char* text, DWORD exStyle)
{
    AlignDword(m_bytes);
    PutDword(m_bytes, style | WS_CHILD | WS_VISIBLE);
    PutDword(m_bytes, exStyle);
    PutShort(m_bytes, x);
    PutShort(m_bytes, y);
    PutShort(m_bytes, cx);
    PutShort(m_bytes, cy);
    PutWord(m_bytes, id);
    const StandardOrdinal* ordinal = nullptr;
    for (const auto& o : kOrdinals)
        if (className && strcasecmp(className, o.name) == 0)
            ordinal = &o;
    // 0xFFFF marks an ordinal: "button" in any case becomes 0xFFFF, 0x0080.
    if (ordinal) {
        PutWord(m_bytes, 0xFFFF);
        PutWord(m_bytes, ordinal->atom);
    } else {
        PutText(m_bytes, className);
    }
    PutText(m_bytes, text);
    PutWord(m_bytes, 0);  // no creation data
    // The count stands at offset 8, after the two DWORDs of style and extended style.
    WORD count;
    std::memcpy(&count, m_bytes.data() + 8, sizeof count);
    ++count;
    std::memcpy(m_bytes.data() + 8, &count, sizeof count);
}

namespace winsys {

// Walks the template once with a single cursor, each field starting where the last one ended. On a
// false return the output may be partly filled.
bool ParseDialogTemplate(const DLGTEMPLATE* tmpl, DialogDesc* out)
{
    if (!tmpl || !out)
        return false;
    const BYTE* base = reinterpret_cast<const BYTE*>(tmpl);
    const BYTE* p = base;
    *out = DialogDesc{};
    WORD version, signature;
    std::memcpy(&version, p, 2);
    std::memcpy(&signature, p + 2, 2);
    // An extended template opens with the words 1 and 0xFFFF, where a plain one has its style.
    const bool extended = version == 1 && signature == 0xFFFF;
    if (extended) {
        // The extended header puts a help id next and then the extended style before the style,
        // the reverse of the plain order.
        p += 4;
        ReadDword(p);  // help id
        out->exStyle = ReadDword(p);
        out->style = ReadDword(p);
    } else {
        out->style = ReadDword(p);
        out->exStyle = ReadDword(p);
    }
    const WORD count = ReadWord(p);
    if (count > 0x7FFF)
        return false;
    out->x = ReadShort(p);
    out->y = ReadShort(p);
    out->cx = ReadShort(p);
    out->cy = ReadShort(p);
    ReadName(p, &out->menuOrdinal, &out->menuName);
    ReadName(p, &out->classOrdinal, &out->className);
    out->caption = ReadText(p);
    if (out->style & DS_SETFONT) {
        out->hasFont = true;
        out->pointSize = ReadWord(p);
        // Only the extended form stores weight, italic and charset between the point size and the
        // font name.
        if (extended) {
            out->weight = ReadWord(p);
            out->italic = *p++;
            out->charset = *p++;
        }
        out->fontName = ReadText(p);
    }
    for (WORD i = 0; i < count; ++i) {
        p = AlignedDword(base, p);
        DialogItemDesc item;
        if (extended) {
            ReadDword(p);  // help id
            item.exStyle = ReadDword(p);
            item.style = ReadDword(p);
        } else {
            item.style = ReadDword(p);
            item.exStyle = ReadDword(p);
        }
        item.x = ReadShort(p);
        item.y = ReadShort(p);
        item.cx = ReadShort(p);
        item.cy = ReadShort(p);
        // The id is 32 bits wide in the extended form and 16 bits in the plain one; reading the
        // wrong width would shift every later field.
        item.id = extended ? ReadDword(p) : ReadWord(p);
        WORD classOrdinal = 0;
        ReadName(p, &classOrdinal, &item.className);
        if (classOrdinal) {
            item.className.clear();
            for (const auto& o : kOrdinals)
                if (o.atom == classOrdinal)
                    item.className = o.name;
            // An ordinal outside kOrdinals fails the whole template, not just this item.
            if (item.className.empty())
                return false;
        }
        ReadName(p, &item.textOrdinal, &item.text);
        const WORD extra = ReadWord(p);
        if (extra) {
            // Points into the caller's template, unlike the copied texts, so the template must
            // outlive the description.
            item.creationData = p;
            p += extra;
        }
        out->items.push_back(std::move(item));
    }
    return true;
}

}  // namespace winsys

bool RegisterDialogResource(LPCSTR name, const void* tmpl, size_t size)
{
    // Checks only that the 18-byte plain header fits; the contents are examined when the template
    // is parsed.
    return size >= sizeof(DLGTEMPLATE) && RegisterResource(name, RT_DIALOG, tmpl, size);
}

bool RegisterResource(LPCSTR name, LPCSTR type, const void* bytes, size_t size)
{
    return RegisterModuleResource(nullptr, name, type, bytes, size);
}

bool RegisterModuleResource(HMODULE module, LPCSTR name, LPCSTR type, const void* bytes, size_t size)
{
    if (!name || !bytes || size == 0 || !KnownType(type))
        return false;
    std::lock_guard g(TableLock());
    const BYTE* b = static_cast<const BYTE*>(bytes);
    // Registering a key again refills the same entry: an HRSRC found earlier stays valid and gives
    // the new bytes, but pointers from an earlier LoadResource must not be used any more.
    Table()[KeyOf(module, type, name)].bytes.assign(b, b + size);
    return true;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!name || !KnownType(type)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard g(TableLock());
    auto it = Table().find(KeyOf(module, type, name));
    // Falls back to the program's own resource when the module has none of that type and name.
    if (it == Table().end() && module)
        it = Table().find(KeyOf(type, name));
    if (it == Table().end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Entries of the map stay where they are while it lives.
    return reinterpret_cast<HRSRC>(&it->second);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return nullptr;
    // The resource's bytes are shared and never written: the "loaded" block
    // is the table's own copy.
    return reinterpret_cast<HGLOBAL>(reinterpret_cast<Resource*>(resource)->bytes.data());
}

LPVOID LockResource(HGLOBAL data)
{
    // The handle from LoadResource is already the address of the bytes.
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? static_cast<DWORD>(reinterpret_cast<Resource*>(resource)->bytes.size()) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    // Nothing is released, since the table keeps the bytes; in Win32, FALSE is this function's
    // success value.
    return FALSE;
}
