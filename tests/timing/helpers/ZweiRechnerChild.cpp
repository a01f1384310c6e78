// The other PC of the two-PC tests: a program of its own on the same competition file.
// Arguments: a role, the competition file, the log file, and the role's own.
//   eintragen <anzahl>   enters participants "SPÄT<i>" (start number 500 + i in discipline 0) at
//                        the pace of an office, a save every 100 to 300 ms, and after every third
//                        the club of participant i/3 is corrected as by a call; prints
//                        "neu <id> <i>" and "korr <id>" for each save, "fertig" at the end
//   offen <anzahl>       begins a change, writes <anzahl> participants from id 9001 and a run of
//                        participant 1, prints "offen" and waits uncommitted until it is killed
//   halten <ms>          begins a change, writes participant 9001, prints "offen", holds the
//                        change for <ms> and commits it
// Every box and notice it would have shown is printed as "box: <text>" before "fertig".
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "registration/TeilnehmerDaten.h"
#include "timing/TimingStore.h"

#include "TestSupport.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

TTeilnehmerDaten Nachmeldung(int i)
{
    TTeilnehmerDaten rec;
    rec.startnr = 500 + i;
    rec.nachname = QStringLiteral("SPÄT%1").arg(i);
    rec.vorname = QStringLiteral("Eva");
    rec.verein = QStringLiteral("SC Nord");
    rec.nation = QStringLiteral("GER");
    rec.jahrgang = 2010;
    for (int d = 0; d <= 3; ++d)
        rec.aktiv[size_t(d)] = true;
    return rec;
}

int Eintragen(const QSqlDatabase &db, int anzahl)
{
    for (int i = 1; i <= anzahl; ++i) {
        QThread::msleep(100 + (i * 53) % 201);
        const int id = SpeichereNeuenTeilnehmer(db, Nachmeldung(i), false, true, 0);
        Say(id > 0 ? QStringLiteral("neu %1 %2").arg(id).arg(i) : QStringLiteral("nicht gespeichert %1").arg(i));
        if (i % 3 != 0)
            continue;
        TTeilnehmerDaten rec;
        bool zugewiesen = false;
        const int alt = i / 3;
        try {
            if (!LadeTeilnehmer(db, alt, 0, rec, &zugewiesen)) {
                Say(QStringLiteral("fehlt %1").arg(alt));
                continue;
            }
        } catch (const std::exception &e) {
            Say(QStringLiteral("box: ") + QString::fromUtf8(e.what()));
            continue;
        }
        const TTeilnehmerStand geladen{rec, zugewiesen};
        TTeilnehmerStand bearbeitet = geladen;
        bearbeitet.daten.verein = QStringLiteral("Telefon %1").arg(alt);
        TTeilnehmerStand gespeichert;
        if (SpeichereGeaendertenTeilnehmer(db, geladen, bearbeitet, true, 0, gespeichert))
            Say(QStringLiteral("korr %1").arg(alt));
    }
    return 0;
}

int Offen(const QSqlDatabase &db, int anzahl)
{
    // A small page cache: the change spills into the file itself before its commit, so that a
    // kill leaves a journal the file has to be rolled back from.
    DbExec(db, QStringLiteral("PRAGMA cache_size=10"));
    auto *tx = new TDbTransaction(db); // never committed, never rolled back
    for (int i = 0; i < anzahl; ++i)
        DbExec(db, QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname) VALUES (?,?,?)"),
               {9001 + i, QStringLiteral("OFFEN%1 ").arg(i) + QString(200, u'x'), QStringLiteral("Eva")});
    TimingStoreRow(db, 1, 0, 1, {36000.0 / 86400, 0, 0, 36099.0 / 86400}, 4);
    Q_UNUSED(tx);
    Say(QStringLiteral("offen"));
    return QCoreApplication::exec();
}

int Halten(const QSqlDatabase &db, int ms)
{
    TDbTransaction tx(db);
    DbExec(db, QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname) VALUES (9001, 'GEHALTEN')"));
    Say(QStringLiteral("offen"));
    QThread::msleep(ulong(ms));
    tx.Commit();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    ScriptedAnswerer answers; // no box may wait for a click
    TLogFile log(QString::fromLocal8Bit(argv[3]));
    AppLog = &log;
    TDM1 dm;
    DM1 = &dm;
    dm.OpenBewerb(QString::fromLocal8Bit(argv[2]));
    TBewerb bewerb(false, 2);
    Bewerb = &bewerb;
    const QByteArray rolle = argv[1];
    const int anzahl = QByteArray(argv[4]).toInt();
    int rc = 2;
    if (rolle == "eintragen")
        rc = Eintragen(dm.cxnBewerb(), anzahl);
    else if (rolle == "offen")
        rc = Offen(dm.cxnBewerb(), anzahl);
    else if (rolle == "halten")
        rc = Halten(dm.cxnBewerb(), anzahl);
    for (const QString &t : answers.texts())
        Say(QStringLiteral("box: ") + QString(t).replace(u'\n', u' '));
    for (const QString &t : answers.noticeTexts())
        Say(QStringLiteral("box: ") + QString(t).replace(u'\n', u' '));
    Say(QStringLiteral("fertig"));
    return rc;
}
