/*
 * Tests the postal reminder click, BBT_MahnungClick, mostly through a table of cases. Each case
 * seeds one report row with its payment flag and three reminder dates, fixes the session clock and
 * sets the fake letter maker's result. It scripts the dialogs the click must show, then checks the
 * template label requested, the three stored dates, the history rows and the report table
 * component. Further tests cover another workstation writing during or before a click, two
 * processes clicking at once, the text helpers, NextReminderStep's reading of stored dates, the
 * company line, no selected report, and rollback when the history insert fails.
 */
#include "billing/postalreminder.h"

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/fakelettermaker.h"
#include "support/sampleoffice.h"
#include "support/sessionfixture.h"
#include "support/twoprograms.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace zav::billing {
namespace {

using test::FakeLetterMaker;

// Company line expected in Feld1 after any click on a report, built from the sample office's
// settings.
const QString kCompanyLine =
    QStringLiteral("Kfz-Sachverständigenbüro Südvorstadt, Berger, Karl-Liebknecht-Straße 12a, 04107 Leipzig");

// One click on "Mahnung": the stored reminder dates (SQL text, null for none),
// the day of the click, the payment flag, the reminder m asked about again and
// the answer (none when no question may come), what the letter maker returns; then the label made,
// the stored dates and the history row's level (0: none).
struct ReminderCase {
    const char* name;
    std::array<const char*, 3> stored;
    QDate today;
    bool paid = false;
    std::optional<std::pair<int, ui::Answer>> question;
    // -1 stands for a letter that was not made, so the level must not be stored.
    int makerResult = 1;
    const char* label;
    std::array<const char*, 3> after;
    int historyLevel;
};

// The cases' stored first dates are 2026-03-01, so kMar11 is ten days later and still inside the
// period, while kMar12 is eleven days later and past it.
const QDate kMar11(2026, 3, 11);
const QDate kMar12(2026, 3, 12);

// In EleventhDayGetsReminder2, Mahndatum1 = 2026-03-01 and today = Mar 12 is day 11, so level 2 is
// due and stored in Mahndatum2. ThirdPeriodYes has Mahndatum3 = 2026-03-05, which is seven days
// back, so the question for level 3 comes and Yes reprints without storing. In AfterThree,
// Mahndatum3 = 2026-03-01 is past its period, so the lawyer order is made and nothing is stored.
// ReminderNotMade requests level 2, but the maker returns -1, so nothing is stored.
const ReminderCase kCases[] = {
    {"NewReportGetsReminder1", {nullptr, nullptr, nullptr}, kMar12, false, std::nullopt, 1,
     "Standard-Mahnschreiben1", {"2026-03-12", nullptr, nullptr}, 1},
    {"TenthDayAsksAndNoDoesNothing", {"2026-03-01", nullptr, nullptr}, kMar11, false, {{1, ui::Answer::No}}, 1, nullptr,
     {"2026-03-01", nullptr, nullptr}, 0},
    {"TenthDayYesReprintsAndStoresNothing", {"2026-03-01", nullptr, nullptr}, kMar11, false, {{1, ui::Answer::Yes}}, 1,
     "Standard-Mahnschreiben1", {"2026-03-01", nullptr, nullptr}, 0},
    {"EleventhDayGetsReminder2", {"2026-03-01", nullptr, nullptr}, kMar12, false, std::nullopt, 1,
     "Standard-Mahnschreiben2", {"2026-03-01", "2026-03-12", nullptr}, 2},
    {"TimeOfDayIgnoredOnTenthDay", {"2026-03-01 08:30:00", nullptr, nullptr}, kMar11, false, {{1, ui::Answer::No}}, 1,
     nullptr, {"2026-03-01 08:30:00", nullptr, nullptr}, 0},
    {"TimeOfDayIgnoredOnEleventhDay", {"2026-03-01 23:59:59", nullptr, nullptr}, kMar12, false, std::nullopt, 1,
     "Standard-Mahnschreiben2", {"2026-03-01 23:59:59", "2026-03-12", nullptr}, 2},
    {"GermanTextWithTime", {"01.03.2026 10:15", nullptr, nullptr}, kMar11, false, {{1, ui::Answer::No}}, 1, nullptr,
     {"01.03.2026 10:15", nullptr, nullptr}, 0},
    {"ThirdPeriodYesReprintsReminder3", {"2026-02-01", "2026-02-12", "2026-03-05"}, kMar12, false,
     {{3, ui::Answer::Yes}},
     1, "Standard-Mahnschreiben3", {"2026-02-01", "2026-02-12", "2026-03-05"}, 0},
    {"AfterThreeRemindersTheLawyerOrderStoresNothing", {"2026-02-01", "2026-02-12", "2026-03-01"}, kMar12, false,
     std::nullopt, 1, "Standard-RA-Auftrag1", {"2026-02-01", "2026-02-12", "2026-03-01"}, 0},
    {"EmptyFirstBeforeFilledSecondGivesLevel1", {nullptr, "2026-03-01", nullptr}, kMar12, false, std::nullopt, 1,
     "Standard-Mahnschreiben1", {"2026-03-12", "2026-03-01", nullptr}, 1},
    {"ReminderNotMadeStoresNothing", {"2026-02-01", nullptr, nullptr}, kMar12, false, std::nullopt, -1,
     "Standard-Mahnschreiben2", {"2026-02-01", nullptr, nullptr}, 0},
    {"PaidIsRefused", {"2026-02-01", nullptr, nullptr}, kMar12, true, std::nullopt, 1, nullptr,
     {"2026-02-01", nullptr, nullptr}, 0},
};

class PostalReminderFixture : public test::SessionFixture {
protected:
    void SetUp() override
    {
        // The sample office must be in the database file before connecting, because the company
        // line is read from its settings.
        test::AddSampleOffice(session.MainDbFile);
        session.ConnectDatabase();
        // This user name is expected in the history row's contact column.
        session.CurrentUserName = QStringLiteral("Petra Lang");
    }

