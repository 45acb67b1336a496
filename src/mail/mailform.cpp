#include "mailform.h"

#include "core/mailsecrets.h"
#include "core/reminderdates.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/db/table.h"

namespace zav::mail {

namespace {

const QString kAccountGroup = QStringLiteral("Benutzer-Konfiguration-Email");
const QString kPasswordCaption = QStringLiteral("E-Mail-Passwort");

QString withoutBlanks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

}  // namespace

RecipientPlan ParseRecipients(const QString& an)
{
    RecipientPlan plan;
    const QString list = withoutBlanks(an);
    plan.onePerAddress = list.contains(QLatin1Char('#'));
    for (QString piece : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        piece.remove(QLatin1Char('#'));
        if (!piece.isEmpty())
            plan.addresses << piece;
    }
    return plan;
}

QStringList SplitAddressList(const QString& list)
{
    return withoutBlanks(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList SplitAttachmentList(const QString& list)
{
    QStringList paths;
    for (const QString& piece : list.split(QLatin1Char(';'))) {
        const QString path = piece.trimmed();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

int IsValidEmailAddress(const QString* text)
{
    if (!text)
        return -1;
    const qsizetype at = text->indexOf(QLatin1Char('@'));
    if (at < 2)
        return 0;
    const qsizetype dot = text->indexOf(QLatin1Char('.'), at);
    return dot > at + 1 ? 1 : 0;
}

int AccountForKind(int mailKind)
{
    return mailKind == KindPaymentReminder || mailKind == KindInsurerInquiry ? 2 : 1;
}

QString HistoryEventText(bool reminderMode, int mailKind)
{
    if (!reminderMode)
        return QStringLiteral("Email-Versand");
    if (mailKind == KindPaymentReminder)
        return QStringLiteral("Email-Mahnschreiben per Email an Kunden");
    if (mailKind == KindInsurerInquiry)
        return QStringLiteral("Email-Anfrage an Versicherung");
    return {};
}

QString NextReminderColumn(const db::Table& report)
{
    std::array<QVariant, 3> dates;
    for (int level = 1; level <= 3; ++level)
        dates[size_t(level - 1)] = report.value(core::ReminderDateColumn(level));
    const int level = core::NextReminderLevel(dates);
    return level <= 3 ? core::ReminderDateColumn(level) : QString();
}

QString IncompleteAccountText(int account)
{
    return QStringLiteral("Die Nachricht kann nicht versendet werden. Konfigurieren Sie unter Email-Account den "
                          "Email-Host%1, Benutzernamen und das Passwort für das Email-Postfach %1")
        .arg(account);
}

std::optional<smtp::SmtpAccount> ReadMailAccount(core::Session& session, int account)
{
    db::Table& uni = session.system();
    const QString n = QString::number(account);
    const auto setting = [&](const QString& feld) {
        return core::GetSystemEntry(uni, feld + n, kAccountGroup, false, core::WertTextColumn).trimmed();
    };
    smtp::SmtpAccount result;
    result.host = setting(QStringLiteral("EmailHOST"));
    result.user = setting(QStringLiteral("EmailUID"));
    const QString port = setting(QStringLiteral("EmailPORT"));
    if (result.host.isEmpty() || result.user.isEmpty()) {
        session.dialogs().message(IncompleteAccountText(account), QString());
        return std::nullopt;
    }
    if (!port.isEmpty()) {
        bool ok = false;
        result.port = port.toInt(&ok);
        if (!ok || result.port <= 0 || result.port > 65535) {
            session.dialogs().message(
                QStringLiteral("Die Nachricht kann nicht versendet werden. Der Port \"%1\" für das Email-Postfach %2 "
                               "ist ungültig. Konfigurieren Sie unter Email-Account den Port (587 oder 465).")
                    .arg(port, n),
                QString());
            return std::nullopt;
        }
    }
    result.tls = smtp::TlsModeForPort(result.port);

    const QString passwordField = QStringLiteral("EmailPW") + n;
    std::optional<QString> password = core::MailPassword(session, passwordField);
    if (!password || password->isEmpty()) {
        const bool storeAnswers = session.secrets.store && !session.secrets.unavailableSaid;
        if (storeAnswers) {
            session.dialogs().message(IncompleteAccountText(account), QString());
            return std::nullopt;
        }
        password = session.dialogs().input(
            kPasswordCaption,
            QStringLiteral("Passwort für das Email-Postfach %1 (%2 auf %3):").arg(n, result.user, result.host), {},
            true);
        if (!password || password->isEmpty())
            return std::nullopt;
        core::StoreMailPassword(session, passwordField, *password);
    }
    result.password = *password;
    return result;
}

}  // namespace zav::mail
