/*
 * Runs the client side of TLS 1.2 or 1.3 over a socket with Schannel, and judges the server's
 * certificate with its own checks. A session is handed out only after its handshake, the
 * certificate check and the query of the record sizes have succeeded. Received bytes gather
 * encrypted in one buffer, are decrypted record by record into a second, and are read from there;
 * a third holds the one encrypted record being sent. Handshake messages that arrive later go
 * through the same negotiation and certificate check again. Failures are raised as TlsError, whose
 * fault tells their kind.
 */
#include "platform/Tls.h"

#define SECURITY_WIN32
#include <winsock2.h>

#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/internal/TlsDigest.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

// A limit of zero or less means no deadline at all, not one that has already passed.
Deadline DeadlineAfter(int limitMs) {
    if (limitMs <= 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(limitMs);
}

// What the socket waits take: -1 without a deadline, else the milliseconds left (0 once passed).
int MsLeft(const Deadline& deadline) {
    if (!deadline) return -1;
    // Rounded up, so that 0.3 ms left still waits 1 ms; rounded down it would read as 0, a
    // deadline that has passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 0x7fffffff)) : 0;
}

// ISC_REQ_ALLOCATE_MEMORY lets Schannel allocate the output tokens, which is why Step and Close
// release them with FreeContextBuffer. The handshake and the closing notice use the same flags.
constexpr DWORD ContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                               ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                               ISC_REQ_MANUAL_CRED_VALIDATION;

// The text takes ten characters and the terminating zero, so 16 bytes are enough. The cast makes
// the signed status fit the %lX format.
std::string StatusCode(SECURITY_STATUS status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

// Statuses without words of their own keep their code in the text, so that the cause can still be
// looked up.
std::string HandshakeWords(SECURITY_STATUS status) {
    switch (status) {
        case SEC_E_ALGORITHM_MISMATCH: return "no TLS version or cipher in common with the server";
        case SEC_E_UNSUPPORTED_FUNCTION: return "the server offers no TLS version this program speaks";
        case SEC_E_INVALID_TOKEN:
        case SEC_E_ILLEGAL_MESSAGE: return "the server's answer is no valid TLS";
        case SEC_E_MESSAGE_ALTERED:
        case SEC_E_DECRYPT_FAILURE: return "a TLS record failed its integrity check";
        default: return "the system's TLS could not complete the handshake (" + StatusCode(status) + ")";
    }
}

// The first call only measures and the second converts. As the length is passed explicitly, no
// terminating zero is counted and the string has its exact size. A conversion that fails gives an
// empty string.
std::wstring Widened(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Folds only A to Z, whatever the locale; other bytes must be equal as they stand.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A name of the certificate against the host: the same letters, or a wildcard that stands for the
// whole first label of a name with at least two more ("*.example.org"), never for a part of one.
bool NameMatches(std::string_view pattern, std::string_view host) {
    if (EqualNoCase(pattern, host)) return true;
    // The shortest pattern that goes on has one character after "*."; a star anywhere else is no
    // wildcard.
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return false;
    const std::string_view suffix = pattern.substr(2);
    // A suffix without a dot is refused, so "*.org" matches no host by wildcard.
    if (suffix.find('.') == std::string_view::npos) return false;
    const std::size_t dot = host.find('.');
    return dot != std::string_view::npos && dot > 0 && EqualNoCase(host.substr(dot + 1), suffix);
}

// Only ASCII names take part; anything else matches nothing.
std::optional<std::string> AsciiOf(const wchar_t* wide) {
    // Null gives no value, but an empty string gives an empty text; a caller that needs a real
    // name must check for that as well.
    if (wide == nullptr) return std::nullopt;
    std::string text;
    for (; *wide != 0; ++wide) {
        // The range leaves out the space and the control characters too, so a common name such as
        // "Example Server" never counts as a host name.
        if (*wide < 0x21 || *wide > 0x7e) return std::nullopt;
        text += static_cast<char>(*wide);
    }
    return text;
}

// Lets a unique_ptr give back the counted reference to a certificate, also when an exception is
// raised.
struct CertFree {
    void operator()(const CERT_CONTEXT* c) const noexcept { CertFreeCertificateContext(c); }
};
using CertPtr = std::unique_ptr<const CERT_CONTEXT, CertFree>;

// Frees the chain context with everything it points to: elements taken from the chain must not be
// used after it is gone.
struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* c) const noexcept { CertFreeCertificateChain(c); }
};
using ChainPtr = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// Owns a certificate store and closes it once, hence no copies. A null handle is allowed and
// stands for no store, as when no anchors are given.
class Store {
public:
    explicit Store(HCERTSTORE handle) : handle_(handle) {}
    ~Store() {
        // With flags of 0 the close does not force the release of certificates that are still
        // referenced elsewhere.
        if (handle_ != nullptr) CertCloseStore(handle_, 0);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    HCERTSTORE Get() const noexcept { return handle_; }

private:
    HCERTSTORE handle_;
};

// Whether the certificate names the host: an address only as an address entry, a name as a DNS
// entry, or as the subject's common name when it has no DNS entry at all.
bool CertificateNamesHost(PCCERT_CONTEXT certificate, const std::string& host) {
    std::array<std::uint8_t, 4> octets{};
    // Whether the host is an address decides which entries can match: an address is compared with
    // the four raw bytes of an address entry, and never with a DNS entry that happens to spell it.
    const bool address = ParseDottedIPv4(host, octets);
    bool anyDnsName = false;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                        certificate->pCertInfo->rgExtension);
    if (extension != nullptr) {
        CERT_ALT_NAME_INFO* names = nullptr;
        DWORD size = 0;
        // CRYPT_DECODE_ALLOC_FLAG makes the call allocate the decoded names, so they are released
        // with LocalFree after the loop, before the result is returned.
        if (CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                                extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
            bool found = false;
            for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
                const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
                if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
                    found = address && entry.IPAddress.cbData == octets.size() &&
                            std::memcmp(entry.IPAddress.pbData, octets.data(), octets.size()) == 0;
                } else if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
                    // Set before the entry is looked at: even a DNS name with characters outside
                    // ASCII, which matches nothing, rules out the common name below.
                    anyDnsName = true;
                    const auto name = AsciiOf(entry.pwszDNSName);
                    found = !address && name && NameMatches(*name, host);
                }
            }
            LocalFree(names);
            if (found) return true;
        }
    }
    // An address never falls back to the common name.
    if (address || anyDnsName) return false;
    wchar_t common[256] = {};
    // Without a common name the buffer holds an empty string. It is refused below, because an
    // empty name would equal an empty host.
    CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), common, 256);
    const auto name = AsciiOf(common);
    return name && !name->empty() && NameMatches(*name, host);
}

