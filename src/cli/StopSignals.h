#pragma once
// SIGINT and SIGTERM during a pass of the command line: while a StopSignals lives, either
// signal only raises a flag that the pass looks at (and a second one ends the program as usual);
// the handlers before it come back when it goes. One at a time; the main thread.

namespace ornivel {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a signal came since this object was made.
    static bool Raised();
};

} // namespace ornivel
