/*
 * Tests the mail composing layer: subject builders over a report row, the report PDF path, the
 * refusal check for settled or doubtful claims, and the composers that fill a draft row of the
 * mail form. ComposeTest seeds a report with a claimant, a folder and a claim, and stores the mail
 * texts in the System table with <<column>> or «column» placeholders. Each composer then writes or
 * edits the draft row of its kind in EmailSentTemp, and form() reads that row back. Dialog
 * expectations are queued before the call that should show them, and dialogs.verify() checks them
 * at the end.
 */
#include "mail/mailcompose.h"
#include "mail/mailform.h"
#include "mail/mailsend.h"
#include "casefile/workshops.h"
#include "mailfixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace {

using zav::mail::ClaimSettledOrDoubtful;
using zav::mail::ReminderSubject;
using zav::mail::ReportPdfPath;
using zav::mail::StandardSubject;

// The message and caption every refused reminder shows; the message keeps its trailing blank.
const QString kClaimSettled = QStringLiteral("Diese Forderung ist bereits ausgeglichen oder ist zweifelhaft. ");
const QString kClaimCaption = QStringLiteral("Zahlungserinnerung per Email");

// Wraps a column-to-text map as a ReportValue lookup. A missing column yields an empty string, as
// QHash::value does. The map is captured by value, so the lookup holds its own copy of the rows.
zav::mail::ReportValue values(const QHash<QString, QString>& row)
{
    return [row](const QString& column) { return row.value(column); };
}

// A row that fills every column the two subject builders read.
const QHash<QString, QString> kAllFilled = {
    {"Versicherungsnummer", "V-1"},        {"Schadennummer", "S-2"},
    {"GutachtenNr", "GA000042"},           {"Versicherungsfall", "Haftpflicht"},
    {"Ereignis_vom_Unfalltag", "01.03.2026"}, {"Vorname_Versicherungsnehmer_VN", "Anna"},
    {"Nachname_Versicherungsnehmer_VN", "Schmidt"}, {"Firma_VN", "Schmidt GmbH"},
    {"Amtliches_Kennzeichen_VN", "K-AB 123"}, {"Nachname_Anspruchsteller_AST", "Meier"},
    {"Versicherung", "Allianz"},
};

// ----- the subjects

struct SubjectCase {
    // Becomes the test's name through the name generator in INSTANTIATE_TEST_SUITE_P.
    const char* name;
    QHash<QString, QString> row;
    // The expected standard subject, as UTF-8.
    const char* standard;
    // The expected reminder subject, as UTF-8.
    const char* reminder;
};

class SubjectTest : public ::testing::TestWithParam<SubjectCase> {};

TEST_P(SubjectTest, StandardAndReminderSubject)
{
    EXPECT_EQ(StandardSubject(values(GetParam().row)), QString::fromUtf8(GetParam().standard));
    EXPECT_EQ(ReminderSubject(values(GetParam().row)), QString::fromUtf8(GetParam().reminder));
}

// Copies row with one column replaced, for cases that differ from kAllFilled in a single value.
QHash<QString, QString> with(QHash<QString, QString> row, const QString& column, const QString& value)
{
    row[column] = value;
    return row;
}

