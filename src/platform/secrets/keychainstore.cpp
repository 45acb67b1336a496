#include "keychainstore.h"

#include <QEventLoop>
#include <QtGlobal>
#include <qt6keychain/keychain.h>

namespace zav::secrets {

QString KeychainErrorText(int error)
{
    switch (error) {
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("Der Zugriff wurde am Schlüsselbund abgelehnt.");
    case QKeychain::AccessDenied:
        return QStringLiteral("Der Schlüsselbund verweigert den Zugriff; vielleicht ist er gesperrt.");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("Auf diesem Desktop läuft kein Schlüsselbund.");
    case QKeychain::NotImplemented:
        return QStringLiteral("Der Schlüsselbund dieses Desktops kann das nicht.");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("Der Eintrag im Schlüsselbund ließ sich nicht löschen.");
    default:
        return QStringLiteral("Der Schlüsselbund meldet einen Fehler.");
    }
}

namespace {

// Runs `job` to its end; throws for every failure but a missing entry, which
// the caller asks for with `missingIsError`.
void run(QKeychain::Job& job, bool missingIsError)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QKeychain::Error error = job.error();
    if (error == QKeychain::NoError || (error == QKeychain::EntryNotFound && !missingIsError))
        return;
    // QtKeychain's own text is English ("Unknown error"); the user reads ours,
    // the log keeps its text for whoever looks into the desktop's set-up.
    qWarning("Schlüsselbund: %s", qUtf8Printable(job.errorString()));
    throw SecretStoreUnavailable(KeychainErrorText(error));
}

}  // namespace

KeychainStore::KeychainStore(const QString& service) : m_service(service) {}

std::optional<QString> KeychainStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    run(job, false);
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    return job.textData();
}

void KeychainStore::write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    run(job, true);
}

void KeychainStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    run(job, false);
}

}  // namespace zav::secrets
