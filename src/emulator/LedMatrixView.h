#pragma once
// The drawing panel of the emulator windows: every LED a round point of the zoom's size, lit red
// or dark grey on black, drawn with one draw call from vertex buffers. The owner gives the
// layout (LED centres for a panel size) and, for each new picture, one byte per LED in the
// layout's order (1 lit, 0 dark). GL resources live while the widget has its context and are
// released with it. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

namespace ornivel::emulator {

class LedMatrixView : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    // LED centres (x, y pairs) for a panel of pw x ph pixels; origin at the centre, y up.
    using Layout = std::function<std::vector<float>(int pw, int ph)>;

    explicit LedMatrixView(QWidget* parent = nullptr);
    ~LedMatrixView() override;

    // Whether this process can make an OpenGL context and show it in a widget.
    static bool OpenGlAvailable();

    // The layout and the point size in pixels; the picture is kept if its size still fits.
    void SetLayout(Layout layout, int pointSize);
    // One byte per LED, 1 lit and 0 dark; repaints when it differs from the picture on screen.
    void SetPicture(const std::vector<std::uint8_t>& lit);
    const std::vector<std::uint8_t>& Picture() const { return lit_; }
    // Repaints done so far (for measuring).
    long long Paints() const { return paints_; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void ReleaseGl();
    void UploadCentres();

    Layout layout_;
    int pointSize_ = 1;
    std::vector<std::uint8_t> lit_;
    std::vector<float> centres_;
    bool centresDirty_ = true;
    bool litDirty_ = true;
    long long paints_ = 0;

    std::unique_ptr<QOpenGLShaderProgram> program_;
    QOpenGLBuffer centreBuffer_{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer litBuffer_{QOpenGLBuffer::VertexBuffer};
};

} // namespace ornivel::emulator
