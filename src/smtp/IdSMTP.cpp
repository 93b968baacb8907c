#include "smtp/IdSMTP.h"

#include <memory>
#include <unordered_set>

#include "base/TextUtil.h"
#include "coding/IdCoderMIME.h"
#include "mail/IdMessage.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdIOHandlerTLS.h"
#include "transport/IdStack.h"
#include "transport/IdTLSException.h"

namespace {

// A command line must stay one line: CR or LF in a value would send commands of its own.
void CheckCommandValue(std::string_view value, std::string_view what) {
    if (!base::HoldsLineBreakOrNul(value)) return;
    std::string shown;
    for (char c : value) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else if (c == '\0') shown += "\\0";
        else shown += c;
    }
    throw EIdException(std::string(what) + " refused, it holds CR, LF or NUL: " + shown);
}

// An envelope address goes between "<" and ">" as it is: a blank, bracket or control character in
// it would close the path and add command parameters of its own ("a@b> SIZE=1").
void CheckEnvelopeAddress(std::string_view address, std::string_view what) {
    CheckCommandValue(address, what);
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '<' || c == '>')
            throw EIdException(std::string(what) + " refused, it is not a plain address (it holds a blank, \"<\", "
                               "\">\" or a control character): " + std::string(address));
    }
}

constexpr int ImplicitTLSPort = 465;

std::string Joined(const base::TStringList& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

EIdTLSError NoTLSHandler() { return EIdTLSError("TLS is needed, but the connection's handler cannot speak it."); }

}  // namespace

TIdSMTP::TIdSMTP(TIdBaseComponent* owner) : TIdMessageClient(owner) { SetPort(25); }

void TIdSMTP::SetAuthenticationType(TAuthenticationType value) {
    authenticationType_ = value;
    if (value == TAuthenticationType::atLogin) useEhlo_ = true;
}

void TIdSMTP::SetUseEhlo(bool value) {
    useEhlo_ = value;
    if (!value) authenticationType_ = TAuthenticationType::atNone;
}

void TIdSMTP::ConnectToHost(int Timeout) {
    const std::string name = HeloName.empty() ? TIdStack::LocalHostName() : HeloName;
    CheckCommandValue(name, "HELO name");
    TIdIOHandlerTLS* tls = PrepareTLS();
    TIdMessageClient::ConnectToHost(Timeout);
    try {
        if (tls != nullptr && ImplicitTLS()) tls->StartTLS(Host(), ReadTimeout);
        ReadReply(220);
        Introduce(name);
        if (Security != TIdSMTPSecurity::None && (tls == nullptr || !tls->TLSActive())) StartTLSIfOffered(tls, name);
    } catch (...) {
        CloseConnection();
        throw;
    }
}

void TIdSMTP::Introduce(const std::string& name) {
    SupportedAuthSchemes.Clear();
    startTlsOffered_ = false;
    if (useEhlo_ && SendCommand("EHLO " + name, -1) == 250) {
        CollectAuthSchemes();
        for (const std::string& text : LastReply().Text()) {
            const std::string word = base::UpperCase(text.substr(0, text.find(' ')));
            startTlsOffered_ = startTlsOffered_ || word == "STARTTLS";
        }
        return;
    }
    SendCommand("HELO " + name, 250);
}

TIdIOHandlerTLS* TIdSMTP::PrepareTLS() {
    if (Security == TIdSMTPSecurity::None) return nullptr;
    if (IOHandler() == nullptr) {
        auto handler = std::make_unique<TIdIOHandlerTLS>(this);
        handler->OnStatus = OnStatus;
        AdoptIOHandler(std::move(handler));
    }
    auto* tls = dynamic_cast<TIdIOHandlerTLS*>(IOHandler());
    // A handler of the caller's without TLS can still serve Auto against a server that offers none.
    if (tls == nullptr) {
        if (Security != TIdSMTPSecurity::Auto || Port() == ImplicitTLSPort) throw NoTLSHandler();
        return nullptr;
    }
    tls->Anchors = TLSAnchors;
    tls->AcceptedCertificate = AcceptedCertificate;
    // A relay that is sent no secret is better spoken to encrypted without proof than in plain
    // text (RFC 7435); with a login the certificate must pass, lest the password go to whoever answers.
    tls->KeepUnverified = Security == TIdSMTPSecurity::Auto && authenticationType_ == TAuthenticationType::atNone;
    return tls;
}

