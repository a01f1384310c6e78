// Two PCs on one competition file: the participant frame's save and the competition record's save
// keep what the other PC stored meanwhile, and a field both changed is asked with both values.
// The other PC is a connection of its own (the frame's change notices do not see it) or a program
// of its own.
#include "registration/TeilnehmerDaten.h"
#include "registration/TeilnehmerFrame.h"

#include "TeilnehmerFixture.h"
#include "core/BefehlsKontext.h"
#include "core/ui/FrameHost.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

namespace {

const QString kFrage = QStringLiteral("wurde inzwischen auf einem anderen Rechner geändert");

// The other PC as a program of its own; its output, "ok" when it stored everything.
QString ZweiterRechner(const TTeilnehmerFixture &f, const QStringList &befehle)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZWEITER_RECHNER), QStringList{f.datei} + befehle);
    if (!p.waitForFinished(120000))
        return QStringLiteral("still running");
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return out + QStringLiteral(" exit %1: ").arg(p.exitCode()) + QString::fromLocal8Bit(p.readAllStandardError());
    return out;
}

// A class race with classes and teams, participant 2 shown in the frame.
struct TZweiPC {
    // With the record of PC 1 loaded from the file first, as opening the competition does.
    explicit TZweiPC(bool mitBewerb = false) : f(8)
    {
        f.bewerb->klassenwertung = true;
        f.bewerb->mannschaftswertung = true;
        jugend = f.addKlasse(QStringLiteral("Jugend"));
        herren = f.addKlasse(QStringLiteral("Herren"));
        damen = f.addKlasse(QStringLiteral("Damen"));
        f.add(1, QStringLiteral("ERSTER"), QStringLiteral("Anna"), 1, QString(), QStringLiteral("SC Alt"));
        f.add(2, QStringLiteral("MAIER"), QStringLiteral("Hans"), 2, QString(), QStringLiteral("SC Alt"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse=?, jahrgang=1990, sex='M'"), {jugend});
        if (mitBewerb)
            bewerb = TBewerb::CreateFromFile(f.datei, kontext());
        fr = std::make_unique<TFrameTeilnehmer>(f.context());
        fr->SelectRow(1, true);
    }

    QStringList row() const
    {
        return f.rows(QStringLiteral("SELECT t.verein, k.klname, t.ort, t.startnrdh FROM tblTeilnehmer t "
                                     "LEFT JOIN tblKlasse k ON k.id = t.klasse WHERE t.id=2"));
    }

    // As the user picks it.
    void chooseKlasse(int id) const
    {
        const int i = fr->cbbKlasse->findData(id);
        fr->cbbKlasse->setCurrentIndex(i);
        emit fr->cbbKlasse->activated(i);
    }

    TBefehlsKontext kontext() const { return {nullptr, f.dm.get()}; }

    TTeilnehmerFixture f;
    std::unique_ptr<TBewerb> bewerb;
    int jugend = 0;
    int herren = 0;
    int damen = 0;
    std::unique_ptr<TFrameTeilnehmer> fr;
};

} // namespace

class TestZweiRechner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // PC 2 stores participant 2 while PC 1 has him open in the frame; PC 1 then saves its edit.
    void frameSaveAgainstTheOtherPC_data()
    {
        QTest::addColumn<QString>("zwei");     // PC 2's change: SQL on participant 2
        QTest::addColumn<QString>("eins");     // PC 1's edit: "verein <text>", "klasse <name>"
        QTest::addColumn<int>("antwort");      // to the question
        QTest::addColumn<QString>("frage");    // a line of it; empty: none
        QTest::addColumn<QString>("expected"); // club|class|place|start number
        QTest::newRow("other fields: both stored")
            << "UPDATE tblTeilnehmer SET klasse=(SELECT id FROM tblKlasse WHERE klname='Damen'), ort='Lech', "
               "startnrdh=7 WHERE id=2"
            << "verein SC Eins" << int(UserDialogs::Yes) << ""
            << "SC Eins|Damen|Lech|7";
        QTest::newRow("same club, Ja: this PC's") << "UPDATE tblTeilnehmer SET verein='SC Zwei', ort='Lech' WHERE id=2"
                                                  << "verein SC Eins" << int(UserDialogs::Yes)
                                                  << "Verein: hier \"SC Eins\", auf dem anderen Rechner \"SC Zwei\""
                                                  << "SC Eins|Jugend|Lech|2";
        QTest::newRow("same club, Nein: the other's")
            << "UPDATE tblTeilnehmer SET verein='SC Zwei', ort='Lech' WHERE id=2"
            << "verein SC Eins" << int(UserDialogs::No)
            << "Verein: hier \"SC Eins\", auf dem anderen Rechner \"SC Zwei\""
            << "SC Zwei|Jugend|Lech|2";
        QTest::newRow("both to the same club: nothing to ask") << "UPDATE tblTeilnehmer SET verein='SC Eins' WHERE id=2"
                                                               << "verein SC Eins" << int(UserDialogs::Yes) << ""
                                                               << "SC Eins|Jugend|NULL|2";
        QTest::newRow("same class, asked by name")
            << "UPDATE tblTeilnehmer SET klasse=(SELECT id FROM tblKlasse WHERE klname='Damen') WHERE id=2"
            << "klasse Herren" << int(UserDialogs::Yes) << "Klasse: hier \"Herren\", auf dem anderen Rechner \"Damen\""
            << "SC Alt|Herren|NULL|2";
        QTest::newRow("same club emptied here, Nein")
            << "UPDATE tblTeilnehmer SET verein='SC Zwei' WHERE id=2"
            << "verein " << int(UserDialogs::No) << "Verein: hier (leer), auf dem anderen Rechner \"SC Zwei\""
            << "SC Zwei|Jugend|NULL|2";
    }
    void frameSaveAgainstTheOtherPC()
    {
        QFETCH(QString, zwei);
        QFETCH(QString, eins);
        QFETCH(int, antwort);
        QFETCH(QString, frage);
        QFETCH(QString, expected);
        TZweiPC t;
        QCOMPARE(t.fr->FRec.id, 2);
        {
            TScopedDatabase pc2(t.f.datei, false);
            DbExec(pc2.db(), zwei);
        }
        const QString wert = eins.section(QLatin1Char(' '), 1);
        if (eins.startsWith(QLatin1String("verein")))
            t.fr->edtVerein->setText(wert);
        else
            t.chooseKlasse(wert == QLatin1String("Herren") ? t.herren : t.damen);
        QVERIFY(t.fr->FModified);
        t.f.answers.messageAnswers = {antwort};
        t.fr->btnSaveClick();
        const QStringList texts = t.f.answers.texts();
        if (frage.isEmpty()) {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'\n')));
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts.first().startsWith(QStringLiteral("Teilnehmer MAIER Hans ") + kFrage),
                     qPrintable(texts.first()));
            QVERIFY2(texts.first().contains(frage), qPrintable(texts.first()));
            // Only the field both changed is in it.
            QCOMPARE(texts.first().count(QStringLiteral("auf dem anderen Rechner")), 1);
        }
        QCOMPARE(t.row(), QStringList{expected});
        QCOMPARE(t.f.rows(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")), QStringList{QStringLiteral("2")});
        // The entry shows the row as stored, and a second save has nothing of the other PC's to undo.
        QVERIFY(!t.fr->FModified);
        QCOMPARE(t.fr->edtVerein->text(), expected.section(u'|', 0, 0));
        QCOMPARE(t.fr->FRec.klasse, t.f.scalar(QStringLiteral("SELECT klasse FROM tblTeilnehmer WHERE id=2")).toInt());
    }

    // A participant PC 2 deleted is not brought back by PC 1's save: it says so, and the entry
    // stays as typed.
    void deletedOnTheOtherPC()
    {
        TZweiPC t;
        {
            TScopedDatabase pc2(t.f.datei, false);
            DbExec(pc2.db(), QStringLiteral("DELETE FROM tblTeilnehmer WHERE id=2"));
        }
        t.fr->edtVerein->setText(QStringLiteral("SC Eins"));
        t.fr->btnSaveClick();
        QCOMPARE(t.f.answers.texts().size(), 1);
        QVERIFY2(t.f.answers.texts().first().contains(QStringLiteral("ID-Nr 2 existiert nicht mehr")),
                 qPrintable(t.f.answers.texts().first()));
        QCOMPARE(t.f.rows(QStringLiteral("SELECT id FROM tblTeilnehmer")), QStringList{QStringLiteral("1")});
        QVERIFY(t.fr->FModified);
        QCOMPARE(t.fr->edtVerein->text(), QStringLiteral("SC Eins"));
    }

    // PC 2 stores again while PC 1's question stands: no transaction is open meanwhile, and the
    // save settles anew against the row as it is then, asking again.
    void changedAgainWhileAsked()
    {
        TZweiPC t;
        TScopedDatabase pc2(t.f.datei, false);
        DbExec(pc2.db(), QStringLiteral("UPDATE tblTeilnehmer SET verein='SC Zwei' WHERE id=2"));
        t.fr->edtVerein->setText(QStringLiteral("SC Eins"));
        int boxes = 0;
        bool transactionOpen = false;
        t.f.answers.whileOpen = [&](const UserDialogs::MessageRequest &) {
            transactionOpen = transactionOpen || DbInTransaction(t.f.db());
            if (++boxes == 1)
                DbExec(pc2.db(), QStringLiteral("UPDATE tblTeilnehmer SET verein='SC Drei', ort='Lech' WHERE id=2"));
        };
        t.f.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::Yes};
        t.fr->btnSaveClick();
        QVERIFY(!transactionOpen);
        QCOMPARE(boxes, 2);
        QVERIFY(t.f.answers.texts().last().contains(QStringLiteral("\"SC Drei\"")));
        QCOMPARE(t.row(), QStringList{QStringLiteral("SC Eins|Jugend|Lech|2")});
    }

    // The other PC as a program of its own: it changes the class of the participant PC 1 has open
    // and an item of the list header; PC 1 changes the club and the place. All four stay, in the
    // file and in PC 1's record; the place changed on both is asked.
    void twoProgramsOnOneFile()
    {
        TZweiPC t(true);
        const TBefehlsKontext c = t.kontext();
        TBewerb *bewerb = t.bewerb.get();
        QCOMPARE(ZweiterRechner(t.f,
                                {QStringLiteral("klasse"), QStringLiteral("2"), QStringLiteral("Herren"),
                                 QStringLiteral("listenkopf"), QStringLiteral("0"), QStringLiteral("5"),
                                 QStringLiteral("R.Richter")}),
                 QStringLiteral("ok"));

        t.fr->edtVerein->setText(QStringLiteral("SC Eins"));
        t.fr->btnSaveClick();
        QVERIFY2(t.f.answers.texts().isEmpty(), qPrintable(t.f.answers.texts().join(u'\n')));
        QCOMPARE(t.row(), QStringList{QStringLiteral("SC Eins|Herren|NULL|2")});
        QCOMPARE(t.fr->FRec.klasse, t.herren);

        bewerb->ort = QStringLiteral("Ischgl");
        bewerb->WriteData(c);
        QVERIFY(t.f.answers.texts().isEmpty());
        QCOMPARE(t.f.rows(QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=0 AND id=5")),
                 QStringList{QStringLiteral("R.Richter")});
        QCOMPARE(t.f.rows(QStringLiteral("SELECT ort FROM tblBewerb")), QStringList{QStringLiteral("Ischgl")});
        QCOMPARE(bewerb->disziplin[0].listenkopf[5], QStringLiteral("R.Richter"));

        // Both change the place: asked with both values; "Nein" keeps the other program's.
        QCOMPARE(ZweiterRechner(t.f, {QStringLiteral("ort"), QStringLiteral("Lech")}), QStringLiteral("ok"));
        bewerb->ort = QStringLiteral("Sölden");
        t.f.answers.messageAnswers = {UserDialogs::No};
        bewerb->WriteData(c);
        QCOMPARE(t.f.answers.texts().size(), 1);
        QVERIFY2(t.f.answers.texts().first().contains(
                     QStringLiteral("Austragungsort: hier \"Sölden\", auf dem anderen Rechner \"Lech\"")),
                 qPrintable(t.f.answers.texts().first()));
        QCOMPARE(t.f.rows(QStringLiteral("SELECT ort FROM tblBewerb")), QStringList{QStringLiteral("Lech")});
        QCOMPARE(bewerb->ort, QStringLiteral("Lech"));
    }

    // Both PCs at once: the other program sets the class of every participant, one save each,
    // while this one stores a club for each from the rows it loaded before. Every row ends with
    // both; nothing is asked, lost or put back.
    void bothPCsSavingAtOnce()
    {
        TTeilnehmerFixture f(8);
        const int jugend = f.addKlasse(QStringLiteral("Jugend"));
        f.addKlasse(QStringLiteral("Herren"));
        constexpr int kAnzahl = 150;
        for (int id = 1; id <= kAnzahl; ++id)
            f.add(id, QStringLiteral("FAHRER%1").arg(id), QStringLiteral("Max"), id);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse=?"), {jugend});
        std::vector<TTeilnehmerStand> loaded(kAnzahl);
        for (int id = 1; id <= kAnzahl; ++id)
            QVERIFY(LadeTeilnehmer(f.db(), id, 0, loaded[size_t(id - 1)].daten, &loaded[size_t(id - 1)].zugewiesen));

        QProcess other;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        other.setProcessEnvironment(env);
        other.start(QStringLiteral(ZWEITER_RECHNER),
                    {f.datei, QStringLiteral("klassen"), QStringLiteral("1"), QString::number(kAnzahl),
                     QStringLiteral("Herren")});
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] { return (out += other.readAllStandardOutput()).contains("started"); }, 60000));
        for (int id = 1; id <= kAnzahl; ++id) {
            TTeilnehmerStand edited = loaded[size_t(id - 1)];
            edited.daten.verein = QStringLiteral("SC %1").arg(id);
            TTeilnehmerStand stored;
            QVERIFY(SpeichereGeaendertenTeilnehmer(f.db(), loaded[size_t(id - 1)], edited, true, 0, stored));
            QCOMPARE(stored.daten.verein, edited.daten.verein);
        }
        QVERIFY(other.waitForFinished(120000));
        out += other.readAllStandardOutput();
        QCOMPARE(other.exitCode(), 0);
        QVERIFY(out.contains("ok"));
        QVERIFY2(f.answers.messages.isEmpty(), qPrintable(f.answers.texts().join(u'\n')));
        QStringList expected;
        for (int id = 1; id <= kAnzahl; ++id)
            expected << QStringLiteral("%1|SC %1|Herren|%1").arg(id);
        QCOMPARE(f.rows(QStringLiteral("SELECT t.id, t.verein, k.klname, t.startnrdh FROM tblTeilnehmer t JOIN "
                                       "tblKlasse k ON k.id = t.klasse ORDER BY t.id")),
                 expected);
    }

    // A new participant on each PC in turn: each gets an id of his own.
    void newParticipantsOnBothPCs()
    {
        TTeilnehmerFixture f(8);
        TTeilnehmerDaten rec = NeuerTeilnehmer(*f.bewerb);
        rec.nachname = QStringLiteral("NEU");
        rec.vorname = QStringLiteral("Eins");
        QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), rec, false, false, 0), 1);
        {
            TScopedDatabase pc2(f.datei, false);
            rec.vorname = QStringLiteral("Zwei");
            QCOMPARE(SpeichereNeuenTeilnehmer(pc2.db(), rec, false, false, 0), 2);
        }
        rec.vorname = QStringLiteral("Drei");
        QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), rec, false, false, 0), 3);
        QCOMPARE(f.rows(QStringLiteral("SELECT id || vorname FROM tblTeilnehmer ORDER BY id")),
                 (QStringList{QStringLiteral("1Eins"), QStringLiteral("2Zwei"), QStringLiteral("3Drei")}));
    }
};

QTEST_MAIN(TestZweiRechner)
#include "tst_teilnehmerzweirechner.moc"