// The standard subject drops each empty part together with its label, while the reminder keeps
// every label and ends with ", ". In the standard subject the case word takes a blank only before
// "vom", so without a date it runs into "VN:". Inside a value, blanks vanish in pairs: two or four
// disappear, while three leave one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectTest,
    ::testing::Values(
        SubjectCase{"AllFilled", kAllFilled,
                    "Vers.-Nr.:V-1, Schaden-Nr.:S-2, GA-Nr.:GA000042, Haftpflicht vom 01.03.2026, VN: Anna, Schmidt, "
                    "Schmidt GmbH, Kennzeichen VN:K-AB 123, AS: Meier, Vers.:Allianz",
                    "Zahlungserinnerung - Vers.-Nr.:V-1, Schaden-Nr.:S-2, GA-Nr.:GA000042, Haftpflicht, vom 01.03.2026, "
                    "VN: Anna, Schmidt, Schmidt GmbH, Kennzeichen VN:K-AB 123, AS: Meier, Vers.:Allianz, "},
        SubjectCase{"OnlyNumber", {{"GutachtenNr", "GA000042"}}, "GA-Nr.:GA000042, ",
                    "Zahlungserinnerung - Vers.-Nr.:, Schaden-Nr.:, GA-Nr.:GA000042, , vom , VN: , , , Kennzeichen VN:, "
                    "AS: , Vers.:, "},
        SubjectCase{"Nothing", {}, "",
                    "Zahlungserinnerung - Vers.-Nr.:, Schaden-Nr.:, GA-Nr.:, , vom , VN: , , , Kennzeichen VN:, AS: , "
                    "Vers.:, "},
        SubjectCase{"CaseWordRunsIntoFirstName",
                    {{"Versicherungsfall", "Kasko"}, {"Vorname_Versicherungsnehmer_VN", "Anna"}}, "KaskoVN: Anna, ",
                    "Zahlungserinnerung - Vers.-Nr.:, Schaden-Nr.:, GA-Nr.:, Kasko, vom , VN: Anna, , , Kennzeichen VN:, "
                    "AS: , Vers.:, "},
        SubjectCase{"EmptyFirstNameDropsLabel",
                    with(kAllFilled, "Vorname_Versicherungsnehmer_VN", ""),
                    "Vers.-Nr.:V-1, Schaden-Nr.:S-2, GA-Nr.:GA000042, Haftpflicht vom 01.03.2026, Schmidt, "
                    "Schmidt GmbH, Kennzeichen VN:K-AB 123, AS: Meier, Vers.:Allianz",
                    "Zahlungserinnerung - Vers.-Nr.:V-1, Schaden-Nr.:S-2, GA-Nr.:GA000042, Haftpflicht, vom 01.03.2026, "
                    "VN: , Schmidt, Schmidt GmbH, Kennzeichen VN:K-AB 123, AS: Meier, Vers.:Allianz, "},
        SubjectCase{"TwoBlanksVanish", {{"Versicherung", "Allianz  AG"}}, "Vers.:AllianzAG",
                    "Zahlungserinnerung - Vers.-Nr.:, Schaden-Nr.:, GA-Nr.:, , vom , VN: , , , Kennzeichen VN:, AS: , "
                    "Vers.:AllianzAG, "},
        SubjectCase{"ThreeBlanksLeaveOne", {{"Versicherung", "Allianz   AG"}}, "Vers.:Allianz AG",
                    "Zahlungserinnerung - Vers.-Nr.:, Schaden-Nr.:, GA-Nr.:, , vom , VN: , , , Kennzeichen VN:, AS: , "
                    "Vers.:Allianz AG, "},
        SubjectCase{"FourBlanksVanish", {{"Versicherung", "Allianz    AG"}}, "Vers.:AllianzAG",
                    "Zahlungserinnerung - Vers.-Nr.:, Schaden-Nr.:, GA-Nr.:, , vom , VN: , , , Kennzeichen VN:, AS: , "
                    "Vers.:AllianzAG, "}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder and the number plus ".pdf" are joined with exactly one slash, whether or not the
// folder ends in one. Backslashes become slashes, and an empty folder or number gives an empty
// path.
TEST(ReportPdfTest, OneJoinForEitherSeparator)
{
    EXPECT_EQ(ReportPdfPath("/home/sv/GA/GA000042", "GA000042"), "/home/sv/GA/GA000042/GA000042.pdf");
    EXPECT_EQ(ReportPdfPath("/home/sv/GA/GA000042/", "GA000042"), "/home/sv/GA/GA000042/GA000042.pdf");
    EXPECT_EQ(ReportPdfPath("C:\\SV\\GA\\GA000042", "GA000042"), "C:/SV/GA/GA000042/GA000042.pdf");
    EXPECT_EQ(ReportPdfPath("", "GA000042"), "");
    EXPECT_EQ(ReportPdfPath("/home/sv/GA/GA000042", ""), "");
}

TEST(WorkshopSubjectTest, TwoBlanksBeforeTheId)
{
    // The subject keeps two blanks before "ID:".
    EXPECT_EQ(zav::casefile::WorkshopInquirySubject(17), QStringLiteral("Anfrage Stundenverrechnungssätze  ID:17"));
}

// ----- the claim check

struct ClaimCase {
    // The open claim amount.
    double forderung;
    // Whether the claim is flagged as doubtful.
    bool doubtful;
    // Whether ClaimSettledOrDoubtful is expected to refuse.
    bool refused;
};

class ClaimCheckTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimCheckTest, SettledOrDoubtful)
{
    EXPECT_EQ(ClaimSettledOrDoubtful(GetParam().forderung, GetParam().doubtful), GetParam().refused)
        << GetParam().forderung;
}

