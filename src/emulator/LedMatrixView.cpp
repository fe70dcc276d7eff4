#include "emulator/LedMatrixView.h"

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QOpenGLContext>

namespace ornivel::emulator {

namespace {

// Desktop OpenGL needs these switched on for a vertex shader to size points and for
// gl_PointCoord to run across them; OpenGL ES always has both.
constexpr GLenum kProgramPointSize = 0x8642;
constexpr GLenum kPointSprite = 0x8861;

// gl_PointCoord needs GLSL 1.20 on desktop OpenGL; OpenGL ES 2 has it in its first version.
QByteArray ShaderSource(bool es, const char* body) {
    return QByteArray(es ? "#version 100\nprecision mediump float;\n" : "#version 120\n") + body;
}

const char* const kVertexShader = R"(
attribute vec2 centre;
attribute float lit;
uniform mat4 projection;
uniform float pointSize;
varying vec3 colour;
void main() {
    gl_Position = projection * vec4(centre, 0.0, 1.0);
    gl_PointSize = pointSize;
    colour = mix(vec3(0.2, 0.2, 0.2), vec3(1.0, 0.0, 0.0), min(lit, 1.0));
}
)";

// A smoothed disc: full colour inside, the edge pixel shaded by the part of it the disc covers.
const char* const kFragmentShader = R"(
varying vec3 colour;
uniform float pointSize;
void main() {
    float d = length(gl_PointCoord - vec2(0.5));
    float cover = clamp((0.5 - d) * pointSize + 0.5, 0.0, 1.0);
    if (cover <= 0.0)
        discard;
    gl_FragColor = vec4(colour * cover, 1.0);
}
)";

} // namespace

LedMatrixView::LedMatrixView(QWidget* parent)
    : QOpenGLWidget(parent) {}

LedMatrixView::~LedMatrixView() {
    // The context outlives this part of the widget; it must not call back into it.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    ReleaseGl();
}

bool LedMatrixView::OpenGlAvailable() {
    // These platforms cannot put an OpenGL widget on screen (Qt 6.4 even crashes flushing one).
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QOpenGLContext probe;
    return probe.create();
}

void LedMatrixView::SetLayout(Layout layout, int pointSize) {
    layout_ = std::move(layout);
    pointSize_ = pointSize;
    centresDirty_ = true;
    update();
}

void LedMatrixView::SetPicture(const std::vector<std::uint8_t>& lit) {
    if (lit == lit_)
        return;
    lit_ = lit;
    litDirty_ = true;
    update();
}

void LedMatrixView::initializeGL() {
    initializeOpenGLFunctions();
    // The context goes with the widget's window; its resources must be freed while it is current.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &LedMatrixView::ReleaseGl,
            Qt::UniqueConnection);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (!context()->isOpenGLES()) {
        glEnable(kProgramPointSize);
        if (format().profile() != QSurfaceFormat::CoreProfile)
            glEnable(kPointSprite);
    }
    program_ = std::make_unique<QOpenGLShaderProgram>();
    const bool es = context()->isOpenGLES();
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                           ShaderSource(es, kVertexShader)) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                           ShaderSource(es, kFragmentShader)) ||
        !program_->link()) {
        qWarning("LED view: %s", qPrintable(program_->log()));
        program_.reset();
        return;
    }
    centreBuffer_.create();
    litBuffer_.create();
    litBuffer_.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    centresDirty_ = true;
    litDirty_ = true;
}

void LedMatrixView::resizeGL(int, int) {
    centresDirty_ = true;
}

void LedMatrixView::UploadCentres() {
    centres_ = layout_ ? layout_(width(), height()) : std::vector<float>{};
    centreBuffer_.bind();
    centreBuffer_.allocate(centres_.data(), int(centres_.size() * sizeof(float)));
    centresDirty_ = false;
}

void LedMatrixView::paintGL() {
    ++paints_;
    glClear(GL_COLOR_BUFFER_BIT);
    if (!program_)
        return;
    if (centresDirty_)
        UploadCentres();
    const int leds = int(std::min(centres_.size() / 2, lit_.size()));
    if (leds == 0)
        return;
    if (litDirty_) {
        litBuffer_.bind();
        litBuffer_.allocate(lit_.data(), int(lit_.size()));
        litDirty_ = false;
    }
    const int w = width();
    const int h = height();
    QMatrix4x4 projection;
    projection.ortho(float(-(w / 2)), float(w / 2), float(-(h / 2)), float(h / 2), -1.0f, 1.0f);
    projection.translate(0.0f, 0.0f, -0.5f);

    program_->bind();
    program_->setUniformValue("projection", projection);
    program_->setUniformValue("pointSize", float(pointSize_) * float(devicePixelRatioF()));
    centreBuffer_.bind();
    program_->enableAttributeArray("centre");
    program_->setAttributeBuffer("centre", GL_FLOAT, 0, 2);
    litBuffer_.bind();
    program_->enableAttributeArray("lit");
    // The bytes go in unnormalised (1 lit, 0 dark); the shader mixes the two colours by them.
    glVertexAttribPointer(GLuint(program_->attributeLocation("lit")), 1, GL_UNSIGNED_BYTE, GL_FALSE,
                          0, nullptr);
    glDrawArrays(GL_POINTS, 0, leds);
    program_->disableAttributeArray("centre");
    program_->disableAttributeArray("lit");
    litBuffer_.release();
    program_->release();
}

void LedMatrixView::ReleaseGl() {
    if (!program_ && !centreBuffer_.isCreated())
        return;
    makeCurrent();
    program_.reset();
    centreBuffer_.destroy();
    litBuffer_.destroy();
    doneCurrent();
}

} // namespace ornivel::emulator
