#include "ui/qt/DesktopIdentity.h"

#include <QGuiApplication>
#include <QString>

namespace corvane {

void SetDesktopIdentity() {
  // The window class comes from the application name (and without it from
  // argv[0], which a link or a copy may change).
  QCoreApplication::setApplicationName(
      QString::fromUtf8(kWindowClassName.data(), static_cast<qsizetype>(kWindowClassName.size())));
  QGuiApplication::setDesktopFileName(
      QString::fromUtf8(kDesktopFileName.data(), static_cast<qsizetype>(kDesktopFileName.size())));
}

}  // namespace corvane
