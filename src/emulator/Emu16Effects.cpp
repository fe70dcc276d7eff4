/*
 * Draws the appearance effects by copying dots from the back image to the front one. RunEffectStep
 * hands a letter effect to LetterStep, which walks the letters with the counters in
 * LetterProgress, and any other effect to FixedStep, where the step number picks the rows or
 * columns. Some effects shift what the front already shows, so the steps must run once each, in
 * order from 0. The caller passes the returned step and the same LetterProgress back in until
 * finished is set.
 */
#include "emulator/Emu16Effects.h"

#include <algorithm>
#include <cstring>

#include "messages/EffectCode.h"

namespace ornivel {

namespace {

// Row and column copies between the two images. It holds a reference, so the EffectCanvas must
// outlive it. Only ClearColumn and LetterColumn clip at the board's edges; callers of the other
// methods must stay inside.
class Canvas {
public:
    explicit Canvas(const EffectCanvas& c)
        : c_(c) {}
    int W() const { return c_.width; }
    int H() const { return c_.height; }
    std::uint8_t* FrontRow(int r) const { return c_.front + std::size_t(r) * std::size_t(W()); }
    const std::uint8_t* BackRow(int r) const { return c_.back + std::size_t(r) * std::size_t(W()); }
    void RowFromBack(int to, int from) const {
        std::memcpy(FrontRow(to), BackRow(from), std::size_t(W()));
    }
    void RowFromFront(int to, int from) const {
        std::memcpy(FrontRow(to), FrontRow(from), std::size_t(W()));
    }
    // Front columns [to, to + n) take back columns [from, from + n) in every row.
    void ColumnsFromBack(int to, int from, int n) const {
        // On a board one column wide the left curtain is empty and asks for 0 columns.
        if (n <= 0)
            return;
        for (int r = 0; r < H(); ++r)
            std::memcpy(FrontRow(r) + to, BackRow(r) + from, std::size_t(n));
    }
    // Moves front columns [first, first + n) one column left (dir -1) or right (dir +1) in
    // every row; the column moved out of the run is lost, the one left behind keeps its dot.
    void ShiftRun(int first, int n, int dir) const {
        if (n <= 1)
            return;
        // Source and target overlap by n - 1 dots, hence memmove.
        for (int r = 0; r < H(); ++r) {
            std::uint8_t* row = FrontRow(r) + first;
            if (dir < 0)
                std::memmove(row, row + 1, std::size_t(n - 1));
            else
                std::memmove(row + 1, row, std::size_t(n - 1));
        }
    }
    void ClearColumn(int c) const {
        if (c < 0 || c >= W())
            return;
        for (int r = 0; r < H(); ++r)
            FrontRow(r)[c] = 0;
    }
    // Letter column j (back column t + j) drawn at front column x, when x is on the board.
    void LetterColumn(int t, int j, int x) const {
        if (x < 0 || x >= W())
            return;
        for (int r = 0; r < H(); ++r)
            FrontRow(r)[x] = BackRow(r)[t + j];
    }

private:
    const EffectCanvas& c_;
};

// Each step copies one dot per row in every block, at a column that moves on by one each step, so
// a row is complete once k has run through the block's width. With 16 rows, step 0 and i = 1 copy
// column 1 of row 2 and column 9 of row 13.
void Dissolve(const Canvas& cv, int k) {
    const int W = cv.W();
    if (cv.H() == 16) {
        for (int block = 0; block < W; block += 16)
            for (int i = 0; i < 8; ++i) {
                const int a = block + (k + i) % 16;
                const int b = block + (k + i + 8) % 16;
                // The last block may be cut off by the right edge, so each column is tested.
                if (a < W)
                    cv.FrontRow(2 * i)[a] = cv.BackRow(2 * i)[a];
                if (b < W)
                    cv.FrontRow(15 - 2 * i)[b] = cv.BackRow(15 - 2 * i)[b];
            }
        return;
    }
    // Names each of the 8 rows once, so 8 steps complete a block.
    static constexpr int kOrder[8] = {0, 2, 4, 6, 7, 5, 3, 1};
    for (int block = 0; block < W; block += 8)
        for (int i = 0; i < 8; ++i) {
            const int c = block + (k + i) % 8;
            if (c < W)
                cv.FrontRow(kOrder[i])[c] = cv.BackRow(kOrder[i])[c];
        }
}

// The curtain effects. The left half has L columns, the right half R >= L; each curtain has
// brought in min(k, half - 1) + 1 columns after step k.
void Curtain(const Canvas& cv, std::uint8_t effect, int k) {
    const int W = cv.W();
    const int L = W / 2;
    const int R = W - L;
    const bool leftMoves = k < L;
    // A finished left curtain keeps recopying its whole half while a wider right one catches up: W
    // = 5 gives L = 2 and R = 3, and step 2 has kl = 2 and kr = 3.
    const int kl = std::min(k, L - 1) + 1; // columns of the left curtain now in
    const int kr = std::min(k, R - 1) + 1;
    switch (effect) {
    // The old halves move one column towards the middle, then the new ones are drawn in from the
    // edges as for Appear6. Shifting after the copy would move the new columns too.
    case Code(EffectCode::Appear7):
        if (leftMoves)
            cv.ShiftRun(0, L, +1);
        cv.ShiftRun(L, R, -1);
        [[fallthrough]];
    case Code(EffectCode::Appear6):
        cv.ColumnsFromBack(0, L - kl, kl);
        cv.ColumnsFromBack(W - kr, L, kr);
        break;
    case Code(EffectCode::Appear9):
        if (leftMoves)
            cv.ShiftRun(0, L, -1);
        cv.ShiftRun(L, R, +1);
        [[fallthrough]];
    // The new halves slide out of the middle, outer edges first: at step 0 back column 0 stands at
    // L - 1 and back column W - 1 at L.
    case Code(EffectCode::Appear8):
        cv.ColumnsFromBack(L - kl, 0, kl);
        cv.ColumnsFromBack(L, W - kr, kr);
        break;
    // Here and in Appear11 nothing slides; columns appear in their final places, from the edges
    // inwards or from the middle outwards.
    case Code(EffectCode::Appear10):
        cv.ColumnsFromBack(0, 0, kl);
        cv.ColumnsFromBack(W - kr, W - kr, kr);
        break;
    case Code(EffectCode::Appear11):
        // One copy covers both halves, since the left run ends at L, where the right one begins.
        cv.ColumnsFromBack(L - kl, L - kl, kl + kr);
        break;
    default:
        break;
    }
}

void FixedStep(const Canvas& cv, std::uint8_t effect, int k) {
    const int H = cv.H();
    const int W = cv.W();
    switch (effect) {
    case Code(EffectCode::Appear0):
        for (int r = 0; r < H; ++r)
            cv.RowFromBack(r, r);
        break;
    case Code(EffectCode::Appear3):
        // Going upwards in r reads each row before it is overwritten. Only the old rows still
        // above the new picture move.
        for (int r = 0; r <= H - 2 - k; ++r)
            cv.RowFromFront(r, r + 1);
        [[fallthrough]];
    case Code(EffectCode::Appear1):
        // The new picture rises from the bottom, its top rows first: with H = 16 and k = 2, back
        // rows 0..2 go to front rows 13..15.
        for (int j = 0; j <= k; ++j)
            cv.RowFromBack(H - 1 - k + j, j);
        break;
    case Code(EffectCode::Appear4):
        // Downwards in r, again so that each row is read before it is overwritten.
        for (int r = H - 1; r >= k + 1; --r)
            cv.RowFromFront(r, r - 1);
        [[fallthrough]];
    case Code(EffectCode::Appear2):
        for (int j = 0; j <= k; ++j)
            cv.RowFromBack(j, H - 1 - k + j);
        break;
    case Code(EffectCode::Appear5):
        Dissolve(cv, k);
        break;
    case Code(EffectCode::Appear12):
        // k / 2 keeps each pair of rows for two steps, so H steps bring in H / 2 pairs.
        cv.RowFromBack(k / 2, k / 2);
        cv.RowFromBack(H - 1 - k / 2, H - 1 - k / 2);
        break;
    case Code(EffectCode::Appear13):
        // The pairs start in the middle: with H = 16 they are rows 7 and 8, then 6 and 9.
        cv.RowFromBack(H / 2 - 1 - k / 2, H / 2 - 1 - k / 2);
        cv.RowFromBack(H / 2 + k / 2, H / 2 + k / 2);
        break;
    case Code(EffectCode::Appear20):
        cv.ShiftRun(0, W, -1);
        cv.ColumnsFromBack(W - 1, k, 1);
        break;
    case Code(EffectCode::Appear21):
        cv.ShiftRun(0, W, +1);
        // The new picture enters from the left, last column first, so that after W steps column 0
        // is at the left edge.
        cv.ColumnsFromBack(0, W - 1 - k, 1);
        break;
    default:
        Curtain(cv, effect, k);
        break;
    }
}

// How many sub-steps one letter of width w takes when its first column is t. A letter flying in
// from the right needs W - t, the last of which puts it at t. In two halves, W = 64, t = 16 and w
// = 8 take 48 + 44 steps; a one-column letter has no first half.
int LetterSteps(std::uint8_t effect, int W, int H, int t, int w) {
    const int half = w / 2;
    switch (effect) {
    case Code(EffectCode::Appear14):
        return W - t;
    case Code(EffectCode::Appear15):
        return (half > 0 ? W - t : 0) + (W - t - half);
    case Code(EffectCode::Appear19):
        return H == 16 ? 12 : 4;
    default:
        return H;
    }
}

// Rows [0, s] of the letter's columns show its bottom s + 1 rows (from above), or rows
// [H - 1 - s, H - 1] show its top s + 1 rows (from below).
void SlideLetter(const Canvas& cv, bool fromAbove, int t, int w, int s) {
    const int H = cv.H();
    for (int i = 0; i <= s; ++i) {
        const int to = fromAbove ? i : H - 1 - s + i;
        const int from = fromAbove ? H - 1 - s + i : i;
        std::memcpy(cv.FrontRow(to) + t, cv.BackRow(from) + t, std::size_t(w));
    }
}

void LetterSubStep(const Canvas& cv, std::uint8_t effect, const LetterProgress& p, int w) {
    const int W = cv.W();
    const int t = p.start;
    const int s = p.sub;
    switch (effect) {
    case Code(EffectCode::Appear14): {
        const int x = W - 1 - s;
        for (int j = 0; j < w; ++j)
            cv.LetterColumn(t, j, x + j);
        // Wipes the column where the letter's right edge stood one step before.
        cv.ClearColumn(x + w);
        break;
    }
    case Code(EffectCode::Appear15): {
        const int half = w / 2;
        const int firstPhase = half > 0 ? W - t : 0;
        // The first half leaves its trail on the board. The second half then crosses the same
        // columns from the right edge and wipes them as it passes.
        if (s < firstPhase) {
            const int x = W - 1 - s;
            for (int j = 0; j < half; ++j)
                cv.LetterColumn(t, j, x + j);
        } else {
            const int x = W - 1 - (s - firstPhase);
            for (int j = half; j < w; ++j)
                cv.LetterColumn(t, j, x + j - half);
            cv.ClearColumn(x + w - half);
        }
        break;
    }
    case Code(EffectCode::Appear16):
    case Code(EffectCode::Appear17):
    case Code(EffectCode::Appear18):
        SlideLetter(cv,
                    effect == Code(EffectCode::Appear16) ||
                        (effect == Code(EffectCode::Appear18) && p.fromAbove),
                    t, w, s);
        break;
    case Code(EffectCode::Appear19):
        // Step 0 leaves the letter dark, step 1 shows it whole, and the remaining steps only hold
        // it.
        if (s == 1)
            cv.ColumnsFromBack(t, t, w);
        break;
    default:
        break;
    }
}

// The direction is fixed for the whole slide of this letter; only the one for the next letter
// flips.
void BeginLetter(LetterProgress& p, std::uint8_t effect) {
    p.sub = 0;
    if (effect == Code(EffectCode::Appear18)) {
        p.fromAbove = p.nextFromAbove;
        p.nextFromAbove = !p.nextFromAbove;
    }
}

// Beyond 0, which starts the line, the step number does not matter: the position is in p. Step 0
// also runs the first letter's first sub-step, and a line without letters finishes at once.
EffectOutcome LetterStep(const Canvas& cv, std::uint8_t effect, int step, const LetterLine& line,
                         LetterProgress& p) {
    const std::vector<std::uint8_t>& widths = *line.widths;
    if (step == 0) {
        for (int r = 0; r < cv.H(); ++r)
            std::memset(cv.FrontRow(r), 0, std::size_t(cv.W()));
        p.index = 0;
        // Columns are fed in at the right edge, so with 60 fed on a board 64 wide the first letter
        // starts at column 4.
        p.start = cv.W() - line.columnsFed;
        if (!widths.empty())
            BeginLetter(p, effect);
    }
    if (p.index >= int(widths.size()))
        return {true, 0};
    const int w = widths[std::size_t(p.index)];
    LetterSubStep(cv, effect, p, w);
    if (++p.sub == LetterSteps(effect, cv.W(), cv.H(), p.start, w)) {
        p.start += w;
        if (++p.index == int(widths.size()))
            return {true, 0};
        BeginLetter(p, effect);
    }
    return {false, step + 1};
}

} // namespace

bool IsAppearanceEffect(std::uint8_t code) {
    return InRange(code, EffectCode::Appear0, EffectCode::Appear21);
}

bool IsLetterEffect(std::uint8_t code) {
    return InRange(code, EffectCode::Appear14, EffectCode::Appear19);
}

int FixedEffectSteps(std::uint8_t effect, int width, int height) {
    switch (effect) {
    case Code(EffectCode::Appear0):
        return 1;
    case Code(EffectCode::Appear6):
    case Code(EffectCode::Appear7):
    case Code(EffectCode::Appear8):
    case Code(EffectCode::Appear9):
    case Code(EffectCode::Appear10):
    case Code(EffectCode::Appear11):
        // The wider right half sets the length: width 5 takes 3 steps.
        return width - width / 2;
    case Code(EffectCode::Appear20):
    case Code(EffectCode::Appear21):
        return width;
    default:
        return IsAppearanceEffect(effect) && !IsLetterEffect(effect) ? height : 0;
    }
}

EffectOutcome RunEffectStep(std::uint8_t effect, int step, const EffectCanvas& canvas,
                            const LetterLine& line, LetterProgress& progress) {
    const Canvas cv(canvas);
    if (IsLetterEffect(effect))
        return LetterStep(cv, effect, step, line, progress);
    FixedStep(cv, effect, step);
    const bool finished = step + 1 >= FixedEffectSteps(effect, canvas.width, canvas.height);
    return {finished, step + 1};
}

} // namespace ornivel
