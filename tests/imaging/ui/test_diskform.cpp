/*
 * Exercises the window that substitutes one volume for another when image files are read, from its
 * menu entry to the paths the image view ends up with. Each test builds its own Fixture, so the
 * substitute held in the home's preferences and shown in the master's two labels starts afresh.
 * The tests reach the form through an image window's menu entry, pick a root and press OK or
 * Delete, or close the window. They then check the preference, the labels and the ini file, and
 * some locate an image to see which path is really read.
 */
#include "shell/ui/mdiform1.h"
#include "common/drives.h"
#include "imaging/imagingfixtures.h"
#include "imaging/ui/diskform.h"
#include "imaging/ui/frmimage.h"
#include "imaging/ui/imagewindows.h"
#include "imaging/ui/imageview.h"
#include "support/testsupport.h"
#include "widgets/drivelistbox.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

// "Disk Drive Substitution": choosing the volume that record paths are read from.
class TestDiskform : public QObject {
    Q_OBJECT
private slots:
    void opensFromImageWindow();
    void okThenImagesReadFromSubstitute();
    void deleteWithNothingInEffect();
    void deleteEndsSubstitution();
    void closeBoxChangesNothing();
};

namespace {

// Tests that press a button or close the form compare the ini file with this text byte for byte,
// so even a reordered or added key fails them.
const char *const ini = "[Database]\nFixedPath=\n";

// Member order matters: master is built from home.state, so home must be constructed first and
// destroyed last.
struct Fixture {
    TestHome home;
    MDIForm1 master{home.state};
    ImageWindows *images = nullptr;

    Fixture()
    {
        home.writeIni(ini);
        images = new ImageWindows(home.state, master, &master);
        // Must come before any image window opens, because a window looks its commands up when it
        // is made and would keep this entry disabled.
        ProvideDiskDriveCommand(*images);
        master.followImageWindows(*images);
        master.resize(1100, 800);
        master.show();
    }
    QString box() const { return master.findChild<QLabel *>("Diskdrivebox")->text(); }
    QString alert() const { return master.findChild<QLabel *>("Diskdrivealert")->text(); }
    // Every call opens a further image window and triggers that window's own entry. The form is
    // then found by object name under the master, and the result is null if there is none.
    Diskform *open()
    {
        images->OpenNewImageWindow();
        QAction *entry = images->ActiveImageWindow()->action(QStringLiteral("mnuDiskDrive"));
        entry->trigger();
        auto *form = master.findChild<Diskform *>(QStringLiteral("diskform"));
        return form;
    }
    // Makes a folder of the test's home one of the choices and chooses it.
    void choose(Diskform *form, const QString &root)
    {
        form->Drive1()->addItem(root);
        // findText takes the first exact match, so a root added twice selects the earlier entry.
        // The folder need not exist on disk.
        form->Drive1()->setCurrentIndex(form->Drive1()->findText(root));
    }
};

} // namespace

void TestDiskform::opensFromImageWindow()
{
    Fixture fx;
    QAction *entry = nullptr;
    fx.images->OpenNewImageWindow();
    entry = fx.images->ActiveImageWindow()->action(QStringLiteral("mnuDiskDrive"));
    QCOMPARE(entry->text(), QStringLiteral("&Disk Drive Substitution"));
    QVERIFY(entry->isEnabled());
    Diskform *form = fx.open();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    QCOMPARE(form->windowTitle(), QStringLiteral("Disk Drive Substitution"));
    QCOMPARE(form->OKButton(0)->text(), QStringLiteral("&OK"));
    QCOMPARE(form->OKButton(1)->text(), QStringLiteral("&Delete"));
    QCOMPARE(form->OKButton(0)->objectName(), QStringLiteral("OKButton(0)"));
    QCOMPARE(form->Drive1()->objectName(), QStringLiteral("Drive1"));
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form->layout()->sizeConstraint(), QLayout::SetFixedSize);
    // The mounted volumes, as the other drive lists show them; the one in use is chosen.
    QStringList shown;
    for (int i = 0; i < form->Drive1()->count(); ++i)
        shown << form->Drive1()->itemText(i);
    // List equality covers order as well as content.
    QCOMPARE(shown, mountedDrives());
    QCOMPARE(form->Drive1()->drive(), driveOf(QDir::currentPath(), mountedDrives()));
    // Opening it again brings the same window forward.
    QCOMPARE(fx.open(), form);
    // findChild returns only the first match, so the count is what rules out a second form.
    QCOMPARE(fx.master.findChildren<Diskform *>().size(), 1);
}

