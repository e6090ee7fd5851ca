// Built-ins of the cryptography package: PKCS #7 signatures and encryption
// with certificates of the stores, SHA-256 and MD5 digests, and the list of
// a store's certificates as a data context.
#include "script/builtins/builtins_crypto.h"

#include <atomic>
#include <string>
#include <vector>

#include "core/tables/table.h"
#include "core/text/base64.h"
#include "net/textdigest.h"
#include "platform/crypto/certstore.h"
#include "platform/crypto/cryptmsg.h"
#include "platform/crypto/digest.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// Script functions that sign, encrypt, verify and decrypt data, digest it and list a store's
// certificates. A handler pops its arguments, does the work through the platform layer and writes
// into the value already held by the slot, where the context built-ins allocate a temporary. It
// returns false for a malformed call; a failure of the work itself is reported through the
// evaluator and the handler still returns true. The certificate ids listed by CERTIFICATES are the
// ones CRYPTOGRAPHY accepts. The one shared state is the chooser callback, atomic so that setting
// it cannot tear a concurrent read.
std::atomic<CertificateChooser> g_chooser{nullptr};

// Passed to AddContext in place of a query, without a database. funcCERTIFICATES fills the columns
// by position, 0 (certid) to 7 (thumbprint), so a change of order here must be repeated there.
const char* const kCertificateFields =
    "LOCAL: certid char, issuer char, subject char, description char, name char, notbefore datetime, "
    "notafter datetime, thumbprint char";

// The length is passed explicitly, so zero bytes inside the data survive. The value must not be
// null.
std::string BytesOf(const CEvalValue* value)
{
    const CBinary bytes = value->GetBytes();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetLength()));
}

void ReportCryptoError(CEvaluate& ev, const std::string& text)
{
    ev.ReportErrorAt("E024", false, text.c_str(), nullptr);
}

// Copies bare pointers and takes no reference to the certificates, so the store has to outlive the
// vector.
std::vector<X509*> CertificatesOf(const CCertStore& store)
{
    std::vector<X509*> out;
    for (size_t i = 0; i < store.Count(); ++i)
        out.push_back(store.At(i).certificate);
    return out;
}

// The signing certificate of operations 1 to 3: chosen by the user for a
// blank id, else found by its id. Null after the report (or a cancelled
// choice, which reports nothing).
const CStoreCertificate* ChooseCertificate(CEvaluate& ev, const CCertStore& store, bool storeOpen, const CString& id)
{
    CString trimmed = id;
    trimmed.TrimLeft();
    trimmed.TrimRight();
    if (trimmed.IsEmpty()) {
        if (!storeOpen) {
            ReportCryptoError(ev, CryptLastError());
            return nullptr;
        }
        // Loaded once, so the pointer tested is also the one called even if the chooser is
        // replaced in between.
        const CertificateChooser chooser = g_chooser.load();
        if (!chooser) {
            ReportCryptoError(ev, "Окно выбора сертификата недоступно: укажите идентификатор сертификата");
            return nullptr;
        }
        const int32_t chosen = chooser(store, "Выбор сертификата", "Выберите сертификат для подписи данных");
        // The sign is tested before the cast, as -1 would become a huge index. With 3 certificates
        // 0 to 2 are accepted; other numbers count as a cancelled choice.
        return chosen >= 0 && static_cast<size_t>(chosen) < store.Count() ? &store.At(static_cast<size_t>(chosen))
                                                                          : nullptr;
    }
    // The id arrives as base64 text and is decoded to the raw bytes FindById takes. A store that
    // did not open ends in the same "not found" report. The result points into the store, which
    // must stay alive while it is used.
    const CStoreCertificate* found = storeOpen ? store.FindById(Base64DecodeString(trimmed.GetText())) : nullptr;
    if (!found)
        ReportCryptoError(ev, "Не найден сертификат");
    return found;
}

