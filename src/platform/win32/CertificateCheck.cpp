#include "platform/win32/CertificateCheck.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/CertificateNames.h"
#include "platform/CertificateStrength.h"
#include "platform/internal/TlsDigest.h"

namespace platform::win32 {
namespace {

struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* c) const noexcept { CertFreeCertificateChain(c); }
};
using ChainPtr = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

class Store {
public:
    explicit Store(HCERTSTORE handle) : handle_(handle) {}
    ~Store() {
        if (handle_ != nullptr) CertCloseStore(handle_, 0);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    HCERTSTORE Get() const noexcept { return handle_; }

private:
    HCERTSTORE handle_;
};

std::string StatusCode(DWORD status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

// Printable ASCII as it is; anything else as a byte that no name rule takes.
std::string NarrowName(const wchar_t* wide) {
    std::string text;
    for (; wide != nullptr && *wide != 0; ++wide) text += (*wide > 0x20 && *wide < 0x7f) ? static_cast<char>(*wide) : '\1';
    return text;
}

// A name on one line, most specific part first, as certificate viewers write it.
std::string NameText(CERT_NAME_BLOB* name) {
    const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    const DWORD size = CertNameToStrA(X509_ASN_ENCODING, name, type, nullptr, 0);
    if (size <= 1) return std::string();
    std::string text(size, '\0');
    CertNameToStrA(X509_ASN_ENCODING, name, type, text.data(), size);
    text.resize(size - 1);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

base::TDateTime DateOf(const FILETIME& time) {
    SYSTEMTIME parts{};
    if (!FileTimeToSystemTime(&time, &parts)) return 0;
    return base::EncodeDate(parts.wYear, parts.wMonth, parts.wDay) +
           base::EncodeTime(parts.wHour, parts.wMinute, parts.wSecond, 0);
}

bool DigestOf(PCCERT_CONTEXT certificate, Sha256Digest& digest) {
    DWORD size = static_cast<DWORD>(digest.size());
    return CryptHashCertificate2(L"SHA256", 0, nullptr, certificate->pbCertEncoded, certificate->cbCertEncoded,
                                 digest.data(), &size) &&
           size == digest.size();
}

// What the engineer is shown of the server's own certificate, whatever the fault.
CertificateReport Describe(PCCERT_CONTEXT leaf, const Sha256Digest* digest) {
    CertificateReport report;
    report.Subject = NameText(&leaf->pCertInfo->Subject);
    report.Issuer = NameText(&leaf->pCertInfo->Issuer);
    report.NotBefore = DateOf(leaf->pCertInfo->NotBefore);
    report.NotAfter = DateOf(leaf->pCertInfo->NotAfter);
    if (digest != nullptr) report.Sha256 = internal::HexOf(*digest);
    return report;
}

// The bits of the first INTEGER in a DER SEQUENCE: an RSA key's modulus, a DSA key's prime.
int BitsOfFirstInteger(const BYTE* data, DWORD size) {
    DWORD at = 0;
    const auto length = [&](DWORD& value) {
        if (at >= size) return false;
        const BYTE first = data[at++];
        if (first < 0x80) {
            value = first;
            return true;
        }
        const int count = first & 0x7f;
        if (count == 0 || count > 3) return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (at >= size) return false;
            value = value << 8 | data[at++];
        }
        return true;
    };
    DWORD sequence = 0, integer = 0;
    if (at >= size || data[at++] != 0x30 || !length(sequence)) return 0;
    if (at >= size || data[at++] != 0x02 || !length(integer) || integer > size - at) return 0;
    while (integer > 0 && data[at] == 0) {
        ++at;
        --integer;
    }
    if (integer == 0) return 0;
    int bits = static_cast<int>(integer - 1) * 8;
    for (BYTE top = data[at]; top != 0; top >>= 1) ++bits;
    return bits;
}

ChainCertificate FactsOf(PCCERT_CONTEXT certificate, bool selfSigned) {
    const CERT_PUBLIC_KEY_INFO& key = certificate->pCertInfo->SubjectPublicKeyInfo;
    const std::string algorithm = key.Algorithm.pszObjId != nullptr ? key.Algorithm.pszObjId : "";
    ChainCertificate facts;
    if (algorithm == szOID_RSA_RSA || algorithm == "1.2.840.113549.1.1.10") {
        facts.KeyAlgorithm = "RSA";
        facts.KeyBits = BitsOfFirstInteger(key.PublicKey.pbData, key.PublicKey.cbData);
    } else if (algorithm == szOID_X957_DSA || algorithm == szOID_OIWSEC_dsa) {
        facts.KeyAlgorithm = "DSA";
        facts.KeyBits = BitsOfFirstInteger(key.Algorithm.Parameters.pbData, key.Algorithm.Parameters.cbData);
    } else {
        facts.KeyAlgorithm = algorithm == szOID_ECC_PUBLIC_KEY ? "EC" : "other";
    }
    const char* signature = certificate->pCertInfo->SignatureAlgorithm.pszObjId;
    if (signature != nullptr) facts.SignatureDigest = SignatureDigestOfOid(signature);
    facts.SelfSigned = selfSigned;
    return facts;
}

std::vector<ChainCertificate> ChainFacts(const CERT_SIMPLE_CHAIN* chain) {
    std::vector<ChainCertificate> facts;
    for (DWORD i = 0; i < chain->cElement; ++i) {
        const CERT_CHAIN_ELEMENT* element = chain->rgpElement[i];
        const bool top = i + 1 == chain->cElement;
        facts.push_back(FactsOf(element->pCertContext,
                                top && (element->TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED) != 0));
    }
    return facts;
}

CertificateNames NamesOf(PCCERT_CONTEXT certificate) {
    CertificateNames names;
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    CERT_ALT_NAME_INFO* alternatives = nullptr;
    DWORD size = 0;
    if (extension != nullptr && CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                                                    extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr,
                                                    &alternatives, &size)) {
        for (DWORD i = 0; i < alternatives->cAltEntry; ++i) {
            const CERT_ALT_NAME_ENTRY& entry = alternatives->rgAltEntry[i];
            if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) names.Dns.push_back(NarrowName(entry.pwszDNSName));
            else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS)
                names.Addresses.emplace_back(reinterpret_cast<const char*>(entry.IPAddress.pbData),
                                             entry.IPAddress.cbData);
        }
        LocalFree(alternatives);
    }
    CERT_NAME_INFO* subject = nullptr;
    if (CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, info->Subject.pbData, info->Subject.cbData,
                            CRYPT_DECODE_ALLOC_FLAG, nullptr, &subject, &size)) {
        for (DWORD r = 0; r < subject->cRDN; ++r) {
            const CERT_RDN& rdn = subject->rgRDN[r];
            for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
                CERT_RDN_ATTR& attr = rdn.rgRDNAttr[a];
                if (attr.pszObjId == nullptr || std::strcmp(attr.pszObjId, szOID_COMMON_NAME) != 0) continue;
                wchar_t text[256] = {};
                CertRDNValueToStrW(attr.dwValueType, &attr.Value, text, 256);
                names.CommonNames.push_back(NarrowName(text));
            }
        }
        LocalFree(subject);
    }
    return names;
}

