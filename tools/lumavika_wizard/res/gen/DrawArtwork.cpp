// Draws the wizard's artwork (banner, page-button icons, window icon) into
// PNG files of the folder given as argument. Run once after a change of the
// drawing and commit the PNGs:
//   QT_QPA_PLATFORM=offscreen build/tools/lumavika_wizard/ui/lmv_wizard_artwork tools/lumavika_wizard/res
#include <cmath>
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace {

const QColor kNight(18, 42, 74);
const QColor kTeal(0, 150, 160);
const QColor kAmber(255, 176, 32);

// The product's mark: a map pin on a rounded square.
void DrawMark(QPainter& p, const QRectF& box) {
  p.setPen(Qt::NoPen);
  QLinearGradient back(box.topLeft(), box.bottomRight());
  back.setColorAt(0, kTeal);
  back.setColorAt(1, kNight);
  p.setBrush(back);
  p.drawRoundedRect(box, box.width() * 0.2, box.height() * 0.2);
  const qreal w = box.width();
  QPainterPath pin;
  const QPointF centre(box.center().x(), box.top() + w * 0.40);
  pin.addEllipse(centre, w * 0.22, w * 0.22);
  QPainterPath tip;
  tip.moveTo(centre.x() - w * 0.19, centre.y() + w * 0.11);
  tip.lineTo(centre.x(), box.top() + w * 0.86);
  tip.lineTo(centre.x() + w * 0.19, centre.y() + w * 0.11);
  tip.closeSubpath();
  p.setBrush(kAmber);
  p.drawPath(pin.united(tip));
  p.setBrush(Qt::white);
  p.drawEllipse(centre, w * 0.08, w * 0.08);
}

QImage NewImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// The banner carries no text: it is shown in every language, and the
// dialogs write their own texts below it.
QImage Banner() {
  QImage image = NewImage(686, 66);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, image.width(), 0);
  sky.setColorAt(0, kNight);
  sky.setColorAt(0.7, QColor(20, 90, 120));
  sky.setColorAt(1, kTeal);
  p.fillRect(image.rect(), sky);
  // A road winding across the banner from the mark to the far edge.
  QPainterPath road;
  road.moveTo(70, 44);
  road.cubicTo(160, 66, 240, 10, 340, 36);
  road.cubicTo(430, 60, 470, 60, 540, 30);
  road.cubicTo(600, 8, 650, 30, 700, 10);
  p.setPen(QPen(QColor(255, 255, 255, 60), 10, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(road);
  p.setPen(QPen(QColor(255, 176, 32, 180), 2, Qt::DashLine, Qt::RoundCap));
  p.drawPath(road);
  DrawMark(p, QRectF(14, 9, 48, 48));
  return image;
}

QImage PageIcon(const QString& kind) {
  QImage image = NewImage(48, 48);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor base = kind == "uninstall" ? QColor(200, 60, 50) : kind == "favorites" ? kAmber : kTeal;
  p.setBrush(base);
  p.drawEllipse(QRectF(2, 2, 44, 44));
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (kind == "install") {  // arrow down onto a tray
    p.drawLine(QPointF(24, 11), QPointF(24, 29));
    p.drawPolyline(QPolygonF({QPointF(16, 22), QPointF(24, 30), QPointF(32, 22)}));
    p.drawLine(QPointF(14, 36), QPointF(34, 36));
  } else if (kind == "uninstall") {  // a cross
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
  } else if (kind == "favorites") {  // a star
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      const double r = i % 2 == 0 ? 15 : 6.5;
      const double a = -M_PI / 2 + i * M_PI / 5;
      star << QPointF(24 + r * std::cos(a), 25 + r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(star);
  } else {  // tracks: a zigzag route with two ends
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(12, 34), QPointF(20, 18), QPointF(28, 30), QPointF(36, 14)}));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 34), 3, 3);
    p.drawEllipse(QPointF(36, 14), 3, 3);
  }
  return image;
}

QImage WindowIcon() {
  QImage image = NewImage(64, 64);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawMark(p, QRectF(2, 2, 60, 60));
  return image;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  const QString path = folder + '/' + name;
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool ok = Save(Banner(), folder, "banner.png");
  ok = Save(PageIcon("install"), folder, "page_install.png") && ok;
  ok = Save(PageIcon("uninstall"), folder, "page_uninstall.png") && ok;
  ok = Save(PageIcon("favorites"), folder, "page_favorites.png") && ok;
  ok = Save(PageIcon("tracks"), folder, "page_tracks.png") && ok;
  ok = Save(WindowIcon(), folder, "wizard_icon.png") && ok;
  return ok ? 0 : 1;
}
