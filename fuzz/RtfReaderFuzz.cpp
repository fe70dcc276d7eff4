// libFuzzer target: any bytes as a message document. Reading must neither crash nor hang, and
// whatever it reads, text and font size, must come back unchanged through the RTF writer.

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>

#include "messages/DocumentFile.h"
#include "messages/RtfReader.h"
#include "messages/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornivel;
    const QByteArrayView bytes(data, qsizetype(size));
    Document document;
    try {
        document = ReadDocument(bytes);
    } catch (const RtfError&) {
        return 0;
    }
    if (!IsRtf(bytes))
        return 0;
    const RtfDocument again = ReadRtfDocument(WriteRtf(document.text, document.font));
    if (again.text != document.text || again.font.halfPoints != document.font.halfPoints)
        std::abort();
    return 0;
}
