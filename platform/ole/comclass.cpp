/*
 * Finds class factories by CLSID and creates objects through them. CoCreateInstance asks
 * CoGetClassObject for a factory, which looks in the process's own list first and then, if the
 * context allows it, loads the library named in the registry. ProgIDs lead to CLSIDs through
 * registry keys that RegisterProgID writes and CLSIDFromProgID reads, with GuidToText and
 * GuidFromText giving both sides the same spelling. One mutex guards the class list, the cookie
 * counter and the loaded libraries; factories are queried and finally released outside it.
 */
#include "platform/ole/comclass.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/kernel/hexdigit.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"

namespace {

// Open initialisations of this thread. It decides only between S_OK and S_FALSE; class lookup does
// not consult it.
thread_local int t_initCount = 0;

// One registered class object. The entry owns a reference to its factory from registration until
// CoRevokeClassObject takes it out.
struct ClassEntry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* factory;
    DWORD clsctx;
};

std::mutex g_classLock;
std::vector<ClassEntry> g_classes;
DWORD g_nextCookie = 1;
std::map<std::string, void*> g_servers;  // in-process server libraries by path

// Reads exactly the given number of hex digits and moves p past them. On a bad character it
// returns false, with p left on that character and out unwritten.
bool ReadHex(const char*& p, int digits, uint64_t* out)
{
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = HexDigitValue(*p);
        if (h < 0)
            return false;
        v = v << 4 | static_cast<uint64_t>(h);
        ++p;
    }
    *out = v;
    return true;
}

using GetClassObjectProc = HRESULT (*)(const CLSID&, REFIID, void**);

// Serves a class from the library its registry key names. A missing or empty path counts as an
// unregistered class.
HRESULT FromInprocServer(const CLSID& clsid, REFIID iid, void** object)
{
    std::string path;
    const std::string key = "CLSID\\" + GuidToText(clsid) + "\\InprocServer32";
    if (!RegReadString(HKEY_CLASSES_ROOT, key.c_str(), "", &path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    void* module = nullptr;
    {
        // Lookup, load and insertion share one lock, so two threads asking for the same path load
        // it once. A failed load is not remembered, and the next request tries again.
        std::lock_guard<std::mutex> lock(g_classLock);
        auto found = g_servers.find(path);
        if (found != g_servers.end()) {
            module = found->second;
        } else {
            // The registry path is converted from code page 1251 because dlopen gets UTF-8 here.
            // RTLD_NOW makes unresolved symbols fail the load instead of a later call, and
            // RTLD_LOCAL keeps the library's symbols from serving other libraries.
            module = dlopen(Cp1251ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module)
                return CO_E_DLLNOTFOUND;
            g_servers[path] = module;
        }
    }
    auto proc = reinterpret_cast<GetClassObjectProc>(dlsym(module, "DllGetClassObject"));
    if (!proc)
        return CO_E_ERRORINDLL;
    return proc(clsid, iid, object);
}

}  // namespace

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD)
{
    // The count before the increment decides: 0 gives S_OK, 1 or more gives S_FALSE. Both count,
    // so both need a CoUninitialize.
    return t_initCount++ ? S_FALSE : S_OK;
}

void CoUninitialize()
{
    if (t_initCount > 0)
        --t_initCount;
}

bool GuidFromText(const char* text, GUID* guid)
{
    // With the length fixed at 38 and the braces at 0 and 37, the steps below cannot run past the
    // text: the dashes are expected at 9, 14, 19 and 24, and the last digit at 36.
    if (!text || !guid || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}')
        return false;
    const char* p = text + 1;
    uint64_t v = 0;
    GUID g{};
    if (!ReadHex(p, 8, &v) || *p++ != '-')
        return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!ReadHex(p, 4, &v) || *p++ != '-')
        return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(p, 4, &v) || *p++ != '-')
        return false;
    g.Data3 = static_cast<uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // The fourth dash stands after two bytes of Data4, as in XXXX-XXXXXXXXXXXX.
        if (i == 2 && *p++ != '-')
            return false;
        if (!ReadHex(p, 2, &v))
            return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    *guid = g;
    return true;
}

