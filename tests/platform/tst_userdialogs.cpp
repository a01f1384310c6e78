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
#include <QWindow>

class TestUserDialogs : public QObject {
    Q_OBJECT
private slots:
    void boxTakesNoKeyTypedBeforeIt_data();
    void boxTakesNoKeyTypedBeforeIt();
    void boxTellsOfTheKeysItDidNotTake();
    void statusGoesToTheWindowInFront_data();
    void statusGoesToTheWindowInFront();
    void noticeHoldsNobodyUp();
    void noticesOfAKindShareOneBoxApartFromTheOthers();
    void noticeClosesByEnterOrEscWhenTheUserIsOnIt_data();
    void noticeClosesByEnterOrEscWhenTheUserIsOnIt();
    void noticeStaysInFrontOfAModalDialogOpenedLater();
    void noticeStandsInThePlaceAWindowShows();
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

// Typed on for the window below at a typist's pace, then a digit once the box has settled: the
// asker hears of every one, but not of the key that answers.
void TestUserDialogs::boxTellsOfTheKeysItDidNotTake()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QString notTaken;
    UserDialogs::MessageRequest req;
    req.text = QStringLiteral("Der gewählte Teilnehmer hat bereits die Startnummer 16.\r\nÜberschreiben?");
    req.icon = UserDialogs::Icon::Question;
    req.buttons = UserDialogs::Yes | UserDialogs::No;
    req.defaultButton = UserDialogs::No;
    req.keyNotTaken = [&notTaken](int key, const QString &text) {
        notTaken += key == Qt::Key_Return ? QStringLiteral("<Enter>") : text;
    };
    bool answered = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        const auto target = [box]() -> QWidget * { return box->focusWidget() ? box->focusWidget() : box; };
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_0, Qt::Key_Return, Qt::Key_3, Qt::Key_Return}) {
            QTest::keyClick(target(), key);
            QTest::qWait(40);
        }
        QVERIFY(box->isVisible());
        QTest::qWait(UserDialogs::MessageSettleMs);
        QTest::keyClick(target(), Qt::Key_7);
        QVERIFY(box->isVisible());
        answered = true;
        QTest::keyClick(target(), Qt::Key_Return);
    });
    QCOMPARE(UserDialogs::message(req), int(UserDialogs::No));
    QVERIFY(answered);
    QCOMPARE(notTaken, QStringLiteral("30<Enter>3<Enter>7"));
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

namespace {

QList<QMessageBox *> openNotices(QWidget *main)
{
    QList<QMessageBox *> open;
    for (QMessageBox *b : main->findChildren<QMessageBox *>())
        if (b->isVisible())
            open << b;
    return open;
}

} // namespace

// Per runner, as a device cancels one finish after another: one box for the kind, each text once;
// the boxes of other kinds stand beside it, none over another.
void TestUserDialogs::noticesOfAKindShareOneBoxApartFromTheOthers()
{
    QMainWindow main;
    main.resize(1010, 708);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QString twelve = QStringLiteral("Startnummer 12 storniert.\r\nBitte prüfen.");
    const QString thirteen = QStringLiteral("Startnummer 13 storniert.\r\nBitte prüfen.");
    UserDialogs::showNotice(QStringLiteral("Storno"), twelve, UserDialogs::Icon::Warning, QString(),
                            UserDialogs::NoticeUpdate::Add);
    UserDialogs::showNotice(QStringLiteral("Storno"), thirteen, UserDialogs::Icon::Warning, QString(),
                            UserDialogs::NoticeUpdate::Add);
    UserDialogs::showNotice(QStringLiteral("Storno"), twelve, UserDialogs::Icon::Warning, QString(),
                            UserDialogs::NoticeUpdate::Add);
    QCOMPARE(openNotices(&main).size(), 1);
    QCOMPARE(openNotices(&main).first()->text(),
             QStringLiteral("Startnummer 12 storniert.\nBitte prüfen.\n\nStartnummer 13 storniert.\nBitte prüfen."));

    UserDialogs::showNotice(QStringLiteral("Uhr"), QStringLiteral("Die PC-Uhr konnte nicht gestellt werden."));
    UserDialogs::showNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung ist unterbrochen."));
    UserDialogs::replaceNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung besteht wieder."));
    const QList<QMessageBox *> open = openNotices(&main);
    QCOMPARE(open.size(), 3);
    for (QMessageBox *a : open)
        for (QMessageBox *b : open)
            QVERIFY2(a == b || !a->frameGeometry().intersects(b->frameGeometry()),
                     qPrintable(a->text() + QStringLiteral(" / ") + b->text()));

    // Closed: the next one of the kind begins anew.
    QPointer<QMessageBox> storno = open.first();
    storno->close();
    QTRY_VERIFY(!storno);
    UserDialogs::showNotice(QStringLiteral("Storno"), thirteen, UserDialogs::Icon::Warning, QString(),
                            UserDialogs::NoticeUpdate::Add);
    QCOMPARE(UserDialogs::AddedNoticeText(QString(), thirteen), thirteen);
    bool found = false;
    for (QMessageBox *b : openNotices(&main))
        found = found || b->text() == QStringLiteral("Startnummer 13 storniert.\nBitte prüfen.");
    QVERIFY(found);
    // One that no longer holds is closed by its key, the others stay.
    UserDialogs::closeNotice(QStringLiteral("Uhr"));
    QTRY_COMPARE(openNotices(&main).size(), 2);
    for (QMessageBox *b : openNotices(&main))
        QVERIFY(!b->text().contains(QStringLiteral("PC-Uhr")));
    for (QMessageBox *b : openNotices(&main))
        b->close();
}

