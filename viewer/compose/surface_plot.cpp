/*
 * Shows a picture as a relief in an OpenGL widget, and surrounds that widget with a dialog of
 * controls. One SurfaceSettings object, owned by the view, is the state both share: pointer and
 * wheel change it inside the view, while the dialog's handlers write to it directly and then call
 * Changed, which schedules a repaint. Each paint works the relief out anew from the picture and
 * those settings and streams it to OpenGL vertex by vertex. In the other direction, the Sync
 * methods copy settings back into the controls without setting off the handlers that write them.
 * The dialog's pages must be built before lighting is set or controls are synchronised, since both
 * reach into the widgets on them.
 */
#include "viewer/compose/surface_plot.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "viewer/base/settings.h"
#include "viewer/compose/surface/surface_axes.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// Both switches are read when the dialog is built and stored when the user clicks their check
// boxes. Reset, and the light going out because true colour was switched off, leave the stored
// values alone.
inline const Setting<bool> kShowAxes{"3DDlg/Axis", false};
inline const Setting<bool> kEnableLight{"3DDlg/EnableLight", false};

/// The picture is drawn as if into a viewport this many pixels wide, centred on the widget, so that its scale reads
/// the same on any widget.
constexpr float kViewportWidth = 8192;
// The labels are drawn in the panel's grey too, so they have to lie beside a panel and not on it.
constexpr float kPanelGrey = 0.46875f;
constexpr float kTickGrey = 0.90625f;
/// The relief is drawn at the viewport's fixed scale whatever the size of the view, so the view is at least as large
/// as the one that scale was chosen for: in a smaller one the numbers of the front axis are cut off.
constexpr QSize kLeastViewSize(591, 496);

/// A lighting slider: a coefficient shown to two decimals, or a coordinate of the light.
struct LightControl {
  const char* text;
  bool coefficient;
  // A function and not a number, because the range of a light coordinate depends on the picture in
  // the view.
  int (*maximum)(const SurfaceView&);
  // Null for a coordinate, just as the coordinate index is -1 for a coefficient; test the
  // coefficient flag before using either.
  float SurfaceSettings::*coefficientField;
  int coordinate;  ///< 0 x, 1 y, 2 z of the light
};

int Hundred(const SurfaceView&) { return 100; }
int Fifty(const SurfaceView&) { return 50; }
int ImageWidth(const SurfaceView& view) { return view.Image().Width(); }
// Twice the highest luminance lets the light stand well above the relief: with a brightest value
// of 200 the slider runs from 0 to 400.
int TwiceBrightest(const SurfaceView& view) { return 2 * view.Stats().maxLuminance; }
int ImageHeight(const SurfaceView& view) { return view.Image().Height(); }

// SyncLighting pairs this table with lightSliders_ by index, so the sliders must be created in
// this order, one for each entry.
const LightControl kLightControls[] = {
    {"ids_3dambient", true, Hundred, &SurfaceSettings::ambient, -1},
    {"ids_3dspecular", true, Fifty, &SurfaceSettings::specular, -1},
    {"ids_3dshininess", true, Hundred, &SurfaceSettings::shininess, -1},
    {"ids_3dlightx", false, ImageWidth, nullptr, 0},
    {"ids_3dlighty", false, TwiceBrightest, nullptr, 1},
    {"ids_3dlightz", false, ImageHeight, nullptr, 2},
};

// Moves a slider to a value that already stands in the settings. Unblocked, valueChanged would
// write the slider's whole-numbered, range-limited position back over the setting it came from.
void SetQuietly(QSlider* slider, int value) {
  const QSignalBlocker blocker(slider);
  slider->setValue(value);
}

// The drawing uses glBegin, the matrix stack and other fixed-function calls, which a core profile
// does not offer, hence the compatibility profile. The depth buffer lets nearer parts of the
// relief hide farther ones whatever order they are drawn in.
QSurfaceFormat CompatibilityFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  return format;
}

}  // namespace

