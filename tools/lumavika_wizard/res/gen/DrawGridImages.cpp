// Draws the package grid's row images (an installed package: a handheld; a
// package being prepared or prepared: the same handheld, light) into PNG
// files of the folder given as argument. Run once after a change of the
// drawing and commit the PNGs:
//   QT_QPA_PLATFORM=offscreen build/tools/lumavika_wizard/pages/lmv_grid_images tools/lumavika_wizard/res
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

QImage Handheld(const QColor& body, const QColor& screen, const QColor& button) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(3, 0.5, 10, 15), 2, 2);
  p.setBrush(screen);
  p.drawRect(QRectF(4.5, 2, 7, 8.5));
  p.setBrush(button);
  p.drawEllipse(QPointF(8, 12.8), 1.3, 1.3);
  return image;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  const QString path = folder + "/" + name;
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
  return false;
}

} // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool ok = Save(Handheld(QColor(18, 42, 74), QColor(0, 150, 160), QColor(255, 176, 32)), folder,
                       "grid_handheld.png") &&
                  Save(Handheld(QColor(150, 165, 185), QColor(170, 225, 230), QColor(255, 220, 160)), folder,
                       "grid_handheld_light.png");
  return ok ? 0 : 1;
}