bool TIdSMTP::ImplicitTLS() const {
    return Security == TIdSMTPSecurity::ImplicitTLS || (Security == TIdSMTPSecurity::Auto && Port() == ImplicitTLSPort);
}

void TIdSMTP::StartTLSIfOffered(TIdIOHandlerTLS* tls, const std::string& name) {
    if (!startTlsOffered_) {
        if (Security == TIdSMTPSecurity::StartTLS) throw EIdTLSNotOffered(Host());
        return;  // Auto: the plain dialogue of a server without TLS
    }
    if (tls == nullptr) throw NoTLSHandler();
    try {
        SendCommand("STARTTLS", 220);
    } catch (const EIdProtocolReplyError& reply) {
        throw EIdTLSRefused(Host(), reply.ReplyCode(), reply.Message());
    }
    // Whatever came with the reply was sent before TLS and is no part of the session.
    if (ReceivedData().Size() > 0)
        throw EIdTLSError("The server " + Host() + " sent more than its reply to STARTTLS before TLS began.", Host());
    tls->StartTLS(Host(), ReadTimeout);
    Introduce(name);
}

bool TIdSMTP::TLSActive() const {
    const auto* tls = dynamic_cast<const TIdIOHandlerTLS*>(IOHandler());
    return tls != nullptr && tls->TLSActive();
}

std::string TIdSMTP::TLSVersion() const {
    const auto* tls = dynamic_cast<const TIdIOHandlerTLS*>(IOHandler());
    return tls != nullptr ? tls->TLSVersion() : std::string();
}

std::optional<platform::CertificateReport> TIdSMTP::UnverifiedCertificate() const {
    const auto* tls = dynamic_cast<const TIdIOHandlerTLS*>(IOHandler());
    return tls != nullptr ? tls->UnverifiedCertificate() : std::nullopt;
}

void TIdSMTP::CollectAuthSchemes() {
    // The words are upper case already, so a set of them is the list's case-blind look-up in
    // constant time: a reply of many long AUTH lines must not take quadratic time.
    std::unordered_set<std::string> seen(SupportedAuthSchemes.begin(), SupportedAuthSchemes.end());
    for (const std::string& text : LastReply().Text()) {
        const std::string line = base::UpperCase(text);
        const std::string head = base::Copy(line, 1, 5);
        if (head != "AUTH " && head != "AUTH=") continue;
        std::string rest = line.substr(4);
        for (char& c : rest)
            if (c == '=') c = ' ';
        std::size_t at = 0;
        while (at < rest.size()) {
            const std::size_t start = rest.find_first_not_of(' ', at);
            if (start == std::string::npos) break;
            const std::size_t end = std::min(rest.find(' ', start), rest.size());
            std::string word = rest.substr(start, end - start);
            if (seen.insert(word).second) SupportedAuthSchemes.Add(std::move(word));
            at = end;
        }
    }
}

bool TIdSMTP::ServerOffersScheme(TAuthenticationType Type) const {
    return Type == TAuthenticationType::atLogin && !LoginMechanism().empty();
}

std::string TIdSMTP::LoginMechanism() const {
    for (const char* mechanism : {"PLAIN", "LOGIN"})
        if (SupportedAuthSchemes.IndexOf(mechanism) >= 0) return mechanism;
    return std::string();
}

// A server that offers no AUTH at all relays without a login: a client site's own relay does.
bool TIdSMTP::LoginNeeded() const {
    return authenticationType_ != TAuthenticationType::atNone && !SupportedAuthSchemes.Empty() && !LoginDone;
}