// CRYPTOGRAPHY(certificate id, data, operation [, detached [, data to
// compare [, store]]]): 1 sign, 2 encrypt, 3 sign and encrypt, 4 verify
// (logical), 5 decrypt, 6 decrypt and verify; any other operation gives an
// empty binary value.
bool funcCRYPTOGRAPHY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 6) || !args.Pop(ev, argCount))
        return false;
    CString storeName;
    if (argCount == 6)
        args[5]->Format(storeName);
    const std::string compare = argCount >= 5 ? BytesOf(args[4]) : std::string();
    const bool detached = argCount >= 4 && args[3]->IsTrue();
    // With only two arguments the operation is 0, outside 1 to 6, so the call ends in the empty
    // binary value.
    const int32_t operation = argCount >= 3 ? args[2]->GetInt() : 0;
    const std::string data = BytesOf(args[1]);
    if (!args[0]->IsString())
        return false;
    const CString id = args[0]->GetText();
    CEvalValue* result = *slot;
    // Preset, so that the early returns of operations 1 to 3 leave a logical false without setting
    // it themselves.
    result->SetLogical(0);
    if (operation < 1 || operation > 6) {
        result->SetBinary(CBinary());
        return true;
    }
    CCertStore store;
    // Not tested at once: operations 1 to 3 report a closed store in ChooseCertificate, 4 to 6 in
    // the else branch below.
    const bool storeOpen = store.Open(storeName);
    CCertStore authorities, roots;
    authorities.Open("CA");
    roots.Open("ROOT");

    const CStoreCertificate* chosen = nullptr;
    std::vector<X509*> chain;
    if (operation <= 3) {
        chosen = ChooseCertificate(ev, store, storeOpen, id);
        if (!chosen)
            return true;
        // The issuers are looked up in the chosen store as well as in CA and ROOT; the chain then
        // goes into the signatures of operations 1 and 3.
        chain = CertificateChain(chosen->certificate, {&store, &authorities, &roots});
        if (chain.empty()) {
            ev.ReportErrorAt("F003", false, "CertGetCertificateChain: Не удалось ни одной цепочки сертификатов.",
                             nullptr);
            return true;
        }
        if (!chosen->key) {
            ReportCryptoError(ev, "Набор ключей не существует");
            return true;
        }
    } else if (!storeOpen) {
        ReportCryptoError(ev, CryptLastError());
        // Verification keeps the preset false; operations 5 and 6 return binary data, so their
        // failure is an empty binary.
        if (operation != 4)
            result->SetBinary(CBinary());
        return true;
    }

    std::string out;
    bool ok = false;
    // Operations 4 and 6 verify with these: certificates of CA and of the chosen store help link a
    // signer to one of ROOT.
    std::vector<X509*> intermediates = CertificatesOf(authorities);
    for (X509* x : CertificatesOf(store))
        intermediates.push_back(x);
    switch (operation) {
    case 1: ok = CmsSign(chosen->certificate, chosen->key, chain, data, detached, &out); break;
    case 2: ok = CmsEncrypt(chosen->certificate, data, &out); break;
    case 3: ok = CmsSignAndEncrypt(chosen->certificate, chosen->key, chain, data, &out); break;
    // Detached data is not inside the signature, so it is supplied from the fifth argument. Only
    // the verdict is wanted, hence no output.
    case 4: ok = CmsVerify(data, detached ? &compare : nullptr, CertificatesOf(roots), intermediates, nullptr); break;
    case 5: ok = CmsDecrypt(data, store, &out); break;
    case 6: {
        std::string inner;
        // Undoes operation 3: the decrypted bytes are themselves a signed message, whose content
        // goes to out. If decryption fails, verification is skipped and the error reported below
        // is that of the decryption.
        ok = CmsDecrypt(data, store, &inner) && CmsVerify(inner, nullptr, CertificatesOf(roots), intermediates, &out);
        break;
    }
    default: break;
    }
    if (!ok)
        ReportCryptoError(ev, CryptLastError());
    // On failure the length is 0, so anything partly written to out is not returned.
    if (operation == 4)
        result->SetLogical(ok ? 1 : 0);
    else
        result->SetBytes(out.data(), ok ? static_cast<int>(out.size()) : 0);
    return true;
}

// Whether the type argument asks for a string result (its first character
// S); false for a type argument that is no string.
bool TakeResultKind(const CEvalValue* value, bool* asString)
{
    if (!value->IsString())
        return false;
    // Only the first character counts: "S" and "string" ask for text, "binary" or an empty text
    // for bytes.
    const char first = value->GetText()[0];
    *asString = first == 'S' || first == 's';
    return true;
}

// SHA256(data [, result type]): 32 bytes, or their base64 text for "S".
bool funcSHA256(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    bool asString = false;
    if (argCount == 2 && !TakeResultKind(args[1], &asString))
        return false;
    const std::string data = BytesOf(args[0]);
    uint8_t digest[kSha256Size];
    if (!Sha256Digest(data.data(), data.size(), digest)) {
        ReportCryptoError(ev, "CryptCreateHash");
        return true;
    }
    // As base64 the 32 bytes become 44 characters, kept on one line by the flag.
    if (asString)
        (*slot)->SetString(
            Base64EncodeString(std::string_view(reinterpret_cast<const char*>(digest), kSha256Size), kBase64NoCrlf)
                .c_str());
    else
        (*slot)->SetBytes(digest, kSha256Size);
    return true;
}

