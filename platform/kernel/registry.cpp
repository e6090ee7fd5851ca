/*
 * Keeps a registry of keys and values in one text file per root key and serves calls from a copy
 * in memory. A call turns its handle into a KeyRef (root, path and id); WithHive then takes the
 * process lock, and the folder's lock file for a change, reloads the tree if its file differs, and
 * runs the call's lambda on it. Handles hold paths and ids, not pointers, because a reload
 * replaces the tree, and Find looks the key up again in each operation. A changed tree is written
 * to a temporary file and renamed into place before the call returns.
 */
#include "platform/kernel/registry.h"

#include "platform/kernel/handle.h"
#include "platform/kernel/hexdigit.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The order is fixed: RootIndex turns the handle 0x80000000 + i into i, which picks both the file
// name here and the entry of g_hives.
constexpr int kRootCount = 4;
const char* const kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS"};
const char kFileHeader[] = "TAVRO-REGISTRY 1";
constexpr uint64_t kRootId = 1;

// Data is kept as raw bytes. For the string types that includes the closing zeros, which
// RegSetValueExA adds when the caller left them out.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// A key owns its whole subtree, so erasing it from its parent's map frees everything below it. The
// map's order is also the order in which RegEnumKeyExA numbers the subkeys.
struct Key {
    std::string name;  // as created
    uint64_t id = 0;   // never reused within a root, so stale handles are noticed
    ULONGLONG lastWrite = 0;
    std::map<std::string, std::unique_ptr<Key>> subkeys;  // by upper-case name
    std::vector<Value> values;                            // in order of creation
};

// One root key's tree as its file last held it.
struct Hive {
    // Clearing this makes the next Refresh read the file again, which is how a tree that may
    // differ from its file is thrown away.
    bool loaded = false;
    bool corrupt = false;
    std::string folder;
    // Device, inode, size and time identify the file version the tree was read from or saved to;
    // Refresh compares them with the file's present ones.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    Key root;
    // Saved in the N record, so the id of a deleted key is not given out again after a restart.
    uint64_t nextId = kRootId + 1;
};

std::mutex g_registryLock;  // one operation at a time in this process
// Indexed like kRootNames and used only inside WithHive, under g_registryLock.
Hive g_hives[kRootCount];

// Upper-case image of a code page 1251 byte: Latin, Russian and the other
// Cyrillic letters of the code page.
unsigned char UpperCp1251(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    // The bytes from 0xE0 up are the small letters а to я, each 32 above its capital: 0xE0 becomes
    // 0xC0.
    if (c >= 0xE0)
        return static_cast<unsigned char>(c - 32);
    // These pairs have no common distance (0xB8 to 0xA8 is 16, 0xB3 to 0xB2 is 1), so they are
    // listed singly. Both key and value names are compared through this mapping, and changing it
    // would alter which names count as equal.
    switch (c) {
    case 0xB8: return 0xA8;  // ё
    case 0x83: return 0x81;
    case 0x90: return 0x80;
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9D: return 0x8D;
    case 0x9E: return 0x8E;
    case 0x9F: return 0x8F;
    case 0xA2: return 0xA1;
    case 0xB3: return 0xB2;
    case 0xB4: return 0xA5;
    case 0xBA: return 0xAA;
    case 0xBC: return 0xA3;
    case 0xBE: return 0xBD;
    case 0xBF: return 0xAF;
    default: return c;
    }
}

std::string Upper(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(UpperCp1251(static_cast<unsigned char>(c)));
    return result;
}

bool SameName(const std::string& a, const std::string& b)
{
    // Upper maps byte to byte, so names of different length cannot match and the two copies are
    // spared.
    return a.size() == b.size() && Upper(a) == Upper(b);
}

// --- the key handles ---------------------------------------------------------

class KeyObject : public KernelObject {
public:
    int root = 0;
    std::vector<std::string> path;  // upper-case names from the root
    uint64_t id = kRootId;
    REGSAM access = 0;
};

// A copy of what a handle holds, so an operation can finish with its own path, id and access even
// if another thread closes the handle meanwhile.
struct KeyRef {
    int root = -1;
    std::vector<std::string> path;
    uint64_t id = kRootId;
    REGSAM access = 0;
};

