/*
 * Exercises mail messages from assembling the header block to choosing an attachment encoder,
 * together with the parts and the encoder list behind them. A test builds a message, hangs texts
 * or attachments on its part collection, and compares the resulting fields, counts or object
 * addresses with exact values. Part counts are brought up to date by an explicit tally, which the
 * multipart tests run before they ask the encoder for a content type. The encoder list is shared
 * by the whole process, so entries added by one test stay there for those that follow.
 */
#include "mail/IdMessage.h"

#include <gtest/gtest.h>

#include <functional>


#include "MailTestClock.h"
#include "MailTestMessage.h"
#include "base/Exception.h"
#include "coding/IdMessageCoderMIME.h"
#include "coding/IdMessageCoderUUE.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessageEncoderList.h"
#include "mail/IdMessageException.h"
#include "mail/IdText.h"

namespace {

// Turns a raised error into its text, so that a test can compare the wording in one line. Only
// base::Exception and its descendants are caught; any other type passes through to the test. An
// action that raises nothing gives "no error", which no expected message here equals.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const base::Exception& e) {
        return e.Message();
    }
    return "no error";
}

// What the defaults mean on the wire: a message given only its addresses is of normal priority,
// dated when it is written, and has no field it was not given.
TEST(TIdMessage, ANewMessageWritesOnlyWhatItWasGiven) {
    // The offset is in minutes east, so 180 becomes a Bias of -180 and is written as +0300. The
    // clock's value is already local time: 10:30:15 appears in the field unshifted.
    MailTestClock clock(base::EncodeDate(2026, 12, 19) + base::EncodeTime(10, 30, 15, 0), 180);
    TIdMessage message;
    message.UseClock(clock);
    message.UseLocale(MailTestLocale(platform::lang::Russian, 1251));
    message.From.Address = "delvorin@client.example";
    message.Recipients.SetAddressesText("engineer@example.org");
    // Comparing the whole list pins the order of the fields as well as their presence, so an extra
    // empty Subject or Cc would fail. The day and month names must stay English although the
    // locale set above is Russian.
    EXPECT_EQ(message.BuildHeaderBlock()->Items(), (std::vector<std::string>{
                                                       "From: delvorin@client.example",
                                                       "To: engineer@example.org",
                                                       "Date: Sat, 19 Dec 2026 10:30:15 +0300",
                                                       "X-Priority: 3",
                                                       "X-Library: Delvorin 1.3.5",
                                                   }));
    EXPECT_EQ(message.Parts.Count(), 0);
    EXPECT_EQ(message.AttachmentEncoding(), "MIME");
}

// The flag has no state of its own that could disagree with the date: a zero Date is what "use
// now" means, and setting the flag works by changing Date.
TEST(TIdMessage, UseNowForDateReadsTrueExactlyWhenDateIsZero) {
    // A date-time counts in days, so 0.5 adds twelve hours and the clock stands at noon. The Date
    // set below is midnight of the same day, which lets the last comparison tell the clock's value
    // from the earlier one.
    MailTestClock clock(base::EncodeDate(2026, 12, 19) + 0.5, 180);
    TIdMessage message;
    message.UseClock(clock);
    message.Date = base::EncodeDate(2026, 12, 19);
    EXPECT_FALSE(message.UseNowForDate());
    message.SetUseNowForDate(true);
    EXPECT_EQ(message.Date, 0);
    EXPECT_TRUE(message.UseNowForDate());
    // Turning it off pins the present moment, so the flag and the date agree.
    message.SetUseNowForDate(false);
    EXPECT_EQ(message.Date, clock.NowValue);
    EXPECT_FALSE(message.UseNowForDate());
}