    void addReport(const std::array<const char*, 3>& stored, bool paid)
    {
        // Values follow the placeholder order: report number, paid flag, then the three dates,
        // with a null QVariant for each date that is absent. Feld1 starts as 'alt' so the test can
        // see that the company line overwrote it.
        QVariantList values{QStringLiteral("GA000042"), paid ? 1 : 0};
        for (const char* date : stored)
            values << (date ? QVariant(QString::fromUtf8(date)) : QVariant());
        session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Zahlunsstatus, Mahndatum1, "
                                               "Mahndatum2, Mahndatum3, Feld1) VALUES (?, ?, ?, ?, ?, 'alt')"),
                                values);
        // Reopened so the report component shows the row just inserted behind its back.
        session.table(zav::db::kReports).reopen();
    }

    void setToday(const QDate& day)
    {
        // The clock is fixed at 9:30 on the given day; the stored reminder dates are expected to
        // hold only the date.
        session.clock = [day] { return QDateTime(day, QTime(9, 30)); };
    }

    QVariant stored(const QString& column)
    {
        // gafelder1 holds a single report in these tests, so the first row is the report; a
        // missing row yields a null QVariant.
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT \"%1\" FROM gafelder1").arg(column));
        return q.next() ? q.value(0) : QVariant();
    }

    QStringList historyRows()
    {
        // The eight columns are joined with '|' in this order, so the expected rows can be written
        // as one string each.
        QSqlQuery q = session.database().exec(QStringLiteral(
            "SELECT GutachtenNr, Datum, Ereignis, Notiz, Frist, Ansprechpartner, Typ, Erledigt FROM "
            "Regulierungsverlauf ORDER BY id"));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 8; ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
        return rows;
    }

    FakeLetterMaker maker;
};

class PostalReminderTest : public PostalReminderFixture, public ::testing::WithParamInterface<ReminderCase> {};

