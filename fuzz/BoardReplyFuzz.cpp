// libFuzzer target: any bytes as a board's reply to the read request. Reading must neither crash
// nor hang, must stop at the end of the bytes, and must give the editor edits only after a valid
// header.

#include <cstdint>
#include <cstdlib>

#include "link/ByteStream.h"
#include "link/MessageSink.h"
#include "link/TextFrames.h"

namespace {

class FuzzSource final : public ornivel::ByteSource {
public:
    FuzzSource(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}
    bool GetByte(std::uint8_t& b) override {
        if (pos_ >= size_) {
            ++readsPastEnd_;
            return false;
        }
        b = data_[pos_++];
        return true;
    }
    int readsPastEnd_ = 0;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornivel;
    if (size == 0)
        return 0;
    const std::uint8_t address = data[0] % 11;
    FuzzSource reply(data + 1, size - 1);
    BufferSink request;
    RecordedEdits edits;
    const ReadTextOutcome outcome = ReadText(request, reply, edits, address);
    if (!outcome.header && !edits.IsEmpty())
        std::abort();
    if (outcome.complete && !outcome.header)
        std::abort();
    // A missing byte ends the read: it never asks twice past the end.
    if (reply.readsPastEnd_ > 1)
        std::abort();
    MessageBuilder message;
    edits.ReplayInto(message);
    return 0;
}
