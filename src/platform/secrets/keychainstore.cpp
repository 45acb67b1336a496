#include "keychainstore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace zav::secrets {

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
    throw SecretStoreUnavailable(QStringLiteral("Der Schlüsselbund des Desktops ist nicht erreichbar: ")
                                 + job.errorString());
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
