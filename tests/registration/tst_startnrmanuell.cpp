// Manual start numbers: how many places the list offers, putting a participant on a place with
// its questions and refusals, inserting and removing places, the places protected by a result,
// and the frame driven by keys as the race office types.
#include "core/ui/Main.h"
#include "registration/StartnrListe.h"
#include "registration/StartnrManuell.h"
#include "registration/StartnrManuellFrame.h"

#include "TeilnehmerFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList Nummern(const TTeilnehmerFixture &f)
{
    return f.rows(QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer ORDER BY id"));
}

// Ten active participants with ids 1 to 10, numbers 1 to 10; 11 active without, 12 inactive.
void TenOnTheirPlaces(const TTeilnehmerFixture &f)
{
    for (int id = 1; id <= 10; ++id)
        f.add(id, QStringLiteral("N%1").arg(id, 2, 10, QLatin1Char('0')), QStringLiteral("v"), id);
    f.add(11, QStringLiteral("OHNE"), QStringLiteral("nummer"));
    f.add(12, QStringLiteral("INAKTIV"), QStringLiteral("x"), 30);
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=12"));
}

} // namespace

class TestStartnrManuell : public QObject {
    Q_OBJECT

private slots:
    void placeRows_data()
    {
        QTest::addColumn<int>("aktuell");
        QTest::addColumn<int>("aktive");
        QTest::addColumn<int>("hoechste");
        QTest::addColumn<int>("zeilen");
        QTest::newRow("ten: two free behind") << 0 << 10 << 0 << 12;
        QTest::newRow("thirty: a tenth more") << 0 << 30 << 0 << 33;
        QTest::newRow("nobody") << 0 << 0 << 0 << 0;
        QTest::newRow("a higher number held") << 0 << 10 << 40 << 44;
        QTest::newRow("never shorter") << 50 << 10 << 0 << 50;
    }
    void placeRows()
    {
        QFETCH(int, aktuell);
        QFETCH(int, aktive);
        QFETCH(int, hoechste);
        QFETCH(int, zeilen);
        QCOMPARE(PlatzZeilen(aktuell, aktive, hoechste), zeilen);
    }