TEST(TIdMessage, EncodingSelectsTheAttachmentEncoder) {
    TIdMessage message;
    message.SetEncoding(TIdMessageEncoding::meUU);
    EXPECT_EQ(message.AttachmentEncoding(), "UUE");
    // Addresses are compared, not contents: the collection must refer to the list's own entry, not
    // to a copy of it.
    EXPECT_EQ(&message.Parts.MessageEncoderInfo(), &TIdMessageEncoderList::FindEncoder("UUE"));
    // Choosing by name keeps the caller's spelling, so "xxe" reads back in lower case. The enum
    // has no part in this path and still says meUU afterwards.
    message.SetAttachmentEncoding("xxe");
    EXPECT_EQ(message.AttachmentEncoding(), "xxe");
    EXPECT_EQ(message.Encoding(), TIdMessageEncoding::meUU);
    // Choosing by enum replaces the name, whatever was set by name before. The two setters are
    // therefore not symmetric, and the order in which they are called matters.
    message.SetEncoding(TIdMessageEncoding::meMIME);
    EXPECT_EQ(message.AttachmentEncoding(), "MIME");
}

// A failed lookup must raise before anything is stored. The message starts from UUE and not from
// the default MIME, so a fall back to the default would show up as a change too.
TEST(TIdMessage, AnUnknownAttachmentEncodingChangesNothing) {
    TIdMessage message;
    message.SetAttachmentEncoding("UUE");
    EXPECT_EQ(MessageOf([&] { message.SetAttachmentEncoding("BinHex"); }), "Message encoder not found: BinHex");
    EXPECT_EQ(message.AttachmentEncoding(), "UUE");
    EXPECT_EQ(&message.Parts.MessageEncoderInfo(), &TIdMessageEncoderList::FindEncoder("UUE"));
}

TEST(TIdMessageEncoderList, FindsNamesWithoutRegardToCase) {
    const TIdMessageEncoderInfo& mime = TIdMessageEncoderList::FindEncoder("mime");
    // Equal addresses show that both spellings reach one and the same entry; the casts below then
    // check which kind of entry each name stands for.
    EXPECT_EQ(&mime, &TIdMessageEncoderList::FindEncoder("MIME"));
    EXPECT_NE(dynamic_cast<const TIdMessageEncoderInfoMIME*>(&mime), nullptr);
    EXPECT_NE(dynamic_cast<const TIdMessageEncoderInfoUUE*>(&TIdMessageEncoderList::FindEncoder("Uue")), nullptr);
    EXPECT_NE(dynamic_cast<const TIdMessageEncoderInfoXXE*>(&TIdMessageEncoderList::FindEncoder("xxE")), nullptr);
    EXPECT_EQ(MessageOf([] { TIdMessageEncoderList::FindEncoder("BinHex"); }), "Message encoder not found: BinHex");
    // An empty name is an unknown name like any other and does not select a default encoder.
    EXPECT_EQ(MessageOf([] { TIdMessageEncoderList::FindEncoder(""); }), "Message encoder not found: ");
}