// The index of a root key handle, or -1.
int RootIndex(HKEY hKey)
{
    const intptr_t value = reinterpret_cast<intptr_t>(hKey);
    for (int i = 0; i < kRootCount; ++i) {
        // The cast through LONG matters for the pointer's upper half: with a 32-bit LONG and
        // 64-bit pointers, root 1 is compared as 0xFFFFFFFF80000001.
        if (value == static_cast<intptr_t>(static_cast<LONG>(0x80000000u + static_cast<DWORD>(i))))
            return i;
    }
    return -1;
}

// Resolves a key handle: a root key or a handle of RegOpenKeyEx/RegCreateKeyEx.
LSTATUS ResolveHandle(HKEY hKey, KeyRef& ref)
{
    {
        // Root keys are recognised by number, before the handle table is asked. They need no
        // opening and come with full access.
        const int i = RootIndex(hKey);
        if (i >= 0) {
            ref.root = i;
            ref.path.clear();
            ref.id = kRootId;
            ref.access = KEY_ALL_ACCESS;
            return ERROR_SUCCESS;
        }
    }
    std::shared_ptr<KernelObject> object = ObjectFromHandle(hKey);
    // The handle may belong to another kind of kernel object; the cast then gives null, as it does
    // for a null object.
    auto key = std::dynamic_pointer_cast<KeyObject>(object);
    if (!key)
        return ERROR_INVALID_HANDLE;
    ref.root = key->root;
    ref.path = key->path;
    ref.id = key->id;
    ref.access = key->access;
    return ERROR_SUCCESS;
}

