#pragma once

// Where the program keeps secrets (SMTP passwords): never in a database file.
// The desktop's secret service is one implementation (keychainstore.h); tests
// use a map.

#include <QString>

#include <optional>
#include <stdexcept>

namespace zav::secrets {

// No secret service answered, or it refused the request; what() holds its
// reason in German.
class SecretStoreUnavailable : public std::runtime_error {
public:
    explicit SecretStoreUnavailable(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret under `key`; nullopt when none is stored. Throws SecretStoreUnavailable.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Stores `secret` under `key`, replacing what was there. Throws SecretStoreUnavailable.
    virtual void write(const QString& key, const QString& secret) = 0;
    // Forgets the secret under `key`; nothing when there is none. Throws SecretStoreUnavailable.
    virtual void remove(const QString& key) = 0;
};

}  // namespace zav::secrets
