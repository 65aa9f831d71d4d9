#include "common/appstate.h"
#include "common/argumenttext.h"
#include "common/programarguments.h"
#include "demo/democommandline.h"
#include "demo/demohome.h"
#include "common/programpaths.h"
#include "shell/ui/mdiform1.h"
#include "widgets/appicon.h"
#include "widgets/appstyle.h"
#include "widgets/qtprompter.h"
#include "shell/ui/startupenvironment.h"
#include "shell/ui/windowregistry.h"
#include "data/recordset.h"
#include "data/sqlcommand.h"
#include "data/accessimport.h"
#include "imaging/enginecommandline.h"
#include "imaging/ui/imagewindows.h"
#include "shell/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// The program itself; the papyrion executable (launcher.cpp) loads this library and calls it.
extern "C" __attribute__((visibility("default"))) int PapyrionMain(int argc, char *argv[])
{
    // The launcher has answered these already; a program started without it answers the same.
    if (const int rc = AnswerProgramArguments(argc, argv); rc >= 0)
        return rc;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString home = takeHomeOption(args);

    // Command-line modes run without windows, so they need no display. Their file names must be
    // used byte for byte; one that is not text cannot be, and is refused before anything is done.
    const bool sqlMode = args.size() >= 2 && args.at(1) == QLatin1String("--sql");
    if (sqlMode || IsEngineCommandLine(args)) {
        if (const int bad = FirstArgumentNotText(argc, argv, 2); bad >= 0) {
            std::fprintf(stderr, "papyrion: %s: the name is not valid UTF-8 text, so the file cannot be named exactly; "
                                 "rename it and try again.\n",
                argv[bad]);
            return 1;
        }
    }
    if (sqlMode)
        return RunSqlCommand(args.mid(2), stdout, stderr);
    if (args.size() >= 2 && args.at(1) == QLatin1String("--import-mdb")) {
        // A core application so that the import finds its reader beside the program.
        QCoreApplication core(argc, argv);
        return RunImportMdbCommand(args.mid(2), stdout, stderr);
    }
    if (IsEngineCommandLine(args)) {
        // A core application so that Qt's image format plugins (JPEG) load.
        QCoreApplication core(argc, argv);
        return RunEngineCommandLine(args);
    }

    if (IsDemoCommandLine(args)) {
        // Letters are drawn with fonts, which need a GUI application but no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        AppState state;
        SetProgramPaths(state, QCoreApplication::applicationDirPath(),
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(), home);
        return RunDemoCommandLine(args, state);
    }

    QApplication app(argc, argv);
    ApplicationStyle::install();
    QApplication::setApplicationName(QStringLiteral("Papyrion"));
    QApplication::setWindowIcon(applicationIcon());
    // Lets Wayland and X11 desktops match the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("papyrion"));

    AppState state;
    SetProgramPaths(state, QCoreApplication::applicationDirPath(),
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(), home);
    QtPrompter prompter(QStringLiteral("Papyrion"));
    state.prompter = &prompter;
    state.exitProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };

    // A read through a large table (a search on a field without an index) lets the windows
    // repaint between slices of the read; what the user types meanwhile waits until it ends.
    Recordset::setEventPump([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

    MDIForm1 master(state);
    RegisterMainWindows(master);
    master.setDemoMaker(
        [&state](const QString &directory) {
            const DemoHomeResult made = MakeDemoHome(state, directory);
            return made.ok ? QString() : made.error;
        },
        DemoHomeDirectory(state));
    master.load(currentStartupEnvironment());
    // Without a window manager a maximised window would keep its default size.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        master.setGeometry(screen->availableGeometry());
    master.showMaximized();
    master.activateWindow();

    // Files named on the command line (a file manager's "Open With" too) open once start-up
    // is done; Qt has taken its own options off the arguments by now.
    QStringList windowArgs = QCoreApplication::arguments();
    takeHomeOption(windowArgs);
    const QStringList files = imageFileArguments(windowArgs, QDir::currentPath());
    if (!files.isEmpty())
        if (ImageWindows *images = ImageWindows::of(&master))
            images->openFiles(files);
    // The start-up benchmark times start to the master window shown: with this set the process
    // ends as soon as the event loop has taken the first show, before any closing down.
    if (qEnvironmentVariableIsSet("PAPYRION_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, [] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
    return app.exec();
}
