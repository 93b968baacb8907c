#include "platform/posix/CertificateCheck.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <vector>

#include "platform/CertificateNames.h"
#include "platform/CertificateStrength.h"
#include "platform/internal/TlsDigest.h"

namespace platform::posix {
namespace {

struct BioFree {
    void operator()(BIO* b) const noexcept { BIO_free(b); }
};
struct NamesFree {
    void operator()(GENERAL_NAMES* n) const noexcept { GENERAL_NAMES_free(n); }
};

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253) < 0) return std::string();
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

base::TDateTime DateOf(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return 0;
    return base::EncodeDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) +
           base::EncodeTime(parts.tm_hour, parts.tm_min, parts.tm_sec, 0);
}

bool DigestOf(X509* certificate, Sha256Digest& digest) {
    unsigned int length = 0;
    return X509_digest(certificate, EVP_sha256(), digest.data(), &length) == 1 && length == digest.size();
}

// What the engineer is shown of the server's own certificate, whatever the fault.
CertificateReport Describe(X509* leaf, const std::optional<Sha256Digest>& digest) {
    CertificateReport report;
    report.Subject = NameText(X509_get_subject_name(leaf));
    report.Issuer = NameText(X509_get_issuer_name(leaf));
    report.NotBefore = DateOf(X509_get0_notBefore(leaf));
    report.NotAfter = DateOf(X509_get0_notAfter(leaf));
    if (digest) report.Sha256 = internal::HexOf(*digest);
    return report;
}

ChainCertificate FactsOf(X509* certificate, bool top) {
    ChainCertificate facts;
    if (const EVP_PKEY* key = X509_get0_pubkey(certificate)) {
        switch (EVP_PKEY_get_base_id(key)) {
            case EVP_PKEY_RSA:
            case EVP_PKEY_RSA_PSS: facts.KeyAlgorithm = "RSA"; break;
            case EVP_PKEY_DSA: facts.KeyAlgorithm = "DSA"; break;
            case EVP_PKEY_EC: facts.KeyAlgorithm = "EC"; break;
            default: facts.KeyAlgorithm = "other"; break;
        }
        facts.KeyBits = EVP_PKEY_get_bits(key);
    }
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, certificate);
    const ASN1_OBJECT* oid = nullptr;
    if (algorithm != nullptr) X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    char text[128] = {};
    if (oid != nullptr && OBJ_obj2txt(text, sizeof text, oid, 1) > 0) facts.SignatureDigest = SignatureDigestOfOid(text);
    facts.SelfSigned = top && X509_self_signed(certificate, 0) == 1;
    return facts;
}

std::vector<ChainCertificate> ChainFacts(X509_STORE_CTX* store) {
    std::vector<ChainCertificate> chain;
    const STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(store);
    const int count = built != nullptr ? sk_X509_num(built) : 0;
    for (int i = 0; i < count; ++i) chain.push_back(FactsOf(sk_X509_value(built, i), i == count - 1));
    if (chain.empty()) chain.push_back(FactsOf(X509_STORE_CTX_get0_cert(store), true));
    return chain;
}

std::string AsText(const ASN1_STRING* value) {
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                       static_cast<std::size_t>(ASN1_STRING_length(value)));
}

CertificateNames NamesOf(X509* leaf) {
    CertificateNames names;
    std::unique_ptr<GENERAL_NAMES, NamesFree> alternatives(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
        const GENERAL_NAME* entry = sk_GENERAL_NAME_value(alternatives.get(), i);
        if (entry->type == GEN_DNS) names.Dns.push_back(AsText(entry->d.dNSName));
        else if (entry->type == GEN_IPADD) names.Addresses.push_back(AsText(entry->d.iPAddress));
    }
    const X509_NAME* subject = X509_get_subject_name(leaf);
    for (int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1); at >= 0;
         at = X509_NAME_get_index_by_NID(subject, NID_commonName, at)) {
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
        if (length >= 0) names.CommonNames.emplace_back(reinterpret_cast<const char*>(utf8), length);
        OPENSSL_free(utf8);
    }
    return names;
}

