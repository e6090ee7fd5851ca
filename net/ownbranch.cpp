/*
 * Keeps one entry per connect string in a table shared by the whole process. Lookups and updates
 * go through the table's lock, while ReadBranchCode also holds the entry's own lock, so that
 * readings of one database follow each other. Entries are not removed, so a reference to one
 * outlives the table's lock.
 */
#include "net/ownbranch.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// known and readings are guarded by the table's lock, not by reading.
struct Entry {
    KnownBranchCode known;
    uint64_t readings = 0;  // finished readings, successful or not
    std::mutex reading;     // held while one reads
};

struct KnownCodes {
    std::mutex lock;
    std::unordered_map<std::string, std::unique_ptr<Entry>> byConnect;
};

KnownCodes& Known()
{
    static KnownCodes known;
    return known;
}

Entry& EntryOf(const char* connect)
{
    KnownCodes& k = Known();
    std::lock_guard<std::mutex> guard(k.lock);
    auto& slot = k.byConnect[connect ? connect : ""];
    if (!slot)
        slot = std::make_unique<Entry>();
    return *slot;
}

}  // namespace

KnownBranchCode GetKnownBranchCode(const char* connect)
{
    if (!connect || !*connect)
        return {};
    Entry& e = EntryOf(connect);
    std::lock_guard<std::mutex> guard(Known().lock);
    return e.known;
}

void RememberBranchCode(const char* connect, const CString& code)
{
    if (!connect || !*connect)
        return;
    Entry& e = EntryOf(connect);
    std::lock_guard<std::mutex> guard(Known().lock);
    e.known.code = code;
    e.known.read = true;
}

CString ReadBranchCode(const char* connect, const std::function<std::optional<CString>()>& reader)
{
    if (!connect || !*connect)
        return CString();
    Entry& e = EntryOf(connect);
    uint64_t before;
    {
        std::lock_guard<std::mutex> guard(Known().lock);
        // Noted before the wait: 4 here and 5 under the reading lock means that another caller
        // finished meanwhile.
        before = e.readings;
    }
    std::lock_guard<std::mutex> reading(e.reading);
    {
        std::lock_guard<std::mutex> guard(Known().lock);
        if (e.readings != before)
            return e.known.code;  // read while this caller waited
    }
    // Runs without the table's lock, so a slow reading does not hold up other databases.
    const std::optional<CString> code = reader();
    std::lock_guard<std::mutex> guard(Known().lock);
    // A failed reading counts too, so waiters take the code kept so far.
    ++e.readings;
    if (code) {
        e.known.code = *code;
        e.known.read = true;
    }
    return e.known.code;
}