void TestDiskform::okThenImagesReadFromSubstitute()
{
    Fixture fx;
    // The archive copied to another volume: its files keep their places under the new root.
    const QString root = fx.home.path(QStringLiteral("usb"));
    QVERIFY(QDir().mkpath(root + "/scan"));
    QVERIFY(QDir().mkpath(root + "/letters"));
    // Comparing the returned text, instead of testing it for emptiness, makes a failure print it.
    QCOMPARE(writeLetterPage(root + "/scan/0001.tif"), QString());
    QCOMPARE(writeLetterPage(root + "/letters/0002.tif"), QString());

    Diskform *form = fx.open();
    fx.choose(form, root);
    form->OKButton(0)->click();
    QCOMPARE(fx.home.state.preferences.SubstituteDrive, root);
    QCOMPARE(fx.box(), root);
    QCOMPARE(fx.alert(), QStringLiteral("Disk Drive Substitution in effect"));
    // A volume root is longer than a drive letter and still shows whole.
    for (const char *name : {"Diskdrivebox", "Diskdrivealert"}) {
        QLabel *label = fx.master.findChild<QLabel *>(name);
        // Retried because the layout may widen the label only after events have been processed.
        QTRY_VERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), name);
    }
    QVERIFY(form->isHidden());
    // The substitute lives in the preferences in memory and is not written to the ini file.
    QCOMPARE(fx.home.readIni(), QByteArray(ini));

    // A path stored with a drive letter on another system.
    fx.images->LocateImageFile(QStringLiteral("d:\\scan\\0001.tif"));
    QCOMPARE(fx.home.prompter.records().size(), 0);
    // The drive prefix d: is dropped, backslashes become slashes and the root goes in front,
    // giving root + "/scan/0001.tif".
    QCOMPARE(fx.images->ActiveImageWindow()->ImageMan1()->ImagePath(), root + "/scan/0001.tif");
    // A path on the root volume here: the root gives way to the substitute.
    fx.images->LocateImageFile(QStringLiteral("/letters/0002.tif"));
    QCOMPARE(fx.home.prompter.records().size(), 0);
    QCOMPARE(fx.images->ActiveImageWindow()->ImageMan1()->ImagePath(), root + "/letters/0002.tif");

    // Opened again, the window shows the substitute in effect.
    form = fx.open();
    QCOMPARE(form->Drive1()->drive(), root);
}

void TestDiskform::deleteWithNothingInEffect()
{
    Fixture fx;
    Diskform *form = fx.open();
    form->OKButton(1)->click();
    QVERIFY(fx.home.state.preferences.SubstituteDrive.isEmpty());
    QVERIFY(fx.box().isEmpty());
    QVERIFY(fx.alert().isEmpty());
    QVERIFY(form->isHidden());
    QCOMPARE(fx.home.readIni(), QByteArray(ini));
}

void TestDiskform::deleteEndsSubstitution()
{
    Fixture fx;
    const QString real = fx.home.path(QStringLiteral("a.tif"));
    QCOMPARE(writeLetterPage(real), QString());
    Diskform *form = fx.open();
    // This folder is never created, yet OK accepts it as a substitute.
    fx.choose(form, fx.home.path(QStringLiteral("elsewhere")));
    form->OKButton(0)->click();
    QVERIFY(!fx.box().isEmpty());
    form = fx.open();
    form->OKButton(1)->click();
    QVERIFY(fx.home.state.preferences.SubstituteDrive.isEmpty());
    QVERIFY(fx.box().isEmpty());
    QVERIFY(fx.alert().isEmpty());
    QCOMPARE(fx.home.readIni(), QByteArray(ini));
    // Paths are read as stored again.
    fx.images->LocateImageFile(real);
    QCOMPARE(fx.images->ActiveImageWindow()->ImageMan1()->ImagePath(), real);
    // Had the substitute stayed in effect, the file would have been sought under the folder that
    // does not exist.
    QCOMPARE(fx.home.prompter.records().size(), 0);
}

void TestDiskform::closeBoxChangesNothing()
{
    Fixture fx;
    Diskform *form = fx.open();
    const QString inEffect = fx.home.path(QStringLiteral("first"));
    fx.choose(form, inEffect);
    form->OKButton(0)->click();
    form = fx.open();
    // A different root from the one in effect, so a choice applied by closing would show up in the
    // checks below.
    fx.choose(form, fx.home.path(QStringLiteral("second")));
    QVERIFY(form->close());
    QVERIFY(form->isHidden());
    QCOMPARE(fx.home.state.preferences.SubstituteDrive, inEffect);
    QCOMPARE(fx.box(), inEffect);
    QCOMPARE(fx.alert(), QStringLiteral("Disk Drive Substitution in effect"));
    QCOMPARE(fx.home.readIni(), QByteArray(ini));
}

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// slots to be found and run.
QTEST_MAIN(TestDiskform)
#include "test_diskform.moc"
