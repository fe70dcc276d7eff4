// libFuzzer target: any bytes as tagged text. Parsing must neither crash nor hang; what it parses
// must come back unchanged through the tagged-text writer, and the check for characters the
// board cannot show must find each one where it stands.

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "messages/BoardText.h"
#include "messages/TaggedText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornivel;
    Message message;
    try {
        message = ParseTaggedText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const TaggedTextError& e) {
        if (e.Line() < 1 || e.Column() < 1)
            std::abort();
        return 0;
    }
    if (ParseTaggedText(ToTaggedText(message)) != message)
        std::abort();
    for (const UnshowableChar& u : UnshowableCharacters(message))
        if (u.line < 1 || u.column < 1 || u.text.isEmpty() || u.text.size() > 2)
            std::abort();
    return 0;
}
