// libFuzzer target: any bytes as a message document. Reading must neither crash nor hang, and
// whatever it reads must come back unchanged through the RTF writer.

#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include "messages/DocumentFile.h"
#include "messages/RtfReader.h"
#include "messages/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornivel;
    const QByteArrayView bytes(data, qsizetype(size));
    Message message;
    try {
        message = ReadDocument(bytes);
    } catch (const RtfError&) {
        return 0;
    }
    if (IsRtf(bytes) && ReadRtf(WriteRtf(message)) != message)
        std::abort();
    return 0;
}
