#pragma once
// The geometry and captions of the two emulator windows: where each LED sits in the drawing
// panel, how big the window's client area is for a zoom, and the captions. Window-free; plain
// functions, any thread. Coordinates are pixels with the origin at the panel's centre and y up.

#include <QSize>
#include <QString>

#include <vector>

namespace ornivel {

inline constexpr int kButtonPanelHeight = 47; // the bottom panel with the buttons
inline constexpr int kDefaultZoom = 4;
inline constexpr int kMaxZoom = 8;

// "Табло модель : КВЛ-xxx-" + width + "x8" for a running string or "x8x" + rows for a text
// screen (boardType kTextScreen).
QString EmulatorCaption8(int widthDots, int boardType, int rowCount);
// "Табло модель : КВЛ-xxx-" + width + "x16".
QString EmulatorCaption16(int widthDots);
// "Время: " and the frame time in seconds.
QString FrameTimeCaption(double seconds);

// The sizes of the LEDs in pixels: the pitch of their grid (cell) and their diameter (point).
struct LedScale {
    int zoom;  // the size combo's value these sizes stand for, 1..kMaxZoom
    int cell;  // 8 rows: 2 x zoom; 16 rows: zoom + 2; smaller only to fit the screen
    int point; // zoom
    bool operator==(const LedScale&) const = default;
};
enum class LedBoard { Rows8, Rows16 };
LedScale ScaleOf(LedBoard board, int zoom);

// The client area for columns x rows LEDs of that scale above the button panel, at least
// minWidth wide so the buttons keep their room.
QSize ClientSize(LedScale scale, int columns, int rows, int minWidth = 0);
// Client area of the 8-row window: LEDs in cells of 2 x zoom pixels above the button panel.
QSize ClientSize8(int widthBytes, int rowCount, int zoom);
// Client area of the 16-row window: LEDs in cells of zoom + 2 pixels above the button panel.
QSize ClientSize16(int widthDots, int zoom);

// The largest scale, at most that of `zoom`, whose client area fits `available` (the screen's
// available area less the window frame): a lower zoom when the chosen one does not fit, and
// when even zoom 1 does not, cells of as many whole pixels as fit (at least 1), each LED one
// pixel smaller than its cell (at least 1).
LedScale FitScale(LedBoard board, int zoom, int columns, int rows, QSize available,
                  int minWidth = 0);

// Centres of the LEDs, x then y for each, in the order of a LedPicture of the rows stacked top
// to bottom (dot row after dot row, columns left to right), for a panel of pw x ph pixels.
std::vector<float> LedCentres8(int pw, int ph, int widthDots, int rowCount);
// cell: the pitch of the 16-row grid in pixels (zoom + 2 unless lowered to fit the screen).
std::vector<float> LedCentres16(int pw, int ph, int widthDots, int cell);
// The centres for either board: columns x dotRows LEDs (dotRows a multiple of 8 for Rows8) at
// that scale's cell.
std::vector<float> LedCentres(LedBoard board, int pw, int ph, int columns, int dotRows, int cell);

// The scale of a strip as wide as `available` allows: the largest whole-pixel cell (at most
// 2 x kMaxZoom) at which columns x rows LEDs fit in it, at least 1; the LEDs three quarters of
// their cell (at least 1 pixel).
LedScale FitStrip(int columns, int rows, QSize available);

} // namespace ornivel