// The anchors' PEM certificates in a store of their own; raises when there is none.
HCERTSTORE AnchorStore(const std::string& pem) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    if (store == nullptr) throw TlsError(TlsFault::Protocol, "cannot set up the trust anchors");
    static const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    int loaded = 0;
    for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at)) {
        const std::size_t stop = pem.find(end, at);
        if (stop == std::string::npos) break;
        const std::string block = pem.substr(at, stop + end.size() - at);
        at = stop + end.size();
        DWORD size = 0;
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
constexpr DWORD RootFaults = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN;
constexpr DWORD UntrustedFaults = RootFaults | CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC |
                                  CERT_TRUST_INVALID_BASIC_CONSTRAINTS | CERT_TRUST_IS_EXPLICIT_DISTRUST;

std::string UntrustedWords(DWORD faults, const CERT_SIMPLE_CHAIN* chain) {
    if ((faults & CERT_TRUST_IS_NOT_SIGNATURE_VALID) != 0) return "a signature in the chain is not valid";
    if ((faults & CERT_TRUST_IS_PARTIAL_CHAIN) != 0) return "the issuer's certificate is unknown";
    if ((faults & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0) {
        const PCCERT_CONTEXT leaf = chain->rgpElement[0]->pCertContext;
        const bool selfSigned = chain->cElement == 1 && CertCompareCertificateName(X509_ASN_ENCODING,
                                                                                   &leaf->pCertInfo->Issuer,
                                                                                   &leaf->pCertInfo->Subject);
        return selfSigned ? "self-signed certificate" : "the chain ends at an authority that is not trusted";
    }
    return "the chain of certificates is not valid";
}

std::optional<CertificateReport> Refused(CertificateReport report, CertificateFault fault, std::string detail) {
    report.Fault = fault;
    report.Detail = std::move(detail);
    return report;
}

std::optional<CertificateReport> WeakOrNothing(const std::vector<ChainCertificate>& chain, CertificateReport report) {
    const auto weak = CheckChainStrength(chain);
    if (!weak) return std::nullopt;
    report.WeakAlgorithm = weak->Algorithm;
    report.WeakKeyBits = weak->KeyBits;
    return Refused(std::move(report), weak->Fault, weak->Detail);
}

// The chain's faults as the system found them, with only the anchors as authorities when given.
DWORD ChainFaults(const CERT_CHAIN_CONTEXT* chain, HCERTSTORE anchors) {
    DWORD faults = chain->TrustStatus.dwErrorStatus & ~RevocationUnknown;
    if (anchors == nullptr) return faults;
    // Only the anchors count as authorities, whatever the system's store holds.
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    const PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
    const PCCERT_CONTEXT anchor =
        CertFindCertificateInStore(anchors, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, top, nullptr);
    const DWORD partial = faults & CERT_TRUST_IS_PARTIAL_CHAIN;
    faults &= ~RootFaults;
    if (anchor == nullptr) faults |= partial != 0 ? partial : CERT_TRUST_IS_UNTRUSTED_ROOT;
    else CertFreeCertificateContext(anchor);
    return faults;
}

}  // namespace

std::optional<CertificateReport> CheckCertificate(PCCERT_CONTEXT leaf, const TlsClientSettings& settings) {
    Sha256Digest digest{};
    const bool digested = DigestOf(leaf, digest);
    CertificateReport report = Describe(leaf, digested ? &digest : nullptr);
    if (digested && settings.AcceptedCertificate && *settings.AcceptedCertificate == digest)
        return WeakOrNothing({FactsOf(leaf, true)}, std::move(report));

    const bool ownAnchors = !settings.Anchors.Pem.empty();
    const Store anchors(ownAnchors ? AnchorStore(settings.Anchors.Pem) : nullptr);
    // What the server sent besides its own certificate helps to build the chain, and so do the
    // anchors; neither is trusted for being there.
    const Store helpers(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
    if (helpers.Get() == nullptr) throw TlsError(TlsFault::Protocol, "cannot set up the certificate check");
    if (leaf->hCertStore != nullptr) CertAddStoreToCollection(helpers.Get(), leaf->hCertStore, 0, 0);
    if (ownAnchors) CertAddStoreToCollection(helpers.Get(), anchors.Get(), 0, 1);

    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
    const CERT_CHAIN_CONTEXT* built = nullptr;
    if (!CertGetCertificateChain(nullptr, leaf, nullptr, helpers.Get(), &para, 0, nullptr, &built) || built == nullptr ||
        built->cChain == 0) {
        if (built != nullptr) CertFreeCertificateChain(built);
        if (auto weak = WeakOrNothing({FactsOf(leaf, false)}, report)) return weak;
        return Refused(std::move(report), CertificateFault::Untrusted, "no chain of certificates could be built");
    }
    const ChainPtr chain(built);
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    if (auto weak = WeakOrNothing(ChainFacts(simple), report)) return weak;

    DWORD faults = ChainFaults(chain.get(), ownAnchors ? anchors.Get() : nullptr);
    if ((faults & UntrustedFaults) != 0)
        return Refused(std::move(report), CertificateFault::Untrusted, UntrustedWords(faults, simple));
    if ((faults & TimeFaults) != 0) {
        for (DWORD i = 0; i < simple->cElement; ++i) {
            const LONG when = CertVerifyTimeValidity(nullptr, simple->rgpElement[i]->pCertContext->pCertInfo);
            if (when == 0) continue;
            return Refused(std::move(report), when > 0 ? CertificateFault::Expired : CertificateFault::NotYetValid,
                           std::string(i == 0 ? "the certificate" : "a certificate of its chain") +
                               (when > 0 ? " has expired" : " is not valid yet"));
        }
        faults &= ~TimeFaults;
    }
    if (faults != 0)
        return Refused(std::move(report), CertificateFault::Other,
                       (faults & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) != 0
                           ? "the certificate is not meant for a server"
                           : "the chain of certificates has faults (" + StatusCode(faults) + ")");
    if (!CertificateNamesHost(NamesOf(leaf), settings.HostName))
        return Refused(std::move(report), CertificateFault::WrongName, "the certificate does not name the host");
    return std::nullopt;
}

}  // namespace platform::win32
