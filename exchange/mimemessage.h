// The outgoing mail message: header fields (sender, recipients, subject)
// and an ordered list of parts, written in wire form. Texts come in the
// ANSI code page; header texts and text bodies are converted to a chosen
// code page through the language service, and header texts with 8-bit
// bytes are written as encoded words.
#pragma once

#include <memory>
#include <vector>

#include "exchange/mimepart.h"

// The address lists of a message.
enum class MimeAddressList { kTo, kCc, kBcc };

// A header text as it is written: unchanged without the service or when it
// has no non-printable byte, else a B encoded word when more than 16 % of
// its bytes are non-printable and a Q encoded word otherwise.
CString EncodeHeaderText(const CMultiLanguage* service, const CString& text, const char* charset);

// The addresses between angle brackets of a list's entries (quoted names
// and encoded words skipped), joined with ",".
CString ListAddresses(const CString& list);

class CMimeHeader : public CMimeBodyPart {
public:
    explicit CMimeHeader(std::shared_ptr<CMultiLanguage> service) : m_service(std::move(service)) {}

    // Appends "name <address>" (or "<address>") to a list. False when both
    // are null, when an address holds a control character or an angle
    // bracket, or when a name is given and the service is missing or cannot
    // convert it.
    bool AddAddress(MimeAddressList list, const char* address, const char* name, UINT codePage);
    // The From address and envelope sender; false (nothing stored) for one
    // with a control character or an angle bracket.
    bool SetSender(const char* address);
    // Stores the text converted to the code page with that code page's
    // charset name; false when either step fails.
    bool SetSenderName(const char* name, UINT codePage);
    bool SetSubject(const char* subject, UINT codePage);
    void SetPriority(int32_t priority) { m_priority = priority; }
    // Lines written verbatim after the priority line (each ending in CR LF).
    void SetExtraHeaders(const char* lines) { m_extraHeaders = lines; }

    // The envelope recipients: the addresses of the To, Cc and Bcc lists
    // joined with ",".
    CString CollectRecipients() const;

    const CString& GetSender() const { return m_sender; }
    const CString& GetSenderName() const { return m_senderName; }
    const CString& GetSubject() const { return m_subject; }
    const CString& GetList(MimeAddressList list) const;
    const CMultiLanguage* GetService() const { return m_service.get(); }

    // The header block: Date, From, Subject, To and CC (never Bcc).
    CString BuildHeaderBlock() const;

protected:
    CString& List(MimeAddressList list);
    // A header text in the code page, and that code page's charset name;
    // both are left as they were when a step fails.
    bool ConvertText(const char* text, UINT codePage, CString& converted, CString& charset) const;
    void CopyHeaderFields(const CMimeHeader& from);

    std::shared_ptr<CMultiLanguage> m_service;
    CString m_sender;
    CString m_to;
    CString m_cc;
    CString m_bcc;
    CString m_subject;
    int32_t m_priority = 3;
    CString m_extraHeaders;
    CString m_senderName;
    CString m_subjectCharset;
    CString m_senderNameCharset;
};

class CMimeMessage : public CMimeHeader {
public:
    // Without a service given the message creates one; when that fails it
    // works without.
    explicit CMimeMessage(std::shared_ptr<CMultiLanguage> service = nullptr);
    ~CMimeMessage() override = default;
    CMimeMessage(const CMimeMessage&) = delete;
    CMimeMessage& operator=(const CMimeMessage&) = delete;

    // A text part that becomes part number `position` (1-based), appended
    // when the message has fewer parts. False for a null text or a failed
    // conversion.
    bool AddTextPart(const char* text, int n, int position, UINT codePage);
    // A file attachment, appended. The content type is looked up by the
    // file's extension when null. False for a null path, a path over 260
    // characters, an unknown code page or encoding.
    bool AddFileAttachment(const char* path, const char* contentType, int32_t encoding, UINT codePage);
    // Appends a part the message takes over (an embedded message too).
    void AddPart(CMimeBodyPart* part);
    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    CMimeBodyPart* GetPart(int i) const { return m_parts[static_cast<size_t>(i)].get(); }

    // The name of the message when it is embedded in another one.
    void SetDisplayName(const char* name);

    // A boundary for one write: "------=_Next_Part_" with the tick count and
    // a random number, or empty for fewer than two parts.
    CString MakeBoundary() const;

    bool WriteTo(CMailOutput& out, const char* boundary, int32_t flags) override;
    CMimeBodyPart* Clone() const override;
    bool BuildPartHeader(CString& out, const char* boundary) override;

private:
    std::vector<std::unique_ptr<CMimeBodyPart>> m_parts;
    CString m_displayName = "email";
};