void TestUserDialogs::noticeClosesByEnterOrEscWhenTheUserIsOnIt_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter of the number pad") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestUserDialogs::noticeClosesByEnterOrEscWhenTheUserIsOnIt()
{
    QFETCH(int, key);
    QMainWindow main;
    auto *field = new QLineEdit(&main);
    main.setCentralWidget(field);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    field->setFocus();
    UserDialogs::showNotice(QStringLiteral("Unterbrechung"),
                            QStringLiteral("Nach einer Unterbrechung ausgeschieden: Startnummer 12."));
    QPointer<QMessageBox> box = openNotices(&main).value(0);
    QVERIFY(box);
    // Typed into the field: the field has it, the notice stays.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("13"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(field->text(), QStringLiteral("13"));
    QVERIFY(box && box->isVisible());
    // Nor does the notice take the focus a moment later, where the platform gives a window it
    // as it shows.
    QTest::qWait(UserDialogs::MessageSettleMs + 50);
    QCOMPARE(QApplication::activeWindow(), &main);
    QCOMPARE(QApplication::focusWidget(), field);

    // The user on it: the key closes it.
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key(key));
    QTRY_VERIFY(!box || !box->isVisible());
    QCOMPARE(field->text(), QStringLiteral("13"));
}

// The eliminations dialog, opened while notices stand, neither hides them nor blocks their button.
void TestUserDialogs::noticeStaysInFrontOfAModalDialogOpenedLater()
{
    QMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    UserDialogs::showNotice(QStringLiteral("Unterbrechung"),
                            QStringLiteral("Nach einer Unterbrechung ausgeschieden: Startnummer 12."));
    QPointer<QMessageBox> box = openNotices(&main).value(0);
    QVERIFY(box);
    QPointer<QMessageBox> second;

    QDialog dialog(&main);
    bool above = false, clickedAway = false, dialogActive = false;
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(QApplication::activeModalWidget() == &dialog);
        above = box && box->isVisible() && box->windowHandle()
            && box->windowHandle()->transientParent() == dialog.windowHandle();
        UserDialogs::showNotice(QStringLiteral("Storno"), QStringLiteral("Startnummer 13 storniert."));
        for (QMessageBox *b : dialog.findChildren<QMessageBox *>())
            if (b != box)
                second = b;
        // The dialog keeps the keys.
        QTest::qWait(UserDialogs::MessageSettleMs + 50);
        dialogActive = QApplication::activeWindow() == &dialog;
        // A click on its button reaches it while the dialog is open.
        if (box && box->button(QMessageBox::Ok)) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            QTest::qWait(50);
            clickedAway = !box || !box->isVisible();
        }
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(above);
    QVERIFY(dialogActive);
    QVERIFY(clickedAway);
    // The dialog gone, what still stands is above the main window again.
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(second->parentWidget(), &main);
    second->close();
}

QTEST_MAIN(TestUserDialogs)

namespace {

// A place that writes down what it is told.
class RecordingPlace : public QWidget, public UserDialogs::NoticePlace {
public:
    using QWidget::QWidget;
    bool takesNotices() const override { return isVisible(); }
    void notice(const QString &key, const UserDialogs::MessageRequest &req, UserDialogs::NoticeUpdate update) override
    {
        const char *how = update == UserDialogs::NoticeUpdate::Add ? "+"
            : update == UserDialogs::NoticeUpdate::ReplaceOnly     ? "~"
                                                                   : "";
        told << key + QLatin1String(how) + u'=' + req.text;
    }
    void closeNotice(const QString &key) override { told << u'-' + key; }
    QStringList told;
};

} // namespace

// A window that shows a place for notices has them there, none in a box over it; a box of the
// kind still open from before goes into the place; without the place in view they are boxes.
void TestUserDialogs::noticeStandsInThePlaceAWindowShows()
{
    QMainWindow main;
    auto *place = new RecordingPlace(&main);
    main.setCentralWidget(place);
    place->hide();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    UserDialogs::showNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung ist unterbrochen."));
    QCOMPARE(openNotices(&main).size(), 1);
    QVERIFY(place->told.isEmpty());

    place->show();
    UserDialogs::replaceNotice(QStringLiteral("Verbindung"), QStringLiteral("Die Verbindung besteht wieder."));
    UserDialogs::showNotice(QStringLiteral("Storno"), QStringLiteral("Startnummer 12 storniert."),
                            UserDialogs::Icon::Warning, QString(), UserDialogs::NoticeUpdate::Add);
    UserDialogs::closeNotice(QStringLiteral("Storno"));
    QTRY_COMPARE(openNotices(&main).size(), 0);
    QCOMPARE(place->told,
             (QStringList{"Verbindung=Die Verbindung ist unterbrochen.", "Verbindung~=Die Verbindung besteht wieder.",
                          "Storno+=Startnummer 12 storniert.", "-Storno"}));

    place->hide();
    UserDialogs::showNotice(QStringLiteral("Uhr"), QStringLiteral("Die PC-Uhr konnte nicht gestellt werden."));
    QCOMPARE(openNotices(&main).size(), 1);
    QCOMPARE(place->told.size(), 4);
    for (QMessageBox *b : openNotices(&main))
        b->close();
}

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
