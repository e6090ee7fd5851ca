#include "net/ownbranch.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct KnownCodes {
    std::mutex lock;
    std::unordered_map<std::string, CString> byConnect;
    std::unordered_map<std::string, std::unique_ptr<std::mutex>> reading;
};

KnownCodes& Known()
{
    static KnownCodes known;
    return known;
}

}  // namespace

CString GetKnownBranchCode(const char* connect)
{
    if (!connect || !*connect)
        return CString();
    KnownCodes& k = Known();
    std::lock_guard<std::mutex> guard(k.lock);
    const auto found = k.byConnect.find(connect);
    return found == k.byConnect.end() ? CString() : found->second;
}

void RememberBranchCode(const char* connect, const CString& code)
{
    if (!connect || !*connect || code.IsBlank())
        return;
    KnownCodes& k = Known();
    std::lock_guard<std::mutex> guard(k.lock);
    k.byConnect[connect] = code;
}

std::unique_lock<std::mutex> LockBranchCodeReading(const char* connect)
{
    KnownCodes& k = Known();
    std::mutex* reading = nullptr;
    {
        std::lock_guard<std::mutex> guard(k.lock);
        auto& slot = k.reading[connect ? connect : ""];
        if (!slot)
            slot = std::make_unique<std::mutex>();
        reading = slot.get();
    }
    return std::unique_lock<std::mutex>(*reading);
}
