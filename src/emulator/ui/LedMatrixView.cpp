/*
 * Draws the LED picture through one of two interchangeable child widgets, picked by a probe that
 * runs once per process. The view holds the shared state (layout function, point size, picture)
 * and raises a version number when the layout is set or the picture changes. A surface keeps the
 * versions it last took and compares them while painting: a stale layout is taken first, a stale
 * picture after it, because the layout fixes where the picture's bytes go. Setting a surface's own
 * version to -1 forces that work again, since the view's numbers start at 0 and only rise.
 */
#include "emulator/ui/LedMatrixView.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ornivel {

namespace {

// The fragment shader has the same two colours written out as fractions (51 / 255 = 0.2), so a
// change here must be made there too or the two surfaces will look different.
const QColor kLit(255, 0, 0);
const QColor kDark(51, 51, 51); // 0.2 grey

// The defaults are the answer for every early return of RunProbe: raster drawing and no renderer
// name.
struct Probe {
    LedMatrixView::Renderer renderer = LedMatrixView::Renderer::Raster;
    QString name;
};

// The names are looked for anywhere in the string and in any case, since drivers add further
// details around them.
bool IsSoftwareRasteriser(const QString& renderer) {
    for (const char* soft :
         {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "swrast"})
        if (renderer.contains(QLatin1String(soft), Qt::CaseInsensitive))
            return true;
    return false;
}

// The cheap tests come first, so that OpenGL is loaded only when its answer can matter. A value of
// ORNIVEL_LED_VIEW other than "raster" or "gl" counts as not set.
Probe RunProbe() {
    Probe p;
    const QByteArray forced = qgetenv("ORNIVEL_LED_VIEW");
    const QString platform = QGuiApplication::platformName();
    // These platforms cannot put an OpenGL widget on screen.
    if (forced == "raster" || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal"))
        return p;
#ifdef Q_OS_LINUX
    // Without a DRM device there is no graphics hardware, so OpenGL can only be a software
    // rasteriser; loading it just to ask would cost the process some 60 MB.
    if (forced != "gl" && QDir(QStringLiteral("/dev/dri")).entryList(QDir::System).isEmpty())
        return p;
#endif
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    // Forcing "gl" does not get past this point: without a working context the answer stays
    // raster.
    if (!context.create() || !context.makeCurrent(&surface))
        return p;
    // glGetString needs the context to be current, so the name is copied into p before
    // doneCurrent. It is kept even when raster is then chosen, so OpenGlRendererName can still
    // report the software rasteriser that was turned down.
    p.name = QString::fromLatin1(
        reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    if (forced == "gl" || !IsSoftwareRasteriser(p.name))
        p.renderer = LedMatrixView::Renderer::OpenGl;
    return p;
}

const Probe& TheProbe() {
    // A function-local static runs the probe on the first call and keeps the result, so changing
    // the environment variable later has no effect. The probe asks QGuiApplication for the
    // platform, so the application object must exist by then.
    static const Probe probe = RunProbe();
    return probe;
}

// ---- OpenGL: the picture as a texture, one quad, round LEDs from the fragment shader ----

QByteArray ShaderSource(bool es, const char* body) {
    // One shader body serves both dialects. OpenGL ES demands a default float precision in
    // fragment shaders, which desktop GLSL 1.10 does not know, and #version has to come before any
    // other statement, so both are put in front here.
    return QByteArray(es ? "#version 100\nprecision mediump float;\n" : "#version 110\n") + body;
}

// The corners are already in clip coordinates (-1 to 1), so the quad fills the panel and no matrix
// is needed; the fragment shader works out the LED from the pixel position alone.
const char* const kVertexShader = R"(
attribute vec2 corner;
void main() {
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// first: the centre of LED (0, 0) in window pixels; step: from one LED to the next (y negative,
// rows go down); counts: columns and rows; radius: half the point size.
const char* const kFragmentShader = R"(
uniform sampler2D picture;
uniform vec2 first;
uniform vec2 step;
uniform vec2 counts;
uniform float radius;
void main() {
    vec2 index = floor((gl_FragCoord.xy - first) / step + 0.5);
    if (index.x < 0.0 || index.y < 0.0 || index.x >= counts.x || index.y >= counts.y) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    float lit = texture2D(picture, (index + 0.5) / counts).r;
    float d = length(gl_FragCoord.xy - (first + index * step));
    float cover = clamp(radius - d + 0.5, 0.0, 1.0);
    vec3 colour = lit > 0.5 ? vec3(1.0, 0.0, 0.0) : vec3(0.2, 0.2, 0.2);
    gl_FragColor = vec4(colour * cover, 1.0);
}
)";

class GlSurface : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    explicit GlSurface(LedMatrixView* owner)
        : QOpenGLWidget(owner)
        , owner_(owner) {}
    ~GlSurface() override {
        // The base class destroys the context after this destructor has run. Without the
        // disconnect, aboutToBeDestroyed could call ReleaseGl on an object whose members are gone,
        // so the link is cut first and the release is done here.
        if (context())
            disconnect(context(), nullptr, this, nullptr);
        ReleaseGl();
    }

protected:
    // Qt calls this again with a new context, for example when the widget moves to another
    // top-level window, so it must build everything from scratch. ReleaseGl has by then cleared
    // what belonged to the old context.
    void initializeGL() override {
        initializeOpenGLFunctions();
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlSurface::ReleaseGl,
                Qt::UniqueConnection);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        program_ = std::make_unique<QOpenGLShaderProgram>();
        const bool es = context()->isOpenGLES();
        if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                               ShaderSource(es, kVertexShader)) ||
            !program_->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                               ShaderSource(es, kFragmentShader)) ||
            !program_->link()) {
            // With program_ empty, paintGL only clears the panel to black; neither the buffer nor
            // the texture is created.
            qWarning("LED view: %s", qPrintable(program_->log()));
            program_.reset();
            return;
        }
        // Ordered for a triangle strip: bottom left, bottom right, top left, top right.
        static constexpr float kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        quad_.create();
        quad_.bind();
        quad_.allocate(kCorners, int(sizeof kCorners));
        quad_.release();
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The new texture is empty, so both versions are made stale and the next paint takes the
        // layout and uploads the picture again.
        layoutVersion_ = pictureVersion_ = -1;
    }

    // The centres are computed for a panel size, so a new size makes them stale even though the
    // owner's layout has not changed.
    void resizeGL(int, int) override { layoutVersion_ = -1; }

    void paintGL() override {
        // Painted is emitted before anything is drawn, so a picture that a directly connected slot
        // sets is still drawn by this same paint.
        owner_->CountPaint();
        const LedMatrixView::State& s = owner_->CurrentState();
        glClear(GL_COLOR_BUFFER_BIT);
        if (!program_)
            return;
        if (layoutVersion_ != s.layoutVersion)
            TakeLayout(s);
        // A picture shorter than the grid is not drawn at all and the panel stays black; Upload
        // relies on this check when it reads one byte for every LED.
        if (columns_ == 0 || rows_ == 0 || s.lit.size() < std::size_t(columns_ * rows_))
            return;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (pictureVersion_ != s.pictureVersion || textureSize_ != QSize(columns_, rows_))
            Upload(s);
        program_->bind();
        program_->setUniformValue("picture", 0);
        program_->setUniformValue("first", first_);
        program_->setUniformValue("step", step_);
        program_->setUniformValue("counts", QVector2D(float(columns_), float(rows_)));
        // The point size is in logical pixels and the shader counts device pixels: a point of 6 at
        // a ratio of 2 is 12 device pixels wide, radius 6.
        program_->setUniformValue("radius", float(s.pointSize) * float(devicePixelRatioF()) / 2);
        quad_.bind();
        program_->enableAttributeArray("corner");
        program_->setAttributeBuffer("corner", GL_FLOAT, 0, 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        program_->disableAttributeArray("corner");
        quad_.release();
        program_->release();
    }

private:
    // The layout's centres as a regular grid in window pixels (origin bottom left).
    void TakeLayout(const LedMatrixView::State& s) {
        layoutVersion_ = s.layoutVersion;
        const std::vector<float> xy = s.layout ? s.layout(width(), height()) : std::vector<float>{};
        columns_ = rows_ = 0;
        const std::size_t leds = xy.size() / 2;
        if (leds == 0)
            return;
        // Counts how many LEDs from the start share the first one's y. Six LEDs with y values 4,
        // 4, 4, -4, -4, -4 give 3 columns and 6 / 3 = 2 rows. The comparison is exact, so a layout
        // must list its LEDs row by row and give a whole row the identical y.
        std::size_t columns = 1;
        while (columns < leds && xy[2 * columns + 1] == xy[1])
            ++columns;
        columns_ = int(columns);
        rows_ = int(leds / columns);
        const float dpr = float(devicePixelRatioF());
        // The layout's origin is the panel's centre, on a whole pixel.
        const int centreX = width() / 2;
        const int centreY = height() / 2;
        // In a panel 101 wide the centre is pixel 50, so an LED at x = -3 lies at 47, or 94 in
        // window pixels at a ratio of 2. The y axis needs no flip, as both the layout and
        // gl_FragCoord count upwards.
        const auto toWindow = [&](float x, float y) {
            return QVector2D((x + float(centreX)) * dpr, (y + float(centreY)) * dpr);
        };
        first_ = toWindow(xy[0], xy[1]);
        const QVector2D right = columns > 1 ? toWindow(xy[2], xy[3]) : first_ + QVector2D(1, 0);
        const QVector2D down =
            rows_ > 1 ? toWindow(xy[2 * columns], xy[2 * columns + 1]) : first_ - QVector2D(0, 1);
        step_ = QVector2D(right.x() - first_.x(), down.y() - first_.y());
    }

    void Upload(const LedMatrixView::State& s) {
        pictureVersion_ = s.pictureVersion;
        texels_.resize(std::size_t(columns_ * rows_));
        // A luminance texel reaches the shader as its red component, 255 as 1.0 and 0 as 0.0, on
        // either side of the 0.5 it tests against.
        for (std::size_t i = 0; i < texels_.size(); ++i)
            texels_[i] = s.lit[i] ? 255 : 0;
        // The rows are packed without gaps. With the default alignment of 4, a row of 10 LEDs
        // would be read as 12 bytes and the picture would shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Texture row 0 is the bottom; the shader counts LED rows from the top with a
        // negative step, so LED row r is texture row r.
        if (textureSize_ != QSize(columns_, rows_)) {
            // Storage is allocated only when the grid's size changes; otherwise the bytes are
            // written into the existing texture.
            textureSize_ = QSize(columns_, rows_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, columns_, rows_, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, texels_.data());
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, columns_, rows_, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            texels_.data());
        }
    }

    // Reached from the context's signal and from the destructor, so a second call must find
    // nothing to do. The context is made current because GL objects can only be deleted in it, and
    // textureSize_ is cleared so that the next Upload allocates storage again.
    void ReleaseGl() {
        if (!program_ && !quad_.isCreated() && texture_ == 0)
            return;
        makeCurrent();
        program_.reset();
        quad_.destroy();
        if (texture_ != 0)
            glDeleteTextures(1, &texture_);
        texture_ = 0;
        textureSize_ = QSize();
        doneCurrent();
    }

    LedMatrixView* owner_;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    QOpenGLBuffer quad_{QOpenGLBuffer::VertexBuffer};
    GLuint texture_ = 0;
    QSize textureSize_;
    std::vector<std::uint8_t> texels_;
    long long layoutVersion_ = -1;
    long long pictureVersion_ = -1;
    int columns_ = 0;
    int rows_ = 0;
    QVector2D first_;
    QVector2D step_;
};