// The subject on one line, most specific part first, as certificate viewers write it.
std::string SubjectOf(PCCERT_CONTEXT certificate) {
    CERT_NAME_BLOB* subject = &certificate->pCertInfo->Subject;
    const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    // The size counts the terminating zero, so 1 means an empty subject. The second call writes
    // that zero as well, and the resize cuts it off.
    const DWORD size = CertNameToStrA(X509_ASN_ENCODING, subject, type, nullptr, 0);
    if (size <= 1) return std::string();
    std::string text(size, '\0');
    CertNameToStrA(X509_ASN_ENCODING, subject, type, text.data(), size);
    text.resize(size - 1);
    // Control characters, line breaks among them, become question marks, which keeps the subject
    // on one line.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

// Hashes the whole encoded certificate, not only its key, so a renewed certificate has another
// digest even with the same key. The size goes in as the room available and must come back
// unchanged, or the digest would be incomplete.
bool DigestOf(PCCERT_CONTEXT certificate, Sha256Digest& digest) {
    DWORD size = static_cast<DWORD>(digest.size());
    return CryptHashCertificate2(L"SHA256", 0, nullptr, certificate->pbCertEncoded, certificate->cbCertEncoded,
                                 digest.data(), &size) &&
           size == digest.size();
}

// The anchors' PEM certificates in a store of their own; raises when there is none.
HCERTSTORE AnchorStore(const std::string& pem) {
    // The store lives in memory only and does not touch the system's stores. The caller owns the
    // returned handle and has to close it.
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    if (store == nullptr) throw TlsError(TlsFault::Protocol, "cannot set up the trust anchors");
    static const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    int loaded = 0;
    // The position moves past a block before the block is decoded, so a block that fails is
    // skipped and the search cannot find it again. A begin mark without an end mark stops the
    // search; what was loaded before it still counts.
    for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at)) {
        const std::size_t stop = pem.find(end, at);
        if (stop == std::string::npos) break;
        const std::string block = pem.substr(at, stop + end.size() - at);
        at = stop + end.size();
        DWORD size = 0;
        // This call only asks for the decoded size; the next one decodes and sets the size to the
        // bytes written.
        if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                 &size, nullptr, nullptr) &&
            CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS,
                                             nullptr))
            ++loaded;
    }
    // The raise leaves nobody to own the store, so it is closed first.
    if (loaded == 0) {
        CertCloseStore(store, 0);
        throw TlsError(TlsFault::Protocol, "the trust anchors hold no certificate");
    }
    return store;
}

