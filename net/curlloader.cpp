// libcurl is opened on first use rather than linked: it brings some thirty
// shared libraries (TLS, Kerberos, LDAP, IDN, compression) whose loading and
// relocation would otherwise be paid by every start of every program that
// links the network clients, most of which never open a URL.
//
// The functions the clients call are defined here with libcurl's own names
// and signatures and pass the call on to the library's entry points. They
// are hidden, so that the library, once opened, never binds its own calls
// to them. When libcurl cannot be opened every call fails the way libcurl
// reports a failure (CURLE_FAILED_INIT, no handle), and curl_easy_strerror
// says why.
//
// The system headers curl.h brings in come first, with default visibility:
// their types (pthread's among them) must not turn hidden for whatever is
// compiled after this file in the same unit.
#include <pthread.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#pragma GCC visibility pop

#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "net/curlloader.h"

namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

struct CCurlApi {
    bool loaded = false;
    std::string failure;
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
};

template <class Pointer>
bool Bind(void* library, const char* name, Pointer& entry, std::string& failure)
{
    entry = reinterpret_cast<Pointer>(dlsym(library, name));
    if (!entry && failure.empty())
        failure = std::string(kLibraryName) + " has no entry point " + name;
    return entry != nullptr;
}

CCurlApi Load()
{
    CCurlApi api;
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        api.failure = std::string(kLibraryName) + " could not be loaded: " + (reason ? reason : "unknown reason");
        return api;
    }
    std::string& f = api.failure;
    bool ok = Bind(library, "curl_global_init", api.globalInit, f);
    ok = Bind(library, "curl_easy_init", api.easyInit, f) && ok;
    ok = Bind(library, "curl_easy_setopt", api.easySetopt, f) && ok;
    ok = Bind(library, "curl_easy_getinfo", api.easyGetinfo, f) && ok;
    ok = Bind(library, "curl_easy_perform", api.easyPerform, f) && ok;
    ok = Bind(library, "curl_easy_cleanup", api.easyCleanup, f) && ok;
    ok = Bind(library, "curl_easy_strerror", api.easyStrerror, f) && ok;
    ok = Bind(library, "curl_slist_append", api.slistAppend, f) && ok;
    ok = Bind(library, "curl_slist_free_all", api.slistFreeAll, f) && ok;
    ok = Bind(library, "curl_multi_init", api.multiInit, f) && ok;
    ok = Bind(library, "curl_multi_add_handle", api.multiAddHandle, f) && ok;
    ok = Bind(library, "curl_multi_remove_handle", api.multiRemoveHandle, f) && ok;
    ok = Bind(library, "curl_multi_perform", api.multiPerform, f) && ok;
    ok = Bind(library, "curl_multi_poll", api.multiPoll, f) && ok;
    ok = Bind(library, "curl_multi_info_read", api.multiInfoRead, f) && ok;
    ok = Bind(library, "curl_multi_cleanup", api.multiCleanup, f) && ok;
    // The library stays open for the life of the process.
    api.loaded = ok;
    return api;
}

const CCurlApi& Api()
{
    static const CCurlApi api = Load();
    return api;
}

}  // namespace

bool CurlLibraryLoaded()
{
    return Api().loaded;
}

const char* CurlLibraryFailure()
{
    return Api().failure.c_str();
}

extern "C" {

CURLcode curl_global_init(long flags)
{
    return Api().loaded ? Api().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    return Api().loaded ? Api().easyInit() : nullptr;
}

// Every option's value is one integer-class argument (a long, a curl_off_t,
// a data or function pointer), handed on as the register it came in.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...)
{
    if (!Api().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    void* value = va_arg(args, void*);
    va_end(args);
    return Api().easySetopt(handle, option, value);
}

CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...)
{
    if (!Api().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* where = va_arg(args, void*);
    va_end(args);
    return Api().easyGetinfo(handle, info, where);
}

CURLcode curl_easy_perform(CURL* handle)
{
    return Api().loaded ? Api().easyPerform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle)
{
    if (Api().loaded)
        Api().easyCleanup(handle);
}

const char* curl_easy_strerror(CURLcode code)
{
    return Api().loaded ? Api().easyStrerror(code) : Api().failure.c_str();
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text)
{
    return Api().loaded ? Api().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list)
{
    if (Api().loaded)
        Api().slistFreeAll(list);
}

CURLM* curl_multi_init(void)
{
    return Api().loaded ? Api().multiInit() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    return Api().loaded ? Api().multiAddHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    return Api().loaded ? Api().multiRemoveHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    return Api().loaded ? Api().multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready)
{
    return Api().loaded ? Api().multiPoll(multi, extra, extraCount, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    return Api().loaded ? Api().multiInfoRead(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    return Api().loaded ? Api().multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

}  // extern "C"