    // What a typed text on a place does; every refusal leaves the numbers as they were.
    void placeEdit_data()
    {
        QTest::addColumn<int>("platz");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("changed"); // "id|number" rows that differ afterwards
        QTest::newRow("free participant on an occupied place")
            << 3 << QStringLiteral("11") << QList<int>{} << int(TPlatzEdit::Geschrieben) << QString()
            << QStringLiteral("3|NULL,11|3");
        QTest::newRow("one holding 8 moves to 3 on Yes")
            << 3 << QStringLiteral("8") << QList<int>{UserDialogs::Yes} << int(TPlatzEdit::Geschrieben)
            << QStringLiteral("Der gewählte Teilnehmer hat bereits die Startnummer 8.\r\nÜberschreiben?")
            << QStringLiteral("3|NULL,8|3");
        QTest::newRow("No keeps everything")
            << 3 << QStringLiteral("8") << QList<int>{UserDialogs::No} << int(TPlatzEdit::Abgelehnt)
            << QStringLiteral("Der gewählte Teilnehmer hat bereits die Startnummer 8.\r\nÜberschreiben?") << QString();
        QTest::newRow("unknown id") << 3 << QStringLiteral("99") << QList<int>{} << int(TPlatzEdit::Abgelehnt)
                                    << QStringLiteral("Ein Teilnehmer mit dieser Identnummer existiert nicht.")
                                    << QString();
        QTest::newRow("not taking part") << 3 << QStringLiteral("12") << QList<int>{} << int(TPlatzEdit::Abgelehnt)
                                         << QStringLiteral(
                                                "Der gewählte Teilnehmer nimmt an dieser Disziplin nicht teil.")
                                         << QString();
        QTest::newRow("a blank frees the place")
            << 3 << QStringLiteral(" ") << QList<int>{} << int(TPlatzEdit::Geschrieben) << QString()
            << QStringLiteral("3|NULL");
        for (const char *typo : {"12 3", "12345678901", "0", "-3", "3x"})
            QTest::addRow("typo \"%s\" keeps the place", typo)
                << 3 << QString::fromLatin1(typo) << QList<int>{} << int(TPlatzEdit::Abgelehnt)
                << QStringLiteral("\"%1\" ist keine Identnummer; nur ein leeres Feld gibt den Platz frei.")
                       .arg(QString::fromLatin1(typo))
                << QString();
        QTest::newRow("the same id again")
            << 3 << QStringLiteral("3") << QList<int>{} << int(TPlatzEdit::Unveraendert) << QString() << QString();
        QTest::newRow("a free place") << 12 << QStringLiteral("11") << QList<int>{} << int(TPlatzEdit::Geschrieben)
                                      << QString() << QStringLiteral("11|12");
    }
    void placeEdit()
    {
        QFETCH(int, platz);
        QFETCH(QString, text);
        QFETCH(QList<int>, answers);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, changed);
        TTeilnehmerFixture f(2);
        TenOnTheirPlaces(f);
        const QStringList before = Nummern(f);
        f.answers.messageAnswers = answers;
        QCOMPARE(int(PlatzBearbeiten(f.db(), 0, platz, text)), result);
        QCOMPARE(f.answers.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QStringList diff;
        const QStringList after = Nummern(f);
        for (int i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
                diff << after[i];
        QCOMPARE(diff.join(QLatin1Char(',')), changed);
    }

    // Whoever holds the number in the file gives it up, also a second holder left by older data.
    void placeEditClearsEveryHolderInTheFile()
    {
        TTeilnehmerFixture f(2);
        TenOnTheirPlaces(f);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=3 WHERE id=4"));
        QCOMPARE(PlatzBearbeiten(f.db(), 0, 3, QStringLiteral("11")), TPlatzEdit::Geschrieben);
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM tblTeilnehmer WHERE startnrdh=3")), QStringList{"11"});
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id IN (3,4) ORDER BY id")),
                 (QStringList{"NULL", "NULL"}));
        // Both holders gone and the same id typed again: nothing left to do.
        QCOMPARE(PlatzBearbeiten(f.db(), 0, 3, QStringLiteral("11")), TPlatzEdit::Unveraendert);
        // A participant already on the place beside another keeps it, without a question.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=3 WHERE id=5"));
        QCOMPARE(PlatzBearbeiten(f.db(), 0, 3, QStringLiteral("11")), TPlatzEdit::Geschrieben);
        QVERIFY(f.answers.messages.isEmpty());
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM tblTeilnehmer WHERE startnrdh=3")), QStringList{"11"});
    }

    // The place's old holder and its new one change together or not at all.
    void failedEditKeepsThePlace()
    {
        TTeilnehmerFixture f(2);
        TenOnTheirPlaces(f);
        f.exec(QStringLiteral("CREATE TRIGGER boom BEFORE UPDATE OF startnrdh ON tblTeilnehmer WHEN NEW.id = 11 "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        const QStringList before = Nummern(f);
        QCOMPARE(PlatzBearbeiten(f.db(), 0, 3, QStringLiteral("11")), TPlatzEdit::Fehler);
        QCOMPARE(Nummern(f), before);
        QVERIFY(f.answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [ChangeParticipant]: ")));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Startnr.ChangeParticipant): ")));
    }

