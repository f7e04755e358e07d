// morvane: the suite's window.

#include <QApplication>

#include <cstdio>
#include <string_view>

#include <curl/curl.h>

#include "PondrelApp.h"
#include "core/BuildInfo.h"
#include "core/OpenFileLimit.h"

namespace {

// --help and --version answer before Qt starts, so that they work without a display.
// Returns true when one of them was given and answered.
bool AnsweredInformationOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("morvane %s\n", kMorvaneVersion);
      return true;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(
          "usage: morvane [--help] [--version] [Qt options]\n\n"
          "Opens the Morvane window: Internet diagnostic tools, one tab each.\n"
          "Qt's standard options apply, such as -platform NAME, -display DISPLAY, -style NAME.\n"
          "morvane-cli runs the same tools without a window; see morvane(1), morvane-cli(1).\n",
          stdout);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredInformationOption(argc, argv)) return 0;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  RaiseOpenFileLimit();
  int status = 1;
  {
    // The desktop entry's id: the desktop matches the window (Wayland's app id) to its entry
    // and icon through it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kMorvaneAppId));
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(kMorvaneVersion));
    CPondrelApp app;
    if (app.InitInstance()) status = QApplication::exec();
  }
  curl_global_cleanup();
  return status;
}
