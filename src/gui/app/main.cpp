// morvane: the suite's window.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "MainFrame.h"
#include "PondrelApp.h"
#include "core/BuildInfo.h"
#include "core/CurlOnDemand.h"
#include "core/OpenFileLimit.h"
#include "tools/ToolRegistry.h"
#include "view/PondrelView.h"
#include "view/ToolPage.h"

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
          "usage: morvane [--help] [--version] [--run TOOL [--quit-after-run]] [Qt options]\n\n"
          "Opens the Morvane window: Internet diagnostic tools, one tab each.\n"
          "  --run TOOL        open TOOL's tab (its morvane-cli name) and press its go button,\n"
          "                    with the page's stored settings and inputs\n"
          "  --quit-after-run  close the window once that run has ended and shown its output\n"
          "Qt's standard options apply, such as -platform NAME, -display DISPLAY, -style NAME.\n"
          "morvane-cli runs the same tools without a window; see morvane(1), morvane-cli(1).\n",
          stdout);
      return true;
    }
  }
  return false;
}

// --run TOOL and --quit-after-run, from the arguments Qt left.
struct CRunOption {
  std::string tool;  // empty: none
  bool quitAfterRun = false;
};

// False, having said why, on an option without its tool or a tool that does not exist.
bool ParseRunOption(const QStringList& arguments, CRunOption& option) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == u"--quit-after-run") {
      option.quitAfterRun = true;
    } else if (argument == u"--run" && i + 1 < arguments.size()) {
      option.tool = arguments[++i].toStdString();
    } else if (argument.startsWith(u"--run=")) {
      option.tool = argument.mid(6).toStdString();
    } else if (argument == u"--run") {
      std::fputs("morvane: --run needs a tool (a morvane-cli command name)\n", stderr);
      return false;
    }
  }
  if (!option.tool.empty() && FindTool(option.tool) == nullptr) {
    std::fprintf(stderr, "morvane: --run %s: no such tool\n", option.tool.c_str());
    return false;
  }
  if (option.quitAfterRun && option.tool.empty()) {
    std::fputs("morvane: --quit-after-run goes with --run TOOL\n", stderr);
    return false;
  }
  return true;
}

// Shows the tool's tab and presses its go button; with quitAfterRun the window closes (as
// its close box would) once the run has ended, or at once when it did not start. False when
// the tool has no tab or the run did not start.
bool StartRunOption(CMainFrame& frame, const CRunOption& option) {
  const CToolDescriptor* tool = FindTool(option.tool);
  CToolPage* page = nullptr;
  for (const CToolEntry& entry : ToolRegistry()) {
    if (entry.tool == tool) {
      frame.View()->SelectTab(entry.index);
      page = frame.View()->PageAt(entry.index);
    }
  }
  auto* go = page != nullptr ? page->findChild<QPushButton*>(QStringLiteral("go")) : nullptr;
  if (go == nullptr) {
    std::fprintf(stderr, "morvane: --run %s: the tool has no tab here\n", option.tool.c_str());
  } else {
    go->click();
  }
  const bool started = page != nullptr && page->IsRunning();
  if (!option.quitAfterRun) return started;
  // Queued, so that the last output is painted before the window goes.
  auto close = [&frame] { QTimer::singleShot(0, &frame, [&frame] { frame.close(); }); };
  if (started) {
    QObject::connect(page, &CToolPage::RunFinished, &frame, close, Qt::SingleShotConnection);
  } else {
    close();
  }
  return started;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredInformationOption(argc, argv)) return 0;
  RaiseOpenFileLimit();
  int status = 1;
  {
    // The desktop entry's id: the desktop matches the window (Wayland's app id) to its entry
    // and icon through it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kMorvaneAppId));
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(kMorvaneVersion));
    CRunOption runOption;
    CPondrelApp app;
    if (!ParseRunOption(QApplication::arguments(), runOption)) {
      status = 2;
    } else if (app.InitInstance()) {
      const bool started =
          runOption.tool.empty() || StartRunOption(*app.MainFrame(), runOption);
      status = QApplication::exec();
      if (!started && runOption.quitAfterRun) status = 1;
    }
  }
  ReleaseCurlIfLoaded();
  return status;
}
