// The icon files the build paints for the desktop's icon theme show the window's own icon: each
// PNG matches the window icon's pixmap of its size where the window has one, and the scalable
// SVG rendered at every size matches the PNG of that size.

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <cstdlib>

#include "app/AppPictures.h"
#include "core/BuildInfo.h"

namespace {

QString IconFile(const QString& folder, const QString& suffix) {
  return QStringLiteral(MORVANE_ICON_FOLDER "/") + folder + QStringLiteral("/apps/") +
         QString::fromLatin1(kMorvaneAppId) + suffix;
}

QImage Png(int size) {
  return QImage(IconFile(QStringLiteral("%1x%1").arg(size), QStringLiteral(".png")))
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage SvgAt(int size) {
  QSvgRenderer svg(IconFile(QStringLiteral("scalable"), QStringLiteral(".svg")));
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!svg.isValid()) return image;
  QPainter painter(&image);
  svg.render(&painter);
  return image;
}

// The mean difference of the two images' channels, 0 (the same) to 255; 255 when their sizes
// differ.
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255;
  const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb p = left.pixel(x, y);
      const QRgb q = right.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / (4.0 * left.width() * left.height());
}

// Anti-aliasing differs by a fraction of a level at the edges; a different picture differs by
// far more (see anotherPictureIsTold).
constexpr double kSamePicture = 1.0;

}  // namespace

class CIconFilesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pngIsTheWindowIcon_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 64}) QTest::addRow("%d", size) << size;
  }
  void pngIsTheWindowIcon() {
    QFETCH(int, size);
    const QImage window = AppIcon().pixmap(QSize(size, size)).toImage();
    QCOMPARE(window.size(), QSize(size, size));
    QVERIFY2(MeanDifference(Png(size), window) < kSamePicture,
             qPrintable(QString::number(MeanDifference(Png(size), window))));
  }

  void svgIsThePngPicture_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) QTest::addRow("%d", size) << size;
  }
  void svgIsThePngPicture() {
    QFETCH(int, size);
    const double difference = MeanDifference(SvgAt(size), Png(size));
    QVERIFY2(difference < kSamePicture, qPrintable(QString::number(difference)));
  }

  // The comparison tells pictures apart: the icon mirrored is not the icon.
  void anotherPictureIsTold() {
    const QImage png = Png(64);
    QVERIFY(MeanDifference(png.mirrored(true, false), png) > 4 * kSamePicture);
  }
};

QTEST_MAIN(CIconFilesTest)
#include "IconFilesTest.moc"