// Amounts below 0.5 are refused, including 0, 0.49 and negatives. Amounts from 0.5 up pass unless
// the claim is doubtful, and a doubtful flag refuses even 250000.
INSTANTIATE_TEST_SUITE_P(Cases, ClaimCheckTest,
                         ::testing::Values(ClaimCase{0, false, true}, ClaimCase{0.49, false, true},
                                           ClaimCase{0.5, false, false}, ClaimCase{0.99, false, false},
                                           ClaimCase{1, false, false}, ClaimCase{-5, false, true},
                                           ClaimCase{250000.0, true, true}, ClaimCase{250000.0, false, false}));

// ----- the composers on a report

class ComposeTest : public zav::test::MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        // The report's folder under the base root; its path becomes InitialDir, where the
        // composers look for the PDF.
        folder = QDir(base.root()).filePath(QStringLiteral("GA/GA000042"));
        QDir().mkpath(folder);
        // These are the columns the texts and subjects read. The claim of 812.40 is above the
        // refusal threshold, so reminders compose.
        report().editRecord({{"InitialDir", folder},
                             {"GutachtenNr", "GA000042"},
                             {"Versicherungsnummer", "V-1"},
                             {"Anrede_Anspruchsteller_AST", "Herr"},
                             {"Vorname_Anspruchsteller_AST", "Karl"},
                             {"Nachname_Anspruchsteller_AST", "Meier"},
                             {"Strasse_AST", "Ringstr. 5"},
                             {"Postleitzahl_AST", "50667"},
                             {"Ort_AST", "Köln"},
                             {"Email_AST", "meier@example.org"},
                             {"Forderung", 812.40}});
        // The attachment path every composer is expected to set. The file itself is created only
        // by writePdf.
        pdf = QDir(folder).filePath(QStringLiteral("GA000042.pdf"));
        // MailToAnwalt uses «» placeholders, so both forms are exercised. The MailToRWA
        // placeholder is expected to stay unreplaced.
        setText("MailToCustomer", "Hallo <<Anrede_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>, <<GutachtenNr>>");
        setText("MailToInsurance", "<<Strasse_AST>>, <<Postleitzahl_AST>> <<Ort_AST>>");
        setText("MailToAnwalt", "Mandant «Nachname_Anspruchsteller_AST»");
        setText("MailToRWA", "Gebot für <<GutachtenNr>> bitte");
        setText("MailToCustomerZE", "Offen: <<GutachtenNr>>");
    }

    zav::db::Table& report() { return session.table(zav::db::kReports); }
    zav::db::Table& form() { return session.table(zav::db::kMailForm); }
    // Reads a column of the form's current row as text.
    QString formText(const char* column) { return form().value(QString::fromLatin1(column)).toString(); }

    // Sets WertMemo of the System row named feld; the UPDATE creates no row when none exists.
    void setText(const char* feld, const char* memo)
    {
        session.database().exec(QStringLiteral("UPDATE System SET WertMemo = ? WHERE Feld = ?"),
                                {QString::fromUtf8(memo), QString::fromLatin1(feld)});
    }
    // Writes just a PDF header, so the attachment exists. A failed ASSERT here ends only this
    // helper, not the test.
    void writePdf()
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    // Inserts a user template of type 'Benutzer-Email-Texte' with its category in WertInteger. Its
    // ID is taken as the largest ID in System after the insert.
    int addTemplate(const QString& name, int category, const QString& memo)
    {
        session.database().exec(QStringLiteral("INSERT INTO System (Feld, Label, Typ, WertInteger, WertMemo) VALUES "
                                               "(?, ?, 'Benutzer-Email-Texte', ?, ?)"),
                                {name, name, category, memo});
        return scalar(QStringLiteral("SELECT max(ID) FROM System")).toInt();
    }

    QString folder;
    QString pdf;
};

