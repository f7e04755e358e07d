// make-icon-files FOLDER NAME SIZE...: the window's icon for the desktop's icon theme, drawn by
// the same painting as the window's own: FOLDER/hicolor/scalable/apps/NAME.svg and
// FOLDER/hicolor/SIZExSIZE/apps/NAME.png for every SIZE.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "AppPictures.h"

namespace {

// The scalable icon's canvas: what the icon theme expects of a scalable apps icon.
constexpr int kSvgCanvas = 256;

bool WriteSvg(const QString& path, const QString& title) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(kSvgCanvas, kSvgCanvas));
  svg.setViewBox(QRect(0, 0, kSvgCanvas, kSvgCanvas));
  svg.setTitle(title);
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  painter.setRenderHint(QPainter::Antialiasing);
  PaintAppIcon(painter, QRectF(0, 0, kSvgCanvas, kSvgCanvas));
  return painter.end();
}

bool WritePng(const QString& path, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintAppIcon(painter, QRectF(0, 0, size, size));
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: make-icon-files FOLDER NAME SIZE...\n", stderr);
    return 2;
  }
  // Painting needs no display: the off-screen platform does.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor"));
  const QString name = QString::fromLocal8Bit(argv[2]);

  const QString scalable = QStringLiteral("scalable/apps");
  if (!folder.mkpath(scalable) ||
      !WriteSvg(folder.filePath(scalable + QStringLiteral("/") + name + QStringLiteral(".svg")),
                QStringLiteral("Morvane"))) {
    std::fprintf(stderr, "make-icon-files: cannot write the scalable icon\n");
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const std::string_view text = argv[i];
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size < 1 || size > 1024) {
      std::fprintf(stderr, "make-icon-files: %s is not a size in pixels\n", argv[i]);
      return 2;
    }
    const QString apps = QStringLiteral("%1x%1/apps").arg(size);
    if (!folder.mkpath(apps) ||
        !WritePng(folder.filePath(apps + QStringLiteral("/") + name + QStringLiteral(".png")),
                  size)) {
      std::fprintf(stderr, "make-icon-files: cannot write the %dx%d icon\n", size, size);
      return 1;
    }
  }
  return 0;
}
