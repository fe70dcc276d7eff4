#pragma once
// The appearance effects <d0>..<d21> of a 16-dot board: one step brings part of the new
// picture (the back image) into the picture on screen (the front image). The same effects run on
// a whole 16-row line and on each 8-row line of two-line mode. Curtains split the width at W/2
// (rounded down); with an odd width the right curtain is one column wider and the left one
// finishes a step earlier. Pure functions over caller-owned images; any thread.

#include <cstdint>
#include <vector>

namespace ornivel {

// An image of height rows x width dots, row after row, one byte per dot (non-zero lit).
struct EffectCanvas {
    std::uint8_t* front;
    const std::uint8_t* back;
    int width;
    int height; // 16 (one line) or 8 (a line of two-line mode)
};

// The letters of the line just built: their widths in order, and the columns fed for the line
// (the first letter starts at width - columnsFed).
struct LetterLine {
    const std::vector<std::uint8_t>* widths;
    int columnsFed;
};

// Counters the letter effects keep between steps. nextFromAbove carries the <d18> alternation
// from one line to the next; it starts with a letter from above.
struct LetterProgress {
    int index = 0; // letter being shown
    int sub = 0;   // step within that letter
    int start = 0; // its first column
    bool fromAbove = true;
    bool nextFromAbove = true;
};

struct EffectOutcome {
    bool finished;
    int nextStep; // the step to run next when not finished
};

bool IsAppearanceEffect(std::uint8_t code);
bool IsLetterEffect(std::uint8_t code);

// Steps of a fixed-step effect on that canvas size; 0 for the letter effects.
int FixedEffectSteps(std::uint8_t effect, int width, int height);

// One step of an appearance effect. Step 0 of a letter effect clears the front image.
EffectOutcome RunEffectStep(std::uint8_t effect, int step, const EffectCanvas& canvas,
                            const LetterLine& line, LetterProgress& progress);

} // namespace ornivel
