#include "delivery/TestLetter.h"

#include <exception>

#include "base/CodePage1251.h"
#include "base/TextUtil.h"
#include "transport/IdException.h"

namespace delivery {

using base::W;

namespace {

std::string ReasonOf(const std::exception& error) {
    std::string text = base::TrimRight(error.what());
    if (const auto* reply = dynamic_cast<const EIdProtocolReplyError*>(&error))
        return W("Сервер ответил: ") + std::to_string(reply->ReplyCode()) + " " + text;
    return text;
}

}  // namespace

UsrMail TestLetterMail(UsrMail settings) {
    UsrMail mail = std::move(settings);
    mail.Subject = W("Проверка почты Delvorin: ") + mail.ClientName;
    mail.Lines.Clear();
    mail.Lines.Add(W("Это тестовое письмо программы Delvorin у клиента ") + mail.ClientName + ".");
    mail.Lines.Add(W("Оно пришло, значит настройки почты в программе верны."));
    mail.Lines.Add("");
    mail.Lines.Add(W("Письмо отправлено кнопкой \"Проверить\"; файлов USR в нём нет."));
    mail.AttachPath.clear();
    mail.Attach = false;
    mail.UseLogin = !mail.Login.empty();
    return mail;
}

TestLetterResult SendTestLetter(const UsrMail& mail) { return SendTestLetter(mail, MailJobSeams{}); }

TestLetterResult SendTestLetter(const UsrMail& mail, const MailJobSeams& seams) {
    TestLetterResult result;
    try {
        result.Reply = SendLetter(mail, seams);
        result.Sent = !result.Reply.empty();
        // Without a reply the connection was gone after the introduction: nothing went out.
        if (!result.Sent) result.Reason = W("Соединение с сервером закрылось до отправки письма.");
    } catch (const std::exception& error) {
        result.Reason = ReasonOf(error);
    }
    return result;
}

std::string TestLetterOutcomeText(const TestLetterResult& result) {
    if (result.Sent) return W("Тестовое письмо отправлено.\nОтвет сервера: ") + result.Reply;
    return W("Тестовое письмо не отправлено.\n") + result.Reason;
}

}  // namespace delivery
