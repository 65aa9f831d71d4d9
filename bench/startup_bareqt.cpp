// The reference for the window start-up benchmark: a bare Qt main window, shown maximised, and
// the process ends as soon as the event loop has taken the first show, before any closing down
// (as the program does with PAPYRION_QUIT_WHEN_SHOWN).
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.showMaximized();
    QTimer::singleShot(0, &app, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    return app.exec();
}
