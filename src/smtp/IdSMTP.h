#pragma once
// The SMTP client that delivers one message: greeting and EHLO/HELO on connect, a login (AUTH PLAIN,
// else AUTH LOGIN) when asked for and the server offers AUTH, then RSET, MAIL FROM, RCPT TO for every
// recipient, DATA, the message and the end-of-data line.
#include <optional>
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "platform/Tls.h"
#include "smtp/IdMessageClient.h"

// atLogin: log in when the server offers AUTH, with PLAIN when it offers that, else with LOGIN.
enum class TAuthenticationType { atNone, atLogin };

// How the session keeps the dialogue from the network's eyes.
enum class TIdSMTPSecurity {
    None,         // the plain dialogue
    // TLS from the first byte on port 465; elsewhere STARTTLS when the server offers it. Without a
    // login, a certificate that fails the check still gives the session (UnverifiedCertificate).
    Auto,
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
    // and the connection stays as it was. A login that cannot be made (EIdSMTPNoLoginMechanism) or
    // must not be made (EIdSMTPLoginUnencrypted) is refused before anything of the transaction goes.
    virtual void SendMail(TIdMessage& Message);
    // QUIT (its reply not read) while connected, then the disconnect.
    void CloseConnection() override;
    // The orderly end after a delivered message: QUIT, its reply awaited for at most limitMs (and
    // no longer than ReadTimeout), then the disconnect. The mail has gone, so nothing met here raises.
    void Quit(int limitMs);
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
    // Sent as they stand: the caller gives them in UTF-8, as servers compare them.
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
    // Under Auto without a login, a certificate that fails the check still gives an encrypted
    // session; this is what the check found then. None once it passed, or without TLS.
    std::optional<platform::CertificateReport> UnverifiedCertificate() const;

    // The login words of the last EHLO reply, upper case, each once.
    base::TStringList SupportedAuthSchemes;
    bool LoginDone = false;
    // "PLAIN" when offered, else "LOGIN" when offered, else empty.
    std::string LoginMechanism() const;

protected:
    void CollectAuthSchemes();
    // A login is asked for, the server offers AUTH, and none was made on this connection yet.
    bool LoginNeeded() const;
    // Raises when the login that LoginNeeded asks for cannot or must not be made.
    void CheckLoginAllowed() const;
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
