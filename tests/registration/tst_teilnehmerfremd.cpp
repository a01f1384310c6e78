// The registration frames on a file another PC writes to: the other PC is a process of its own.
#include "registration/StartnrAutoFrame.h"
#include "registration/StartnrListe.h"
#include "registration/StartnrManuellFrame.h"
#include "registration/TeilnehmerFrame.h"
#include "registration/TeilnehmerModel.h"

#include "FremdSchreiber.h"
#include "TeilnehmerFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

bool Fremd(const TTeilnehmerFixture &f, const QString &sql, const QStringList &binds = {})
{
    return FremdSchreiben(QStringLiteral(FREMD_SCHREIBER), f.datei, sql, binds);
}

QStringList Namen(const TFrameTeilnehmer &fr)
{
    QStringList out;
    for (int r = 0; r < fr.FListe->rowCount(); ++r)
        out << TTeilnehmerListModel::Caption(fr.FListe->Zeile(r));
    return out;
}

QStringList Klassen(const TFrameTeilnehmer &fr)
{
    QStringList out;
    for (int i = 0; i < fr.cbbKlasse->count(); ++i)
        out << fr.cbbKlasse->itemText(i);
    return out;
}

const char *const kNeuerFahrer = "INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, startnrdh, dhaktiv) "
                                 "VALUES (?, ?, ?, ?, ?, 1)";

} // namespace

class TestTeilnehmerFremd : public QObject {
    Q_OBJECT

private slots:
    // A late entry typed on the other PC joins the list; the participant open here stays open.
    void aRiderEnteredElsewhereJoinsTheList()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ADAM"), QStringLiteral("Anna"), 1);
        f.add(2, QStringLiteral("BERG"), QStringLiteral("Berta"), 2);
        TFrameTeilnehmer fr(f.context());
        CheckModel(fr.FListe);
        fr.show();
        QCOMPARE(fr.FRec.id, 2);
        QVERIFY(Fremd(f, QString::fromLatin1(kNeuerFahrer),
                      {QStringLiteral("3"), QStringLiteral("CHRIST"), QStringLiteral("Clara"), QStringLiteral("SC A"),
                       QStringLiteral("3")}));
        QTRY_COMPARE(Namen(fr),
                     (QStringList{QStringLiteral("ADAM, Anna"), QStringLiteral("BERG, Berta"),
                                  QStringLiteral("CHRIST, Clara")}));
        QCOMPARE(fr.FRec.id, 2);
        QCOMPARE(fr.FListe->Zeile(fr.SelectedRow()).daten.id, 2);

        // One deleted there goes here too.
        QVERIFY(Fremd(f, QStringLiteral("DELETE FROM tblTeilnehmer WHERE id = 1")));
        QTRY_COMPARE(Namen(fr), (QStringList{QStringLiteral("BERG, Berta"), QStringLiteral("CHRIST, Clara")}));
    }

    // The other PC corrects the club of the participant being edited here: the club shows what
    // it stored, the first name typed here stays, and the save writes both; also when the save
    // comes before the next look at the file.
    void anEditKeepsWhatWasTypedAndTakesTheRest_data()
    {
        QTest::addColumn<bool>("wartet");
        QTest::newRow("shown before the save") << true;
        QTest::newRow("saved at once") << false;
    }
    void anEditKeepsWhatWasTypedAndTakesTheRest()
    {
        QFETCH(bool, wartet);
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ADAM"), QStringLiteral("Anna"), 1, QString(), QStringLiteral("SC Alt"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex = 'W', jahrgang = 2000, nation = 'GER'"));
        TFrameTeilnehmer fr(f.context());
        fr.show();
        QCOMPARE(fr.FRec.id, 1);
        fr.edtVorname->setFocus();
        fr.edtVorname->selectAll();
        QTest::keyClicks(fr.edtVorname, QStringLiteral("Annette"));
        QVERIFY(fr.FModified);

        QVERIFY(
            Fremd(f, QStringLiteral("UPDATE tblTeilnehmer SET verein = ? WHERE id = 1"), {QStringLiteral("SC Neu")}));
        if (wartet) {
            QTRY_COMPARE(fr.edtVerein->text(), QStringLiteral("SC Neu"));
            QCOMPARE(fr.edtVorname->text(), QStringLiteral("Annette"));
            QVERIFY(fr.FModified);
        }

        fr.btnSaveClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname, vorname, verein FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("ADAM|Annette|SC Neu")});
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(TTeilnehmerListModel::Caption(fr.FListe->Zeile(0)), QStringLiteral("ADAM, Annette"));
    }

    // A class made on the other PC is offered here; the class chosen here is kept.
    void aClassMadeElsewhereIsOffered()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = true;
        const int jugend = f.addKlasse(QStringLiteral("Jugend"), QVariant(), QVariant(), 1);
        f.add(1, QStringLiteral("ADAM"), QStringLiteral("Anna"), 1);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ?"), {jugend});
        TFrameTeilnehmer fr(f.context());
        fr.show();
        QCOMPARE(fr.cbbKlasse->currentData().toInt(), jugend);
        QVERIFY(Fremd(f, QStringLiteral("INSERT INTO tblKlasse (klname, sortpos) VALUES (?, 2)"),
                      {QStringLiteral("Senioren")}));
        QTRY_COMPARE(Klassen(fr),
                     (QStringList{QStringLiteral(" "), QStringLiteral("1 - Jugend"), QStringLiteral("2 - Senioren")}));
        QCOMPARE(fr.cbbKlasse->currentData().toInt(), jugend);
        QVERIFY(!fr.FModified);
    }

    // Manual start numbers: a number the other PC gave shows on its place, the one being placed
    // here leaves the open list, and the place selected here stays selected.
    void manualNumbersShowWhatTheOtherPcGave()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ADAM"), QStringLiteral("Anna"), 1);
        f.add(2, QStringLiteral("BERG"), QStringLiteral("Berta"));
        f.add(3, QStringLiteral("CHRIST"), QStringLiteral("Clara"));
        TFrameStartnrManuell fr(f.context());
        fr.show();
        QCOMPARE(fr.Offene().size(), size_t(2));
        fr.lvStart->selectRow(2);
        QVERIFY(Fremd(f, QStringLiteral("UPDATE tblTeilnehmer SET startnrdh = 2 WHERE id = 2")));
        QTRY_VERIFY(fr.Plaetze()->Platz(2) && fr.Plaetze()->Platz(2)->id == 2);
        QCOMPARE(fr.Offene().size(), size_t(1));
        QCOMPARE(fr.Offene().front().id, 3);
        QCOMPARE(fr.lvStart->selectionModel()->selectedRows().value(0).row(), 2);
    }

    // The draw frame before its first draw: a rider entered on the other PC is drawn with the
    // others.
    void theDrawTakesARiderEnteredElsewhere()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ADAM"), QStringLiteral("Anna"));
        f.add(2, QStringLiteral("BERG"), QStringLiteral("Berta"));
        TFrameStartnrAuto fr(f.context());
        fr.show();
        QCOMPARE(fr.Kandidaten().size(), size_t(2));
        QCOMPARE(fr.Liste()->rowCount(), 0);
        QVERIFY(Fremd(f,
                      QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, dhaktiv) VALUES (3, ?, ?, 1)"),
                      {QStringLiteral("CHRIST"), QStringLiteral("Clara")}));
        QTRY_COMPARE(fr.Kandidaten().size(), size_t(3));
        fr.btnVergabeClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer ORDER BY startnrdh")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }
};

QTEST_MAIN(TestTeilnehmerFremd)
#include "tst_teilnehmerfremd.moc"
