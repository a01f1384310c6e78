// The screen's own boxes and notices as the user meets them: keys typed before a box appeared do
// not answer it, and a status notice lands in the status bar the user is looking at.
#include "platform/UserDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

class TestUserDialogs : public QObject {
    Q_OBJECT
private slots:
    void boxTakesNoKeyTypedBeforeIt_data();
    void boxTakesNoKeyTypedBeforeIt();
    void statusGoesToTheWindowInFront_data();
    void statusGoesToTheWindowInFront();
    void noticeHoldsNobodyUp();
    void boxStandsAboveAProgressKeptOnTop();
};

void TestUserDialogs::boxTakesNoKeyTypedBeforeIt_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("space on the focused button") << int(Qt::Key_Space);
    QTest::newRow("Enter for the default button") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("a button's letter") << int(Qt::Key_N);
}

void TestUserDialogs::boxTakesNoKeyTypedBeforeIt()
{
    QFETCH(int, key);
    QWidget window;
    auto *field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    bool openAfterEarlyKey = false;
    bool answeredLate = false;
    // The key arrives as soon as the box is there, as a typist's next key would.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_N ? Qt::AltModifier : Qt::NoModifier);
        QTest::keyClick(target, Qt::Key(key));
        openAfterEarlyKey = box->isVisible();
        QPointer<QMessageBox> guard(box);
        // Read and answered by the user, later.
        QTimer::singleShot(UserDialogs::MessageSettleMs + 300, this, [guard, &answeredLate] {
            if (!guard)
                return;
            answeredLate = true;
            QTest::keyClick(guard->focusWidget() ? guard->focusWidget() : guard.data(), Qt::Key_Escape);
            if (guard && guard->isVisible())
                guard->done(QMessageBox::Cancel); // the late key did not reach it either
        });
    });
    const int answer =
        UserDialogs::message(QStringLiteral("Namen müssen im Format V.Nachname eingegeben werden."),
                             UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No, UserDialogs::Yes);
    QVERIFY(openAfterEarlyKey);
    QVERIFY(answeredLate);
    QCOMPARE(answer, int(UserDialogs::No)); // the late Escape counts
    QCOMPARE(field->text(), QString());
}

void TestUserDialogs::statusGoesToTheWindowInFront_data()
{
    QTest::addColumn<int>("front"); // 0 main window, 1 dialog with a bar, 2 dialog without one
    QTest::addColumn<int>("bar");   // 0 main window's, 1 dialog's
    QTest::newRow("main window") << 0 << 0;
    QTest::newRow("a dialog with its own bar") << 1 << 1;
    QTest::newRow("a dialog without a bar") << 2 << 0;
}

void TestUserDialogs::statusGoesToTheWindowInFront()
{
    QFETCH(int, front);
    QFETCH(int, bar);
    QMainWindow main;
    main.statusBar();
    main.show();
    QDialog dialog(&main);
    auto *dialogBar = new QStatusBar(&dialog);
    QDialog plain(&main);
    QWidget *shown = front == 0 ? static_cast<QWidget *>(&main) : front == 1 ? &dialog : &plain;
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));

    const QString text = QStringLiteral("Datei geschrieben: /daten/Startliste.pdf");
    UserDialogs::showStatus(text);
    QCOMPARE((bar == 0 ? main.statusBar() : dialogBar)->currentMessage(), text);
    QCOMPARE((bar == 0 ? dialogBar : main.statusBar())->currentMessage(), QString());
}

void TestUserDialogs::noticeHoldsNobodyUp()
{
    QMainWindow main;
    auto *field = new QLineEdit(&main);
    main.setCentralWidget(field);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    field->setFocus();
    const auto boxes = [&main] {
        QList<QMessageBox *> open;
        for (QMessageBox *b : main.findChildren<QMessageBox *>())
            if (b->isVisible())
                open << b;
        return open;
    };

    // Shown and returned at once: no event loop of its own, nothing modal, the focus stays.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    UserDialogs::showNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung ist unterbrochen."));
    QCOMPARE(ticks, 0);
    QCOMPARE(boxes().size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    QCOMPARE(field->text(), QStringLiteral("12"));

    // The same key changes the open box; another key has its own.
    UserDialogs::replaceNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung besteht wieder."));
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes().first()->text(), QStringLiteral("Die Verbindung besteht wieder."));
    UserDialogs::showNotice(QStringLiteral("Uhr"), QStringLiteral("Die PC-Uhr konnte nicht gestellt werden."));
    QCOMPARE(boxes().size(), 2);

    // Closed by the user: a replacement shows nothing, a new notice opens again.
    QPointer<QMessageBox> first = boxes().first();
    first->close();
    QTRY_VERIFY(!first);
    UserDialogs::replaceNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung besteht wieder."));
    QCOMPARE(boxes().size(), 1);
    UserDialogs::showNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung ist unterbrochen."));
    QCOMPARE(boxes().size(), 2);
    QTRY_VERIFY(ticks > 0);
}

QTEST_MAIN(TestUserDialogs)

// A question asked while a progress window kept on top is open is not hidden behind it.
void TestUserDialogs::boxStandsAboveAProgressKeptOnTop()
{
    QMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QDialog progress(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    bool above = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        above = box->parentWidget() == &progress && box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->done(QMessageBox::No);
    });
    UserDialogs::message(QStringLiteral("Wirklich Teilnehmer importieren?"), UserDialogs::Icon::Question,
                         UserDialogs::Yes | UserDialogs::No, UserDialogs::No);
    QVERIFY(above);
}

#include "tst_userdialogs.moc"