TEST_F(ComposeTest, EachComposerFillsItsRowWithItsKindSenderTextAndReportPdf)
{
    writePdf();
    // Per composer: the expected MailKind, reminder flag, sender, recipient, body and subject. The
    // standard subjects carry only the parts the fixture's report fills.
    struct Case {
        bool (*compose)(zav::core::Session&);
        int kind;
        bool reminderMode;
        const char* von;
        const char* an;
        const char* body;
        const char* subject;
    } cases[] = {
        {zav::mail::ComposeCustomerMail, 1, false, "gutachten@sv-berger.example", "kunde@example.org",
         "Hallo Herr Meier, GA000042", "Vers.-Nr.:V-1, GA-Nr.:GA000042, AS: Meier, "},
        {zav::mail::ComposeInsurerMail, 2, false, "gutachten@sv-berger.example", "schaden@versicherung.example",
         "Ringstr. 5, 50667 Köln", "Vers.-Nr.:V-1, GA-Nr.:GA000042, AS: Meier, "},
        {zav::mail::ComposeLawyerMail, 3, false, "gutachten@sv-berger.example", "kanzlei@anwalt.example",
         "Mandant Meier", "Vers.-Nr.:V-1, GA-Nr.:GA000042, AS: Meier, "},
        // Outside bidders get neither the claimant's nor the policy's data.
        {zav::mail::ComposeBidderInquiry, 4, false, "gutachten@sv-berger.example", "",
         "Gebot für <<GutachtenNr>> bitte", "Anfrage Restwertgebot"},
        {zav::mail::ComposePaymentReminder, 5, true, "buchhaltung@sv-berger.example", "kunde@example.org",
         "Offen: GA000042",
         "Zahlungserinnerung - Vers.-Nr.:V-1, Schaden-Nr.:, GA-Nr.:GA000042, , vom , VN: , , , Kennzeichen VN:, "
         "AS: Meier, Vers.:, "},
    };
    // With no bidders in Vermittler, the bidder inquiry's recipient list comes out empty.
    session.database().exec(QStringLiteral("DELETE FROM Vermittler"));
    // The fixture's sender of report mails stands in EmailSendBox1.
    session.database().exec(QStringLiteral("UPDATE System SET WertText = 'gutachten@sv-berger.example' WHERE Feld = "
                                           "'EmailSendBox1'"));
    // The composers run in turn on one session, and each writes the row of its own kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(c.compose(session));
        EXPECT_EQ(form().value("MailKind").toInt(), c.kind);
        EXPECT_EQ(form().value("ReminderMode").toBool(), c.reminderMode);
        EXPECT_EQ(formText("Von"), c.von);
        EXPECT_EQ(formText("An"), QString::fromUtf8(c.an));
        EXPECT_EQ(formText("body"), QString::fromUtf8(c.body));
        EXPECT_EQ(formText("subject").toStdString(), c.subject);
        // Every composer, the bidder inquiry included, attaches the report PDF.
        EXPECT_EQ(formText("Attachment"), pdf);
        EXPECT_EQ(formText("GANr"), "GA000042");
        // An empty Datum marks the row as a draft that has not been sent.
        EXPECT_TRUE(formText("Datum").isEmpty());
    }
    // One draft row per kind.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 5);
    dialogs.verify();
}

