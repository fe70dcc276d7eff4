#pragma once
// Reads the inside of a frame one byte at a time: undoes the doubling of 0x10 and finds the end
// mark 0x10 0xFE. A 0x10 followed by any other byte c yields c as data and marks it stray (a
// sender that follows the escape rule never writes that). Pure state; no I/O.

#include <cstdint>

namespace ornivel {

class BodyUnescaper {
public:
    enum class Event { None, Data, End };
    struct Step {
        Event event = Event::None;
        std::uint8_t byte = 0; // the data byte, for Event::Data
        bool stray = false;    // the data byte came after a lone 0x10
    };

    Step Feed(std::uint8_t b);

private:
    bool afterDle_ = false; // a 0x10 whose partner has not arrived yet
};

} // namespace ornivel
