#pragma once
// Addresses the program hands to the network or the browser: only http and https with a host.
// Any thread.

#include <QUrl>

namespace ornivel {

bool IsWebAddress(const QUrl& url);

} // namespace ornivel
