#pragma once
// The two ends the frame codecs talk to: a sink that takes the bytes of a frame and a source that
// delivers the bytes of a reply. The link channel is both; BufferSink collects a frame in memory.
// Neither end throws: a sink that fails drops what it is given, a source reports a missing byte.

#include <QByteArray>

#include <cstdint>

#include "link/Protocol.h"

namespace ornivel {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes one byte as it is.
    virtual void PutByte(std::uint8_t b) = 0;
    // Writes one byte with the escape rule: 0x10 goes out twice, every other byte once.
    void PutByteEsc(std::uint8_t b) {
        if (b == kDle)
            PutByte(kDle);
        PutByte(b);
    }
    // Called as a text frame begins (the channel restarts its radio pacing count there).
    virtual void BeginTextFrame() {}
    // A frame's bytes follow: a channel collects them from here ...
    virtual void BeginFrame() {}
    // ... and sends them here, as few system calls as the line allows, and waits until they
    // have left. Bytes put outside a frame go out one at a time, each as it comes.
    virtual void EndFrame() {}
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // One byte into b; false when none arrived in time (b is then left alone).
    virtual bool GetByte(std::uint8_t& b) = 0;
};

// A frame's opening: the sink starts collecting, then kDle as it is (the command byte follows).
inline void PutFrameStart(ByteSink& out) {
    out.BeginFrame();
    out.PutByte(kDle);
}

// A frame's end mark kDle kFrameEnd, as it is; the sink then sends the frame.
inline void PutFrameEnd(ByteSink& out) {
    out.PutByte(kDle);
    out.PutByte(kFrameEnd);
    out.EndFrame();
}

// A sink that keeps every byte, for building a frame without sending it.
class BufferSink : public ByteSink {
public:
    void PutByte(std::uint8_t b) override { bytes_.append(char(b)); }
    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace ornivel
