#pragma once

#include "platform/secrets/secretstore.h"

namespace zav::secrets {

// The desktop's secret service through QtKeychain, under the service name
// `service`. QtKeychain works asynchronously; each call here waits for its job
// in a local event loop. Without a service (no D-Bus session, no keyring) the
// job fails at once and the call throws SecretStoreUnavailable; QtKeychain's
// fallback to a plain settings file is off.
// The German reason shown for a QtKeychain error code (QKeychain::Error).
QString KeychainErrorText(int error);

class KeychainStore final : public SecretStore {
public:
    explicit KeychainStore(const QString& service = QStringLiteral("ZAV"));

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

private:
    QString m_service;
};

}  // namespace zav::secrets