TEST_F(ComposeTest, ComposingAgainEditsTheDraftOfItsKindKeepsCopiesAndLeavesOtherRows)
{
    writePdf();
    // A greeting (no report) and a workshop reply of the same kind stand in the form.
    session.database().exec(QStringLiteral("INSERT INTO EmailSentTemp (An, subject, MailKind) VALUES "
                                           "('kunde@example.org', 'Gesunden Start ins neue Jahr', 1)"));
    // A row of kind 0 with the same report number must not be mistaken for the customer draft.
    session.database().exec(QStringLiteral("INSERT INTO EmailSentTemp (Von, subject, MailKind, GANr) VALUES "
                                           "('service@becker.example', 'AW: Anfrage', 0, 'GA000042')"));
    // Reopening makes the form see the rows inserted behind it.
    form().reopen();
    ASSERT_TRUE(zav::mail::ComposeCustomerMail(session));
    form().editRecord({{"CC", "chef@sv-berger.example"}, {"subject", "geändert"}});
    // Composing again reuses the kind-1 draft: the CC the user typed stays, while the subject is
    // rebuilt.
    ASSERT_TRUE(zav::mail::ComposeCustomerMail(session));
    EXPECT_EQ(formText("CC"), "chef@sv-berger.example");
    EXPECT_EQ(formText("subject"), "Vers.-Nr.:V-1, GA-Nr.:GA000042, AS: Meier, ");
    // Three rows: the two foreign ones and the single draft.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 3);
    EXPECT_EQ(scalar("SELECT subject FROM EmailSentTemp WHERE GANr IS NULL").toString(), "Gesunden Start ins neue Jahr");
    EXPECT_EQ(scalar("SELECT subject FROM EmailSentTemp WHERE MailKind = 0").toString(), "AW: Anfrage");

    // Once sent, the next composing starts a new draft.
    form().editRecord({{"Datum", QDateTime(QDate(2026, 3, 9), QTime(9, 0))}});
    // The dated row counts as sent, so a fourth row is started and its CC is empty.
    ASSERT_TRUE(zav::mail::ComposeCustomerMail(session));
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 4);
    EXPECT_TRUE(formText("CC").isEmpty());
    dialogs.verify();
}

TEST_F(ComposeTest, BidderListTakesOnlyInquiryBidders)
{
    // Only rows with Kennung 'RWA' and Inquiry 1 count, in insertion order, each followed by "#;".
    // An empty address still gives "#;", and no match gives an empty string.
    struct Case {
        const char* rows;
        const char* an;
    } cases[] = {
        {"('RWA', 'a@x.de', 1), ('RWA', 'b@x.de', 1), ('VM', 'v@x.de', 1), ('RWA', 'n@x.de', 0), ('RWA', 'c@x.de', 1)",
         "a@x.de#;b@x.de#;c@x.de#;"},
        {"('RWA', '', 1)", "#;"},
        {"('RWA', 'n@x.de', 0)", ""},
    };
    for (const Case& c : cases) {
        // The table is cleared for each case, so cases do not mix.
        session.database().exec(QStringLiteral("DELETE FROM Vermittler"));
        session.database().exec(QStringLiteral("INSERT INTO Vermittler (Kennung, EmailAdresse, Inquiry) VALUES ")
                                + QString::fromLatin1(c.rows));
        EXPECT_EQ(zav::mail::InquiryBidderList(session), c.an) << c.rows;
    }
}

TEST_F(ComposeTest, MissingTextOrReportComposesNothing)
{
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'MailToAnwalt'"));
    // A user template of that name is no stand-in for the mail text.
    addTemplate(QStringLiteral("MailToAnwalt"), 2, QStringLiteral("fremd"));
    // With the lawyer text deleted, this message is expected and no row is written.
    dialogs.expectMessage("Keine Email-Vorlage gefunden...", "");
    EXPECT_FALSE(zav::mail::ComposeLawyerMail(session));
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 0);

    // A filter that matches no report leaves none current, which brings the "no report selected"
    // message.
    report().setFilter(zav::db::Filter::eq("GutachtenNr", "fehlt"));
    report().setFiltered(true);
    dialogs.expectMessage("Es ist kein Gutachten ausgewählt.", "");
    EXPECT_FALSE(zav::mail::ComposeCustomerMail(session));
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 0);
    dialogs.verify();
}

