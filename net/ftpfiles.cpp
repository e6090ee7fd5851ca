// The multi-file operations of the FTP client: listing by masks, fetching,
// deleting and counting the files a mask list selects.
#include <cstring>
#include <string>
#include <vector>

#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "net/ftpclient.h"
#include "platform/kernel/winerror.h"

namespace {

// A name the server listed, used as a local file name: no folder, no
// drive, no way up.
bool IsSafeListedName(const char* name)
{
    return !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

// Runs through the terminating 0 so that the last name, which has no ',' after it, is stored too.
// Empty parts are dropped. FtpListFiles leaves out names that hold ',', so the result has exactly
// as many entries as the count it returned.
std::vector<std::string> SplitNames(const CString& names)
{
    std::vector<std::string> out;
    std::string part;
    for (const char* p = names.GetText();; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!part.empty())
                out.push_back(part);
            part.clear();
            if (*p == '\0')
                break;
        } else {
            part += *p;
        }
    }
    return out;
}

// The test uses unsigned char, so bytes from 0x80 up, such as Cyrillic letters, do not count as
// control characters. FtpListFiles keeps a mask with such a character out of the command text,
// because a line break inside it would end the NLST line early.
bool HasControlCharacter(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20)
            return true;
    return false;
}

size_t AppendListing(char* data, size_t size, size_t count, void* text)
{
    // libcurl may deliver one listing in several pieces, so each is appended. Returning any other
    // number than the bytes received would abort the transfer.
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// A reply that means "nothing to list" or "no such pattern".
bool IsEmptyListingReply(const std::string& reply)
{
    return reply.compare(0, 3, "450") == 0 || reply.compare(0, 3, "550") == 0;
}

}  // namespace

// Turns each entry into a LIKE-style pattern for StrLikeNoCase, where '%' is any run and '_' one
// character. "*.tx?" becomes "%.tx_", which matches "a.txt".
bool MatchFtpFileMask(const char* name, const char* masks)
{
    if (!name || !masks)
        return false;
    std::string subject = name;
    // '%' and '_' are wildcards in the translated pattern, so literal ones are replaced in the
    // name and in the mask by the same substitutes. "a_1.txt" becomes "a;1.txt" and the mask "a_*"
    // becomes "a;%". Both mappings must be changed together.
    for (char& c : subject) {
        if (c == '%')
            c = static_cast<char>(0xA4);
        else if (c == '_')
            c = ';';
    }
    std::string pattern;
    for (const char* p = masks;; ++p) {
        if (*p == ',' || *p == '\0') {
            // An empty entry (a list ending in ',') selects nothing.
            if (!pattern.empty() && StrLikeNoCase(subject.c_str(), pattern.c_str()))
                return true;
            pattern.clear();
            if (*p == '\0')
                return false;
            continue;
        }
        const auto c = static_cast<unsigned char>(*p);
        // Dropping blanks lets a list be written as "*.txt, *.csv".
        if (IsBlankChar(c))
            continue;
        switch (c) {
        case '%': pattern += static_cast<char>(0xA4); break;
        case '*': pattern += '%'; break;
        case '?': pattern += '_'; break;
        case '_': pattern += ';'; break;
        default: pattern += static_cast<char>(c); break;
        }
    }
}

// Appends to listing without clearing it, so a caller that lists twice must empty the string in
// between.
CURLcode CFtpClient::List(const std::string& command, std::string* listing)
{
    PrepareHandle();
    curl_easy_setopt(m_handle, CURLOPT_DIRLISTONLY, 1L);
    // DIRLISTONLY alone already makes libcurl send a plain NLST. Only a command with a pattern has
    // to replace it.
    if (command != "NLST")
        curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, command.c_str());
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, AppendListing);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, listing);
    curl_easy_setopt(m_handle, CURLOPT_URL, UrlOf(m_currentDirectory, nullptr, true).c_str());
    return m_runner.Perform(m_handle);
}

int32_t FtpListFiles(CFtpClient* client, CString& names, const char* masks)
{
    names.Empty();
    if (!client || !client->m_connected)
        return -1;
    std::string mask = masks ? masks : "";
    // Tested on the whole text, so "*.txt," is a list although it has one entry, and is matched
    // here rather than by the server.
    const bool isList = mask.find(',') != std::string::npos;
    while (!mask.empty() && IsBlankChar(static_cast<unsigned char>(mask.back())))
        mask.pop_back();
    while (!mask.empty() && IsBlankChar(static_cast<unsigned char>(mask.front())))
        mask.erase(0, 1);
    // Null masks became an empty mask above and end up here, so a null pointer does not reach
    // MatchFtpFileMask below.
    const bool everything = !isList && (mask.empty() || mask == "*.*" || mask == "*");
    bool matchHere = isList;
    std::string listing;
    CURLcode code = CURLE_OK;
    if (isList || everything || HasControlCharacter(mask)) {
        code = client->List("NLST", &listing);
        matchHere = !everything;
    } else {
        code = client->List("NLST " + mask, &listing);
        // CURLE_REMOTE_ACCESS_DENIED means the server refused the change into the directory. A 550
        // reply then concerns the directory, not the pattern, and must stay an error instead of
        // passing for an empty listing.
        if (code != CURLE_OK && code != CURLE_REMOTE_ACCESS_DENIED && IsEmptyListingReply(client->m_lastReply)) {
            // The server does not search by pattern: match every name here.
            listing.clear();
            code = client->List("NLST", &listing);
            matchHere = true;
        }
    }
    if (code != CURLE_OK) {
        if (code != CURLE_REMOTE_ACCESS_DENIED && IsEmptyListingReply(client->m_lastReply))
            return 0;
        // ForEachListed and CountFiles pass this code to ReportCurlError. The early -1 for a
        // missing connection does not set it, so both test m_connected before they list.
        client->m_listError = code;
        return -1;
    }
    int32_t count = 0;
    size_t start = 0;
    while (start < listing.size()) {
        // A last line without '\n' ends at the end of the text; start then lies past the size and
        // the loop stops.
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string name = listing.substr(start, end - start);
        start = end + 1;
        while (!name.empty() && (name.back() == '\r' || name.back() == '\0'))
            name.pop_back();
        // A name holding ',' would fall into two names in SplitNames, and a fetch or delete would
        // go to the wrong files.
        if (name.empty() || name == "." || name == ".." || name.find(',') != std::string::npos)
            continue;
        if (matchHere && !MatchFtpFileMask(name.c_str(), masks))
            continue;
        if (count > 0)
            names += ',';
        names += name.c_str();
        ++count;
    }
    return count;
}

