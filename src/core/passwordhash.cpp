/*
 * Hashes and verifies passwords in libsodium's Argon2id text form and checks a newly typed
 * password pair. Both HashPassword and VerifyPassword start libsodium before use and wipe their
 * UTF-8 copy of the password afterwards. VerifyPassword puts a fixed dummy hash in place of an
 * empty or overlong stored one, so the full check still runs.
 */
#include "passwordhash.h"

#include <sodium.h>

#include <stdexcept>

namespace zav::core {

namespace {

// The hash of a random password that was thrown away, with HashPassword's
// parameters: checking against it costs what checking a real hash costs.
constexpr char kNoOnesHash[] =
    "$argon2id$v=19$m=65536,t=2,p=1$57MrR6cTro2BCEcnwQvMEQ$D8YxbxnX8EU2ohWyjY2VWS2yYmKYZV+LJhVPXA4bRsY";

void ensureSodium()
{
    // sodium_init returns 0 on first success and 1 when already started, so only a negative result
    // throws and repeated calls are harmless.
    if (sodium_init() < 0)
        throw std::runtime_error("Die Verschlüsselungsbibliothek libsodium ließ sich nicht starten.");
}

}  // namespace

QString HashPassword(const QString& password)
{
    ensureSodium();
    QByteArray plain = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str_alg(hash, plain.constData(), static_cast<unsigned long long>(plain.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                         crypto_pwhash_ALG_ARGON2ID13);
    // The wipe runs before the error check, so the plain copy is also cleared when hashing fails.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    if (rc != 0)
        throw std::runtime_error("Das Passwort konnte nicht gespeichert werden: zu wenig Arbeitsspeicher.");
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& hash, const QString& password)
{
    QByteArray stored = hash.toLatin1();
    // crypto_pwhash_STRBYTES counts the terminating zero, so a usable hash text must be shorter
    // than it.
    const bool usable = !stored.isEmpty() && stored.size() < crypto_pwhash_STRBYTES;
    if (!usable)
        stored = QByteArray(kNoOnesHash);
    ensureSodium();
    QByteArray plain = password.toUtf8();
    const bool ok =
        crypto_pwhash_str_verify(stored.constData(), plain.constData(), static_cast<unsigned long long>(plain.size()))
        == 0;
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return usable && ok;
}

QString NewPasswordProblem(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return kPasswordEmpty;
    if (first != second)
        return kPasswordsDiffer;
    return {};
}

}  // namespace zav::core
