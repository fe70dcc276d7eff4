#pragma once
// The drawing panel of the emulator windows: every LED a round dot of the point size, lit red or
// dark grey on black. The owner gives the layout (LED centres for a panel size) and, for each
// new picture, one byte per LED in the layout's order (1 lit, 0 dark); the panel repaints only
// when the picture or the layout changed, and not at all while its window is hidden.
//
// Two ways of drawing, chosen once per process (Renderer()): with hardware OpenGL the picture
// goes up as a small texture when it changed and one quad is drawn, a fragment shader making the
// round LEDs; where OpenGL is only a software rasteriser (or missing), the panel is an ordinary
// widget that stamps pre-rendered LED sprites into a cached image, LED by changed LED, and
// repaints only the rectangle of the LEDs that changed, which costs the process and the display
// server less than composing an OpenGL window in software and keeps the rasteriser's memory out
// of the process. UI thread only.

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "emulator/LedLayout.h"

namespace ornivel {

class LedMatrixView : public QWidget {
    Q_OBJECT
public:
    // LED centres (x, y pairs) for a panel of pw x ph pixels; origin at the centre, y up.
    using Layout = std::function<std::vector<float>(int pw, int ph)>;

    enum class Renderer { OpenGl, Raster };
    // How this process draws: the environment variable ORNIVEL_LED_VIEW ("gl" or "raster")
    // decides when set; otherwise OpenGL when a context can be made and its renderer is not a
    // software rasteriser (on Linux, no DRM device means no graphics hardware, and OpenGL is
    // not even tried). Probed once, on the first call.
    static Renderer ChosenRenderer();
    // The OpenGL renderer's name found by the probe, empty when there was none.
    static QString OpenGlRendererName();

    explicit LedMatrixView(QWidget* parent = nullptr);
    ~LedMatrixView() override;

    // The layout and the point size in pixels; the picture is kept.
    void SetLayout(Layout layout, int pointSize);
    // One byte per LED, 1 lit and 0 dark; repaints when it differs from the picture shown.
    void SetPicture(const std::vector<std::uint8_t>& lit);
    const std::vector<std::uint8_t>& Picture() const { return state_.lit; }
    // The LEDs as drawn now, in device pixels.
    QImage Grab();
    // Repaints done so far (for measuring).
    long long Paints() const { return paints_; }

    // For the two ways of drawing.
    struct State {
        Layout layout;
        int pointSize = 1;
        std::vector<std::uint8_t> lit;
        long long layoutVersion = 0;  // raised by SetLayout
        long long pictureVersion = 0; // raised by SetPicture when the picture changed
    };
    const State& CurrentState() const { return state_; }
    void CountPaint();

Q_SIGNALS:
    // The LEDs were painted (a new picture, or a part of the panel that came into view).
    void Painted();

private:
    Renderer renderer_;
    QWidget* surface_ = nullptr;        // the widget the LEDs are drawn on
    std::function<void()> showPicture_; // repaints the surface for a new picture
    std::function<QImage()> grab_;      // the surface's LEDs as drawn now
    State state_;
    long long paints_ = 0;
};

// Lays the LEDs of a board out in the view: columns x dotRows at the scale's cell, each the
// scale's point.
void LayOutLeds(LedMatrixView& view, LedBoard board, int columns, int dotRows, LedScale scale);

} // namespace ornivel
