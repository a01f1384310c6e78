/*
 * Drives the progress window and the about box with simulated key and mouse events and checks what
 * the user would notice. The progress tests call Start(), send an event and read Cancelled; an
 * import loop learns of the flag through ProcessAndCheckCancelled(), and destroying the form is
 * what gives the main window back. The about tests judge by the dialog's result, which has to be
 * Accepted whichever way the box closes.
 */
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/About.h"
#include "core/ui/Progress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A stand-in for the main window: one button that counts its clicks.
struct MainWindow {
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral("Schließen"), &window);
    int clicks = 0;

    MainWindow()
    {
        window.resize(400, 300);
        button->setGeometry(20, 20, 120, 30);
        // The lambda keeps this, so the object must stay where it was built; the tests hold it on
        // the stack until they end.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    // Goes through the window system, where a modal window blocks input.
    void clickButton() { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center()); }
};

} // namespace

class TestProgressAbout : public QObject {
    Q_OBJECT
private slots:
    void escOnlySetsTheFlag();
    void importStopsAtTheNextRecord();
    void progressBlocksTheMainWindow();
    void versionText();
    void aboutClosesByItselfAfterItsTime();
    void aboutClosesOnAnyKeyOrClick_data();
    void aboutClosesOnAnyKeyOrClick();
};

void TestProgressAbout::escOnlySetsTheFlag()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowExposed(&main.window));
    TProgressForm progress(&main.window);
    progress.Start();
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.windowTitle(), QStringLiteral("Import läuft..."));
    QCOMPARE(progress.Button1->text(), QStringLiteral("Abbrechen (Esc)"));
    QVERIFY(!progress.Cancelled);

    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(progress.Cancelled);
    QVERIFY(progress.isVisible());

    // Reset by hand, so that the next check proves the button's own path and not the Esc before
    // it.
    progress.Cancelled = false;
    QTest::mouseClick(progress.Button1, Qt::LeftButton);
    QVERIFY(progress.Cancelled);
    QVERIFY(progress.isVisible());

    progress.Cancelled = false;
    // close() has to return false: the request counts as a cancel and the window stays until its
    // owner destroys it.
    QVERIFY(!progress.close());
    QVERIFY(progress.Cancelled);
    QVERIFY(progress.isVisible());
}

void TestProgressAbout::importStopsAtTheNextRecord()
{
    MainWindow main;
    auto progress = std::make_unique<TProgressForm>(&main.window);
    progress->Start();
    int records = 0;
    for (; records < 1000; ++records) {
        // The key arrives in the pass with records at 10, before the check of that same pass, so
        // the break comes before ++records and the count stays 10.
        if (records == 10)
            QTest::keyClick(progress.get(), Qt::Key_Escape);
        progress->setWindowTitle(QStringLiteral("Teilnehmer %1").arg(records));
        progress->ProgressBar1->setValue(records / 10);
        if (progress->ProcessAndCheckCancelled())
            break;
    }
    QCOMPARE(records, 10);
    QVERIFY(progress->isVisible()); // until the import releases it
    progress.reset();
}

void TestProgressAbout::progressBlocksTheMainWindow()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowExposed(&main.window));
    // This first click proves that the click path works at all; without it the unchanged count
    // under the modal window would say nothing.
    main.clickButton();
    QCOMPARE(main.clicks, 1);

    auto progress = std::make_unique<TProgressForm>(&main.window);
    progress->Start();
    main.clickButton();
    QCOMPARE(main.clicks, 1);
    QCOMPARE(QApplication::activeModalWidget(), progress.get());

    // Destroying the form ends its modality, so the third click is the second one counted.
    progress.reset();
    main.clickButton();
    QCOMPARE(main.clicks, 2);
}

void TestProgressAbout::versionText()
{
    TVersionInfo v;
    v.Major = 4;
    v.Minor = 3;
    v.Release = 1;
    v.Build = 172;
    QCOMPARE(AboutVersionText(v), QStringLiteral("Version 4.3.1  (Build 172)"));
}

void TestProgressAbout::aboutClosesByItselfAfterItsTime()
{
    // The short time given here must run out before the 5000 ms timer. If the box stayed open,
    // reject() would end exec() with Rejected, and the test would fail instead of hanging.
    TAboutForm about(nullptr, 50);
    QCOMPARE(about.windowTitle(), QStringLiteral("Über Torvana ..."));
    QCOMPARE(about.VersionString->text(), AboutVersionText(VersionInfo));
    QTimer::singleShot(5000, &about, &QDialog::reject); // safety net: a box that stays fails
    QCOMPARE(about.exec(), int(QDialog::Accepted));
}

void TestProgressAbout::aboutClosesOnAnyKeyOrClick_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("any letter") << "letter";
    QTest::newRow("key on the OK button") << "buttonkey";
    QTest::newRow("click on the picture") << "picture";
    QTest::newRow("click on the version") << "version";
}

void TestProgressAbout::aboutClosesOnAnyKeyOrClick()
{
    QFETCH(QString, action);
    // The display time is long, so that a closed box below is the work of the key or click and not
    // of its own timer.
    TAboutForm about(nullptr, 60000);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    if (action == "ok")
        QTest::mouseClick(about.Button1, Qt::LeftButton);
    else if (action == "enter")
        QTest::keyClick(&about, Qt::Key_Return);
    else if (action == "esc")
        QTest::keyClick(&about, Qt::Key_Escape);
    else if (action == "letter")
        QTest::keyClick(&about, Qt::Key_X);
    else if (action == "buttonkey")
        QTest::keyClick(about.Button1, Qt::Key_F5);
    else if (action == "picture")
        QTest::mouseClick(about.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    else
        QTest::mouseClick(about.VersionString, Qt::LeftButton);
    // Checked without waiting, so the box has to close while the event is being handled.
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestProgressAbout)
#include "tst_progressabout.moc"
