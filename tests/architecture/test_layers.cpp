// Keeps the folders of src/ layered: a file includes only its own layer and those below it,
// logic never includes a window or widget header, and a subsystem's windows never include
// another subsystem's windows (they meet only in the shell).
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Which layers each layer may include besides itself. A layer missing from a list sits above
// it or beside it.
const QHash<QString, QStringList> &allowedBelow()
{
    // Keys are the first folder of a path relative to src/, plus "main" for files lying directly
    // in it. The lists aren't followed transitively: printing may include imaging but not data,
    // and shell names each layer it uses. Only main lists demo, so no other layer may include it.
    // A new folder needs its own entry here, or layerViolation refuses its files and the includes
    // of its headers.
    static const QHash<QString, QStringList> table{
        {QStringLiteral("common"), {}},
        {QStringLiteral("widgets"), {QStringLiteral("common")}},
        {QStringLiteral("data"), {QStringLiteral("common"), QStringLiteral("widgets")}},
        {QStringLiteral("imaging"), {QStringLiteral("common"), QStringLiteral("widgets")}},
        {QStringLiteral("indexing"),
            {QStringLiteral("common"), QStringLiteral("widgets"), QStringLiteral("data"), QStringLiteral("imaging")}},
        {QStringLiteral("query"),
            {QStringLiteral("common"), QStringLiteral("widgets"), QStringLiteral("data"), QStringLiteral("imaging")}},
        {QStringLiteral("printing"), {QStringLiteral("common"), QStringLiteral("widgets"), QStringLiteral("imaging")}},
        {QStringLiteral("shell"),
            {QStringLiteral("common"), QStringLiteral("widgets"), QStringLiteral("data"), QStringLiteral("imaging"),
                QStringLiteral("indexing"), QStringLiteral("query"), QStringLiteral("printing")}},
        {QStringLiteral("demo"), {QStringLiteral("common"), QStringLiteral("data"), QStringLiteral("imaging")}},
        {QStringLiteral("main"),
            {QStringLiteral("common"), QStringLiteral("widgets"), QStringLiteral("data"), QStringLiteral("imaging"),
                QStringLiteral("indexing"), QStringLiteral("query"), QStringLiteral("printing"), QStringLiteral("shell"),
                QStringLiteral("demo")}},
    };
    return table;
}

// Only the first folder counts, so "data/ui/databaseform.cpp" belongs to "data" just as
// "data/database.cpp" does. A path without a slash, such as "main.cpp", gives "main"; that holds
// for headers too, and layerViolation relies on it.
QString layerOf(const QString &srcRelative)
{
    const int slash = srcRelative.indexOf(u'/');
    return slash < 0 ? QStringLiteral("main") : srcRelative.left(slash);
}

// Windows and generic widgets link QtWidgets; everything else is logic.
bool isWindowSide(const QString &srcRelative)
{
    // The slashes matter: "/ui/" finds a whole folder name below a layer, and "widgets/" has to
    // open the path. main.cpp therefore counts as logic here, which is why both callers test for
    // "main" separately.
    return srcRelative.startsWith(QLatin1String("widgets/")) || srcRelative.contains(QLatin1String("/ui/"));
}