// ---- Raster: pre-rendered LED sprites stamped into a cached image where an LED changed ----

class RasterSurface : public QWidget {
public:
    explicit RasterSurface(LedMatrixView* owner)
        : QWidget(owner)
        , owner_(owner) {
        // paintEvent covers the whole exposed area from the cached image, so having Qt erase the
        // background first would be wasted work.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Stamps the owner's new picture and repaints only the LEDs that changed: a running string
    // that leaves part of the panel alone sends the display server only the rest.
    void ShowPicture() {
        if (!UpToDate()) {
            update(); // the next paint lays the LEDs out and stamps every one
            return;
        }
        const QRect changed = Stamp(owner_->CurrentState());
        if (changed.isEmpty())
            return;
        // Stamp answers in device pixels and update() takes logical ones. The rectangle is rounded
        // outwards so that no partly touched pixel is missed: at a ratio of 1.5, pixels 4 to 9
        // become 2.67 to 6.67 and then 2 to 7.
        const qreal dpr = devicePixelRatioF();
        update(
            QRectF(QPointF(changed.topLeft()) / dpr, QSizeF(changed.size()) / dpr).toAlignedRect());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        owner_->CountPaint();
        const LedMatrixView::State& s = owner_->CurrentState();
        // TakeLayout leaves pictureVersion_ at -1, so the check below then always stamps. When
        // ShowPicture has already stamped the picture, neither step runs and the paint is a plain
        // copy.
        if (!UpToDate())
            TakeLayout(s);
        if (pictureVersion_ != s.pictureVersion)
            Stamp(s);
        const QRect target = event->rect();
        const qreal dpr = devicePixelRatioF();
        QPainter painter(this);
        painter.drawImage(target, canvas_,
                          QRectF(QPointF(target.topLeft()) * dpr, QSizeF(target.size()) * dpr));
    }

private:
    QSize Pixels() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

    // The image has the panel's size and the owner's layout.
    bool UpToDate() const {
        // Comparing device pixels also catches a move to a screen with another scale, where the
        // logical size may stay the same.
        return canvas_.size() == Pixels() && layoutVersion_ == owner_->CurrentState().layoutVersion;
    }

    void TakeLayout(const LedMatrixView::State& s) {
        layoutVersion_ = s.layoutVersion;
        const qreal dpr = devicePixelRatioF();
        canvas_ = QImage(Pixels(), QImage::Format_RGB32);
        canvas_.setDevicePixelRatio(1);
        canvas_.fill(Qt::black);
        // At least one pixel, so that a tiny point or scale still gives a sprite that can be
        // drawn.
        const int point = std::max(1, int(std::lround(s.pointSize * dpr)));
        litSprite_ = Sprite(point, kLit);
        darkSprite_ = Sprite(point, kDark);
        const std::vector<float> xy = s.layout ? s.layout(width(), height()) : std::vector<float>{};
        // The layout's origin is the panel's centre, on a whole pixel.
        const int centreX = width() / 2;
        const int centreY = height() / 2;
        corners_.clear();
        corners_.reserve(xy.size() / 2);
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            // Unlike the OpenGL window, the image counts rows downwards, so y is subtracted from
            // the centre. In a panel of 100 x 60 at a ratio of 1, an LED at (-20, 10) is centred
            // on (30, 20); with a point of 6 its sprite starts at (27, 17).
            const double x = (double(xy[i]) + centreX) * dpr;
            const double y = (centreY - double(xy[i + 1])) * dpr;
            corners_.emplace_back(int(std::lround(x - point / 2.0)),
                                  int(std::lround(y - point / 2.0)));
        }
        shown_.assign(corners_.size(), 2); // neither lit nor dark: every LED is stamped
        // Makes the paint that called this stamp the picture into the fresh black image.
        pictureVersion_ = -1;
    }

