// The parts of an outgoing mail message: the abstract part, a text part and
// file attachments. Each writes its part header and body, already in wire
// form, to a mail output.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"
#include "exchange/mailoutput.h"
#include "platform/kernel/mlang.h"

// Send flag: the bytes go into an SMTP data phase (a "." at a line start is
// doubled).
inline constexpr int32_t kMimeSmtpData = 8;

// Lines of text bodies and header fields are kept within this many
// characters before their CR LF, as SMTP servers require.
inline constexpr int32_t kMimeMaxLine = 998;

// The first line of a part's header inside a multipart body (the enclosing
// boundary's first 32 characters), or the MIME lines of a one-part message.
CString PartHeaderPrefix(const char* boundary);

class CMimeBodyPart {
public:
    virtual ~CMimeBodyPart() = default;
    // Writes the part header and body; false on the first failed write.
    virtual bool WriteTo(CMailOutput& out, const char* boundary, int32_t flags) = 0;
    virtual CString ContentType() const { return "text/plain"; }
    virtual CString Charset() const { return "iso-8859-1"; }
    virtual CMimeBodyPart* Clone() const = 0;
    virtual bool BuildPartHeader(CString& out, const char* boundary) = 0;
};

class CMimeText : public CMimeBodyPart {
public:
    // The text (n bytes, -1: all of it) in the code page, with that code
    // page's charset; without the service the text is taken unchanged.
    // False when the conversion or the charset fails.
    bool SetText(const CMultiLanguage* service, const char* text, int n, UINT codePage);

    bool WriteTo(CMailOutput& out, const char* boundary, int32_t flags) override;
    CString Charset() const override { return m_charset; }
    CMimeBodyPart* Clone() const override { return new CMimeText(*this); }
    bool BuildPartHeader(CString& out, const char* boundary) override;

    const CString& GetText() const { return m_text; }

private:
    CString m_text;
    CString m_charset = "iso-8859-1";
};

// Attachment encodings.
enum : int32_t { kMimeBase64 = 0, kMimeUuencode = 1, kMimeQuotedPrintable = 2 };

class CMimeAttachment : public CMimeBodyPart {
public:
    // False for a code other than the three encodings.
    bool SetEncoding(int32_t encoding);
    int32_t GetEncoding() const { return m_encoding; }
    void SetContentType(const char* type) { m_contentType = type; }
    void SetCharset(const char* charset) { m_charset = charset; }
    // The encoding name for the header and the size of a chunk of 100
    // lines: input bytes and the output buffer they need.
    void PrepareEncoding(int32_t* inputChunk, int32_t* outputChunk);

    CString ContentType() const override { return m_contentType; }
    CString Charset() const override { return m_charset; }
    bool BuildPartHeader(CString& out, const char* boundary) override;
    // The part header naming the attachment (encoded as a header word when
    // it holds 8-bit characters).
    virtual bool BuildAttachmentHeader(CString& out, const char* boundary, const char* name);

protected:
    int32_t m_encoding = kMimeBase64;
    CString m_contentType = "application/octet-stream";
    CString m_charset = "iso-8859-1";
    CString m_encodingName = "base64";
    CString m_wireName;  // the name as written, set by the owner
};

class CMimeFileAttachment : public CMimeAttachment {
public:
    // The file to attach (at most 260 characters) and the name written for
    // it, already in the attachment's charset and encoded when needed.
    bool SetPath(const char* path, const char* wireName);
    const CString& GetPath() const { return m_path; }

    bool WriteTo(CMailOutput& out, const char* boundary, int32_t flags) override;
    CMimeBodyPart* Clone() const override { return new CMimeFileAttachment(*this); }

private:
    CString m_path;
};