// The statistics are computed from the member image_, because the parameter has been moved from by
// then. This relies on image_ being declared before stats_ in the class, and on the picture not
// being null.
SurfaceView::SurfaceView(SharedImage image, QWidget* parent)
    : QOpenGLWidget(parent), image_(std::move(image)), stats_(ComputeSurfaceStats(*image_)) {
  // The format has to be set before the widget is first shown, since its context is created with
  // it.
  setFormat(CompatibilityFormat());
  setMinimumSize(kLeastViewSize);
  Reset();
}

// Sends no signal, so a dialog showing these settings has to synchronise its controls afterwards.
void SurfaceView::Reset() {
  settings_ = SurfaceSettings::Defaults(*image_, stats_);
  update();
}

// Schedules a paint instead of drawing at once, so several changes made in one event handler cost
// a single redraw.
void SurfaceView::Changed() { update(); }

void SurfaceView::initializeGL() { BuildGlyphs(); }

void SurfaceView::paintGL() {
  const float w = static_cast<float>(image_->Width());
  const float h = static_cast<float>(image_->Height());
  const float J = settings_.scale / w;
  const float I = settings_.scale / h;
  const float D = SurfaceHeightScale(stats_, settings_);
  // OpenGL counts device pixels while Qt's width and height are logical ones: at a ratio of 1.5, a
  // widget 600 wide has a frame of 900.
  const qreal ratio = devicePixelRatioF();
  const float frameWidth = static_cast<float>(width() * ratio);
  const float frameHeight = static_cast<float>(height() * ratio);

  glViewport(0, 0, static_cast<GLsizei>(frameWidth), static_cast<GLsizei>(frameHeight));
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The frame size cancels out against the viewport, which keeps the relief's size in pixels the
  // same on any widget. At scale 0.1, unturned, a picture is 0.1 * 8192 / 2 = 409.6 device pixels
  // wide; seen from straight above, one half as high as wide covers 204.8 pixels vertically. Depth
  // is not flipped, so smaller z is nearer to the viewer.
  glScalef(kViewportWidth / frameWidth, kViewportWidth * h / w / frameHeight, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  // OpenGL applies the last transformation first: a vertex is scaled, centred, tilted, turned and
  // finally moved. Panning comes last so that a drag moves along the screen's axes however the
  // relief is turned. The y part is negated because widget coordinates run downwards and OpenGL's
  // upwards.
  glTranslatef(static_cast<float>(settings_.pan.x()) * 0.5f * J * static_cast<float>(ratio),
               -static_cast<float>(settings_.pan.y()) * 0.5f * I * static_cast<float>(ratio), 0);
  glRotatef(settings_.turn, 0, 1, 0);
  glRotatef(settings_.tilt, 1, 0, 0);
  // Brings the middle of the relief to the origin, so that it turns about its own centre and not
  // about a corner. Vertically the middle is halfway between the extreme samples: for samples from
  // 40 to 200 it is 120. The z part is added because rows run from 0 down to -h.
  glTranslatef(-0.5f * w * J, -0.5f * static_cast<float>(stats_.minByte + stats_.maxByte) * D, 0.5f * h * I);
  glScalef(J, D, I);
  glLineWidth(1);
  glPolygonMode(GL_FRONT_AND_BACK, settings_.fill ? GL_FILL : GL_LINE);
  // The axes are drawn under the matrix set up above, so they are measured in columns, luminance
  // and rows. DrawAxes must leave the matrix, line width and polygon mode as the relief needs
  // them.
  if (settings_.showAxes) DrawAxes();

  // Straight to OpenGL: holding a densely sampled large picture's relief would take gigabytes.
  struct Draw : SurfaceSink {
    GLenum primitive;
    explicit Draw(GLenum primitive) : primitive(primitive) {}
    void BeginStrip() override { glBegin(primitive); }
    void Add(const SurfaceVertex& vertex) override {
      glColor3f(vertex.colour.x(), vertex.colour.y(), vertex.colour.z());
      glVertex3i(vertex.x, vertex.y, vertex.z);
    }
    void EndStrip() override { glEnd(); }
  } draw(settings_.mode == SurfaceMode::Lines   ? GL_LINE_STRIP
         : settings_.mode == SurfaceMode::Quads ? GL_QUADS
                                                : GL_TRIANGLES);
  EmitSurface(*image_, settings_, draw);
  glFlush();
}

// Uploads each label glyph once as a texture, keyed by its character, for DrawText to look up. It
// needs a current OpenGL context, which initializeGL provides.
void SurfaceView::BuildGlyphs() {
  for (const GlyphMetrics& metrics : kAxisGlyphs) {
    const QImage glyph = AxisGlyphImage(metrics);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // QImage pads every scan line to a multiple of four bytes, so the rows are copied without
    // their padding to match the unpack alignment of 1. A glyph 17 pixels wide takes 20 bytes a
    // line in the image and 17 here.
    std::vector<uint8_t> packed;
    for (int y = 0; y < glyph.height(); ++y)
      packed.insert(packed.end(), glyph.scanLine(y), glyph.scanLine(y) + glyph.width());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, glyph.width(), glyph.height(), 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 packed.data());
    glyphs_[metrics.glyph] = texture;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Draws text from the pen position x on the baseline y, one textured quadrilateral per character.
// The scales turn glyph pixels into the units of the current matrix. A character without a glyph
// is left out and does not move the pen.
void SurfaceView::DrawText(const QString& text, float x, float y, float z, float scaleX, float scaleY) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // The source colour weights itself, so the black parts of a glyph leave the background untouched
  // without an alpha channel. A full texel over white gives 0.46875 * 0.46875 + 0.53125, about
  // 0.75.
  glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
  for (const QChar character : text) {
    const GlyphMetrics* const glyph = FindAxisGlyph(static_cast<char>(character.toLatin1()));
    if (!glyph) continue;
    const float x0 = x + static_cast<float>(glyph->bearingX) * scaleX;
    // The part of the glyph below the baseline is its height less its upward bearing: 20 high with
    // a bearing of 15 reaches 5 glyph pixels below y.
    const float y0 = y - static_cast<float>(glyph->height - glyph->bearingY) * scaleY;
    const float y1 = y0 + static_cast<float>(glyph->height) * scaleY;
    const float x1 = x0 + static_cast<float>(glyph->width) * scaleX;
    glBindTexture(GL_TEXTURE_2D, glyphs_[glyph->glyph]);
    glBegin(GL_QUADS);
    glColor3f(kPanelGrey, kPanelGrey, kPanelGrey);
    // The texture's first row is the top of the glyph image, so texture coordinate 0 goes with the
    // upper edge y1.
    glTexCoord2d(0, 0);
    glVertex3f(x0, y1, z);
    glTexCoord2d(0, 1);
    glVertex3f(x0, y0, z);
    glTexCoord2d(1, 1);
    glVertex3f(x1, y0, z);
    glTexCoord2d(1, 0);
    glVertex3f(x1, y1, z);
    glEnd();
    // The pen moves by whole pixels of the label font.
    const int advance = glyph->advance / 64;
    x += static_cast<float>(advance) * scaleX * 0.8f;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void SurfaceView::BlendEdges() {
  // Smoothed lines and polygons give their edges as coverage; blending makes it show. The labels blend their own way
  // and switch blending off after them, so each panel asks for it again.
  glEnable(GL_BLEND);
  // glColor3f leaves alpha at 1, so at a smoothed edge alpha is the coverage alone: a panel edge
  // covering half a pixel of white gives 0.5 * 0.46875 + 0.5, about 0.73.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Draws a ruler along the local x axis, from 0 to the length in picture pixels and hanging 14
// units below it. The caller places and leans it through the matrix. BlendEdges has to precede the
// quadrilateral, as the labels of an earlier panel switched blending off.
void SurfaceView::DrawPanel(int length, int step, float scaleX, float scaleY, char name) {
  const AxisTicks ticks = PanelTicks(length, step);
  BlendEdges();
  glBegin(GL_QUADS);
  glColor3f(kPanelGrey, kPanelGrey, kPanelGrey);
  glVertex3i(0, 0, 0);
  glVertex3i(length, 0, 0);
  glVertex3i(length, -14, 0);
  glVertex3i(0, -14, 0);
  glEnd();
  glLineWidth(3);
  glBegin(GL_LINES);
  glColor3f(kTickGrey, kTickGrey, kTickGrey);
  // Major ticks cross the whole panel, half ticks 7 of its 14 units and minor ones 3.
  for (const auto& [positions, depth] : {std::pair{&ticks.major, -14}, {&ticks.half, -7}, {&ticks.minor, -3}}) {
    for (const int v : *positions) {
      glVertex3i(v, 0, 0);
      glVertex3i(v, depth, 0);
    }
  }
  glEnd();
  const float glyphWidth = 17 * scaleX;
  DrawText(QString(QChar(name)), 3 * glyphWidth, -30, 0, scaleX, scaleY);
  for (const int v : ticks.labels) {
    const QString number = QString::number(v);
    // The number starts half its glyphs, counted whole, to the left of its tick.
    const auto glyphsLeft = static_cast<int>(number.size() / 2);
    DrawText(number, static_cast<float>(v - static_cast<int>(static_cast<float>(glyphsLeft) * glyphWidth)), -30, 0,
             scaleX, scaleY);
  }
}

void SurfaceView::DrawAxes() {
  const int w = image_->Width();
  const int h = image_->Height();
  const int step = AxisMajorStep(w, h);
  // Makes a glyph 17 pixels wide a tenth of a major step across, so labels keep their proportion
  // to the spacing of the ticks at any picture size.
  const float scaleX = static_cast<float>(step) * 0.1f / 17;
  const float scaleY = 9.8f / 32;
  const float lean = PanelTilt(settings_.tilt);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_POLYGON_SMOOTH);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  // Panels and labels are quadrilaterals that must be filled even when the relief is drawn as a
  // wire frame; the relief's own mode is set again at the end.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPushMatrix();
  // The row axis runs towards negative z, so this moves the origin to the near edge, where all
  // three panels start.
  glTranslatef(0, 0, static_cast<float>(-h));
  glPushMatrix();
  glRotatef(lean, 1, 0, 0);
  DrawPanel(w, step, scaleX, scaleY, 'X');
  glPopMatrix();
  glPushMatrix();
  glTranslatef(static_cast<float>(w), 0, 0);
  // Turns local x to point along positive z, so this panel runs from the near edge to the far one
  // along the right side.
  glRotatef(-90, 0, 1, 0);
  glRotatef(lean, 1, 0, 0);
  DrawPanel(h, step, scaleX, scaleY, 'Z');
  glPopMatrix();

  glPushMatrix();
  // Turns local x upwards and local y to the left, so the panel's positions are luminances and its
  // width is measured in columns, outwards from the relief.
  glRotatef(90, 0, 0, 1);
  glRotatef(20, 1, 0, 0);
  BlendEdges();
  // The width follows the major step, as columns are what it is measured in, but never falls to
  // nothing: a step of 100 gives 25, a step of 3 gives 1 instead of 0.
  const int band = std::max(1, step / 4);
  glBegin(GL_QUADS);
  glColor3f(kPanelGrey, kPanelGrey, kPanelGrey);
  glVertex3i(0, 0, 0);
  glVertex3i(255, 0, 0);
  glVertex3i(255, band, 0);
  glVertex3i(0, band, 0);
  glEnd();
  glLineWidth(3);
  glBegin(GL_LINES);
  glColor3f(kTickGrey, kTickGrey, kTickGrey);
  for (int v = 0; v < 255; v += 5) {
    // With a step of 100, the tick at 150 is 25 long, the one at 75 is 12 and the one at 80 is 6.
    const int length = v % 50 == 0 ? band : v % 25 == 0 ? step / 8 : step / 16;
    glVertex3i(v, 0, 0);
    glVertex3i(v, length, 0);
  }
  glEnd();
  // The scales change places because this panel is turned by 90 degrees: along the text lie
  // luminances, across it columns.
  DrawText(QStringLiteral("Y"), 0, static_cast<float>(2 * band + 2), 0, scaleY, scaleX);
  for (const int v : {100, 200})
    DrawText(QString::number(v), static_cast<float>(v), static_cast<float>(2 * band + 2), 0, scaleY, scaleX);
  glPopMatrix();
  glPopMatrix();
  // The relief comes next and is drawn without smoothing or blending, with thin lines.
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_BLEND);
  glLineWidth(1);
  glPolygonMode(GL_FRONT_AND_BACK, settings_.fill ? GL_FILL : GL_LINE);
}

void SurfaceView::mousePressEvent(QMouseEvent* event) {
  // The widget keeps the pointer until the button is let go, wherever that happens, so a drag never sticks.
  if (event->button() == Qt::LeftButton) rotateFrom_ = event->position().toPoint();
  if (event->button() == Qt::RightButton) panFrom_ = event->position().toPoint();
}

void SurfaceView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A pixel of movement is a degree: from a turn of 10, dragging 30 pixels to the left gives 40.
  // Turning goes before panning while both buttons are held.
  if (rotateFrom_) {
    settings_.turn = std::clamp(settings_.turn + static_cast<float>(rotateFrom_->x() - at.x()), kLeastTurn, kMostTurn);
    settings_.tilt = std::clamp(settings_.tilt + static_cast<float>(rotateFrom_->y() - at.y()), kLeastTilt, kMostTilt);
    // The starting point moves on even when an angle has hit its limit, so dragging back takes
    // effect at once.
    rotateFrom_ = at;
    update();
    emit Turned();
  } else if (panFrom_) {
    settings_.pan += at - *panFrom_;
    panFrom_ = at;
    update();
  }
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) rotateFrom_.reset();
  if (event->button() == Qt::RightButton) panFrom_.reset();
}