TEST_P(PostalReminderTest, OneClick)
{
    const ReminderCase& c = GetParam();
    addReport(c.stored, c.paid);
    setToday(c.today);
    maker.result = c.makerResult;
    // A paid report must show the refusal message; the case expects no label and no stored date.
    if (c.paid)
        dialogs.expectMessage(QStringLiteral("Diese Forderung wurde beglichen !! "),
                              QStringLiteral("Mahnung nicht möglich!"));
    // The scripted answer decides whether the reminder is reprinted (Yes) or nothing happens (No).
    if (c.question)
        dialogs.expectMessage(ReminderAgainQuestion(c.question->first), QStringLiteral("Mahnungfrist"),
                              ui::Buttons::YesNo, c.question->second);

    BBT_MahnungClick(session, maker);

    EXPECT_EQ(maker.labels, c.label ? QStringList{QString::fromUtf8(c.label)} : QStringList());
    // The maker gets one empty text per label requested.
    EXPECT_EQ(maker.texts, QStringList(maker.labels.size(), QString()));
    for (int i = 0; i < 3; ++i) {
        const QVariant value = stored(QStringLiteral("Mahndatum%1").arg(i + 1));
        if (c.after[size_t(i)]) {
            EXPECT_EQ(value.toString(), QString::fromUtf8(c.after[size_t(i)])) << "Mahndatum" << i + 1;
        } else {
            EXPECT_TRUE(value.isNull()) << "Mahndatum" << i + 1 << " " << value.toString().toStdString();
        }
    }
    // The company line is written first, for a paid report too.
    EXPECT_EQ(stored(QStringLiteral("Feld1")).toString(), kCompanyLine);
    // For a click on Mar 12 the history row has date 2026-03-12 and a due date fourteen days
    // later, 2026-03-26, with done = 0.
    const QString day = c.today.toString(Qt::ISODate);
    const QString due = c.today.addDays(14).toString(Qt::ISODate);
    const QStringList expected =
        c.historyLevel == 0
            ? QStringList()
            : QStringList{QStringLiteral("GA000042|%1|Postalische Mahnung %2 an Kunden|Postalische Mahnung %2 an "
                                         "Kunden|%3|Petra Lang|Mahnung|0")
                              .arg(day)
                              .arg(c.historyLevel)
                              .arg(due)};
    EXPECT_EQ(historyRows(), expected);
    // The report component shows what was stored.
    if (c.historyLevel > 0) {
        // The component's column for the stored level must hold today's date, so the component was
        // refreshed after the write.
        EXPECT_EQ(session.table(zav::db::kReports)
                      .value(QStringLiteral("Mahndatum%1").arg(c.historyLevel))
                      .toDate(),
                  c.today);
    }
}

// Each case's name becomes the test name, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(States, PostalReminderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReminderCase>& info) { return info.param.name; });