    // F3 on place 5 moves 5 to 10 up by one; F4 on place 5 puts them back. Inactive holders stay.
    void insertAndRemovePlace()
    {
        TTeilnehmerFixture f(2);
        TenOnTheirPlaces(f);
        const QStringList before = Nummern(f);
        QVERIFY(PlatzEinfuegen(f.db(), 0, 5));
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id IN (4,5,10,12) ORDER BY id")),
                 (QStringList{QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("11"), QStringLiteral("30")}));
        QVERIFY(PlatzEntfernen(f.db(), 0, 5, 0));
        QCOMPARE(Nummern(f), before);
        // Removing an occupied place takes its holder off the list.
        QVERIFY(PlatzEntfernen(f.db(), 0, 5, 5));
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id IN (5,6,10) ORDER BY id")),
                 (QStringList{QStringLiteral("NULL"), QStringLiteral("5"), QStringLiteral("9")}));
        // A failure rolls the whole shift back.
        const QStringList shifted = Nummern(f);
        f.exec(QStringLiteral("CREATE TRIGGER boom BEFORE UPDATE OF startnrdh ON tblTeilnehmer WHEN NEW.id = 9 "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        QVERIFY(!PlatzEinfuegen(f.db(), 0, 2));
        QCOMPARE(Nummern(f), shifted);
        QVERIFY(f.answers.messages.last().text.startsWith(QStringLiteral("DB-Fehler [InsertNotch]: ")));
    }

    // Ids typed one after the other at a secretary's pace, with the frame's timer running: each
    // lands on the place it was typed for, and no number is held twice.
    void idsTypedInARowTakeConsecutivePlaces_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("platz");
        for (int pause : {30, 80, 150}) {
            QTest::addRow("free places, %d ms a key", pause) << pause << 13;
            QTest::addRow("occupied places, %d ms a key", pause) << pause << 16;
        }
    }
    void idsTypedInARowTakeConsecutivePlaces()
    {
        QFETCH(int, pause);
        QFETCH(int, platz);
        // After a hand draw: ids 1 to 15 hold 16 to 30, ids 16 to 30 wait for places 1 to 15.
        TTeilnehmerFixture f(0);
        for (int id = 1; id <= 30; ++id)
            f.add(id, QStringLiteral("N%1").arg(id, 2, 10, QLatin1Char('0')), QStringLiteral("v"),
                  id <= 15 ? QVariant(id + 15) : QVariant());
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        HostStartnrManuellFrame(*form);
        auto *fr = dynamic_cast<TFrameStartnrManuell *>(CurrentFrame);
        QVERIFY(fr);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        fr->SelectPlace(platz);
        fr->lvStart->setFocus();
        for (QChar c : QStringLiteral("24\r25\r28\r")) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            if (c == QLatin1Char('\r'))
                QTest::keyClick(w, Qt::Key_Return);
            else
                QTest::keyClick(w, c.toLatin1());
            QTest::qWait(pause);
        }
        QTest::qWait(250);
        const auto nummer = [&](int id) {
            return f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=?"), {id});
        };
        QCOMPARE(nummer(24).toInt(), platz);
        QCOMPARE(nummer(25).toInt(), platz + 1);
        QCOMPARE(nummer(28).toInt(), platz + 2);
        QVERIFY(f.answers.messages.isEmpty());
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE startnrdh IS NOT NULL "
                                       "GROUP BY startnrdh HAVING COUNT(*) > 1")),
                 QStringList{});
        // The places show who holds them, and the next one is ready.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(fr->Plaetze()->index(platz - 1 + k, 0).data().toString(),
                     QString::number(QList<int>{24, 25, 28}.at(k)));
        QCOMPARE(fr->SelectedPlace(), platz + 3);
        QCOMPARE(fr->Offene().size(), size_t(platz == 13 ? 12 : 15));
        delete form;
    }

    // Ids typed on while the overwrite question stands do not land, and the office is told which:
    // a sound and the status line. Enter on the question keeps the number held.
    void idsTypedDuringTheQuestionAreReported()
    {
        TTeilnehmerFixture f(0);
        for (int id = 1; id <= 40; ++id)
            f.add(id, QStringLiteral("N%1").arg(id, 2, 10, QLatin1Char('0')), QStringLiteral("v"),
                  id == 34 ? QVariant(16) : QVariant());
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        HostStartnrManuellFrame(*form);
        auto *fr = dynamic_cast<TFrameStartnrManuell *>(CurrentFrame);
        QVERIFY(fr);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        fr->SelectPlace(1);
        fr->lvStart->setFocus();
        const auto typed = [&](const QString &keys) {
            for (QChar c : keys) {
                QWidget *w = QApplication::focusWidget();
                QVERIFY(w);
                if (c == QLatin1Char('\r'))
                    QTest::keyClick(w, Qt::Key_Return);
                else
                    QTest::keyClick(w, c.toLatin1());
                QTest::qWait(40);
            }
        };
        // "30⏎3⏎" follows at the same pace, into the question's box.
        f.answers.messageAnswers = {UserDialogs::No};
        f.answers.keysWhileOpen = QStringLiteral("30\r3\r");
        typed(QStringLiteral("34\r"));
        QTest::qWait(250);
        const auto nummer = [&](int id) {
            return f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=?"), {id});
        };
        QCOMPARE(
            f.answers.texts(),
            QStringList{QStringLiteral("Der gewählte Teilnehmer hat bereits die Startnummer 16.\r\nÜberschreiben?")});
        QCOMPARE(f.answers.messages.first().defaultButton, int(UserDialogs::No));
        QCOMPARE(nummer(34).toInt(), 16);
        QVERIFY(nummer(30).isNull());
        QVERIFY(nummer(3).isNull());
        QCOMPARE(f.answers.beeps, 1);
        QCOMPARE(f.answers.statusTexts, QStringList{QStringLiteral("Nicht übernommen: 30, 3")});

        // Typed again, they go onto the place still waiting and the next.
        QCOMPARE(fr->SelectedPlace(), 1);
        typed(QStringLiteral("30\r3\r"));
        QTest::qWait(250);
        QCOMPARE(nummer(30).toInt(), 1);
        QCOMPARE(nummer(3).toInt(), 2);
        QCOMPARE(f.answers.beeps, 1);
        delete form;
    }

    // The same with the screen's own box: what it drops reaches the main window's status line.
    void idsTypedIntoTheScreensBoxAreReported()
    {
        TTeilnehmerFixture f(0);
        for (int id = 1; id <= 40; ++id)
            f.add(id, QStringLiteral("N%1").arg(id, 2, 10, QLatin1Char('0')), QStringLiteral("v"),
                  id == 34 ? QVariant(16) : QVariant());
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        HostStartnrManuellFrame(*form);
        auto *fr = dynamic_cast<TFrameStartnrManuell *>(CurrentFrame);
        QVERIFY(fr);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        fr->SelectPlace(1);
        fr->lvStart->setFocus();
        for (const Qt::Key key : {Qt::Key_3, Qt::Key_4})
            QTest::keyClick(QApplication::focusWidget(), key);
        UserDialogs::Answerer *scripted = UserDialogs::setAnswerer(nullptr);
        bool asked = false;
        QObject typist; // takes the timer along when the box never came
        QTimer::singleShot(0, &typist, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            asked = true;
            const auto target = [box]() -> QWidget * { return box->focusWidget() ? box->focusWidget() : box; };
            for (const Qt::Key key : {Qt::Key_3, Qt::Key_0, Qt::Key_Return, Qt::Key_3, Qt::Key_Return}) {
                QTest::keyClick(target(), key);
                QTest::qWait(40);
            }
            QTest::qWait(UserDialogs::MessageSettleMs);
            QTest::keyClick(target(), Qt::Key_Return); // read, and Enter: No
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        UserDialogs::setAnswerer(scripted);
        QVERIFY(asked);
        QCOMPARE(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=34")).toInt(), 16);
        QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("Nicht übernommen: 30, 3"));
        delete form;
    }

    void lostIds_data()
    {
        QTest::addColumn<QString>("tasten");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("each Enter ends one") << "30\r3\r" << QStringList{"30", "3"};
        QTest::newRow("the last without Enter") << "30\r3" << QStringList{"30", "3"};
        QTest::newRow("an Enter alone, blanks") << "\r 7 \r\r" << QStringList{"7"};
        QTest::newRow("nothing typed") << "" << QStringList{};
    }
    void lostIds()
    {
        QFETCH(QString, tasten);
        QFETCH(QStringList, ids);
        QCOMPARE(VerloreneIds(tasten), ids);
    }

    // The frame as typed: digits and Enter on a place, the next place selected, the participant
    // list following; a place whose holder has a result cannot be edited; Esc while editing
    // cancels only the edit.
    void frameByKeys()
    {
        TTeilnehmerFixture f(2);
        TenOnTheirPlaces(f);
        f.add(57, QStringLiteral("NEU"), QStringLiteral("hans"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=NULL WHERE id IN (3, 12)"));
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (4, 0, 1, 0)"));
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        HostStartnrManuellFrame(*form);
        auto *fr = dynamic_cast<TFrameStartnrManuell *>(CurrentFrame);
        QVERIFY(fr);
        CheckModel(fr->Plaetze());
        CheckModel(fr->lvTeilnehmer->model());
        fr->Timer1->stop();
        QCOMPARE(form->FMode, quint8(ModeStartnrManuell));
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(fr->Plaetze()->rowCount(), 14); // 12 active, two free behind
        QCOMPARE(fr->Offene().size(), size_t(3));
        QCOMPARE(fr->lblTeilnehmer->text(), QStringLiteral("3 Teilnehmer noch zu setzen: (F12)"));
        QCOMPARE(fr->Plaetze()->index(2, 2).data().toString(), FreierPlatzText);
        // Typed letters find a participant by the start of the name, in any case.
        QCOMPARE(fr->lvTeilnehmer->SearchFor(QStringLiteral("oh")), 2);
        QCOMPARE(fr->lvTeilnehmer->SearchFor(QStringLiteral("Ne")), 1);
        QCOMPARE(fr->lvTeilnehmer->SearchFor(QStringLiteral("x")), -1);

        // One line a row in both lists.
        for (QTableView *lv : {static_cast<QTableView *>(fr->lvStart), static_cast<QTableView *>(fr->lvTeilnehmer)})
            QVERIFY(lv->rowHeight(0) < 2 * lv->fontMetrics().height());
        // End and Home go to the last and the first place.
        fr->lvStart->setFocus();
        fr->SelectPlace(5);
        QTest::keyClick(fr->lvStart, Qt::Key_End);
        QCOMPARE(fr->SelectedPlace(), 14);
        QTest::keyClick(fr->lvStart, Qt::Key_Home);
        QCOMPARE(fr->SelectedPlace(), 1);
        QTest::keyClick(fr->lvStart, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(fr->SelectedPlace(), 14);

        fr->SelectPlace(3);
        // The first digit opens the place's editor, the rest goes into it.
        QTest::keyClick(fr->lvStart, Qt::Key_5);
        QVERIFY(fr->lvStart->IsEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text over queued
        fr->Timer1Timer();
        QCOMPARE(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=57")).toInt(), 3);
        QCOMPARE(fr->SelectedPlace(), 4);
        QCOMPARE(fr->Offene().size(), size_t(2));

        // Place 4's holder has a result: typing opens nothing.
        QTest::keyClicks(fr->lvStart, QStringLiteral("11"));
        QVERIFY(!fr->lvStart->IsEditing());

        // Esc while editing cancels the edit only; the second Esc closes.
        fr->SelectPlace(5);
        QTest::keyClick(fr->lvStart, Qt::Key_1);
        QVERIFY(fr->lvStart->IsEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!fr->lvStart->IsEditing());
        QVERIFY(!form->FCloseFrameRequested);
        fr->Timer1Timer();
        QCOMPARE(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=5")).toInt(), 5);

        // From the participant list: Enter takes the selected participant onto the place.
        fr->SelectPlace(14);
        fr->lvTeilnehmer->setFocus();
        fr->lvTeilnehmer->selectRow(0);
        QTest::keyClick(fr->lvTeilnehmer, Qt::Key_Return);
        QVERIFY(fr->lvStart->IsEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text over queued
        fr->Timer1Timer();
        // N03 comes first of those left (N03, OHNE).
        QCOMPARE(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=3")).toInt(), 14);
        QCOMPARE(fr->Plaetze()->rowCount(), 16); // two free behind the highest number again

        // F3 and F4 on the protected place still shift.
        fr->SelectPlace(4);
        fr->Timer1Timer();
        QTest::keyClick(fr->lvStart, Qt::Key_F3);
        QCOMPARE(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=4")).toInt(), 5);
        QCOMPARE(fr->Plaetze()->rowCount(), 17);

        QTest::keyClick(fr->lvStart, Qt::Key_Escape);
        QVERIFY(form->FCloseFrameRequested);
        form->Timer1Timer();
        QVERIFY(!CurrentFrame);
        delete form;
    }
};

QTEST_MAIN(TestStartnrManuell)
#include "tst_startnrmanuell.moc"