// writePdf is not called, so the PDF is missing. The composer still succeeds and sets the path,
// and only warns.
TEST_F(ComposeTest, AMissingReportPdfIsSaidWhenComposing)
{
    dialogs.expectMessage("Die PDF-Datei des Gutachtens " + pdf
                              + " existiert noch nicht. Erzeugen Sie sie, bevor Sie die Email versenden.",
                          "Anhang existiert nicht!");
    ASSERT_TRUE(zav::mail::ComposeInsurerMail(session));
    EXPECT_EQ(formText("Attachment"), pdf);
    dialogs.verify();
}

TEST_F(ComposeTest, RemindersRefuseASettledOrDoubtfulClaimAndChangeNothing)
{
    writePdf();
    const struct {
        double forderung;
        bool doubtful;
    } refused[] = {{0.0, false}, {0.49, false}, {99999.0, true}};
    // A settled or doubtful claim makes both the payment reminder and the insurer inquiry show the
    // same message and write nothing.
    for (const auto& c : refused) {
        report().editRecord({{"Forderung", c.forderung}, {"Forderung_zweifelhaft", c.doubtful}});
        dialogs.expectMessage(kClaimSettled, kClaimCaption);
        EXPECT_FALSE(zav::mail::ComposePaymentReminder(session));
        dialogs.expectMessage(kClaimSettled, kClaimCaption);
        EXPECT_FALSE(zav::mail::ComposeInsurerInquiry(session));
    }
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 0);

    // A claim of 1.0 that is not doubtful passes. The insurer inquiry is kind 6, goes to the
    // insurer and is sent from the accounts sender.
    report().editRecord({{"Forderung", 1.0}, {"Forderung_zweifelhaft", false}});
    ASSERT_TRUE(zav::mail::ComposeInsurerInquiry(session));
    EXPECT_EQ(form().value("MailKind").toInt(), 6);
    EXPECT_EQ(formText("An"), "schaden@versicherung.example");
    EXPECT_EQ(formText("Von"), "buchhaltung@sv-berger.example");
    dialogs.verify();
}