    // A disc of `point` pixels on black, its edge shaded by the part of each pixel it covers.
    static QImage Sprite(int point, const QColor& colour) {
        QImage sprite(point, point, QImage::Format_RGB32);
        const double r = point / 2.0;
        for (int y = 0; y < point; ++y) {
            auto* line = reinterpret_cast<QRgb*>(sprite.scanLine(y));
            for (int x = 0; x < point; ++x) {
                // Measured from the pixel's middle to the disc's, with the same edge formula as
                // the fragment shader. For a point of 4 the radius is 2: the corner pixel is 2.12
                // away, cover 0.38, so a lit red of 255 becomes 96; its neighbour at 1.58 gets
                // 0.92 and 234.
                const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
                const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
                line[x] = qRgb(int(colour.red() * cover), int(colour.green() * cover),
                               int(colour.blue() * cover));
            }
        }
        return sprite;
    }

    // Stamps the LEDs whose state differs from what their pixels show; returns the pixels
    // written (in the image's pixels, empty when no LED changed).
    QRect Stamp(const LedMatrixView::State& s) {
        pictureVersion_ = s.pictureVersion;
        // Picture and layout may differ in length for a while, as they are set separately; LEDs
        // without a byte are left as they are.
        const std::size_t leds = std::min(corners_.size(), s.lit.size());
        const int point = litSprite_.width();
        QRect changed;
        for (std::size_t i = 0; i < leds; ++i) {
            const std::uint8_t on = s.lit[i] ? 1 : 0;
            if (shown_[i] == on)
                continue;
            shown_[i] = on;
            // An LED may reach over the panel's edge, and the copy below writes straight into the
            // image's memory, so it is cut to the image first.
            const QRect led = QRect(corners_[i], QSize(point, point)) & canvas_.rect();
            if (led.isEmpty())
                continue;
            changed |= led;
            const QImage& sprite = on ? litSprite_ : darkSprite_;
            // How much of the sprite was cut off at the left and top: a corner at x = -2 with a
            // point of 6 leaves 4 pixels from image column 0, taken from sprite column 2.
            const int dx = led.left() - corners_[i].x();
            const int dy = led.top() - corners_[i].y();
            for (int y = 0; y < led.height(); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(sprite.constScanLine(dy + y)) + dx,
                            led.width(),
                            reinterpret_cast<QRgb*>(canvas_.scanLine(led.top() + y)) + led.left());
        }
        return changed;
    }

