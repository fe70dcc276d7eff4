// The update's settings: their defaults and what the profile stores.

#include "selfupdate/UpdateSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "profile/ProfileFile.h"
#include "selfupdate/Signature.h"

using namespace ornivel;

namespace {

// One profile is loaded twice, first with nothing stored and then after both values are written,
// so the defaults and their replacement are seen on the same object.
TEST(UpdateSettingsTest, DefaultsAndStoredValues) {
    QTemporaryDir dir;
    ProfileFile settings(dir.filePath(QStringLiteral("o.ini")));
    UpdateSettings s = LoadUpdateSettings(settings);
    EXPECT_EQ(s.baseUrl, QString::fromLatin1(kMakerAddress));
    EXPECT_TRUE(DecodeKey(s.publicKey, kPublicKeyBytes).has_value());
    settings.WriteString(QStringLiteral("update"), QStringLiteral("baseurl"),
                         QStringLiteral("http://h"));
    // This text decodes to three bytes, yet it comes back unchanged: loading does not check the
    // key's size.
    settings.WriteString(kUpdateSection, kPublicKeyKey, QStringLiteral("AAAA"));
    s = LoadUpdateSettings(settings);
    EXPECT_EQ(s.baseUrl, QStringLiteral("http://h"));
    EXPECT_EQ(s.publicKey, QStringLiteral("AAAA"));
}

} // namespace