void TIdSMTP::CheckLoginAllowed() const {
    if (LoginMechanism().empty()) throw EIdSMTPNoLoginMechanism(Joined(SupportedAuthSchemes));
    // A login asked for after a session was kept without proof: the password waits for one that has it.
    if (const auto unverified = UnverifiedCertificate()) throw EIdTLSCertificateError(Host(), *unverified);
    // Only a server on this machine may hear the password in plain text under Auto: there it never
    // crosses a network. None is the engineer's explicit leave for the rest.
    if (Security == TIdSMTPSecurity::Auto && !TLSActive() &&
        (IOHandler() == nullptr || !IOHandler()->PeerIsLoopback()))
        throw EIdSMTPLoginUnencrypted(Host());
}

void TIdSMTP::PerformLogin() {
    const std::string mechanism = LoginMechanism();
    if (mechanism == "PLAIN") {
        // RFC 4616 with the initial response: no authorization identity, the name, the password.
        if (Username.find('\0') != std::string::npos || Password.find('\0') != std::string::npos)
            throw EIdException("Login refused, the name or password holds NUL, which AUTH PLAIN cannot carry.");
        SendCommand("AUTH PLAIN " + EncodeTextOnce<TIdEncoderMIME>(std::string(1, '\0') + Username + '\0' + Password),
                    235);
    } else if (mechanism == "LOGIN") {
        SendCommand("AUTH LOGIN", 334);
        SendCommand(EncodeTextOnce<TIdEncoderMIME>(Username), 334);
        SendCommand(EncodeTextOnce<TIdEncoderMIME>(Password), 235);
    } else {
        throw EIdSMTPNoLoginMechanism(Joined(SupportedAuthSchemes));
    }
    LoginDone = true;
}

void TIdSMTP::SendMail(TIdMessage& Message) {
    // Whatever would be refused on the way is found before anything of the transaction is written:
    // a refusal after DATA would leave the server in the middle of a message.
    CheckEnvelopeAddress(Message.From.Address, "MAIL FROM address");
    for (const TIdEMailAddressList* list : {&Message.Recipients, &Message.CCList, &Message.BccList})
        for (const TIdEMailAddressItem& item : *list) CheckEnvelopeAddress(item.Address, "RCPT TO address");
    Message.ExtraHeaders.PutValue("X-Mailer", MailAgent);
    CheckMessage(Message);
    const bool login = LoginNeeded();
    if (login) CheckLoginAllowed();

    SendCommand("RSET", -1);
    if (login) PerformLogin();
    SendCommand("MAIL FROM:<" + Message.From.Address + ">", 250);
    for (const TIdEMailAddressList* list : {&Message.Recipients, &Message.CCList, &Message.BccList})
        for (const TIdEMailAddressItem& item : *list) SendCommand("RCPT TO:<" + item.Address + ">", {250, 251});
    SendCommand("DATA", 354);
    WriteMessage(Message, false);
    SendCommand(".", 250);
}

void TIdSMTP::CloseConnection() {
    if (IsConnected()) {
        try {
            WriteLine("QUIT");
        } catch (const EIdException&) {
            // The connection is being closed either way.
        }
    }
    TIdMessageClient::CloseConnection();
    LoginDone = false;
}

void TIdSMTP::Quit(int limitMs) {
    if (IsConnected()) {
        const int readTimeout = ReadTimeout;
        if (ReadTimeout <= 0 || (limitMs > 0 && limitMs < ReadTimeout)) ReadTimeout = limitMs;
        try {
            SendCommand("QUIT", -1);
        } catch (const EIdException&) {
            // A server that hangs up at once or never answers has the message all the same.
        }
        ReadTimeout = readTimeout;
    }
    TIdMessageClient::CloseConnection();
    LoginDone = false;
}

void TIdSMTP::ExpandList(const std::string& Name) {
    CheckCommandValue(Name, "EXPN name");
    SendCommand("EXPN " + Name, {250, 251});
}

std::string TIdSMTP::VerifyAddress(const std::string& Name) {
    CheckCommandValue(Name, "VRFY name");
    SendCommand("VRFY " + Name, {250, 251});
    return LastReply().Text().Empty() ? std::string() : LastReply().Text()[0];
}
