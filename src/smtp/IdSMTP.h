#pragma once
// The SMTP client that delivers one message: greeting and EHLO/HELO on connect, AUTH LOGIN when
// asked for and offered, then RSET, MAIL FROM, RCPT TO for every recipient, DATA, the message
// and the end-of-data line.
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "smtp/IdMessageClient.h"

enum class TAuthenticationType { atNone, atLogin };

class TIdSMTP : public TIdMessageClient {
public:
    explicit TIdSMTP(TIdBaseComponent* owner = nullptr);

    // Connects, reads the greeting (220) and introduces the client; on any failure after the
    // connect, QUIT is written if the socket is still open and the error raised again.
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

    // The login words of the last EHLO reply, upper case, each once.
    base::TStringList SupportedAuthSchemes;
    bool LoginDone = false;

protected:
    void CollectAuthSchemes();
    bool LoginNeeded() const;

private:
    TAuthenticationType authenticationType_ = TAuthenticationType::atNone;
    bool useEhlo_ = true;
};
