#pragma once
// The SMTP client that delivers one message: greeting and EHLO/HELO on connect, AUTH LOGIN when
// asked for and offered, then RSET, MAIL FROM, RCPT TO for every recipient, DATA, the message
// and the end-of-data line.
#include <optional>
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "platform/Tls.h"
#include "smtp/IdMessageClient.h"

enum class TAuthenticationType { atNone, atLogin };

// How the session keeps the dialogue from the network's eyes.
enum class TIdSMTPSecurity {
    None,         // the plain dialogue
    Auto,         // TLS from the first byte on port 465; elsewhere STARTTLS when the server offers it
    StartTLS,     // STARTTLS, and no going on without it
    ImplicitTLS,  // TLS from the first byte on any port
};

class TIdIOHandlerTLS;

class TIdSMTP : public TIdMessageClient {
public:
    explicit TIdSMTP(TIdBaseComponent* owner = nullptr);

    // Connects, reads the greeting (220) and introduces the client, with TLS as Security asks; on
    // any failure after the connect, QUIT is written if the socket is still open and the error
    // raised again. Once TLS was asked for or offered, nothing goes on in plain text without it.
    void ConnectToHost(int Timeout) override;
    // One whole mail transaction. Nothing is caught: a refused step raises EIdProtocolReplyError
    // and the connection stays as it was.
    virtual void SendMail(TIdMessage& Message);
    // QUIT (its reply not read) while connected, then the disconnect.
    void CloseConnection() override;
    virtual void PerformLogin();
    virtual bool ServerOffersScheme(TAuthenticationType Type) const;
    // EXPN; the answer stays in LastReply.
    virtual void ExpandList(const std::string& Name);
    // VRFY; the first text line of the answer.
    virtual std::string VerifyAddress(const std::string& Name);

    TAuthenticationType AuthenticationType() const noexcept { return authenticationType_; }
    // atLogin also turns UseEhlo on.
    void SetAuthenticationType(TAuthenticationType value);
    bool UseEhlo() const noexcept { return useEhlo_; }
    // False also sets AuthenticationType to atNone.
    void SetUseEhlo(bool value);

    std::string HeloName;  // empty: the computer's own host name
    std::string Username;
    std::string Password;
    std::string MailAgent;  // the "X-Mailer" value; empty removes the header

    TIdSMTPSecurity Security = TIdSMTPSecurity::None;
    platform::TlsTrustAnchors TLSAnchors;  // empty: the system's trust store
    // A server certificate with this fingerprint is accepted although no trusted authority signed it.
    std::optional<platform::Sha256Digest> AcceptedCertificate;
    // Whether the dialogue goes through TLS now, and in which version ("TLSv1.3"; empty: none).
    bool TLSActive() const;
    std::string TLSVersion() const;

    // The login words of the last EHLO reply, upper case, each once.
    base::TStringList SupportedAuthSchemes;
    bool LoginDone = false;

protected:
    void CollectAuthSchemes();
    bool LoginNeeded() const;
    // EHLO, or HELO when EHLO is refused; the capabilities of an earlier introduction are forgotten.
    void Introduce(const std::string& name);

private:
    TIdIOHandlerTLS* PrepareTLS();
    bool ImplicitTLS() const;
    // tls is null for a handler of the caller's that has no TLS.
    void StartTLSIfOffered(TIdIOHandlerTLS* tls, const std::string& name);

    bool startTlsOffered_ = false;
    TAuthenticationType authenticationType_ = TAuthenticationType::atNone;
    bool useEhlo_ = true;
};
