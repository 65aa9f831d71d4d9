#include "app/appstate.h"
#include "app/programpaths.h"
#include "app/ui/mdiform1.h"
#include "app/ui/qtprompter.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString home = takeHomeOption(args);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Papyrion"));

    AppState state;
    SetProgramPaths(state, QCoreApplication::applicationDirPath(),
                    QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(), home);
    QtPrompter prompter(QStringLiteral("Papyrion"));
    state.prompter = &prompter;
    state.exitProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };

    MDIForm1 master(state);
    master.showMaximized();
    return app.exec();
}