CertificateFault FaultOf(int verifyError) {
    switch (verifyError) {
        case X509_V_ERR_CERT_HAS_EXPIRED: return CertificateFault::Expired;
        case X509_V_ERR_CERT_NOT_YET_VALID: return CertificateFault::NotYetValid;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_INVALID_CA: return CertificateFault::Untrusted;
        default: return CertificateFault::Other;
    }
}

// Where the verification keeps the first objection: an index of our own, beside the session's.
int FirstErrorIndex() {
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Keeps the library's first objection and lets it go on, so that the chain is built whole for the
// strength rule, which judges before the library's verdict counts.
int NoteFirstError(int preverified, X509_STORE_CTX* store) {
    auto* first = static_cast<int*>(X509_STORE_CTX_get_ex_data(store, FirstErrorIndex()));
    if (!preverified && *first == X509_V_OK) *first = X509_STORE_CTX_get_error(store);
    return 1;
}

int Refuse(CertificateCheck& check, X509_STORE_CTX* store, CertificateReport report, int error) {
    if (check.Settings.KeepUnverified) {
        check.Unverified = std::move(report);
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    check.Refused = std::move(report);
    X509_STORE_CTX_set_error(store, error);
    return 0;
}

// Strength first, then the chain and its dates as the library found them, then the names.
int VerifyServerCertificate(X509_STORE_CTX* store, void* arg) {
    CertificateCheck& check = *static_cast<CertificateCheck*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (leaf == nullptr) return 0;
    Sha256Digest digest{};
    const bool digested = DigestOf(leaf, digest);
    CertificateReport report = Describe(leaf, digested ? std::optional<Sha256Digest>(digest) : std::nullopt);

    // An accepted fingerprint stands for the certificate's signer, dates and names; its key must
    // still be strong.
    const bool accepted = digested && check.Settings.AcceptedCertificate && *check.Settings.AcceptedCertificate == digest;
    int firstError = X509_V_OK;
    std::vector<ChainCertificate> chain{FactsOf(leaf, true)};
    if (!accepted) {
        if (FirstErrorIndex() < 0 || X509_STORE_CTX_set_ex_data(store, FirstErrorIndex(), &firstError) != 1) {
            report.Detail = "cannot set up the certificate check";
            return Refuse(check, store, std::move(report), X509_V_ERR_OUT_OF_MEM);
        }
        X509_STORE_CTX_set_verify_cb(store, NoteFirstError);
        X509_verify_cert(store);
        X509_STORE_CTX_set_ex_data(store, FirstErrorIndex(), nullptr);
        chain = ChainFacts(store);
    }
    if (const auto weak = CheckChainStrength(chain)) {
        report.Fault = weak->Fault;
        report.WeakAlgorithm = weak->Algorithm;
        report.WeakKeyBits = weak->KeyBits;
        report.Detail = weak->Detail;
        return Refuse(check, store, std::move(report), X509_V_ERR_APPLICATION_VERIFICATION);
    }
    if (accepted) return 1;
    if (firstError != X509_V_OK) {
        report.Fault = FaultOf(firstError);
        report.Detail = X509_verify_cert_error_string(firstError);
        return Refuse(check, store, std::move(report), firstError);
    }
    if (!CertificateNamesHost(NamesOf(leaf), check.Settings.HostName)) {
        report.Fault = CertificateFault::WrongName;
        report.Detail = "the certificate does not name the host";
        return Refuse(check, store, std::move(report), X509_V_ERR_HOSTNAME_MISMATCH);
    }
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

}  // namespace

void InstallCertificateCheck(SSL_CTX* ctx, CertificateCheck& check) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, VerifyServerCertificate, &check);
}

}  // namespace platform::posix
