#include "platform/secrets/keychainstore.h"

#include <gtest/gtest.h>

using zav::secrets::KeychainStore;
using zav::secrets::SecretStoreUnavailable;

// Without a session bus no keyring answers: the reason the user reads is German,
// not the keyring library's English text.
TEST(KeychainStoreTest, WithoutAKeyringTheReasonIsGerman)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zav-test-bus");
    KeychainStore store(QStringLiteral("ZAV-Test"));
    try {
        store.write(QStringLiteral("key"), QStringLiteral("secret"));
        GTEST_SKIP() << "a keyring answered";
    } catch (const SecretStoreUnavailable& e) {
        const QString reason = QString::fromStdString(e.what());
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Der Schlüsselbund")) || reason.startsWith(QStringLiteral("Auf diesem Desktop")))
            << e.what();
        EXPECT_FALSE(reason.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << e.what();
    }
}
