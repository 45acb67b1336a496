#pragma once

// Secrets in a map, in place of the desktop's secret service; `unavailable`
// answers like a desktop without one.

#include "platform/secrets/secretstore.h"

#include <QHash>
#include <QString>

#include <optional>

namespace zav::test {

class FakeSecretStore final : public secrets::SecretStore {
public:
    std::optional<QString> read(const QString& key) override
    {
        fail();
        return secrets.contains(key) ? std::optional<QString>(secrets.value(key)) : std::nullopt;
    }
    void write(const QString& key, const QString& secret) override
    {
        fail();
        secrets.insert(key, secret);
    }
    void remove(const QString& key) override
    {
        fail();
        secrets.remove(key);
    }

    QHash<QString, QString> secrets;
    bool unavailable = false;

private:
    void fail() const
    {
        if (unavailable)
            throw secrets::SecretStoreUnavailable(QStringLiteral("Kein Secret Service"));
    }
};

}  // namespace zav::test
