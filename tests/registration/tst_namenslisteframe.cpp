// The name list inside the participant frame: narrowing while the names are typed, the take-over
// by Enter or double click into the fields and the saved participant, and a list that cannot be
// opened.
#include "registration/NamenslisteView.h"
#include "registration/TeilnehmerFrame.h"

#include "TeilnehmerFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

void Type(QWidget *w, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

void Stm(const QString &sql, const QVariantList &binds = {}) { DbExec(DM1->cxnStammdat(), sql, binds); }

void Enter(TFrameTeilnehmer &fr)
{
    int key = Qt::Key_Return;
    fr.FrameKeyDown(key, Qt::NoModifier);
}

} // namespace

class TestNamenslisteFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Settings.DisplayAlternativeList = false;
        Settings.DisplayHideLocalList = false;
    }

    // Typing "mü" and then the rest of the surname narrows the association list; Enter takes
    // Anna Müller over with her class, points and association, the start number typed before
    // stays, and the save marks her as taken from the list.
    void muellerUebernehmenUndSpeichern()
    {
        TTeilnehmerFixture f(2);
        f.bewerb->klassenwertung = true;
        f.add(1, QStringLiteral("ERSTER"), QStringLiteral("Eins"), 1); // start numbers in use
        f.addKlasse(QStringLiteral("Damen Jugend"), QStringLiteral("W"), 2012, 1);
        const int damen = f.addKlasse(QStringLiteral("Damen 2010"), QStringLiteral("W"), 2010, 2);
        Stm(QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (3, 'OBB', 'Oberbayern')"));
        Stm(QStringLiteral("UPDATE tblListenVersion SET version='Liste 7' WHERE typ=3"));
        const QString ins =
            QStringLiteral("INSERT INTO tblRKBPunkte (typ, code, nachname, vorname, verein, geschlecht, "
                           "jahrgang, punkte) VALUES (0,?,?,?,?,?,?,?)");
        Stm(ins, {"0312345A", "MÜLLER", "Anna", "SC Oberdorf", "W", 2010, 12.34});
        Stm(ins, {"0300002B", "MÜLLNER", "Eva", "TSV Au", "W", 2009, 45.5});
        Stm(ins, {"0300003C", "MEIER", "Max", "SC Oberdorf", "M", 2008, 20.0});

        TFrameTeilnehmer fr(f.context());
        QCOMPARE(fr.tabsListen->tabText(fr.tabsListen->indexOf(fr.pgNamensliste)),
                 QStringLiteral("&Namensliste (Liste 7)"));
        fr.btnNeueingabeClick();
        fr.Timer1Timer();
        auto *namen = static_cast<TNamenslisteView *>(fr.lvNamen);
        QCOMPARE(namen->model()->rowCount(), 3);
        QCOMPARE(fr.tabsListen->currentWidget(), fr.pgNamensliste);

        fr.edtStartnr->setText(QStringLiteral("7"));
        fr.edtNachname->setFocus();
        Type(fr.edtNachname, QStringLiteral("mü"));
        fr.Timer1Timer();
        QCOMPARE(namen->model()->rowCount(), 2);
        // Two persons and none chosen: Enter takes nobody.
        Enter(fr);
        QVERIFY(!fr.FZugewiesen);
        QCOMPARE(fr.edtVorname->text(), QString());

        Type(fr.edtNachname, QStringLiteral("ller"));
        fr.Timer1Timer();
        QCOMPARE(namen->model()->rowCount(), 1);
        fr.edtNachname->setFocus();
        Enter(fr);
        QVERIFY(fr.FZugewiesen);
        QVERIFY(fr.FModified);
        QCOMPARE(fr.edtNachname->text(), QStringLiteral("MÜLLER"));
        QCOMPARE(fr.edtVorname->text(), QStringLiteral("Anna"));
        QCOMPARE(fr.edtCode->text(), QStringLiteral("0312345A"));
        QCOMPARE(fr.SelectedKategorie(), QStringLiteral("W"));
        QCOMPARE(fr.edtJahrgang->text(), QStringLiteral("2010"));
        QCOMPARE(fr.cbbKlasse->currentData().toInt(), damen);
        QVERIFY(fr.cbbNation->currentText().startsWith(QStringLiteral("OBB")));
        QCOMPARE(fr.edtPunkte[0]->text().trimmed(), QStringLiteral("12,34"));
        QCOMPARE(fr.edtStartnr->text(), QStringLiteral("7"));
        // The association owns these fields now.
        QVERIFY(!fr.edtNachname->isEnabled());
        QVERIFY(!fr.edtJahrgang->isEnabled());
        QVERIFY(!fr.edtVerein->isEnabled());
        QVERIFY(!fr.edtPunkte[0]->isEnabled());

        fr.btnSaveClick();
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(
            f.rows(QStringLiteral("SELECT zugewiesen, nachname, verein, nation, jahrgang, klasse, startnrdh, pktedh, "
                                  "pktesl, pkteks FROM tblTeilnehmer WHERE id=2")),
            QStringList{QStringLiteral("1|MÜLLER|SC Oberdorf|OBB|2010|%1|7|12.34|12.34|12.34").arg(damen)});
    }

    // A club race with the local list: its own caption, a double click takes the person with
    // the address over, and the club stays editable.
    void lokaleListeDoppelklick()
    {
        TTeilnehmerFixture f(8);
        Stm(QStringLiteral(
                "INSERT INTO tblVerein (code, nachname, vorname, geschlecht, jahrgang, verein, nvg, strasse, "
                "plz, ort) VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {"V1", "HUBER", "Franz", "M", 1970, "SC Dorf", "BAY", "Hauptstr. 1", "83000", "Dorf"});
        Stm(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname) VALUES ('V2', 'ZANDER', 'Ida')"));

        TFrameTeilnehmer fr(f.context());
        QCOMPARE(fr.tabsListen->tabText(fr.tabsListen->indexOf(fr.pgNamensliste)),
                 QStringLiteral("Lokale &Namensliste"));
        fr.resize(1000, 600);
        fr.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fr));
        fr.btnNeueingabeClick();
        fr.Timer1Timer();
        auto *namen = static_cast<TNamenslisteView *>(fr.lvNamen);
        QCOMPARE(namen->model()->rowCount(), 2);

        const QRect r = namen->visualRect(namen->model()->index(0, 0));
        QTest::mouseClick(namen->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(namen->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QVERIFY(fr.FZugewiesen);
        QCOMPARE(fr.edtNachname->text(), QStringLiteral("HUBER"));
        QCOMPARE(fr.edtVerein->text(), QStringLiteral("SC Dorf"));
        QCOMPARE(fr.edtStrasse->text(), QStringLiteral("Hauptstr. 1"));
        QCOMPARE(fr.edtOrt->text(), QStringLiteral("Dorf"));
        QVERIFY(fr.edtVerein->isEnabled());
        QVERIFY(!fr.edtNachname->isEnabled());
        // The list follows the person shown.
        fr.Timer1Timer();
        QCOMPARE(namen->model()->rowCount(), 1);
    }

    // Which list a club race opens follows the settings the frame was handed.
    void listeNachDenEinstellungenDesKontexts()
    {
        TTeilnehmerFixture f(8);
        const auto caption = [](TFrameTeilnehmer &fr) {
            return fr.tabsListen->tabText(fr.tabsListen->indexOf(fr.pgNamensliste));
        };
        TSettings alternativ = Settings;
        alternativ.DisplayAlternativeList = true;
        TFrameContext c = f.context();
        c.settings = &alternativ;
        TFrameTeilnehmer mitAlternativer(c);
        const QString erwartet = caption(mitAlternativer);

        Settings.DisplayAlternativeList = true;
        TFrameTeilnehmer global(f.context());
        QCOMPARE(erwartet, caption(global));
        QVERIFY(erwartet != QStringLiteral("Lokale &Namensliste"));
    }

    // Opened again with the main window's cache, the frame takes the list kept, and after a change
    // of the local name list it shows the change.
    void wiederOeffnenMitCache()
    {
        TTeilnehmerFixture f(8);
        Stm(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname) VALUES ('V1', 'HUBER', 'Franz')"));
        TNamenslisteCache cache;
        std::shared_ptr<const TNamenslisteDaten> erste;
        {
            TFrameTeilnehmer fr(f.context(), &cache);
            erste = static_cast<TNamenslisteView *>(fr.lvNamen)->Modell()->Liste().Daten();
            QVERIFY(erste);
        }
        {
            TFrameTeilnehmer fr(f.context(), &cache);
            QCOMPARE(static_cast<TNamenslisteView *>(fr.lvNamen)->Modell()->Liste().Daten(), erste);
        }
        Stm(QStringLiteral("UPDATE tblVerein SET nachname='HUBERT'"));
        TFrameTeilnehmer fr(f.context(), &cache);
        fr.btnNeueingabeClick();
        fr.Timer1Timer();
        QCOMPARE(fr.lvNamen->model()->index(0, 0).data().toString(), QStringLiteral("HUBERT, Franz"));
    }

    // The frame opens even when its list cannot be read; the error is logged and shown.
    void listeNichtLesbar()
    {
        TTeilnehmerFixture f(8);
        Stm(QStringLiteral("DROP TABLE tblVerein"));
        TFrameTeilnehmer fr(f.context());
        QCOMPARE(f.answers.messages.size(), 1);
        QVERIFY(f.answers.texts().at(0).startsWith(QStringLiteral("DB-Fehler [LoadPointlist]: ")));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Teilnehmer.LoadPointlist): ")));
        fr.Timer1Timer();
        QCOMPARE(fr.lvNamen->model()->rowCount(), 0);
        fr.edtNachname->setFocus();
        Enter(fr);
        QVERIFY(!fr.FZugewiesen);
    }
};

QTEST_MAIN(TestNamenslisteFrame)
#include "tst_namenslisteframe.moc"
