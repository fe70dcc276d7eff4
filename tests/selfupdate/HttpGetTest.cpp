// The update's HTTP GET: its limits in time and size.

#include "selfupdate/HttpGet.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "HttpTestServer.h"

using namespace ornivel;

namespace {

// A body that trickles in never outlasts the GET's deadline, though it never stalls long enough
// for the stall limit.
TEST(HttpGetTest, DeadlineEndsATransferThatKeepsTrickling) {
    HttpTestServer server;
    server.Serve(QStringLiteral("/slow"),
                 {200, QByteArray(1000, 'x'), HttpTestServer::Framing::ContentLength, -1, 10});
    HttpGet http([] { return false; });
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(http.Get(QUrl(server.BaseUrl() + QStringLiteral("/slow")), sink, {4096, 300}));
    EXPECT_LT(clock.elapsed(), HttpGet::kTransferTimeoutMs);
    EXPECT_TRUE(http.ErrorText().contains(QStringLiteral("не уложилась")))
        << http.ErrorText().toStdString();
    EXPECT_TRUE(server.IsPaused());

    server.Serve(QStringLiteral("/fast"), {200, QByteArray(1000, 'y')});
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    EXPECT_TRUE(http.Get(QUrl(server.BaseUrl() + QStringLiteral("/fast")), whole, {1000, 10000}));
    EXPECT_EQ(whole.data(), QByteArray(1000, 'y'));
    EXPECT_TRUE(http.ErrorText().isEmpty());
    QBuffer shortSink;
    shortSink.open(QIODevice::WriteOnly);
    EXPECT_FALSE(
        http.Get(QUrl(server.BaseUrl() + QStringLiteral("/fast")), shortSink, {999, 10000}));
    EXPECT_TRUE(shortSink.data().isEmpty()) << "an announced size over the limit reads nothing";
}

} // namespace