TEST_F(ComposeTest, TemplateMailGoesToThePartyOfItsCategoryAndOnlyTheClaimantsIsAReminder)
{
    writePdf();
    const int id = addTemplate(QStringLiteral("Mahnung1"), 0, QStringLiteral("Bitte zahlen: <<GutachtenNr>>"));
    const struct {
        int category;
        const char* an;
        bool reminderMode;
    } cases[] = {{0, "meier@example.org", true},
                 {1, "schaden@versicherung.example", false},
                 {2, "kanzlei@anwalt.example", false},
                 {3, "", false},
                 {4, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        ASSERT_TRUE(zav::mail::ComposeTemplateMail(session, id, c.category));
        EXPECT_EQ(formText("An"), c.an);
        // Every template mail is kind 5, with the reminder subject and the accounts sender; only
        // category 0 sets ReminderMode.
        EXPECT_EQ(form().value("MailKind").toInt(), 5);
        EXPECT_EQ(form().value("ReminderMode").toBool(), c.reminderMode);
        EXPECT_EQ(formText("body"), "Bitte zahlen: GA000042");
        EXPECT_TRUE(formText("subject").startsWith("Zahlungserinnerung - Vers.-Nr.:V-1, "));
        EXPECT_EQ(formText("Von"), "buchhaltung@sv-berger.example");
    }
    // A settled claim is only noted.
    report().editRecord({{"Forderung", 0.0}});
    dialogs.expectMessage(kClaimSettled, kClaimCaption);
    // With a settled claim the message still appears, but the mail is composed and the call
    // returns true.
    EXPECT_TRUE(zav::mail::ComposeTemplateMail(session, id, 3));
    // Only a template row is a template.
    const int notTemplate = scalar("SELECT ID FROM System WHERE Feld = 'MailToCustomer'").toInt();
    dialogs.expectMessage("Keine Email-Vorlage gefunden...", "");
    // A System row that is not a template, such as MailToCustomer, gives the "no template found"
    // message and false.
    EXPECT_FALSE(zav::mail::ComposeTemplateMail(session, notTemplate, 0));
    dialogs.verify();
}

TEST_F(ComposeTest, ATemplateMailToTheLawyerStampsNoReminderDateButOneToTheClaimantDoes)
{
    writePdf();
    const int id = addTemplate(QStringLiteral("Anfrage"), 2, QStringLiteral("Stand?"));
    ASSERT_TRUE(zav::mail::ComposeTemplateMail(session, id, 2));
    // SendMailForm returns the number of mails sent. The template mail goes out through the
    // account whose host is checked next.
    EXPECT_EQ(zav::mail::SendMailForm(session, transport), 1);
    ASSERT_EQ(transport.sent.size(), 1);
    EXPECT_EQ(transport.sent[0].account.host, "mahnung.example.org");
    // A mail to the lawyer stamps no reminder date but is still logged as "Email-Versand".
    EXPECT_TRUE(scalar("SELECT Mahndatum1 FROM gafelder1").toString().isEmpty());
    EXPECT_EQ(scalar("SELECT Ereignis FROM Regulierungsverlauf").toString(), "Email-Versand");

    ASSERT_TRUE(zav::mail::ComposeTemplateMail(session, id, 0));
    EXPECT_EQ(zav::mail::SendMailForm(session, transport), 1);
    // A template mail to the claimant, category 0, stamps Mahndatum1 when sent.
    EXPECT_EQ(scalar("SELECT Mahndatum1 FROM gafelder1").toDate(), QDate(2026, 3, 9));
    dialogs.verify();
}

TEST_F(ComposeTest, PickingTwoFilesKeepsBothPathsAndCancelChangesNothing)
{
    // Composes a draft to the customer, whose Attachment column the picker extends.
    compose(QStringLiteral("kunde@example.org"));
    const QString first = QDir(folder).filePath("Foto 1.jpg");
    const QString second = QDir(folder).filePath("Rechnung.pdf");
    dialogs.expectFile("Bitte wählen Sie einen Anhang aus", first);
    // The picked path is appended to the given text, followed by ";\n".
    ASSERT_TRUE(zav::mail::PickAttachment(session, formText("Attachment")));
    // What the memo shows counts, typing not yet saved included.
    dialogs.expectFile("Bitte wählen Sie einen Anhang aus", second);
    // The text passed in is the base for the append, so a path typed but not yet saved is kept.
    ASSERT_TRUE(zav::mail::PickAttachment(session, formText("Attachment") + "/tmp/getippt.txt;\n"));
    EXPECT_EQ(scalar("SELECT Attachment FROM EmailSentTemp").toString(),
              first + ";\n/tmp/getippt.txt;\n" + second + ";\n");
    // An empty choice cancels: the call returns false and the stored column stays as it was.
    dialogs.expectFile("Bitte wählen Sie einen Anhang aus", "");
    EXPECT_FALSE(zav::mail::PickAttachment(session, "x"));
    EXPECT_EQ(scalar("SELECT Attachment FROM EmailSentTemp").toString(),
              first + ";\n/tmp/getippt.txt;\n" + second + ";\n");
    dialogs.verify();
}

TEST(AddressTestTest, Plausibility)
{
    const struct {
        const char* text;
        int result;
    } cases[] = {{"ab@c.", 1},       {"ab@c.de", 1},  {"a@c.de", 0},   {"ab@.de", 0}, {"a.b@cde", 0},
                 {"", 0},            {"ab@c@d.e", 1}, {"ab c@d.e", 1}, {"abc", 0},    {"ab@cd", 0}};
    // In these cases, 1 goes with at least two characters before the first '@' and a dot after it,
    // but not directly after it; anything else gives 0.
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(zav::mail::IsValidEmailAddress(&text), c.result) << c.text;
    }
    // A null pointer gives -1.
    EXPECT_EQ(zav::mail::IsValidEmailAddress(nullptr), -1);
}

}  // namespace