// The text takes 38 characters and a NUL, which fits the 40 bytes. Its upper-case form is also the
// registry key name, so a change here would miss keys written earlier.
std::string GuidToText(const GUID& g)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

HRESULT CLSIDFromString(const WCHAR* text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    // A null text becomes an empty string and so ends as CO_E_CLASSSTRING; clsid is written only
    // on success.
    return GuidFromText(AnsiFromBSTR(text).c_str(), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(const WCHAR* progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    const std::string name = AnsiFromBSTR(progId);
    // A backslash would make the name address a deeper registry key instead of a ProgID.
    if (name.empty() || name.find('\\') != std::string::npos)
        return CO_E_CLASSSTRING;
    // A CLSID in braces is accepted in place of a ProgID and parsed without the registry.
    if (name[0] == '{')
        return CLSIDFromString(progId, clsid);
    std::string text;
    if (!RegReadString(HKEY_CLASSES_ROOT, (name + "\\CLSID").c_str(), "", &text))
        return CO_E_CLASSSTRING;
    return GuidFromText(text.c_str(), clsid) ? S_OK : CO_E_CLASSSTRING;
}

namespace {

bool WriteDefault(const std::string& key, const std::string& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The empty value name addresses the key's default value, and the size of a REG_SZ value
    // includes its NUL, hence the + 1.
    const LSTATUS status = RegSetValueExA(handle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

}  // namespace

HRESULT RegisterProgID(const char* progId, const CLSID& clsid, const char* inprocServer)
{
    if (!progId || !*progId || std::strchr(progId, '\\'))
        return E_INVALIDARG;
    const std::string classKey = "CLSID\\" + GuidToText(clsid);
    // The writes stop at the first failure, and keys written before it stay.
    bool ok =
        WriteDefault(std::string(progId) + "\\CLSID", GuidToText(clsid)) && WriteDefault(classKey + "\\ProgID", progId);
    if (ok && inprocServer)
        ok = WriteDefault(classKey + "\\InprocServer32", inprocServer);
    return ok ? S_OK : E_FAIL;
}

HRESULT UnregisterProgID(const char* progId)
{
    if (!progId || !*progId || std::strchr(progId, '\\'))
        return E_INVALIDARG;
    // Win32 refuses to delete a key that still has subkeys, so the child goes first. Only the
    // second deletion decides the result, and the class's own key under CLSID is left alone.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str());
    return RegDeleteKeyA(HKEY_CLASSES_ROOT, progId) == ERROR_SUCCESS ? S_OK : S_FALSE;
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* factory, DWORD clsctx, DWORD, DWORD* cookie)
{
    if (!factory || !cookie)
        return E_INVALIDARG;
    factory->AddRef();
    std::lock_guard<std::mutex> lock(g_classLock);
    *cookie = g_nextCookie++;
    // The same CLSID may be registered more than once; lookup takes the earliest entry whose
    // context fits.
    g_classes.push_back({*cookie, clsid, factory, clsctx});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classLock);
        for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
            if (it->cookie == cookie) {
                factory = it->factory;
                g_classes.erase(it);
                break;
            }
        }
    }
    if (!factory)
        return E_INVALIDARG;
    // Released after the lock is gone: this may destroy the factory, and a destructor that called
    // back into these functions would block on the non-recursive mutex.
    factory->Release();
    return S_OK;
}

HRESULT CoGetClassObject(const CLSID& clsid, DWORD clsctx, void*, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IUnknown* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classLock);
        for (const ClassEntry& entry : g_classes) {
            // One shared context bit is enough: an entry registered with bits 5 answers a request
            // for 4 but not one for 2.
            if (entry.clsid == clsid && (entry.clsctx & clsctx)) {
                factory = entry.factory;
                // Taken while the lock is held; otherwise a revocation on another thread could
                // drop the last reference before it is used.
                factory->AddRef();
                break;
            }
        }
    }
    if (factory) {
        // The answer of a registered factory is final: if it lacks the interface, the registry is
        // not tried.
        const HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }
    if (clsctx & CLSCTX_INPROC_SERVER)
        return FromInprocServer(clsid, iid, object);
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory was needed for this one call; the new object lives on the reference returned
    // through object.
    factory->Release();
    return hr;
}
