/*
 * Accepts an address by three tests together: valid, with a host, scheme http or https.
 */
#include "selfupdate/WebAddress.h"

namespace ornivel {

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

} // namespace ornivel
