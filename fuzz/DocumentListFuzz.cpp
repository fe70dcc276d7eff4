// libFuzzer target: any bytes as the document list "lst.dat". Parsing must neither crash nor
// hang, and the lines written back must read as the same lines.

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>

#include "messages/DocumentList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornivel;
    const QStringList lines = ParseDocumentList(QByteArrayView(data, qsizetype(size)));
    for (const QString& line : lines)
        if (line.contains(u'\r') || line.contains(u'\n'))
            std::abort();
    // Half a surrogate pair (from a UTF-16 list) has no UTF-8 form; everything else survives.
    for (const QString& line : lines)
        if (!line.isValidUtf16())
            return 0;
    if (ParseDocumentList(FormatDocumentList(lines)) != lines)
        std::abort();
    return 0;
}