    LedMatrixView* owner_;
    QImage canvas_;
    QImage litSprite_;
    QImage darkSprite_;
    // Top left pixel of each LED's sprite in canvas_, in the layout's order; it may lie outside
    // the image.
    std::vector<QPoint> corners_;
    std::vector<std::uint8_t> shown_; // what each LED's pixels show: 0 dark, 1 lit, 2 nothing
    long long layoutVersion_ = -1;
    long long pictureVersion_ = -1;
};

} // namespace

LedMatrixView::Renderer LedMatrixView::ChosenRenderer() {
    return TheProbe().renderer;
}

QString LedMatrixView::OpenGlRendererName() {
    return TheProbe().name;
}

LedMatrixView::LedMatrixView(QWidget* parent)
    : QWidget(parent)
    , renderer_(ChosenRenderer()) {
    if (renderer_ == Renderer::OpenGl) {
        auto* gl = new GlSurface(this);
        surface_ = gl;
        // Only asks for a repaint; paintGL sees the raised picture version and uploads then, so
        // several pictures set before one paint cost one upload.
        showPicture_ = [gl] { gl->update(); };
        grab_ = [gl] { return gl->grabFramebuffer(); };
    } else {
        auto* raster = new RasterSurface(this);
        surface_ = raster;
        showPicture_ = [raster] { raster->ShowPicture(); };
        // Grabbing runs paintEvent, so it counts as a paint and emits Painted as well.
        grab_ = [raster] { return raster->grab().toImage(); };
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface_);
}

