// The reference for the window start-up benchmark: a bare Qt main window (built a second time with
// WITH_TEXT: with a menu bar and a label), shown maximised, and
// the process ends as soon as the event loop has taken the first show, before any closing down
// (as the program does with PAPYRION_QUIT_WHEN_SHOWN).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
#ifdef WITH_TEXT
    // The least a main window that shows any text needs: the font configuration, the font
    // database and a font engine, which a window without text never loads.
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.menuBar()->addMenu(QStringLiteral("&Help"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
#endif
    window.showMaximized();
    QTimer::singleShot(0, &app, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
    return app.exec();
}