void SurfaceView::wheelEvent(QWheelEvent* event) {
  // A touchpad turns the wheel by small parts of a notch, each of which would zoom as far as a whole notch or
  // farther: they are gathered into notches first.
  const int delta = event->angleDelta().y();
  // A turn the other way forgets the part of a notch turned before.
  if (delta != 0 && wheelRest_ != 0 && (delta > 0) != (wheelRest_ > 0)) wheelRest_ = 0;
  // With a notch of 120, three turns of 50 add up to 150: the third zooms once and 30 stay for the
  // next event.
  wheelRest_ += delta;
  constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
  for (; std::abs(wheelRest_) >= kNotch; wheelRest_ -= wheelRest_ > 0 ? kNotch : -kNotch) {
    ZoomByWheel(settings_, wheelRest_ > 0 ? kNotch : -kNotch, width());
  }
  update();
  event->accept();
}

SurfacePlotDialog::SurfacePlotDialog(SharedImage image, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Tr("ids_3dtitle"));
  auto* const layout = new QHBoxLayout(this);
  view_ = new SurfaceView(std::move(image), this);
  layout->addWidget(view_, 1);

  auto* const side = new QVBoxLayout;
  auto* const angles = new QGridLayout;
  // The view exists by now and has its default settings, but the sliders are not connected until
  // further down, so setting their ranges cannot write to it.
  turn_ = new QSlider(Qt::Horizontal, this);
  turn_->setRange(static_cast<int>(kLeastTurn), static_cast<int>(kMostTurn));
  turn_->setTickInterval(18);
  turn_->setTickPosition(QSlider::TicksBelow);
  tilt_ = new QSlider(Qt::Horizontal, this);
  tilt_->setRange(static_cast<int>(kLeastTilt), static_cast<int>(kMostTilt));
  tilt_->setTickInterval(8);
  tilt_->setTickPosition(QSlider::TicksBelow);
  turnText_ = new QLabel(this);
  tiltText_ = new QLabel(this);
  angles->addWidget(new QLabel(QStringLiteral("X:"), this), 0, 0);
  angles->addWidget(tilt_, 0, 1);
  angles->addWidget(tiltText_, 0, 2);
  angles->addWidget(new QLabel(QStringLiteral("Z:"), this), 1, 0);
  angles->addWidget(turn_, 1, 1);
  angles->addWidget(turnText_, 1, 2);
  side->addLayout(angles);
  auto* const axisGroup = new QGroupBox(Tr("ids_3daxis"), this);
  auto* const axisLayout = new QVBoxLayout(axisGroup);
  axes_ = new QCheckBox(Tr("ids_3dshown"), axisGroup);
  axisLayout->addWidget(axes_);
  side->addWidget(axisGroup);
  auto* const reset = new QPushButton(Tr("ids_compositereset"), this);
  expand_ = new QPushButton(QStringLiteral(">>"), this);
  auto* const close = new QPushButton(Tr("ids_close"), this);
  // Enter closes the dialog, as Escape does, rather than undoing the user's view with Reset.
  reset->setAutoDefault(false);
  expand_->setAutoDefault(false);
  side->addWidget(reset);
  side->addWidget(expand_);
  side->addStretch();
  side->addWidget(close);
  layout->addLayout(side);
  pages_ = new QTabWidget(this);
  // The rendering page is built first, yet its handlers use the light's check box from the
  // lighting page; that works because they run on clicks, after both pages exist.
  pages_->addTab(BuildRenderPage(), Tr("ids_3drender"));
  pages_->addTab(BuildLightingPage(), Tr("ids_3dlight"));
  pages_->hide();
  layout->addWidget(pages_);

  connect(turn_, &QSlider::valueChanged, this, [this](int value) {
    view_->Settings().turn = static_cast<float>(value);
    turnText_->setText(QString::number(value));
    view_->Changed();
  });
  connect(tilt_, &QSlider::valueChanged, this, [this](int value) {
    view_->Settings().tilt = static_cast<float>(value);
    tiltText_->setText(QString::number(value));
    view_->Changed();
  });
  // Only the angles follow a drag: the pages keep what the user set on them, such as Polygon's mark in line mode.
  connect(view_, &SurfaceView::Turned, this, [this] { SyncAngles(); });
  connect(axes_, &QCheckBox::toggled, this, [this](bool on) {
    view_->Settings().showAxes = on;
    kShowAxes.Set(on);
    view_->Changed();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    view_->Reset();
    SyncControls();
  });
  connect(expand_, &QPushButton::clicked, this, [this] {
    pages_->setVisible(!pages_->isVisible());
    expand_->setText(pages_->isVisible() ? QStringLiteral("<<") : QStringLiteral(">>"));
    adjustSize();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The view's constructor has already filled in the defaults, so the stored switch has to be
  // applied after it.
  view_->Settings().showAxes = kShowAxes.Get();
  // The stored switch is applied, not overwritten before it is read: the light stays as the user left it.
  SetLighting(kEnableLight.Get());
  SyncControls();
}

QWidget* SurfacePlotDialog::BuildRenderPage() {
  auto* const page = new QWidget(this);
  auto* const layout = new QVBoxLayout(page);
  auto* const modeGroup = new QGroupBox(Tr("ids_3dmode"), page);
  auto* const modeLayout = new QVBoxLayout(modeGroup);
  const char* const modeTexts[] = {"ids_3dline", "ids_3dquads", "ids_3dtriangle"};
  for (int i = 0; i < 3; ++i) {
    modes_[i] = new QRadioButton(Tr(modeTexts[i]), modeGroup);
    modeLayout->addWidget(modes_[i]);
    // These handlers listen to clicked, which setChecked does not emit, so synchronising the
    // buttons and check boxes of the pages needs no blocker.
    connect(modes_[i], &QRadioButton::clicked, this, [this, i] {
      SurfaceSettings& settings = view_->Settings();
      settings.mode = static_cast<SurfaceMode>(i);
      // Lines have nothing to fill.
      polygon_->setEnabled(settings.mode != SurfaceMode::Lines);
      // Line mode turns filling off but leaves the check box marked, so returning to
      // quadrilaterals or triangles brings the user's choice back.
      settings.fill = settings.mode != SurfaceMode::Lines && polygon_->isChecked();
      view_->Changed();
    });
  }
  polygon_ = new QCheckBox(Tr("ids_3dpolygon"), modeGroup);
  trueColour_ = new QCheckBox(Tr("ids_3dtruecolor"), modeGroup);
  modeLayout->addWidget(polygon_);
  modeLayout->addWidget(trueColour_);
  layout->addWidget(modeGroup);
  connect(polygon_, &QCheckBox::clicked, this, [this](bool on) {
    view_->Settings().fill = on;
    view_->Changed();
  });
  connect(trueColour_, &QCheckBox::clicked, this, [this](bool on) {
    view_->Settings().trueColour = on;
    light_->setEnabled(on);
    // Shading works on the picture's own colours only.
    if (!on) SetLighting(false);
    view_->Changed();
  });

  auto* const slice = new QGroupBox(Tr("ids_3dslice"), page);
  auto* const sliceLayout = new QGridLayout(slice);
  // Builds a row for one sampling step, given the settings field it controls. The slider and label
  // are handed back through references to the dialog's members, while the handler keeps its own
  // copy of the label pointer. The range starts at 1, so the slider cannot set a step of zero.
  const auto step = [this, slice, sliceLayout](const char* text, int row, int SurfaceSettings::*field, QSlider*& slider,
                                               QLabel*& label) {
    slider = new QSlider(Qt::Horizontal, slice);
    slider->setRange(1, 10);
    slider->setTickInterval(2);
    slider->setTickPosition(QSlider::TicksBelow);
    label = new QLabel(slice);
    sliceLayout->addWidget(new QLabel(Tr(text), slice), row, 0);
    sliceLayout->addWidget(slider, row, 1);
    sliceLayout->addWidget(label, row, 2);
    connect(slider, &QSlider::valueChanged, this, [this, field, label](int value) {
      view_->Settings().*field = value;
      label->setText(QString::number(value));
      view_->Changed();
    });
  };
  step("ids_3dhorizontal", 0, &SurfaceSettings::colStep, colStep_, colStepText_);
  step("ids_3dvertical", 1, &SurfaceSettings::rowStep, rowStep_, rowStepText_);
  layout->addWidget(slice);
  layout->addStretch();
  return page;
}

QWidget* SurfacePlotDialog::BuildLightingPage() {
  auto* const page = new QWidget(this);
  auto* const layout = new QVBoxLayout(page);
  light_ = new QCheckBox(Tr("ids_3denablelight"), page);
  layout->addWidget(light_);
  connect(light_, &QCheckBox::clicked, this, [this](bool on) {
    kEnableLight.Set(on);
    SetLighting(on);
  });
  // The coefficients and the light's position, each in its group.
  QGridLayout* const groups[] = {new QGridLayout(new QGroupBox(Tr("ids_3dlightparameters"), page)),
                                 new QGridLayout(new QGroupBox(Tr("ids_3dlightposition"), page))};
  for (QGridLayout* const group : groups) {
    layout->addWidget(group->parentWidget());
    lightGroups_.push_back(group->parentWidget());
  }
  for (const LightControl& control : kLightControls) {
    // The groups stand in the order coefficients, then position.
    QGridLayout* const group = groups[control.coefficient ? 0 : 1];
    QWidget* const box = group->parentWidget();
    auto* const slider = new QSlider(Qt::Horizontal, box);
    slider->setRange(0, control.maximum(*view_));
    // A narrow picture would give an interval of 0, as 8 / 10 does, so it is held at 1 or more.
    slider->setTickInterval(std::max(1, control.maximum(*view_) / 10));
    slider->setTickPosition(QSlider::TicksBelow);
    auto* const text = new QLabel(box);
    const int row = group->rowCount();
    group->addWidget(new QLabel(Tr(control.text), box), row, 0);
    group->addWidget(slider, row, 1);
    group->addWidget(text, row, 2);
    lightSliders_.push_back({slider, text});
    // Capturing the control by reference is sound because the table lives as long as the program;
    // the loop's widgets are captured as pointers.
    connect(slider, &QSlider::valueChanged, this, [this, &control, slider, text](int position) {
      SurfaceSettings& settings = view_->Settings();
      if (control.coefficient) {
        // The fraction is of the slider's own maximum, which gives 1.00 at the right end for every
        // coefficient: 25 of 50 is 0.50. The coefficients' maxima are fixed at 50 and 100, so this
        // never divides by zero.
        const float value = static_cast<float>(position) / static_cast<float>(slider->maximum());
        settings.*control.coefficientField = value;
        text->setText(langpak::Format(QStringLiteral("%.2f"), {value}));
      } else {
        settings.lightPos[control.coordinate] = static_cast<float>(position);
        text->setText(QString::number(position));
      }
      view_->Changed();
    });
  }
  layout->addStretch();
  return page;
}

// Switching the light on brings true colour with it; switching it off leaves the colours as they
// are. The stored preference is not touched here, because that belongs to the user's own click.
void SurfacePlotDialog::SetLighting(bool on) {
  SurfaceSettings& settings = view_->Settings();
  settings.lighting = on;
  if (on) settings.trueColour = true;
  SyncLighting();
  view_->Changed();
}

void SurfacePlotDialog::SyncControls() {
  const SurfaceSettings& settings = view_->Settings();
  SyncAngles();
  {
    // This check box listens to toggled, which setChecked does emit; without the blocker, Reset
    // would store its own value as the user's choice of axes.
    const QSignalBlocker blocker(axes_);
    axes_->setChecked(settings.showAxes);
  }
  // The buttons exclude one another, so checking the chosen one also unchecks the one before it.
  for (int i = 0; i < 3; ++i) modes_[i]->setChecked(static_cast<int>(settings.mode) == i);
  polygon_->setChecked(settings.fill);
  polygon_->setEnabled(settings.mode != SurfaceMode::Lines);
  SetQuietly(colStep_, settings.colStep);
  SetQuietly(rowStep_, settings.rowStep);
  colStepText_->setText(QString::number(settings.colStep));
  rowStepText_->setText(QString::number(settings.rowStep));
  SyncLighting();
}

// Runs on every step of a drag as well as from SyncControls. The labels are set here because the
// silenced sliders do not update them.
void SurfacePlotDialog::SyncAngles() {
  const SurfaceSettings& settings = view_->Settings();
  SetQuietly(turn_, static_cast<int>(settings.turn));
  SetQuietly(tilt_, static_cast<int>(settings.tilt));
  turnText_->setText(QString::number(static_cast<int>(settings.turn)));
  tiltText_->setText(QString::number(static_cast<int>(settings.tilt)));
}

void SurfacePlotDialog::SyncLighting() {
  const SurfaceSettings& settings = view_->Settings();
  trueColour_->setChecked(settings.trueColour);
  light_->setChecked(settings.lighting);
  // The light can be switched on only while the picture's own colours are shown, the same rule the
  // true colour handler applies.
  light_->setEnabled(settings.trueColour);
  // Whole groups, so that the captions and values grey out with their sliders, as a check box's text does.
  for (QWidget* const group : lightGroups_) group->setEnabled(settings.lighting);
  for (size_t i = 0; i < lightSliders_.size(); ++i) {
    const LightControl& control = kLightControls[i];
    const auto& [slider, text] = lightSliders_[i];
    if (control.coefficient) {
      const float value = settings.*control.coefficientField;
      // The reverse of the slider's handler: a coefficient of 0.5 on a range of 50 puts the slider
      // at 25.
      SetQuietly(slider, static_cast<int>(static_cast<float>(slider->maximum()) * value));
      text->setText(langpak::Format(QStringLiteral("%.2f"), {value}));
    } else {
      const int position = static_cast<int>(settings.lightPos[control.coordinate]);
      // A light position outside the slider's range moves the slider to its nearest end, while the
      // label and the setting keep the real value.
      SetQuietly(slider, position);
      text->setText(QString::number(position));
    }
  }
}

}  // namespace skylarq