int32_t CFtpClient::ListNames(CString& names, const char* masks)
{
    return FtpListFiles(this, names, masks);
}

bool CFtpClient::GetFile(const char* remoteFile, const char* localFolder)
{
    if (!m_connected)
        return ReportNotConnected();
    if (!remoteFile || IsBlankText(remoteFile)) {
        SetStatus("Не найден файл для загрузки.");
        // The report says 1 for nothing to do while the method returns false, so only the return
        // value tells whether a file arrived.
        if (m_resultOut)
            *m_resultOut = 1;
        Notify(kFtpMessageResult, 1);
        return false;
    }
    SetStatus(CString("Загрузка файла ") + remoteFile + ".");
    // Checked before the name is joined to localFolder, since it is appended there unchanged. The
    // test refuses ".." anywhere, so "a..b.txt" is rejected too.
    if (!IsSafeListedName(remoteFile))
        return ReportSystemError(ERROR_INVALID_NAME);
    CString path(localFolder ? localFolder : "");
    path.TrimLeft();
    path.TrimRight();
    const int length = path.GetLength();
    // "C:\in" and "a.txt" give "C:\in\a.txt"; a folder that already ends in either slash gets no
    // second one.
    if (length == 0 || (path.GetText()[length - 1] != '\\' && path.GetText()[length - 1] != '/'))
        path += '\\';
    path += remoteFile;
    if (!FetchFile(remoteFile, path))
        return false;
    SetStatus("Файл принят успешно.");
    if (m_resultOut)
        *m_resultOut = 1;
    Notify(kFtpMessageResult, 1);
    return true;
}

bool CFtpClient::ForEachListed(const char* countingStatus, const char* masks, int kind,
                               const std::function<bool(const std::string&)>& step)
{
    if (!m_connected)
        return ReportNotConnected();
    SetStatus(countingStatus);
    CString names;
    // The complete list is collected before the first step runs, so the steps can use the
    // connection, and delete files, without disturbing the listing.
    const int32_t n = FtpListFiles(this, names, masks);
    if (n < 0)
        return ReportCurlError(m_listError);
    if (n == 0) {
        SetStatus("Не найдено ни одного файла для загрузки на сервере FTP.");
        if (m_resultOut)
            *m_resultOut = 1;
        Notify(kFtpMessageResult, 1);
        return false;
    }
    // The owner's total is written before the message goes out, so a receiver that reads it sees
    // the new value. With three files the messages carry 3 as the count, then 1, 2 and 3 as the
    // file numbers.
    if (m_totalOut)
        *m_totalOut = n;
    Notify(kFtpMessageFound, n);
    bool all = true;
    int32_t k = 0;
    for (const std::string& name : SplitNames(names)) {
        ++k;
        if (m_indexOut)
            *m_indexOut = k;
        Notify(kFtpMessageFile, k);
        if (!step(name))
            all = false;  // the next file still goes
    }
    // Counts the selected files, including those whose step failed.
    m_fileCount = n;
    if (all)
        ReportDone(kind, nullptr);
    return all;
}

bool CFtpClient::GetFiles(const char* masks, const char* localFolder)
{
    // Capturing by reference holds because ForEachListed runs the steps before it returns. Each
    // file also makes GetFile's own status and result reports.
    return ForEachListed("Подсчет количества файлов для загрузки.", masks, 0,
                         [&](const std::string& name) { return GetFile(name.c_str(), localFolder); });
}

bool CFtpClient::DeleteFiles(const char* masks)
{
    // A failed delete makes no report of its own.
    return ForEachListed("Подсчет количества файлов для удаления.", masks, 1, [&](const std::string& name) {
        SetStatus(CString("Удаление файла ") + name.c_str() + ".");
        // The root directory "/" already ends in a slash: there "a.txt" becomes "/a.txt", while in
        // "/in" it becomes "/in/a.txt".
        const std::string path = m_currentDirectory.size() > 1 ? m_currentDirectory + "/" + name : "/" + name;
        return RunCommand("DELE " + path) == CURLE_OK;
    });
}

bool CFtpClient::CountFiles(const char* masks)
{
    if (!m_connected)
        return ReportNotConnected();
    SetStatus("Подсчет количества файлов.");
    CString names;
    const int32_t n = FtpListFiles(this, names, masks);
    // Unlike in ForEachListed, zero matches are a success here: m_fileCount becomes 0 and the
    // method returns true. A failed listing leaves the earlier count in place.
    if (n < 0)
        return ReportCurlError(m_listError);
    m_fileCount = n;
    ReportDone(0, n > 0 ? "Подсчет осуществлен успешно." : "Не найдено ни одного файла.");
    return true;
}
