// The POP3 client: walks a mailbox message by message, reads each
// message's headers with TOP, applies a table of filters (sender, subject),
// downloads the matching messages, saves or runs their parts (the decoder
// in pop3decode.cpp) and deletes them when the filter asks. Over a plain
// socket or the TLS transport; progress as the SMTP client reports it, plus
// 1150 the number of messages and 1151 the current one.
//
// Results: -1 no connection, -2 login refused, -3 a part with an
// unsupported encoding, -4 a command refused, -5 no memory for a part,
// -6 a file not created or written, 0 while a message is processed, 1 walk
// finished.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "exchange/mailclient.h"
#include "exchange/mailreplybuffer.h"
#include "platform/kernel/mlang.h"

class CDatabase;
class CEvaluate;

// Filter flags.
enum : int32_t {
    kPopNumberedName = 1,  // save under a numbered name
    kPopPlainName = 2,     // save under the plain name
    kPopDelete = 4,        // delete after a successful fetch
    kPopRunScript = 8,     // run each part as a script
    kPopRunSql = 16,       // run each part as SQL
    kPopNoDownload = 64,   // do not download (with kPopDelete: delete unread)
};

// One filter record; a record with flags 0 ends a table (of at most 99).
struct Pop3MessageFilter {
    CString senderAddress;  // empty: any; else equal, without regard to case
    CString senderName;     // likewise
    CString subject;        // empty: any; with '%' a LIKE pattern; else equal
    CString folder;         // where the parts are saved; empty: the current folder
    CString text1;          // carried for the owner
    CString text2;
    int32_t flags = 0;
};

inline constexpr int kMaxPop3Filters = 99;

// What the decoder reads of a header block.
struct MailPartHeaders {
    CString contentType;
    CString boundary;
    CString charset;
    CString transferEncoding;
    CString subject;
    CString senderAddress;
    CString senderName;
    CString fileName;
    CString returnPath;
};

// Asked before each part is saved or run; false refuses the part (and
// fails the message).
using MailPartAcceptor = bool (*)(const char* senderAddress, const char* senderName, const char* subject,
                                  const char* returnPath, const char* contentType, const char* fileName,
                                  void* argument);

class Pop3Client : public CMailClient {
public:
    explicit Pop3Client(bool tls = false);
    ~Pop3Client() override;

    void SetProgressTargets(int* objectCount, int* currentObject, int* currentCount, int* currentLine,
                            CString* messageText, int* result);
    void SetEvaluator(CEvaluate* evaluator) { m_evaluator = evaluator; }
    void SetDatabase(CDatabase* database) { m_database = database; }
    void SetPartAcceptor(MailPartAcceptor acceptor, void* argument)
    {
        m_acceptor = acceptor;
        m_acceptorArgument = argument;
    }

    // Connects to "host[:port]" (port 110; "tls#host" asks for STLS on a TLS
    // client) and logs in.
    bool Open(const char* hostText, const char* user, const char* password, bool log);
    // Walks the mailbox with the filter table; true when the walk reached
    // its end.
    bool ReceiveMessages(const std::vector<Pop3MessageFilter>& filters);
    // Ends the dialogue and closes the connection.
    bool Quit();

    int GetReceivedCount() const { return m_received; }
    int GetFailedCount() const { return m_failed; }
    const CString& GetSenderName() const { return m_senderName; }
    const CString& GetSenderAddress() const { return m_senderAddress; }
    const CString& GetSubject() const { return m_subject; }

    // Also logged, with the date and time, when logging is on.
    void SetStatusMessage(const char* text) override;

    // The decoder. A header block from the buffer's position (the position
    // ends after the blank line that closes it).
    void ParseHeaders(MailReplyBuffer& buffer, MailPartHeaders& headers);
    // A message from the buffer's position: its headers, then its parts,
    // saved or run as the filter says. Nested parts and messages are walked
    // up to depth 32. enclosingBoundary ("--" + boundary) ends the body of a
    // message embedded in a multipart body.
    bool ParseMessage(MailReplyBuffer& buffer, const Pop3MessageFilter& filter, int depth,
                      const CString& enclosingBoundary = CString());
    // One part body from the buffer's position up to the boundary line.
    bool SavePart(MailReplyBuffer& buffer, const Pop3MessageFilter& filter, const MailPartHeaders& headers,
                  const CString& boundaryLine, bool inMultipart);
    // The name a part is saved under in the folder (see SavePart); append
    // tells whether the part is appended to a host-named file.
    CString PartFileName(const CString& fileName, const CString& contentType, bool* append) const;

private:
    bool Connect(const char* host, int port, const char* user, const char* password);
    bool Login(const char* user, const char* password);
    bool ReadReply(bool multiLine, bool progress);
    bool Command(const CString& text, bool multiLine, bool progress, const char* logText = nullptr);
    // LIST, TOP, RETR or DELE: on failure the status is the error text with
    // the server's reason, and the result -4.
    bool RunCommand(const CString& command, const CString& errorText, bool multiLine, bool progress);
    bool FetchMessage(int number, const Pop3MessageFilter& filter);
    bool Matches(const Pop3MessageFilter& filter) const;
    void ReportFinished(const CString& text);
    bool Fail(const CString& status, int result);
    CString FirstReplyLine() const;
    // Moves the reply's position past its status line.
    void SkipStatusLine();

    MailReplyBuffer m_reply;
    CEvaluate* m_evaluator = nullptr;
    CDatabase* m_database = nullptr;
    MailPartAcceptor m_acceptor = nullptr;
    void* m_acceptorArgument = nullptr;
    std::shared_ptr<CMultiLanguage> m_service;
    int m_received = 0;
    int m_failed = 0;
    // libcurl ends its session (QUIT, so deletions take effect) on any
    // refused command; the message numbers of the walk are stale then.
    bool m_tlsSessionEnded = false;
    CString m_senderName;
    CString m_senderAddress;
    CString m_subject;
    CString m_returnPath;
};
