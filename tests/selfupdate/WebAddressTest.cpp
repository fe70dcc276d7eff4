// Which addresses the program opens or downloads from: web addresses only, below the update base.

#include "selfupdate/WebAddress.h"

#include <QUrl>

#include <gtest/gtest.h>

#include "selfupdate/UpdateSettings.h"

using namespace ornivel;

namespace {

// Two tables of addresses are checked: the first asks IsWebAddress for a yes or no, the second has
// UpdateFileUrl join a base with the version file's path. Both accept only http and https with a
// host.
struct WebCase {
    const char* url;
    bool web;
};

class WebAddressTest : public ::testing::TestWithParam<WebCase> {};

TEST_P(WebAddressTest, OnlyHttpAndHttpsWithAHost) {
    EXPECT_EQ(IsWebAddress(QUrl(QString::fromLatin1(GetParam().url))), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddressTest,
    ::testing::Values(WebCase{"http://ornivel.example", true},
                      WebCase{"HTTPS://ornivel.example/about", true},
                      WebCase{"file:///etc/passwd", false}, WebCase{"ftp://ornivel.example", false},
                      WebCase{"javascript:alert(1)", false}, WebCase{"mailto:a@b.example", false},
                      WebCase{"smb://host/share", false}, WebCase{"/usr/bin/xterm", false},
                      WebCase{"http://", false}, WebCase{"", false}));

struct UrlCase {
    const char* base;
    const char* url; // empty: refused
};

class UpdateUrlTest : public ::testing::TestWithParam<UrlCase> {};

// A refused base has to give a URL whose text is empty, which lets one comparison serve both
// outcomes.
TEST_P(UpdateUrlTest, VersionFileBelowTheBase) {
    EXPECT_EQ(UpdateFileUrl(QString::fromLatin1(GetParam().base), kVersionFilePath).toString(),
              QString::fromLatin1(GetParam().url));
}

// Blanks around the base and slashes at its end are dropped, so exactly one slash joins the path,
// and a port is kept. A bare maker.example is refused; no scheme is assumed for it.
INSTANTIATE_TEST_SUITE_P(
    Bases, UpdateUrlTest,
    ::testing::Values(
        UrlCase{"http://maker.example", "http://maker.example/downloadLoader/Ornivel.ver"},
        UrlCase{" http://maker.example// ", "http://maker.example/downloadLoader/Ornivel.ver"},
        UrlCase{"https://maker.example:8443",
                "https://maker.example:8443/downloadLoader/Ornivel.ver"},
        UrlCase{"ftp://maker.example", ""}, UrlCase{"file:///etc", ""},
        UrlCase{"maker.example", ""}, UrlCase{"", ""}, UrlCase{"http://", ""}));

} // namespace