// Another workstation stored the level while this one made its letter: nothing
// is stored here, and the message comes after the rollback.
TEST_F(PostalReminderFixture, ALevelStoredElsewhereMeanwhileIsNotStoredAgain)
{
    addReport({nullptr, nullptr, nullptr}, false);
    setToday(kMar12);
    // The callback runs while the letter is being made and uses its own connection to store level
    // 1 before this click stores anything.
    maker.during = [this] {
        db::Database other(session.MainDbFile);
        other.exec(QStringLiteral("UPDATE gafelder1 SET Mahndatum1 = '2026-03-12 08:00:00'"));
    };
    dialogs.expectMessage(QStringLiteral("Die 1. Mahnung wurde inzwischen an einem anderen Arbeitsplatz gespeichert. "
                                         "Hier wurde nichts gespeichert."),
                          QStringLiteral("Mahnung"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Information);

    BBT_MahnungClick(session, maker);

    dialogs.verify();
    // The letter was still requested; only the storing step is refused.
    EXPECT_EQ(maker.labels, QStringList{QStringLiteral("Standard-Mahnschreiben1")});
    EXPECT_EQ(stored(QStringLiteral("Mahndatum1")).toString(), QStringLiteral("2026-03-12 08:00:00"));
    EXPECT_TRUE(stored(QStringLiteral("Mahndatum2")).isNull());
    EXPECT_EQ(historyRows(), QStringList());
    // The report component shows the other workstation's date.
    const db::Table& report = session.table(zav::db::kReports);
    EXPECT_EQ(report.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000042"));
    EXPECT_EQ(report.value(QStringLiteral("Mahndatum1")).toDateTime(), QDateTime(kMar12, QTime(8, 0)));
}

// Two workstations click "Mahnung" on the same report at once: the first
// reminder is stored once, with one history row.
TEST_F(PostalReminderFixture, TwoWorkstationsStoreOneReminderOnce)
{
    addReport({nullptr, nullptr, nullptr}, false);
    // Runs the workstation executable twice at once with the database file, the 'remind' command
    // and the report number. The first output line of each process is its outcome.
    QList<QList<QByteArray>> lines = test::RunTwoAtOnce(
        QStringLiteral(ZAV_BILLING_WORKSTATION_EXE),
        {session.MainDbFile, QStringLiteral("remind"), QStringLiteral("GA000042")});
    ASSERT_EQ(lines.size(), 2);
    QList<QByteArray> outcomes{lines[0].value(0), lines[1].value(0)};
    // Sorted because which process wins is not fixed.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (QList<QByteArray>{"elsewhere", "stored"}));
    // No clock is set for the child processes, so the stored date is compared with the real
    // current date.
    EXPECT_EQ(stored(QStringLiteral("Mahndatum1")).toString(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(stored(QStringLiteral("Mahndatum2")).isNull());
    const QStringList rows = historyRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("|Postalische Mahnung 1 an Kunden|"))) << rows[0].toStdString();
}

TEST(PostalReminderTexts, QuestionsLabelsAndEvents)
{
    EXPECT_EQ(ReminderAgainQuestion(1), QStringLiteral("Frist von 10 Tagen für 1. Mahnung ist noch nicht abgelaufen !! "
                                                       "Wollen Sie Mahnung1 aufrufen ?"));
    EXPECT_EQ(ReminderAgainQuestion(3), QStringLiteral("Frist von 10 Tagen für 3. Mahnung ist noch nicht abgelaufen !! "
                                                       "Wollen Sie Mahnung3 aufrufen ?"));
    EXPECT_EQ(ReminderTemplateLabel(2), QStringLiteral("Standard-Mahnschreiben2"));
    EXPECT_EQ(ReminderTemplateLabel(kLawyerOrderLevel), QStringLiteral("Standard-RA-Auftrag1"));
}

// The stored forms themselves are read by core::ReadStoredDate (its own table of cases).
TEST(PostalReminderDates, EveryStoredFormOfThePreviousDateCounts)
{
    const QDate day(2026, 3, 1);
    // The same date in four stored forms: a date, a date-time late in the day, ISO text with
    // milliseconds, and German short text with a two-digit year.
    for (const QVariant& stored : {QVariant(day), QVariant(QDateTime(day, QTime(23, 59))),
                                   QVariant(QStringLiteral("2026-03-01T10:15:00.000")),
                                   QVariant(QStringLiteral("1.3.26 10:15"))}) {
        SCOPED_TRACE(stored.toString().toStdString());
        // For 2026-03-01, day +10 (Mar 11) is still inside the period and day +11 (Mar 12) is past
        // it, whatever the form or time of day.
        EXPECT_FALSE(NextReminderStep({stored, QVariant(), QVariant()}, day.addDays(10)).periodOver);
        EXPECT_TRUE(NextReminderStep({stored, QVariant(), QVariant()}, day.addDays(11)).periodOver);
    }
    // Unreadable but filled: the level counts as done and the next one is not held back.
    const ReminderStep step = NextReminderStep({QStringLiteral("erledigt"), QVariant(), QVariant()}, day);
    EXPECT_EQ(step.level, 2);
    EXPECT_TRUE(step.periodOver);
}

// The letters name an office: the demo's.
class PostalReminderSessionTest : public test::SessionFixture {
protected:
    PostalReminderSessionTest() { test::AddSampleOffice(session.MainDbFile); }
};

TEST_F(PostalReminderSessionTest, MissingCompanySettingGivesAnEmptyPart)
{
    session.ConnectDatabase();
    // Deleting the surname and town settings leaves their parts empty; the commas and the postal
    // code stay.
    session.database().exec(QStringLiteral(
        "DELETE FROM System WHERE Feld IN ('Nachname', 'Ort') AND Typ = 'Benutzer-Konfiguration-Firma'"));
    EXPECT_EQ(ReminderCompanyLine(session),
              QStringLiteral("Kfz-Sachverständigenbüro Südvorstadt, , Karl-Liebknecht-Straße 12a, 04107 "));
}

TEST_F(PostalReminderSessionTest, NoReportNoLetter)
{
    session.ConnectDatabase();
    FakeLetterMaker maker;
    dialogs.expectMessage(QStringLiteral("Es ist kein Gutachten ausgewählt."), QStringLiteral("Mahnung"));
    BBT_MahnungClick(session, maker);
    EXPECT_TRUE(maker.labels.isEmpty());
}

// A reminder stored by another workstation after this one showed the report
// counts at the next click: the state is read from the database.
TEST_F(PostalReminderSessionTest, ASecondClickReadsTheStoredRow)
{
    session.ConnectDatabase();
    // Inserted through this session's connection, then the component is reopened, so it shows the
    // row before the other connection changes it.
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Zahlunsstatus) VALUES ('GA000042', 0)"));
    session.table(zav::db::kReports).reopen();
    session.clock = [] { return QDateTime(kMar12, QTime(9, 0)); };
    {
        // The scoped block closes this second connection before the click.
        db::Database other(base.mainDb());  // the other workstation's connection
        // Mar 10 at 16:00 is two days before the clock's Mar 12, so level 1 is still inside its
        // period; only a fresh read from the database makes the question appear.
        other.exec(QStringLiteral("UPDATE gafelder1 SET Mahndatum1 = '2026-03-10 16:00:00'"));
    }
    FakeLetterMaker maker;
    dialogs.expectMessage(ReminderAgainQuestion(1), QStringLiteral("Mahnungfrist"), ui::Buttons::YesNo,
                          ui::Answer::No);
    BBT_MahnungClick(session, maker);
    EXPECT_TRUE(maker.labels.isEmpty());
}

// The date and the history row are stored together or not at all.
TEST_F(PostalReminderSessionTest, AFailedHistoryRowLeavesNoDate)
{
    session.ConnectDatabase();
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Zahlunsstatus) VALUES ('GA000042', 0)"));
    // This trigger aborts every insert into the history table, so the history step of the click
    // fails.
    session.database().exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON Regulierungsverlauf "
                                           "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    db::Table& report = session.table(zav::db::kReports);
    report.reopen();
    session.clock = [] { return QDateTime(kMar12, QTime(9, 0)); };
    FakeLetterMaker maker;
    // The failure comes after the letter was requested and surfaces as db::DbError.
    EXPECT_THROW(BBT_MahnungClick(session, maker), db::DbError);
    EXPECT_EQ(maker.labels, QStringList{QStringLiteral("Standard-Mahnschreiben1")});
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT Mahndatum1, Feld1 FROM gafelder1"));
    ASSERT_TRUE(q.next());
    // The date written in the same transaction as the history row is rolled back.
    EXPECT_TRUE(q.value(0).isNull());
    // The company line survives the rollback, so it is written outside that transaction.
    EXPECT_EQ(q.value(1).toString(), kCompanyLine);
    // The component also shows no date and stays on the same report.
    EXPECT_TRUE(report.value(QStringLiteral("Mahndatum1")).isNull());
    EXPECT_EQ(report.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000042"));
}

}  // namespace
}  // namespace zav::billing