// MD5(text [, result type]): the digest of the value's text without its
// trailing blanks (16 zero bytes for a blank text); 16 bytes, or 32
// lower-case hexadecimal digits for "S".
bool funcMD5(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    bool asString = false;
    if (argCount == 2 && !TakeResultKind(args[1], &asString))
        return false;
    CString text;
    // The value's text form is hashed, where SHA256 takes its bytes.
    args[0]->Format(text, 8);
    uint8_t digest[kMd5Size];
    DebugTextDigest(digest, text);
    if (!asString) {
        (*slot)->SetBytes(digest, kMd5Size);
        return true;
    }
    (*slot)->SetCString(BytesToHexString(digest, kMd5Size).Mid(2).Lower());  // without its "0x"
    return true;
}

// CERTIFICATES(context name [, store]): the context, made anew, holds one
// row per certificate of the store.
bool funcCERTIFICATES(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    CString storeName;
    if (argCount == 2)
        args[1]->Format(storeName);
    if (!args[0]->IsString())
        return false;
    const CString name = args[0]->GetText();
    (*slot)->SetLogical(0);
    // Done after the argument checks, so a malformed call removes nothing, but before the store is
    // opened: if that fails, the new context remains without rows.
    ev.RemoveContext(name);
    int32_t cursorNumber = -1;
    const int32_t index = ev.AddContext(name, kCertificateFields, nullptr, &cursorNumber);
    CEvalContext* context = index >= 0 ? ev.GetContextAt(index) : nullptr;
    CContextCursor* cursor = context ? context->GetCurrentCursor() : nullptr;
    CTable* table = cursor ? cursor->m_table : nullptr;
    if (!table || !table->IsTableOpen()) {
        ev.ReportErrorAt("E009", false, "AddContext", nullptr);
        return true;
    }
    CCertStore store;
    if (!store.Open(storeName)) {
        ReportCryptoError(ev, CryptLastError());
        return true;
    }
    for (size_t i = 0; i < store.Count(); ++i) {
        X509* x = store.At(i).certificate;
        const std::string id = CertificateId(x);
        if (id.empty())
            continue;  // no id: no row
        CertificateDate from, to;
        CertificateValidity(x, &from, &to);
        // Appended only once the id is known to exist, so a skipped certificate leaves no blank
        // row.
        table->AppendBlank();
        // Encoded the way ChooseCertificate decodes it, so a script can pass this field to
        // CRYPTOGRAPHY as it is.
        table->SetFieldText(0, Base64EncodeString(id, kBase64NoCrlf).c_str());
        table->SetFieldText(1, CertificateIssuer(x).c_str());
        table->SetFieldText(2, CertificateSubject(x).c_str());
        table->SetFieldText(3, "");
        table->SetFieldText(4, CertificateFriendlyName(x).c_str());
        // Only the calendar day is kept; the time part is 0, also for the end date.
        table->SetFieldDateTime(5, CDateTime(MakeDate(from.year, from.month, from.day), 0));
        table->SetFieldDateTime(6, CDateTime(MakeDate(to.year, to.month, to.day), 0));
        const std::string thumbprint = CertificateThumbprint(x);
        // Unlike the MD5 text, this keeps the leading "0x".
        table->SetFieldText(7, BytesToHexString(thumbprint.data(), static_cast<int>(thumbprint.size())));
    }
    // Appending leaves the table at its last row; scripts should start at the first.
    table->GoTop();
    // The rows were written straight into the table, behind the evaluator's back, so what it has
    // cached may be stale.
    ev.InvalidateCaches();
    (*slot)->SetLogical(1);
    return true;
}

// Pairs a built-in's number with its handler; a wrong number would bind the handler to another
// function.
constexpr BuiltinRow kCryptoRows[] = {
    {66, funcCRYPTOGRAPHY},
    {67, funcCERTIFICATES},
    {131, funcMD5},
    {170, funcSHA256},
};

}  // namespace

// Null withdraws the chooser; a blank certificate id is then reported as an error.
void SetCertificateChooser(CertificateChooser chooser)
{
    g_chooser = chooser;
}

std::span<const BuiltinRow> CryptoBuiltinRows()
{
    // The span refers to a static array, so it stays valid for the whole run.
    return kCryptoRows;
}
