/*
 * Builds a short letter from the current settings, sends it through the same SMTP session code as
 * the real mail, and turns the outcome into text for a box. The caller makes the mail with
 * TestLetterMail first; SendTestLetter then fills either the reply and note or the reason and a
 * possible trust offer, and Sent tells TestLetterOutcomeText which to show.
 */
#include "delivery/TestLetter.h"

#include <exception>

#include "base/CodePage1251.h"
#include "delivery/CertificateNote.h"
#include "delivery/FailureReason.h"
#include "delivery/MailServerSettings.h"

namespace delivery {

using base::W;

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
    // Whatever flag came in is replaced: a filled login name asks for authentication, an empty one
    // sends without it.
    mail.UseLogin = !mail.Login.empty();
    return mail;
}

MailJobSeams TestLetterSeams() {
    MailJobSeams seams;
    // Lowers the reply wait from 600000 ms to 30000; the job's connect and QUIT limits, 4500 and
    // 10000 ms, are shorter already.
    seams.ReadTimeoutMs = TestLetterWaitLimitMs;
    return seams;
}

TestLetterResult SendTestLetter(const UsrMail& mail) { return SendTestLetter(mail, TestLetterSeams()); }

TestLetterResult SendTestLetter(const UsrMail& mail, const MailJobSeams& seams) {
    TestLetterResult result;
    try {
        const MailReceipt receipt = SendLetter(mail, seams);
        result.Reply = receipt.Reply;
        if (receipt.UnverifiedCertificate)
            result.Note = UnverifiedCertificateNote(receipt.Host, *receipt.UnverifiedCertificate);
        result.Sent = true;
    } catch (const std::exception& error) {
        result.Reason = FailureReason(error, ParseServerField(mail.Server, MailPort).Port);
        result.Offer = TrustOfferFor(error);
    }
    return result;
}

std::string TestLetterOutcomeText(const TestLetterResult& result) {
    if (result.Sent)
        return W("Тестовое письмо отправлено.\nОтвет сервера: ") + result.Reply + (result.Note.empty() ? "" : "\n" + result.Note);
    // The reason in the log's words, so that the box and a failed job's log line read alike.
    return W("Тестовое письмо не отправлено.\n") + FailureReasonLine(result.Reason);
}

}  // namespace delivery