constexpr DWORD TimeFaults = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED |
                             CERT_TRUST_CTL_IS_NOT_TIME_VALID;
// Revocation is not asked for; what the chain says of it does not count.
constexpr DWORD RevocationUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
// These two faults depend on which authorities count, so they are decided anew when the caller
// gives its own anchors.
constexpr DWORD RootFaults = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN;
constexpr DWORD UntrustedFaults = RootFaults | CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC |
                                  CERT_TRUST_INVALID_BASIC_CONSTRAINTS | CERT_TRUST_IS_EXPLICIT_DISTRUST;

// Several faults can be set at once, and the order picks the one to name: a bad signature comes
// before a missing issuer, and that before a root that is not trusted.
std::string UntrustedWords(DWORD faults, const CERT_SIMPLE_CHAIN* chain) {
    if ((faults & CERT_TRUST_IS_NOT_SIGNATURE_VALID) != 0) return "a signature in the chain is not valid";
    if ((faults & CERT_TRUST_IS_PARTIAL_CHAIN) != 0) return "the issuer's certificate is unknown";
    if ((faults & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0) {
        // Element 0 is the server's own certificate. It is called self-signed only when it is the
        // whole chain and names itself as its issuer; a longer chain to an unknown root gets the
        // other words.
        const PCCERT_CONTEXT leaf = chain->rgpElement[0]->pCertContext;
        const bool selfSigned = chain->cElement == 1 && CertCompareCertificateName(X509_ASN_ENCODING,
                                                                                   &leaf->pCertInfo->Issuer,
                                                                                   &leaf->pCertInfo->Subject);
        return selfSigned ? "self-signed certificate" : "the chain ends at an authority that is not trusted";
    }
    return "the chain of certificates is not valid";
}

// Checks the server's certificate: the chain up to a trusted authority (the anchors when given,
// else the system's store), the dates of every certificate in it, and the host name. Nothing when
// it passes; else what failed first in that order.
std::optional<CertificateReport> CheckCertificate(PCCERT_CONTEXT leaf, const TlsClientSettings& settings) {
    CertificateReport report;
    Sha256Digest digest{};
    const bool digested = DigestOf(leaf, digest);
    // A certificate with the accepted digest passes at once: its chain, dates and host name are
    // not looked at. Without a digest this shortcut cannot be taken, and the full check follows.
    if (digested && settings.AcceptedCertificate && *settings.AcceptedCertificate == digest) return std::nullopt;
    report.Subject = SubjectOf(leaf);
    if (digested) report.Sha256 = internal::HexOf(digest);

    const bool ownAnchors = !settings.Anchors.Pem.empty();
    // Declared before the collection, so it is destroyed after it: the anchors' store stays open
    // as long as the collection refers to it.
    const Store anchors(ownAnchors ? AnchorStore(settings.Anchors.Pem) : nullptr);
    // What the server sent besides its own certificate helps to build the chain, and so do the
    // anchors; neither is trusted for being there.
    const Store helpers(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
    if (helpers.Get() == nullptr) throw TlsError(TlsFault::Protocol, "cannot set up the certificate check");
    // The certificates the server sent come in the store its own certificate belongs to. They get
    // priority 0 and the anchors 1, so the anchors are searched first.
    if (leaf->hCertStore != nullptr) CertAddStoreToCollection(helpers.Get(), leaf->hCertStore, 0, 0);
    if (ownAnchors) CertAddStoreToCollection(helpers.Get(), anchors.Get(), 0, 1);

    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    // Asks for a chain that is good for server authentication. A certificate meant for something
    // else still gets a chain, but with the usage fault that is read near the end.
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
    const CERT_CHAIN_CONTEXT* built = nullptr;
    // The null time stands for now, and flags of 0 ask for no revocation check. A success without
    // any simple chain is treated as a failure, as the code below needs the first one.
    if (!CertGetCertificateChain(nullptr, leaf, nullptr, helpers.Get(), &para, 0, nullptr, &built) || built == nullptr ||
        built->cChain == 0) {
        if (built != nullptr) CertFreeCertificateChain(built);
        report.Fault = CertificateFault::Untrusted;
        report.Detail = "no chain of certificates could be built";
        return report;
    }
    // From here on the chain is freed on each return.
    const ChainPtr chain(built);
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    DWORD faults = chain->TrustStatus.dwErrorStatus & ~RevocationUnknown;
    if (ownAnchors) {
        // Only the anchors count as authorities, whatever the system's store holds.
        const PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
        // Looks for the very certificate that ends the chain, not for one with a similar name. The
        // search returns a counted reference, which is released once it has served as the answer.
        const PCCERT_CONTEXT anchor =
            CertFindCertificateInStore(anchors.Get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, top, nullptr);
        const DWORD partial = faults & CERT_TRUST_IS_PARTIAL_CHAIN;
        // Example: a private root among the anchors comes with the untrusted root fault, which is
        // cleared here and stays cleared. A public root that the system trusts but the anchors
        // lack comes without a fault and gets one. A chain that breaks off keeps its partial
        // fault, unless its last certificate is itself an anchor.
        faults &= ~RootFaults;
        if (anchor == nullptr) faults |= partial != 0 ? partial : CERT_TRUST_IS_UNTRUSTED_ROOT;
        else CertFreeCertificateContext(anchor);
    }
    if ((faults & UntrustedFaults) != 0) {
        report.Fault = CertificateFault::Untrusted;
        report.Detail = UntrustedWords(faults, simple);
        return report;
    }
    // The chain's status only says that some date is wrong. The loop goes from the server's
    // certificate upwards and reports the first one outside its dates.
    if ((faults & TimeFaults) != 0) {
        for (DWORD i = 0; i < simple->cElement; ++i) {
            // Against the current time the result is negative before the certificate's validity, 0
            // within it and positive after it.
            const LONG when = CertVerifyTimeValidity(nullptr, simple->rgpElement[i]->pCertContext->pCertInfo);
            if (when == 0) continue;
            report.Fault = when > 0 ? CertificateFault::Expired : CertificateFault::NotYetValid;
            report.Detail = std::string(i == 0 ? "the certificate" : "a certificate of its chain") +
                            (when > 0 ? " has expired" : " is not valid yet");
            return report;
        }
        // Reached when each certificate is within its own dates; what remains of the time faults,
        // such as validity periods that do not nest, then does not count.
        faults &= ~TimeFaults;
    }
    // A fault with no group of its own still fails the check, with its bits in the text, except
    // for the wrong usage, which has words.
    if (faults != 0) {
        report.Fault = CertificateFault::Other;
        report.Detail = (faults & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) != 0
                            ? "the certificate is not meant for a server"
                            : "the chain of certificates has faults (" + StatusCode(static_cast<LONG>(faults)) + ")";
        return report;
    }
    // The name comes last, so a report of a wrong name means that the chain and its dates have
    // passed.
    if (!CertificateNamesHost(leaf, settings.HostName)) {
        report.Fault = CertificateFault::WrongName;
        report.Detail = "the certificate does not name the host";
        return report;
    }
    return std::nullopt;
}

// One TLS session on a socket that it uses but does not close. Handshake must succeed before data
// can go through it: the record sizes for sending are known only then. It is not copyable, because
// it frees its Schannel handles when destroyed.
class SchannelSession final : public TlsSession {
public:
    SchannelSession(SocketId socket, const TlsClientSettings& settings) : socket_(socket), settings_(settings) {
        // An address is never sent as a server name.
        if (!IsDottedIPv4(settings.HostName)) target_ = Widened(settings.HostName);
    }

    ~SchannelSession() override {
        // The flags tell which handles exist, as a handshake may raise before either is there. The
        // context goes before the credentials it was made with.
        if (haveContext_) DeleteSecurityContext(&context_);
        if (haveCredentials_) FreeCredentialsHandle(&credentials_);
    }

    SchannelSession(const SchannelSession&) = delete;
    SchannelSession& operator=(const SchannelSession&) = delete;

    void Handshake(int limitMs) {
        // Kept for handshake messages that come later, when no caller is there to give a limit.
        limitMs_ = limitMs;
        AcquireCredentials();
        Negotiate(DeadlineAfter(limitMs), true);
        // The certificate is checked before the version and sizes are asked for, so no application
        // data is sent to a server that fails the check.
        Verify();
        SecPkgContext_ConnectionInfo info{};
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK)
            throw TlsError(TlsFault::Protocol, "the system does not tell the TLS version agreed on");
        if ((info.dwProtocol & SP_PROT_TLS1_3_CLIENT) != 0) version_ = "TLSv1.3";
        else if ((info.dwProtocol & SP_PROT_TLS1_2_CLIENT) != 0) version_ = "TLSv1.2";
        else throw TlsError(TlsFault::Protocol, "the server agreed on a TLS version older than 1.2");
        // Send cuts its data into pieces of at most cbMaximumMessage; with 0 it would never get
        // on, so that is refused here.
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK ||
            sizes_.cbMaximumMessage == 0)
            throw TlsError(TlsFault::Protocol, "the system does not tell the TLS record sizes");
        // Set last: after a handshake that failed at any step, Close sends nothing.
        handshakeDone_ = true;
    }

    bool WaitReadable(int limitMs) override {
        // The end of the stream counts as readable, since Receive then returns 0 at once.
        if (ended_ || plainAt_ < plain_.size()) return true;
        const Deadline deadline = DeadlineAfter(limitMs);
        for (;;) {
            // What has already been read is tried first. A whole record may be waiting in
            // incoming_, and the socket need not become readable again for it.
            if (Decrypt()) return true;
            if (!ReadMore(deadline, false)) return false;
        }
    }

    std::size_t Receive(void* buffer, std::size_t count) override {
        if (count == 0) return 0;
        // Waits without a limit until there is plaintext or the closing notice. For a count above
        // 0, a result of 0 therefore means that the server ended the stream properly; a connection
        // that just breaks off raises instead.
        while (!ended_ && plainAt_ == plain_.size())
            if (!Decrypt()) ReadMore(std::nullopt, false);
        // Gives what is there rather than waiting to fill the buffer. With 1000 bytes decrypted
        // and 300 asked for, it returns 300 and keeps 700, which later calls take without touching
        // the socket.
        const std::size_t n = std::min(count, plain_.size() - plainAt_);
        std::memcpy(buffer, plain_.data() + plainAt_, n);
        plainAt_ += n;
        if (plainAt_ == plain_.size()) {
            plain_.clear();
            plainAt_ = 0;
        }
        return n;
    }

    void Send(const void* data, std::size_t count, int limitMs) override {
        const char* bytes = static_cast<const char*>(data);
        // What a timed-out send left of its record goes first: the stream must stay whole.
        SendOutgoing(limitMs);
        while (count > 0) {
            // With a maximum of 16384, for example, 40000 bytes go out as records of 16384, 16384
            // and 7232 bytes.
            const std::size_t piece = std::min<std::size_t>(count, sizes_.cbMaximumMessage);
            // Header, data and trailer lie next to each other in one buffer, because
            // EncryptMessage works in place and the record is then sent as one piece.
            outgoing_.assign(sizes_.cbHeader + piece + sizes_.cbTrailer, '\0');
            char* record = outgoing_.data();
            std::memcpy(record + sizes_.cbHeader, bytes, piece);
            SecBuffer parts[4] = {
                {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record},
                {static_cast<unsigned long>(piece), SECBUFFER_DATA, record + sizes_.cbHeader},
                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes_.cbHeader + piece},
                {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            const SECURITY_STATUS status = EncryptMessage(&context_, 0, &desc, 0);
            if (status != SEC_E_OK) {
                // A record that could not be encrypted must not stay here, or the next Send would
                // put it on the wire.
                outgoing_.clear();
                throw TlsError(TlsFault::Protocol, "cannot encrypt (" + StatusCode(status) + ")");
            }
            // The trailer may come out shorter than the room kept for it. The sizes set by the
            // call give the record's true length.
            outgoing_.resize(parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer);
            outgoingAt_ = 0;
            bytes += piece;
            count -= piece;
            SendOutgoing(limitMs);
        }
    }

    void Close() noexcept override {
        // A closing notice in the middle of a half-sent record would be read as part of that
        // record, so none is sent then. Nor is one sent before a finished handshake, or on a
        // connection that has failed or ended.
        if (!handshakeDone_ || linkFailed_ || peerClosed_ || outgoingAt_ < outgoing_.size()) return;
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
        // Only tells the context to shut down; the call below then makes the closing notice as its
        // output token. Failures just return, since Close cannot raise.
        if (ApplyControlToken(&context_, &controlDesc) != SEC_E_OK) return;
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        DWORD attributes = 0;
        const SECURITY_STATUS status =
            InitializeSecurityContextW(&credentials_, &context_, Target(), ContextFlags, 0, 0, nullptr, 0, nullptr,
                                       &outDesc, &attributes, nullptr);
        if ((status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) && out.pvBuffer != nullptr && out.cbBuffer > 0)
            SocketSend(socket_, out.pvBuffer, out.cbBuffer);  // once, without waiting
        if (out.pvBuffer != nullptr) FreeContextBuffer(out.pvBuffer);
    }

    std::string Version() const override { return version_; }

private:
    // An empty name becomes null, which tells Schannel that there is no server name.
    SEC_WCHAR* Target() { return target_.empty() ? nullptr : target_.data(); }

    void AcquireCredentials() {
        SCHANNEL_CRED cred{};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        // The certificate is checked here, not by the system, so that the test anchors and an
        // accepted fingerprint work as on every other system.
        cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        // Versions older than TLS 1.2 are not offered; Handshake also refuses them by the version
        // finally agreed on.
        cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
        TimeStamp expiry{};
        SECURITY_STATUS status = AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W),
                                                           SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr, nullptr,
                                                           &credentials_, &expiry);
        if (status != SEC_E_OK) {
            // A system without TLS 1.3 refuses to hear of it.
            cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
            status = AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                               nullptr, &cred, nullptr, nullptr, &credentials_, &expiry);
        }
        if (status != SEC_E_OK)
            throw TlsError(TlsFault::Protocol, "the system's TLS is not available (" + StatusCode(status) + ")");
        haveCredentials_ = true;
    }

    // The handshake's messages until the context is complete: from the start, or when the server
    // sends handshake messages in the middle of the session.
    void Negotiate(const Deadline& deadline, bool first) {
        // Step sends its messages under this same deadline, so reading and sending share one
        // limit.
        deadline_ = deadline;
        bool call = true;
        SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
        int askedForCertificate = 0;
        // The first call has neither a context nor input and yields the client's opening message.
        // In the middle of a session the loop starts with Step instead, on what Decrypt left in
        // incoming_.
        if (first) {
            status = Step(nullptr);
            call = false;
        }
        for (;;) {
            if (call) status = Step(&context_);
            // Only the round right after the opening call skips Step, as its status is already
            // known.
            call = true;
            if (status == SEC_E_OK) return;
            // A server that asks for a client certificate gets none: the same input is taken again.
            if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
                // The first and second request are answered by trying again, the third raises, so
                // a server that keeps asking cannot hold the loop.
                if (++askedForCertificate > 2)
                    throw TlsError(TlsFault::Protocol, "the server wants a client certificate, and there is none");
                continue;
            }
            // More is read only when the message is incomplete or the input is used up. With input
            // left over, the next round takes it first; waiting then could be for data that has
            // already come.
            if (status == SEC_E_INCOMPLETE_MESSAGE || (status == SEC_I_CONTINUE_NEEDED && incoming_.empty()))
                ReadMore(deadline, true);
            else if (status != SEC_I_CONTINUE_NEEDED)
                throw TlsError(TlsFault::Protocol, HandshakeWords(status));
        }
    }

    // One call of the handshake on what came in; sends what it produced.
    SECURITY_STATUS Step(CtxtHandle* context) {
        // The second buffer is empty on the way in; Schannel uses it to report input it did not
        // take.
        SecBuffer in[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        DWORD attributes = 0;
        // Without a context the call creates one in context_; later calls update the one passed
        // in.
        const SECURITY_STATUS status = InitializeSecurityContextW(
            &credentials_, context, Target(), ContextFlags, 0, 0, context == nullptr ? nullptr : &inDesc, 0,
            context == nullptr ? &context_ : nullptr, &outDesc, &attributes, nullptr);
        // Noted at once, so that the destructor deletes the context even if sending the token
        // below raises.
        if (context == nullptr && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
        std::string token;
        if (out.pvBuffer != nullptr) {
            // Copied and freed before sending, because SendAll can raise and would leave the
            // system's buffer behind.
            token.assign(static_cast<const char*>(out.pvBuffer), out.cbBuffer);
            FreeContextBuffer(out.pvBuffer);
        }
        // With an incomplete message or a request for a client certificate, the input stays for
        // the next call. Otherwise the used part goes and the unread tail stays: of 900 bytes with
        // 200 reported as extra, the first 700 are erased.
        if (status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS && context != nullptr) {
            if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer <= incoming_.size())
                incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
            else incoming_.clear();
        }
        if (!token.empty()) {
            // On a failed status the send is tried once and its result ignored, so that Negotiate
            // raises the handshake's own error and not one from the socket.
            if (FAILED(status)) SocketSend(socket_, token.data(), token.size());  // its alert, if it can go
            else SendAll(token.data(), token.size(), deadline_, true);
        }
        return status;
    }

    void Verify() {
        // The context gives a counted reference to the server's certificate, which CertPtr
        // releases even when the check raises.
        PCCERT_CONTEXT remote = nullptr;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote) != SEC_E_OK ||
            remote == nullptr) {
            CertificateReport report;
            report.Detail = "the server sent no certificate";
            throw TlsError(TlsFault::Certificate, report.Detail, 0, report);
        }
        const CertPtr certificate(remote);
        if (const auto fault = CheckCertificate(certificate.get(), settings_))
            throw TlsError(TlsFault::Certificate, fault->Detail, 0, *fault);
    }

    // Turns what came in into plaintext; true when some came, or the session's end.
    bool Decrypt() {
        // Goes on until a record yields plaintext, as some yield none: an empty one, or one with
        // handshake messages.
        while (!incoming_.empty() && !ended_) {
            SecBuffer parts[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
            // The start of the record stays in incoming_, and the caller appends to it with
            // ReadMore before trying again.
            if (status == SEC_E_INCOMPLETE_MESSAGE) return false;
            if (status == SEC_I_CONTEXT_EXPIRED) {
                // The server's closing notice.
                ended_ = true;
                incoming_.clear();
                return true;
            }
            if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE)
                throw TlsError(TlsFault::Protocol, status == SEC_E_MESSAGE_ALTERED || status == SEC_E_DECRYPT_FAILURE
                                                       ? "a TLS record failed its integrity check"
                                                       : "a broken TLS record (" + StatusCode(status) + ")");
            // The parts point into incoming_, where the record was decrypted in place. What
            // follows the record is therefore copied out before the swap replaces that buffer.
            std::string extra;
            // DecryptMessage sets the types of the parts anew, so they are found by type and not
            // by position.
            for (const SecBuffer& part : parts) {
                if (part.BufferType == SECBUFFER_DATA && part.pvBuffer != nullptr)
                    plain_.append(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                else if (part.BufferType == SECBUFFER_EXTRA && part.pvBuffer != nullptr)
                    extra.assign(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
            }
            // Drops the record just decrypted, also when nothing followed it. It must come before
            // Negotiate, which takes the remaining bytes from incoming_ as its input.
            incoming_.swap(extra);
            if (status == SEC_I_RENEGOTIATE) {
                // Handshake messages after the handshake (a TLS 1.3 session ticket, say): the
                // context takes them, and a certificate that came with them is checked as the first.
                Negotiate(DeadlineAfter(limitMs_), false);
                Verify();
            }
            if (plainAt_ < plain_.size()) return true;
        }
        return ended_;
    }

    // Appends what the socket has, waiting for it until the deadline. False when the deadline
    // passed first, outside the handshake; raises otherwise.
    bool ReadMore(const Deadline& deadline, bool handshake) {
        // Tries the socket before waiting, so data that is already there is taken even when the
        // deadline has passed. After a wait it goes round again, because being readable may also
        // mean an end or an error.
        for (;;) {
            char chunk[16 * 1024 + 512];
            const std::int64_t n = SocketReceive(socket_, chunk, sizeof chunk);
            if (n > 0) {
                incoming_.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            // The socket's end is never taken for the end of the stream, as only the closing
            // notice shows that nothing was cut off. During the handshake it has a fault of its
            // own.
            if (n == 0) {
                peerClosed_ = true;
                if (handshake) throw TlsError(TlsFault::Closed, "the server closed the connection");
                throw TlsError(TlsFault::Truncated, "the stream ended without the server's closing notice");
            }
            const int error = LastSocketError();
            if (error != sockerr::WouldBlock) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "socket error", error);
            }
            // The time left is worked out anew in each round, so repeated wake-ups do not stretch
            // the limit.
            const int rc = SocketWaitReadable(socket_, MsLeft(deadline));
            if (rc == 0) {
                if (handshake) throw TlsError(TlsFault::TimedOut, "no answer within the time limit");
                return false;
            }
            if (rc < 0) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "wait failed", LastSocketError());
            }
        }
    }

    void SendOutgoing(int limitMs) {
        // The position moves on after each partial send. A raise in between leaves the rest of the
        // record in place, and the next Send begins with it.
        while (outgoingAt_ < outgoing_.size()) {
            // The limit counts from the last progress.
            outgoingAt_ += SendSome(outgoing_.data() + outgoingAt_, outgoing_.size() - outgoingAt_,
                                    DeadlineAfter(limitMs), false);
        }
        outgoing_.clear();
        outgoingAt_ = 0;
    }

    void SendAll(const char* data, std::size_t count, const Deadline& deadline, bool handshake) {
        // Unlike in SendOutgoing, one deadline covers all the bytes, however many steps it takes.
        for (std::size_t sent = 0; sent < count;) sent += SendSome(data + sent, count - sent, deadline, handshake);
    }

    // Some bytes at least, waiting for the socket to take them until the deadline.
    std::size_t SendSome(const char* data, std::size_t count, const Deadline& deadline, bool handshake) {
        for (;;) {
            const std::int64_t n = SocketSend(socket_, data, count);
            if (n > 0) return static_cast<std::size_t>(n);
            // A send that takes nothing is handled like a full socket: wait until it is writable
            // and try again.
            const int error = n < 0 ? LastSocketError() : sockerr::WouldBlock;
            if (error != sockerr::WouldBlock) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "socket error", error);
            }
            const int rc = SocketWaitWritable(socket_, MsLeft(deadline));
            // A timeout does not mark the link as failed, so a later Send can still finish the
            // record.
            if (rc == 0)
                throw TlsError(TlsFault::TimedOut,
                               handshake ? "no answer within the time limit" : "the server takes no more data");
            if (rc < 0) {
                linkFailed_ = true;
                throw TlsError(TlsFault::Socket, "wait failed", LastSocketError());
            }
        }
    }

    SocketId socket_;
    // A copy, since the certificate may be checked again long after the caller's settings are
    // gone.
    TlsClientSettings settings_;
    std::wstring target_;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool haveCredentials_ = false;
    bool haveContext_ = false;
    bool handshakeDone_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::string version_;
    int limitMs_ = 0;             // of the handshake, for one in the middle of the session too
    Deadline deadline_;           // of the handshake going on, for its messages' sends
    std::string incoming_;        // from the socket, not yet decrypted
    std::string plain_;           // decrypted, read up to plainAt_
    std::size_t plainAt_ = 0;
    std::string outgoing_;        // an encrypted record, sent up to outgoingAt_
    std::size_t outgoingAt_ = 0;
    bool ended_ = false;          // the server's closing notice came
    bool peerClosed_ = false;     // the socket reached its end
    bool linkFailed_ = false;     // a socket call failed
};

}  // namespace

// The reads and sends of a session rely on a socket that returns at once, as their limits come
// from separate waits. If the handshake raises, the session is destroyed, but the socket stays
// open and non-blocking for the caller to deal with.
std::unique_ptr<TlsSession> StartTlsClient(SocketId socket, const TlsClientSettings& settings, int limitMs) {
    if (SocketSetNonBlocking(socket, true) != 0)
        throw TlsError(TlsFault::Socket, "cannot make the socket non-blocking", LastSocketError());
    auto session = std::make_unique<SchannelSession>(socket, settings);
    session->Handshake(limitMs);
    return session;
}

}  // namespace platform