// Resolves a key handle and checks that it was opened with the access an operation needs.
LSTATUS ResolveWithAccess(HKEY hKey, REGSAM needed, KeyRef& ref)
{
    LSTATUS status = ResolveHandle(hKey, ref);
    if (status != ERROR_SUCCESS)
        return status;
    // One common bit is enough. This is exact because the callers each pass a single right; a mask
    // of several would be satisfied by any one of them.
    return (ref.access & needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

HKEY NewKeyHandle(const KeyRef& ref)
{
    auto object = std::make_shared<KeyObject>();
    object->root = ref.root;
    object->path = ref.path;
    object->id = ref.id;
    object->access = ref.access;
    return static_cast<HKEY>(RegisterHandle(object));
}

REGSAM EffectiveAccess(REGSAM desired)
{
    // MAXIMUM_ALLOWED becomes full access and outweighs the other bits. Otherwise only the two
    // WOW64 bits are dropped: a root has one tree, whichever view is asked for.
    if (desired & MAXIMUM_ALLOWED)
        return KEY_ALL_ACCESS;
    return desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

// Splits a subkey path at '\'; empty parts (doubled or trailing '\') are
// skipped. A leading '\' is refused, as the system does.
LSTATUS SplitPath(LPCSTR subKey, std::vector<std::string>& names)
{
    names.clear();
    // A null path leaves names empty, which means the key of the handle itself.
    if (!subKey)
        return ERROR_SUCCESS;
    if (subKey[0] == '\\')
        return ERROR_BAD_PATHNAME;
    std::string part;
    for (const char* p = subKey;; ++p) {
        // The closing zero counts as one more separator, so the last part is stored by the same
        // code as the others. Doubled separators give an empty part, which is not stored.
        if (*p == '\\' || *p == '\0') {
            if (!part.empty()) {
                if (part.size() > 255)
                    return ERROR_INVALID_PARAMETER;
                names.push_back(part);
            }
            part.clear();
            if (*p == '\0')
                break;
        } else {
            part += *p;
        }
    }
    return ERROR_SUCCESS;
}

// --- the files ---------------------------------------------------------------

std::string RegistryFolder()
{
    // The first variable that is set and not empty decides. WithHive asks again for each
    // operation, so a changed environment takes effect at the next call, where Refresh notices the
    // different folder.
    if (const char* dir = std::getenv("TAVRO_REGISTRY_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/tavro/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/tavro/registry";
}

bool MakeFolders(const std::string& folder)
{
    for (size_t slash = 1; slash != std::string::npos;) {
        // Starting at index 2 passes over a leading '/'. For /a/b/c the parts made are /a, /a/b
        // and, when find gives npos, the whole path.
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    // mkdir answers EEXIST for a plain file too, so what counts in the end is that the path leads
    // to a folder.
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Escape(const std::string& text)
{
    // Records are split at spaces, so an empty name needs a visible mark. It cannot be confused
    // with a name that really is "@", since that is written as %40.
    if (text.empty())
        return "@";
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == '%' || c == '@') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    if (text == "@")
        return true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the '%': for "%41" i + 2 is 2 and the size 3, which passes;
        // "%4" has size 2 and fails.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string ToHex(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

bool FromHex(const std::string& text, std::string& out)
{
    // Two digits make one byte, "410A" being 0x41 and 0x0A, so an odd length cannot come from
    // ToHex.
    if (text.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // When find gives npos, the length is larger than the rest and substr stops at the end. At
        // least one part results even for empty text, so Parse may use tokens[0] and parts.back()
        // without a check.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// File layout, one record a line:
//   TAVRO-REGISTRY 1
//   N <next key id>
//   K <id> <last write FILETIME> [<path from the root, names joined by '\'>]
//   V <type> <name> [<data in hexadecimal>]
// Names are written with bytes up to space, DEL, '%' and '@' as %XX, an
// empty name as "@". Each V line belongs to the K line above it; parents
// precede their subkeys.
void WriteKey(const Key& key, const std::string& path, std::string& out)
{
    out += "K ";
    out += std::to_string(key.id);
    out += ' ';
    out += std::to_string(key.lastWrite);
    // The root has an empty path, so its K record has three tokens instead of four; Parse tells it
    // from the other keys by that.
    if (!path.empty())
        out += " " + path;
    out += "\n";
    for (const Value& value : key.values) {
        out += "V ";
        out += std::to_string(value.type);
        out += ' ';
        out += Escape(value.name);
        if (!value.data.empty()) {
            out += ' ';
            out += ToHex(value.data);
        }
        out += "\n";
    }
    // A key is written before its subkeys because Parse refuses a path whose parent it has not
    // met. The path is joined from names as created, while the map's own keys are upper-case.
    for (const auto& entry : key.subkeys) {
        const std::string name = Escape(entry.second->name);
        WriteKey(*entry.second, path.empty() ? name : path + "\\" + name, out);
    }
}

bool ParseNumber(const std::string& text, unsigned long long& value)
{
    // Twenty digits are enough for the largest 64-bit number, 18446744073709551615.
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

bool Parse(const std::string& text, Hive& hive)
{
    // Resets the tree and the id counter only; the facts about the file are set by Refresh. After
    // a false answer the tree may be half filled, and Refresh marks the hive corrupt so that it is
    // not used.
    hive.root = Key();
    hive.root.id = kRootId;
    hive.nextId = kRootId + 1;
    size_t position = 0;
    bool headerSeen = false;
    // The key that V records are added to. It is null until the first K record, so a V record
    // before that fails the parse.
    Key* current = nullptr;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        // The last line may lack its line feed.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(position, end - position);
        position = end + 1;
        if (!headerSeen) {
            if (line != kFileHeader)
                return false;
            headerSeen = true;
            continue;
        }
        if (line.empty())
            continue;
        const std::vector<std::string> tokens = SplitAt(line, ' ');
        unsigned long long number = 0, number2 = 0;
        if (tokens[0] == "N" && tokens.size() == 2 && ParseNumber(tokens[1], number)) {
            hive.nextId = std::max<uint64_t>(hive.nextId, number);
        } else if (tokens[0] == "K" && (tokens.size() == 3 || tokens.size() == 4) && ParseNumber(tokens[1], number) &&
                   ParseNumber(tokens[2], number2)) {
            if (tokens.size() == 3) {
                current = &hive.root;
            } else {
                Key* parent = &hive.root;
                const std::vector<std::string> parts = SplitAt(tokens[3], '\\');
                std::string name;
                // Walks to the parent through all parts but the last: for A\B\C the loop looks up
                // A and B, and C is then added below B.
                for (size_t i = 0; i + 1 < parts.size(); ++i) {
                    if (!Unescape(parts[i], name))
                        return false;
                    auto found = parent->subkeys.find(Upper(name));
                    if (found == parent->subkeys.end())
                        return false;
                    parent = found->second.get();
                }
                if (!Unescape(parts.back(), name) || name.empty())
                    return false;
                // A path not seen before gets an empty slot, filled below. A repeated K record
                // finds the existing key and sets its name, id and time again, leaving its subkeys
                // in place.
                auto& slot = parent->subkeys[Upper(name)];
                if (!slot)
                    slot = std::make_unique<Key>();
                slot->name = name;
                current = slot.get();
            }
            current->id = number;
            current->lastWrite = number2;
            // Keeps the counter above each id in the file, even when the N record is absent or too
            // low, so a new key cannot share an id with a stored one.
            hive.nextId = std::max<uint64_t>(hive.nextId, number + 1);
        } else if (tokens[0] == "V" && current && (tokens.size() == 3 || tokens.size() == 4) &&
                   ParseNumber(tokens[1], number) && number <= 0xFFFFFFFFull) {
            Value value;
            value.type = static_cast<DWORD>(number);
            if (!Unescape(tokens[2], value.name) || (tokens.size() == 4 && !FromHex(tokens[3], value.data)))
                return false;
            current->values.push_back(std::move(value));
        } else {
            // A record of unknown form fails the whole file. Were it skipped, the next Save would
            // write the file without it.
            return false;
        }
    }
    // A file of no bytes counts as an empty registry.
    return headerSeen || text.empty();
}

std::string HivePath(const std::string& folder, int root)
{
    return folder + "/" + kRootNames[root] + ".reg";
}

// Brings the hive up to date with its file. False when the file cannot be
// read or parsed (the hive is then marked corrupt).
bool Refresh(Hive& hive, const std::string& folder, int root)
{
    const std::string path = HivePath(folder, root);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        // No file means an empty tree, and nothing of an earlier one may survive. The new hive's
        // size stays -1, which no file has, so a file that appears later is sure to be read.
        hive = Hive();
        hive.root.id = kRootId;
        hive.folder = folder;
        hive.loaded = true;
        return true;
    }
    // Saves put a new file in place by rename, so another process's change normally shows as a
    // different inode, and otherwise in the size or time. A corrupt hive does not pass, so its
    // file is read again on each call until it parses.
    if (hive.loaded && !hive.corrupt && hive.folder == folder && hive.device == info.st_dev &&
        hive.inode == info.st_ino && hive.size == info.st_size && hive.modified.tv_sec == info.st_mtim.tv_sec &&
        hive.modified.tv_nsec == info.st_mtim.tv_nsec)
        return true;
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    hive.folder = folder;
    hive.loaded = true;
    hive.corrupt = readError || !Parse(text, hive);
    // These facts were taken before the file was read. If it was replaced in between, the next
    // stat differs from them and the file is read once more.
    hive.device = info.st_dev;
    hive.inode = info.st_ino;
    hive.size = info.st_size;
    hive.modified = info.st_mtim;
    return !hive.corrupt;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<size_t>(written);
    }
    return true;
}

bool Save(Hive& hive, const std::string& folder, int root)
{
    std::string text = kFileHeader;
    text += "\nN ";
    text += std::to_string(hive.nextId);
    text += '\n';
    WriteKey(hive.root, "", text);
    const std::string path = HivePath(folder, root);
    // The process id keeps the temporary files of two processes apart; within a process,
    // g_registryLock lets one Save run at a time.
    std::string temporary = path + ".tmp." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A file left by an earlier writer of that process id keeps its mode:
    // the file holds passwords, so it is made private again.
    fchmod(fd, 0600);
    // The data is synced before the rename, so that the file's name does not come to stand for
    // content that has not reached the disk.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed write. On failure
    // the old file remains and memory holds a change it lacks, so the hive is marked for
    // reloading.
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        hive.loaded = false;
        return false;
    }
    struct stat info;
    // Takes over the facts of the file just written, so the next Refresh finds them equal and does
    // not parse it again.
    if (stat(path.c_str(), &info) == 0) {
        hive.device = info.st_dev;
        hive.inode = info.st_ino;
        hive.size = info.st_size;
        hive.modified = info.st_mtim;
    } else {
        hive.loaded = false;
    }
    return true;
}

// Runs one operation on a root's tree: under the process lock and, for a
// change, the folder's lock file, with the tree fresh from the file. The
// operation sets `changed` when the tree must be written back.
template <class Operation>
LSTATUS WithHive(int root, bool write, Operation&& operation)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    const std::string folder = RegistryFolder();
    int lockFd = -1;
    // A writer must hold the lock file before Refresh runs; otherwise a change saved by another
    // process between the two would be overwritten. Readers skip the lock and create no folder:
    // the rename shows them a whole file, old or new.
    if (write) {
        if (!MakeFolders(folder))
            return ERROR_REGISTRY_IO_FAILED;
        lockFd = open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd < 0)
            return ERROR_REGISTRY_IO_FAILED;
        // A signal can interrupt the wait, which is then simply resumed.
        while (flock(lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(lockFd);
                return ERROR_REGISTRY_IO_FAILED;
            }
        }
    }
    Hive& hive = g_hives[root];
    LSTATUS result;
    // The operation does not run on a tree that could not be read, so Save cannot replace a
    // damaged file with an empty or partial one.
    if (!Refresh(hive, folder, root)) {
        result = ERROR_REGISTRY_CORRUPT;
    } else {
        bool changed = false;
        result = operation(hive, changed);
        if (changed && !Save(hive, folder, root))
            result = ERROR_REGISTRY_IO_FAILED;
        else if (!changed && write && result != ERROR_SUCCESS)
            hive.loaded = false;  // nothing half-done stays in memory only
    }
    if (lockFd >= 0)
        close(lockFd);  // releases the lock
    return result;
}

// The key a reference names, or null when it was deleted.
Key* Find(Hive& hive, const KeyRef& ref)
{
    Key* key = &hive.root;
    for (const std::string& name : ref.path) {
        auto found = key->subkeys.find(name);
        if (found == key->subkeys.end())
            return nullptr;
        key = found->second.get();
    }
    // The path alone is not enough: if key A with id 5 is deleted and A is created again with id
    // 9, a handle to the first still finds the path, but the ids differ and it gets null.
    return key->id == ref.id ? key : nullptr;
}

ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FileTimeToQuad(now);
}

Value* FindValue(Key& key, LPCSTR name)
{
    // A null name and an empty one both mean the key's unnamed value. The pointer returned leads
    // into the key's vector and holds only until a value is added or removed.
    const std::string wanted = name ? name : "";
    for (Value& value : key.values) {
        if (SameName(value.name, wanted))
            return &value;
    }
    return nullptr;
}

bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies data to a caller's buffer of *size bytes the way RegQueryValueEx
// does: the size needed is always reported; a buffer too small gets nothing.
LSTATUS DeliverData(const std::string& data, BYTE* buffer, DWORD* size)
{
    // With neither buffer nor size the caller is asking just whether the value exists, or for its
    // type.
    if (!size)
        return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(data.size());
    if (!buffer) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Copies a name to a caller's buffer of *count characters (NUL included);
// *count receives the length without the NUL.
LSTATUS DeliverName(const std::string& name, LPSTR buffer, DWORD* count)
{
    if (!buffer || !count)
        return ERROR_INVALID_PARAMETER;
    // The name "Fonts" needs a count of 6 and comes back with 5. When the room is too small the
    // count stays as it was, unlike in DeliverData; RegQueryInfoKeyA gives the longest name, to
    // which one is added for the zero.
    if (*count < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Resolves a key handle and splits the path of a subkey below it.
LSTATUS ResolveSubKey(HKEY hKey, LPCSTR lpSubKey, KeyRef& ref, std::vector<std::string>& names)
{
    LSTATUS status = ResolveHandle(hKey, ref);
    if (status != ERROR_SUCCESS)
        return status;
    return SplitPath(lpSubKey, names);
}

LSTATUS OpenOrCreate(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, bool create, PHKEY phkResult,
                     DWORD* lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyRef ref;
    std::vector<std::string> names;
    LSTATUS status = ResolveSubKey(hKey, lpSubKey, ref, names);
    if (status != ERROR_SUCCESS)
        return status;
    // Creation is judged by the rights of the handle passed in. Those asked for in samDesired
    // apply to the new handle only.
    const REGSAM parentAccess = ref.access;
    KeyRef result = ref;
    result.access = EffectiveAccess(samDesired);
    // The create flag doubles as WithHive's write flag, so a creating call takes the lock file
    // even if the key turns out to exist: that is known only once the tree has been read.
    status = WithHive(ref.root, create, [&](Hive& hive, bool& changed) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        bool createdAny = false;
        // An empty list skips the loop, and the result is a second handle to the same key with the
        // access asked for.
        for (const std::string& name : names) {
            const std::string upper = Upper(name);
            auto found = key->subkeys.find(upper);
            if (found == key->subkeys.end()) {
                if (!create)
                    return ERROR_FILE_NOT_FOUND;
                if (!(parentAccess & KEY_CREATE_SUB_KEY))
                    return ERROR_ACCESS_DENIED;
                auto made = std::make_unique<Key>();
                made->name = name;
                made->id = hive.nextId++;
                made->lastWrite = Now();
                // The parent's list of subkeys changes, so its time moves along with the new
                // key's.
                key->lastWrite = made->lastWrite;
                found = key->subkeys.emplace(upper, std::move(made)).first;
                createdAny = true;
            }
            key = found->second.get();
            // The path is collected in upper case because Find looks its parts up in the maps as
            // they are.
            result.path.push_back(upper);
        }
        result.id = key->id;
        // A creating call that found the whole path leaves the file unwritten.
        changed = createdAny;
        if (lpdwDisposition)
            *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
    // The handle is made after WithHive has saved the new keys. If saving failed, the status is an
    // error and *phkResult stays null.
    if (status == ERROR_SUCCESS)
        *phkResult = NewKeyHandle(result);
    return status;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, DWORD* lpdwDisposition)
{
    (void)Reserved;
    (void)lpClass;
    (void)dwOptions;
    (void)lpSecurityAttributes;
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    // A null subkey stands for the key itself here, while RegCreateKeyExA refuses it.
    return OpenOrCreate(hKey, lpSubKey ? lpSubKey : "", MAXIMUM_ALLOWED, true, phkResult, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    (void)ulOptions;
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    return OpenOrCreate(hKey, lpSubKey, MAXIMUM_ALLOWED, false, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey)
{
    // Root keys are not in the handle table, so closing one has nothing to release.
    if (RootIndex(hKey) >= 0)
        return ERROR_SUCCESS;
    KeyRef ref;
    // Resolved first so that a handle of another kind, which CloseHandle might accept, is refused
    // here.
    LSTATUS status = ResolveHandle(hKey, ref);
    if (status != ERROR_SUCCESS)
        return status;
    return CloseHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY hKey)
{
    KeyRef ref;
    // Each change is written to its file before the call that made it returns, so checking the
    // handle is all that remains.
    return ResolveHandle(hKey, ref);
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    (void)Reserved;
    KeyRef ref;
    LSTATUS status = ResolveWithAccess(hKey, KEY_SET_VALUE, ref);
    if (status != ERROR_SUCCESS)
        return status;
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    // String data is stored with its closing zero even if the caller did not count it: "abc" with
    // cbData 3 is kept as 4 bytes. A REG_MULTI_SZ must end in two zeros, so empty data becomes two
    // zero bytes.
    if (IsStringType(dwType)) {
        if (data.empty() || data.back() != '\0')
            data += '\0';
        if (dwType == REG_MULTI_SZ && (data.size() < 2 || data[data.size() - 2] != '\0'))
            data += '\0';
    }
    return WithHive(ref.root, true, [&](Hive& hive, bool& changed) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        Value* value = FindValue(*key, lpValueName);
        if (!value) {
            key->values.push_back(Value());
            // Taken after push_back, which may move the vector. An existing value keeps its place
            // and the spelling of its name; only type and data are replaced.
            value = &key->values.back();
            value->name = lpValueName ? lpValueName : "";
        }
        value->type = dwType;
        value->data = std::move(data);
        key->lastWrite = Now();
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData)
{
    (void)lpReserved;
    KeyRef ref;
    LSTATUS status = ResolveWithAccess(hKey, KEY_QUERY_VALUE, ref);
    if (status != ERROR_SUCCESS)
        return status;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    return WithHive(ref.root, false, [&](Hive& hive, bool&) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        Value* value = FindValue(*key, lpValueName);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // Set before the data is delivered, so the type is known even when the answer is
        // ERROR_MORE_DATA.
        if (lpType)
            *lpType = value->type;
        return DeliverData(value->data, lpData, lpcbData);
    });
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    KeyRef ref;
    LSTATUS status = ResolveWithAccess(hKey, KEY_SET_VALUE, ref);
    if (status != ERROR_SUCCESS)
        return status;
    return WithHive(ref.root, true, [&](Hive& hive, bool& changed) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        Value* value = FindValue(*key, lpValueName);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // Subtracting data() turns the pointer into an index. Later values move down by one, so a
        // caller that deletes while enumerating must ask for the same index again.
        key->values.erase(key->values.begin() + (value - key->values.data()));
        key->lastWrite = Now();
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    std::vector<std::string> names;
    LSTATUS status = ResolveSubKey(hKey, lpSubKey, ref, names);
    if (status != ERROR_SUCCESS)
        return status;
    if (names.empty() && ref.path.empty())
        return ERROR_ACCESS_DENIED;  // a root key cannot be deleted
    return WithHive(ref.root, true, [&](Hive& hive, bool& changed) -> LSTATUS {
        // Checks that the handle's key still exists; the pointer itself is replaced below.
        Key* parent = Find(hive, ref);
        if (!parent)
            return ERROR_KEY_DELETED;
        // An empty subkey path means the handle's own key, whose parent lies above anything
        // reachable from it. The full path from the root covers both cases: for a handle to A\B
        // and the subkey C it is A, B, C and the walk stops at B.
        std::vector<std::string> fullPath = ref.path;
        for (const std::string& name : names)
            fullPath.push_back(Upper(name));
        // Walk again from the root to the parent of the key to delete.
        parent = &hive.root;
        for (size_t i = 0; i + 1 < fullPath.size(); ++i) {
            auto found = parent->subkeys.find(fullPath[i]);
            if (found == parent->subkeys.end())
                return ERROR_FILE_NOT_FOUND;
            parent = found->second.get();
        }
        auto target = parent->subkeys.find(fullPath.back());
        if (target == parent->subkeys.end())
            return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys can go, so a tree must be deleted from its leaves upward. The
        // key's values are erased with it.
        if (!target->second->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        parent->subkeys.erase(target);
        parent->lastWrite = Now();
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved, LPSTR lpClass,
                      DWORD* lpcchClass, FILETIME* lpftLastWriteTime)
{
    (void)lpReserved;
    KeyRef ref;
    LSTATUS status = ResolveWithAccess(hKey, KEY_ENUMERATE_SUB_KEYS, ref);
    if (status != ERROR_SUCCESS)
        return status;
    return WithHive(ref.root, false, [&](Hive& hive, bool&) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        if (dwIndex >= key->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        // The index counts in the order of upper-case names, so a subkey created or deleted
        // between two calls can shift the ones after it.
        auto entry = key->subkeys.begin();
        std::advance(entry, dwIndex);
        const Key& subkey = *entry->second;
        LSTATUS result = DeliverName(subkey.name, lpName, lpcchName);
        if (result != ERROR_SUCCESS)
            return result;
        // Classes are not stored, so the answer is an empty one.
        if (lpClass && lpcchClass && *lpcchClass > 0) {
            lpClass[0] = '\0';
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime)
            *lpftLastWriteTime = QuadToFileTime(subkey.lastWrite);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName)
{
    // cchName is this function's own copy, so the length written to it does not reach the caller;
    // the name ends in a zero all the same.
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                      DWORD* lpType, BYTE* lpData, DWORD* lpcbData)
{
    (void)lpReserved;
    KeyRef ref;
    LSTATUS status = ResolveWithAccess(hKey, KEY_QUERY_VALUE, ref);
    if (status != ERROR_SUCCESS)
        return status;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    return WithHive(ref.root, false, [&](Hive& hive, bool&) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        if (dwIndex >= key->values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& value = key->values[dwIndex];
        // The name goes first: if it does not fit, neither type nor data is touched. If only the
        // data does not fit, name and type have been delivered already.
        LSTATUS result = DeliverName(value.name, lpValueName, lpcchValueName);
        if (result != ERROR_SUCCESS)
            return result;
        if (lpType)
            *lpType = value.type;
        return DeliverData(value.data, lpData, lpcbData);
    });
}

LSTATUS RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, DWORD* lpcchClass, DWORD* lpReserved, DWORD* lpcSubKeys,
                         DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues, DWORD* lpcbMaxValueNameLen,
                         DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime)
{
    (void)lpReserved;
    KeyRef ref;
    LSTATUS status = ResolveWithAccess(hKey, KEY_QUERY_VALUE, ref);
    if (status != ERROR_SUCCESS)
        return status;
    return WithHive(ref.root, false, [&](Hive& hive, bool&) -> LSTATUS {
        Key* key = Find(hive, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        if (lpClass && lpcchClass && *lpcchClass > 0)
            lpClass[0] = '\0';
        if (lpcchClass)
            *lpcchClass = 0;
        // The longest names are counted without the closing zero, while the longest value includes
        // the zeros stored with strings. Both stay 0 for a key that has no entries.
        DWORD maxSubKey = 0, maxValueName = 0, maxValue = 0;
        for (const auto& entry : key->subkeys)
            maxSubKey = std::max(maxSubKey, static_cast<DWORD>(entry.second->name.size()));
        for (const Value& value : key->values) {
            maxValueName = std::max(maxValueName, static_cast<DWORD>(value.name.size()));
            maxValue = std::max(maxValue, static_cast<DWORD>(value.data.size()));
        }
        if (lpcSubKeys)
            *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
        if (lpcbMaxSubKeyLen)
            *lpcbMaxSubKeyLen = maxSubKey;
        if (lpcbMaxClassLen)
            *lpcbMaxClassLen = 0;
        if (lpcValues)
            *lpcValues = static_cast<DWORD>(key->values.size());
        if (lpcbMaxValueNameLen)
            *lpcbMaxValueNameLen = maxValueName;
        if (lpcbMaxValueLen)
            *lpcbMaxValueLen = maxValue;
        if (lpcbSecurityDescriptor)
            *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime)
            *lpftLastWriteTime = QuadToFileTime(key->lastWrite);
        return ERROR_SUCCESS;
    });
}

std::string RegistryFilesFolder()
{
    return RegistryFolder();
}

std::string RegistryRootFile(HKEY root)
{
    const int index = RootIndex(root);
    return index < 0 ? std::string() : HivePath(RegistryFolder(), index);
}

bool RegReadString(HKEY root, const char* key, const char* value, std::string* out)
{
    HKEY handle = nullptr;
    if (!out || RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and learns type and size; the second fetches the bytes.
    // Values that are not plain or expandable strings count as not found.
    bool found = RegQueryValueExA(handle, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                 (type == REG_SZ || type == REG_EXPAND_SZ);
    if (found) {
        std::string data(size, '\0');
        found = RegQueryValueExA(handle, value, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) ==
                ERROR_SUCCESS;
        // The value may have become shorter between the two queries, so the size reported by the
        // second one counts.
        data.resize(size);
        // The stored closing zeros belong to the data, not to the text the caller wants.
        while (!data.empty() && data.back() == '\0')
            data.pop_back();
        *out = data;
    }
    RegCloseKey(handle);
    return found;
}
