// Writes the program's icon (ui/qt/ProgramIcon.h) as PNG files for the
// desktop's icon theme: RenderProgramIcon FOLDER SIZE... makes
// FOLDER/SIZExSIZE/apps/corvane.png for each size. Run by the build, on Qt's
// offscreen platform, so that the desktop shows the very icon the window
// draws.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/qt/ProgramIcon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  const QImage drawn = corvane::ProgramIcon().pixmap(32, 32).toImage();
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "%s: not a size\n", argv[i]);
      return 2;
    }
    // The icon is drawn pixel by pixel: larger sizes keep its pixels sharp.
    const QImage image =
        drawn.scaled(size, size, Qt::IgnoreAspectRatio,
                     size < drawn.width() ? Qt::SmoothTransformation : Qt::FastTransformation);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QString("/%1x%1/apps").arg(size);
    const QString file = folder + "/corvane.png";
    if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "%s: cannot be written\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
