/*
 * Undoes escaping byte by byte; afterDle_ lasts between calls, so a pair may arrive split. Data's
 * last value marks an unexpected escape.
 */
#include "link/BodyUnescaper.h"

#include "link/ByteStream.h"

namespace ornivel {

BodyUnescaper::Step BodyUnescaper::Feed(std::uint8_t b) {
    if (afterDle_) {
        afterDle_ = false;
        if (b == kFrameEnd)
            return {Event::End};
        return {Event::Data, b, b != kDle};
    }
    if (b == kDle) {
        afterDle_ = true;
        return {};
    }
    return {Event::Data, b};
}

} // namespace ornivel