LedMatrixView::~LedMatrixView() = default;

QImage LedMatrixView::Grab() {
    return grab_();
}

void LedMatrixView::CountPaint() {
    ++paints_;
    Q_EMIT Painted();
}

void LedMatrixView::SetLayout(Layout layout, int pointSize) {
    state_.layout = std::move(layout);
    state_.pointSize = pointSize;
    // Functions cannot be compared, so every call counts as a new layout and costs a full redraw,
    // even with the same arguments.
    ++state_.layoutVersion;
    surface_->update();
}

void LedMatrixView::SetPicture(const std::vector<std::uint8_t>& lit) {
    // A picture of another length also counts as different. Returning here keeps the version
    // unchanged, so an identical picture causes no paint.
    if (lit == state_.lit)
        return;
    state_.lit = lit;
    ++state_.pictureVersion;
    showPicture_();
}

void LayOutLeds(LedMatrixView& view, LedBoard board, int columns, int dotRows, LedScale scale) {
    // The board's values are captured by copy because the function is kept and called later,
    // whenever a surface needs the centres for its current size.
    view.SetLayout(
        [board, columns, dotRows, cell = scale.cell](int pw, int ph) {
            return LedCentres(board, pw, ph, columns, dotRows, cell);
        },
        scale.point);
}

} // namespace ornivel