// The Qt module a <Qt…> header belongs to ("QtWidgets" for <QMessageBox> and for
// <QtWidgets/QMessageBox>), looked up in the installed headers; empty for other headers.
QString qtModuleOf(const QString &header)
{
    if (!header.startsWith(u'Q'))
        return {};
    const int slash = header.indexOf(u'/');
    if (slash > 0)
        return header.left(slash);
    static const QString root = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    // Kept across calls, since the scan of the source tree can ask for the same header many times
    // and a lookup tests one path per module folder. A header found in no module is stored too,
    // with an empty name, so it isn't searched for again.
    static QHash<QString, QString> known;
    if (const auto it = known.constFind(header); it != known.cend())
        return *it;
    QString module;
    const QStringList modules = QDir(root).entryList({QStringLiteral("Qt*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &m : modules)
        if (QFileInfo::exists(root + u'/' + m + u'/' + header)) {
            module = m;
            break;
        }
    known.insert(header, module);
    return module;
}

} // namespace

// Empty when logic file `file` (relative to src/) may include the library header `header`
// (as written between angle brackets): logic links QtCore, QtGui and QtConcurrent only.
QString libraryViolation(const QString &file, const QString &header)
{
    if (isWindowSide(file) || layerOf(file) == QLatin1String("main"))
        return {};
    const QString module = qtModuleOf(header);
    static const QStringList allowed{QStringLiteral("QtCore"), QStringLiteral("QtGui"), QStringLiteral("QtConcurrent")};
    // An empty module means that the header isn't Qt's or wasn't found, and it passes.
    if (module.isEmpty() || allowed.contains(module))
        return {};
    return QStringLiteral("logic file %1 includes <%2> of %3").arg(file, header, module);
}

// Empty when `file` (relative to src/) may include `header` (as written in the #include).
QString layerViolation(const QString &file, const QString &header)
{
    const QString from = layerOf(file);
    const QString to = layerOf(header);
    // Checked first, because value(from) below would give an empty list for an unknown folder and
    // the message would then speak of the layer order instead.
    if (!allowedBelow().contains(from))
        return QStringLiteral("%1 is in no known layer").arg(file);
    // An include without a folder, such as "main.h", comes out of layerOf as "main". That key is
    // in the table, so it needs the extra test to be refused, even when the including file is
    // main.cpp.
    if (!allowedBelow().contains(to) || to == QLatin1String("main"))
        return QStringLiteral("%1 includes %2, which is in no known layer").arg(file, header);
    if (from != to && !allowedBelow().value(from).contains(to))
        return QStringLiteral("%1 (%2) includes %3, which is above or beside it").arg(file, from, header);
    // The table alone would let "data/recordset.cpp" include "widgets/screentwips.h", since data
    // may use widgets; this keeps that right to the files in data/ui/. It also works inside one
    // layer: "imaging/imagedocument.cpp" may not include "imaging/ui/imageview.h".
    if (!isWindowSide(file) && from != QLatin1String("main") && isWindowSide(header))
        return QStringLiteral("logic file %1 includes the window header %2").arg(file, header);
    // A header with "/ui/" gets this far only from a window file or main. As indexing may include
    // imaging, "indexing/ui/editform.cpp" with "imaging/ui/frmimage.h" passes each test above and
    // is stopped here. Headers in widgets/ have no "/ui/" and stay open to the windows of layers
    // that list widgets.
    if (header.contains(QLatin1String("/ui/")) && from != to && from != QLatin1String("shell") && from != QLatin1String("main"))
        return QStringLiteral("%1 reaches another subsystem's window %2 (only the shell may)").arg(file, header);
    return {};
}

// Two data-driven tests try the rules on fixed pairs of names, and the last test applies the same
// two functions to the real files. Qt Test calls the _data slot first and then runs the slot of
// the matching name once per row.
class TestLayers : public QObject {
    Q_OBJECT
private slots:
    // The paths are only strings to layerViolation, so the files needn't exist. The refused rows
    // reach different exits: "main.h" the unknown-layer test, "logic on own window" and "logic on
    // widgets" the window-header test, "window on other window" the last one, and the others the
    // table.
    void rules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same layer") << "data/database.cpp"
                                    << "data/recordset.h" << true;
        QTest::newRow("logic on common") << "imaging/imageslots.cpp"
                                         << "common/appstate.h" << true;
        QTest::newRow("indexing on data") << "indexing/entryrecordsource.cpp"
                                          << "data/database.h" << true;
        QTest::newRow("window on own logic") << "imaging/ui/frmimage.cpp"
                                             << "imaging/imagewindowrules.h" << true;
        QTest::newRow("window on widgets") << "data/ui/databaseform.cpp"
                                           << "widgets/dirlistbox.h" << true;
        QTest::newRow("shell on any window") << "shell/ui/windowregistry.cpp"
                                             << "indexing/ui/editform.h" << true;
        QTest::newRow("main on demo") << "main.cpp"
                                      << "demo/democommandline.h" << true;
        QTest::newRow("common upward") << "common/settings.cpp"
                                       << "data/database.h" << false;
        QTest::newRow("widgets on a subsystem") << "widgets/dirlistbox.cpp"
                                                << "imaging/imageops.h" << false;
        QTest::newRow("subsystem on shell") << "imaging/ui/frmimage.h"
                                            << "shell/ui/mdiform1.h" << false;
        QTest::newRow("data on indexing") << "data/database.cpp"
                                          << "indexing/entryvalues.h" << false;
        QTest::newRow("logic on own window") << "imaging/imagedocument.cpp"
                                             << "imaging/ui/imageview.h" << false;
        QTest::newRow("logic on widgets") << "data/recordset.cpp"
                                          << "widgets/screentwips.h" << false;
        QTest::newRow("window on other window") << "indexing/ui/editform.cpp"
                                                << "imaging/ui/frmimage.h" << false;
        QTest::newRow("demo on shell") << "demo/demoarchive.cpp"
                                       << "shell/startup.h" << false;
        QTest::newRow("shell on demo") << "shell/startup.cpp"
                                       << "demo/demoarchive.h" << false;
        QTest::newRow("anyone on main") << "shell/startup.cpp"
                                        << "main.h" << false;
    }
    void rules()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        QCOMPARE(layerViolation(file, header).isEmpty(), allowed);
    }

    void libraryRules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("logic on core") << "data/database.cpp"
                                       << "QFileInfo" << true;
        QTest::newRow("logic on gui") << "imaging/imageops.cpp"
                                      << "QImage" << true;
        QTest::newRow("logic on concurrent") << "imaging/pagecache.cpp"
                                             << "QtConcurrent/QtConcurrentRun" << true;
        QTest::newRow("logic on the standard library") << "common/inifile.cpp"
                                                       << "memory" << true;
        // This row and the QPrinter one need Qt's widget and print support headers installed:
        // without them qtModuleOf returns an empty name, the include is allowed and the row fails.
        QTest::newRow("logic on a widget") << "data/database.cpp"
                                           << "QMessageBox" << false;
        QTest::newRow("logic on a widget, module path") << "common/settings.cpp"
                                                        << "QtWidgets/QMessageBox" << false;
        QTest::newRow("logic on print support") << "printing/printrules.cpp"
                                                << "QPrinter" << false;
        QTest::newRow("window on a widget") << "data/ui/databaseform.cpp"
                                            << "QMessageBox" << true;
        QTest::newRow("main on a widget") << "main.cpp"
                                          << "QApplication" << true;
    }
    void libraryRules()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        QCOMPARE(libraryViolation(file, header).isEmpty(), allowed);
    }

    void sourceTreeKeepsTheRules()
    {
        const QString src = QStringLiteral(PAPYRION_SOURCE_DIR "/src");
        // A wrong directory would give the iterator nothing to list and so no violations; this
        // fails the test instead.
        QVERIFY2(QFileInfo(src + QStringLiteral("/main.cpp")).exists(), qPrintable(src));
        // Anchored at the line start, so an include after // doesn't match. The capture is the
        // name alone, which is the form both checks expect.
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
        static const QRegularExpression library(QStringLiteral("^\\s*#\\s*include\\s*<([^>]+)>"));
        // Gathered over the whole tree, so that one run reports each violation with its file and
        // line.
        QStringList violations;
        int files = 0;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Drops the root and the slash after it: with src "/x/src", "/x/src/data/a.cpp"
            // becomes "data/a.cpp", the form layerOf splits.
            const QString rel = path.mid(src.size() + 1);
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            int line = 0;
            while (!f.atEnd()) {
                ++line;
                const QString text = QString::fromUtf8(f.readLine());
                if (const auto lib = library.match(text); lib.hasMatch()) {
                    const QString why = libraryViolation(rel, lib.captured(1));
                    if (!why.isEmpty())
                        violations << QStringLiteral("%1:%2: %3").arg(rel).arg(line).arg(why);
                    continue;
                }
                const auto m = include.match(text);
                if (!m.hasMatch())
                    continue;
                const QString why = layerViolation(rel, m.captured(1));
                if (!why.isEmpty())
                    violations << QStringLiteral("%1:%2: %3").arg(rel).arg(line).arg(why);
            }
        }
        // Guards against a scan that passes because it read too few files.
        QVERIFY(files > 50);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "test_layers.moc"