TEST(TIdMessageEncoderList, EntriesMakeTheirPartEncoders) {
    for (const char* name : {"MIME", "UUE", "XXE"}) {
        // The entry acts as a factory: the call returns a new encoder that the caller owns.
        const std::unique_ptr<TIdMessageEncoder> encoder = TIdMessageEncoderList::FindEncoder(name).EncoderClass(nullptr);
        ASSERT_NE(encoder, nullptr) << name;
    }
    // The temporary encoder lives until the end of the full expression, long enough for the cast
    // pointer to be compared with null. The pointer must not be kept beyond that.
    EXPECT_NE(dynamic_cast<TIdMessageEncoderMIME*>(TIdMessageEncoderList::FindEncoder("MIME").EncoderClass(nullptr).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TIdMessageEncoderXXE*>(TIdMessageEncoderList::FindEncoder("XXE").EncoderClass(nullptr).get()),
              nullptr);
}

// A lookup stops at the first match that ignores case, so a later "Mime" cannot displace the
// built-in "MIME". That also keeps the other tests unaffected, since nothing here takes the two
// added entries out again.
TEST(TIdMessageEncoderList, TheFirstOfTwoEqualNamesWins) {
    TIdMessageEncoderList::AddEncoder("Mime", std::make_unique<TIdMessageEncoderInfoUUE>());
    TIdMessageEncoderList::AddEncoder("Test-Added", std::make_unique<TIdMessageEncoderInfoUUE>());
    EXPECT_NE(dynamic_cast<const TIdMessageEncoderInfoMIME*>(&TIdMessageEncoderList::FindEncoder("MIME")), nullptr);
    EXPECT_NE(dynamic_cast<const TIdMessageEncoderInfoUUE*>(&TIdMessageEncoderList::FindEncoder("test-added")),
              nullptr);
}

// The announced name is what follows the last backslash, slash or drive colon, on every platform:
// "C:CONS0001.USR" gives "CONS0001.USR", and a path ending in a separator gives an empty name. The
// source path itself is kept unchanged.
TEST(TIdAttachment, AnnouncesTheFileNameOfItsPath) {
    struct Case {
        const char* Path;
        const char* Name;
    };
    const Case cases[] = {
        {"C:\\Cons\\receive\\CONS0001.USR", "CONS0001.USR"},
        {"C:CONS0001.USR", "CONS0001.USR"},
        {"CONS0001.USR", "CONS0001.USR"},
        {"/home/k/Cons/receive/CONS0001.USR", "CONS0001.USR"},
        {"C:\\Cons\\receive\\", ""},
        {"", ""},
    };
    TIdMessage message;
    for (const Case& c : cases) {
        const TIdAttachment& attachment = TIdAttachment::Create(message.Parts, c.Path);
        EXPECT_EQ(attachment.SourcePath, c.Path);
        EXPECT_EQ(attachment.AnnouncedName, c.Name) << c.Path;
        EXPECT_EQ(&attachment.Collection(), &message.Parts);
    }
    // One part for each of the six rows: an attachment whose name comes out empty still joins the
    // collection.
    EXPECT_EQ(message.Parts.Count(), 6);
}

TEST(TIdAttachment, StartsWithoutPartFieldsAndKeepsWhatIsSet) {
    TIdMessage message;
    // No such file is needed: creating the attachment only records the path and does not fail when
    // nothing is there.
    TIdAttachment& attachment = TIdAttachment::Create(message.Parts, "C:\\missing\\file.bin");
    EXPECT_EQ(attachment.ContentType(), "");
    EXPECT_EQ(attachment.ContentTransfer(), "");
    EXPECT_EQ(attachment.ContentDisposition(), "");
    EXPECT_EQ(attachment.PartHeaders.Count(), 0);
    attachment.SetContentType("application/octet-stream");
    attachment.SetContentTransfer("base64");
    attachment.SetContentDisposition("attachment");
    // The setters write into the part's headers, and the header lookup ignores case, so the
    // lower-case name finds the field.
    EXPECT_EQ(attachment.PartHeaders.ValueOf("content-type"), "application/octet-stream");
    EXPECT_EQ(attachment.ContentTransfer(), "base64");
    EXPECT_EQ(attachment.ContentDisposition(), "attachment");
    // Setting an empty value removes the field instead of leaving one with nothing after the
    // colon, so the three headers become two.
    attachment.SetContentTransfer("");
    EXPECT_EQ(attachment.PartHeaders.FindName("Content-Transfer-Encoding"), -1);
    EXPECT_EQ(attachment.PartHeaders.Count(), 2);
}

TEST(TIdText, CopiesTheLinesItIsGiven) {
    TIdMessage message;
    base::TStringList lines;
    lines.Add("one");
    lines.Add("two");
    TIdText& text = TIdText::Create(message.Parts, &lines);
    // Added after the part was made, so a part that merely pointed at the caller's list would now
    // show three lines.
    lines.Add("three");
    EXPECT_EQ(text.TextLines.Count(), 2);
    // Without a list the text starts empty. This call also adds the second part, which the index 1
    // below relies on.
    EXPECT_EQ(TIdText::Create(message.Parts).TextLines.Count(), 0);
    EXPECT_EQ(&message.Parts[1], &message.Parts.Items(1));
    // The reference taken before the second part was added still names part 0, so growing the
    // collection does not move existing parts.
    EXPECT_EQ(&message.Parts[0], &text);
}

// The base class refuses creation, and it must do so before the collection is touched, hence the
// count of 0 at the end. The error is caught by hand because its exact text matters, down to the
// double blank and the one at the end.
TEST(TIdMessagePart, ThePlainPartCannotBeCreated) {
    TIdMessage message;
    try {
        TIdMessagePart::Create(message.Parts);
        FAIL() << "no error";
    } catch (const EIdCanNotCreateMessagePart& e) {
        EXPECT_EQ(e.Message(), "TIdMessagePart can not be created.  Use descendant classes. ");
    }
    EXPECT_EQ(message.Parts.Count(), 0);
}

// A related part is an attachment with a non-empty Content-ID, and it counts in both tallies:
// three attachments are made, one of them related, giving 3 and 1 and not 2 and 1.
TEST(TIdMessageParts, TallyCountsTextsAttachmentsAndRelatedOnes) {
    TIdMessage message;
    TIdText::Create(message.Parts);
    TIdAttachment::Create(message.Parts, "a.bin");
    TIdAttachment& related = TIdAttachment::Create(message.Parts, "b.png");
    related.ExtraHeaders.Add("Content-ID: <x>");
    // An empty Content-ID makes no related part.
    TIdAttachment::Create(message.Parts, "c.bin").ExtraHeaders.Add("Content-ID:");
    message.Parts.TallyParts();
    EXPECT_EQ(message.Parts.TextTally(), 1);
    EXPECT_EQ(message.Parts.AttachmentTally(), 3);
    EXPECT_EQ(message.Parts.RelatedTally(), 1);

    message.Parts.Delete(0);
    // The tallies are a snapshot, so they are taken again after the deletion before being read.
    message.Parts.TallyParts();
    EXPECT_EQ(message.Parts.TextTally(), 0);
    EXPECT_EQ(message.Parts.AttachmentTally(), 3);
    // Three parts are left at indexes 0 to 2, so 3 is the first index past the end. Both ends of
    // the range raise instead of being clamped.
    EXPECT_THROW(message.Parts.Delete(3), base::EListError);
    EXPECT_THROW(message.Parts[-1], base::EListError);
}

// The Attachments column leaves out the related ones, so the last row really builds two
// attachments. Related parts outrank the other rules, then mixed applies when there are
// attachments, and two texts alone make an alternative.
TEST(TIdMessageEncoderInfoMIME, SetsTheMultipartTypeFromTheCounts) {
    struct Case {
        int Texts, Attachments, Related;
        const char* ContentType;
    };
    const Case cases[] = {
        {0, 0, 0, "text/plain"},
        {0, 1, 0, "multipart/mixed; boundary=\"=_NextPart_2rfkelvosadvnqw3nerasdf\""},
        {1, 1, 0, "multipart/mixed; boundary=\"=_NextPart_2rfkelvosadvnqw3nerasdf\""},
        {2, 0, 0, "multipart/alternative; boundary=\"=_NextPart_2rfkelvosadvnqw3nerasdf\""},
        {1, 1, 1,
         "multipart/related; type=\"multipart/alternative\"; boundary=\"=_NextPart_2relrfksadvnqelvow3nerasdf\""},
    };
    for (const Case& c : cases) {
        TIdMessage message;
        // Set beforehand so that the first row can show that a message without parts keeps the
        // type it had.
        message.ContentType = "text/plain";
        for (int i = 0; i < c.Texts; ++i) TIdText::Create(message.Parts);
        for (int i = 0; i < c.Attachments; ++i) TIdAttachment::Create(message.Parts, "f.bin");
        for (int i = 0; i < c.Related; ++i) TIdAttachment::Create(message.Parts, "g.png").ExtraHeaders.Add("Content-ID: <g>");
        // The tally comes first because the encoder chooses by the counts; parts added after it
        // would not be reflected in them.
        message.Parts.TallyParts();
        message.Parts.MessageEncoderInfo().PrepareMessageHeaders(message);
        EXPECT_EQ(message.ContentType, c.ContentType);
    }
    // Ties the literals in the table to the shared constant. The length is 27 characters up to and
    // including the opening quote, 34 for the boundary and 1 for the closing quote, 62 in all.
    EXPECT_EQ(std::string("multipart/mixed; boundary=\"") + MixedBoundary + "\"", cases[1].ContentType);
    EXPECT_EQ(std::string(cases[1].ContentType).size(), 62u);
}

// Each field is first given a value that differs from its cleared state, so one that the reset
// forgets is noticed. Encoding choices, the two No flags and the event handler are settings of the
// object and survive.
TEST(TIdMessage, ResetEmptiesTheFieldsAndKeepsTheEncodings) {
    TIdMessage message;
    bool hooked = false;
    message.OnInitializeISO = [&](TTransfer&, char&, std::string&) { hooked = true; };
    message.SetEncoding(TIdMessageEncoding::meUU);
    // This has to follow SetEncoding, which would overwrite the name. The pair meUU and XXE cannot
    // come from the enum setter alone, so finding it after the reset proves that both values were
    // left alone.
    message.SetAttachmentEncoding("XXE");
    message.NoEncode = true;
    message.NoDecode = true;
    message.Subject = "s";
    message.From.SetText("Ivan <ivanov@example.org>");
    message.Sender.Address = "s@example.org";
    message.ReceiptRecipient.Address = "r@example.org";
    message.Recipients.SetAddressesText("a@example.org, b@example.org");
    message.CCList.Add().Address = "c@example.org";
    message.BccList.Add().Address = "d@example.org";
    message.ReplyTo.Add().Address = "e@example.org";
    message.Organization = "o";
    message.References = "<r@x>";
    message.NewsGroups.Add("comp.mail");
    message.Date = 46000;
    message.Priority = TIdMessagePriority::mpLowest;
    message.ContentType = "text/plain";
    message.CharSet = "koi8-r";
    message.ContentTransferEncoding = "8bit";
    message.ContentDisposition = "inline";
    message.StoredHeaders.Add("Subject: old");
    message.ExtraHeaders.Add("X-Mailer: agent");
    message.MIMEBoundary.Push("b");
    message.Body.Add("line");
    TIdAttachment::Create(message.Parts, "f.bin");

    message.ResetMessage();

    EXPECT_EQ(message.Encoding(), TIdMessageEncoding::meUU);
    EXPECT_EQ(message.AttachmentEncoding(), "XXE");
    EXPECT_TRUE(message.NoEncode);
    EXPECT_TRUE(message.NoDecode);
    ASSERT_TRUE(message.OnInitializeISO);
    EXPECT_TRUE(message.Subject.empty() && message.Organization.empty() && message.References.empty());
    EXPECT_TRUE(message.From.Address.empty() && message.From.Name.empty());
    EXPECT_TRUE(message.Sender.Address.empty() && message.ReceiptRecipient.Address.empty());
    // Counts are not negative, so a sum of zero means that every one of the lists is empty.
    EXPECT_EQ(message.Recipients.Count() + message.CCList.Count() + message.BccList.Count() + message.ReplyTo.Count(),
              0);
    EXPECT_EQ(message.NewsGroups.Count(), 0);
    EXPECT_TRUE(message.UseNowForDate());
    EXPECT_EQ(message.Priority, TIdMessagePriority::mpNormal);
    EXPECT_TRUE(message.ContentType.empty() && message.CharSet.empty() && message.ContentTransferEncoding.empty() &&
                message.ContentDisposition.empty());
    EXPECT_EQ(message.StoredHeaders.Count() + message.ExtraHeaders.Count() + message.MIMEBoundary.Count(), 0);
    EXPECT_EQ(message.Body.Count() + message.Parts.Count(), 0);
}

}  // namespace
