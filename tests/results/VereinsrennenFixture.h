/*
 * Builds a competition database in a temporary program directory together with the matching
 * TBewerb, and points the program's globals at both. The constructor does all the work: it creates
 * and opens the file, stores the competition's settings, then inserts teams, runners and times.
 * Tests pass Kontext() to the code under test and read the stored points back with Rennpunkte().
 * Because DM1, Bewerb and Settings are shared globals, two instances must not be alive at once.
 */
#pragma once
// A club race on file: eight teams of four (a ninth of two), four runners without a team, a giant
// slalom of one run and a slalom of two. Runner 3 is disqualified in the giant slalom, runner 10
// does not start the second slalom run. Every runner holds official race points that no team or
// combination pass may overwrite.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/report/ReportEngine.h"

#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QMap>
#include <QSqlQuery>

#include <memory>

class TVereinsrennen {
public:
    static constexpr int Teams = 8;
    static constexpr int ProTeam = 4;
    static constexpr int Laeufer = Teams * ProTeam + 2 + 4; // ids 1..38
    // Written to the points column of both disciplines, so any other value read back shows an
    // overwrite.
    static constexpr double OffizielleRennpunkte = 12.34;

    // Seconds of runner `id` in run `lauf` of discipline `d`: distinct, with a tie of runners 5
    // and 6 in the giant slalom.
    static double Zeit(int id, int d, int lauf)
    {
        if (d == DzRiesenslalom && id == 6)
            return Zeit(5, d, lauf);
        // Runner 5 in giant slalom run 1: 35 % 23 = 12, so 45 + 4.44 + 0.05 + 0 + 1 = 50.49. The
        // remainder repeats every 23 ids; the id * 0.01 term keeps such runners apart.
        return 45.0 + (id * 7 % 23) * 0.37 + id * 0.01 + (d == DzSlalom ? 3.0 : 0.0) + lauf;
    }

    explicit TVereinsrennen(int typ = BaVereinsBewerb)
    {
        VersionInfo.ProductName = QStringLiteral("Torvana");
        QDir().mkpath(prog.file(QStringLiteral("DATA")));
        const QString file = prog.file(QStringLiteral("DATA/Vereinsrennen.db"));
        CreateBwbTemplate(file, typ);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(typ));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.bname = QStringLiteral("Vereinsmeisterschaft");
        b.neu = false;
        b.ort = QStringLiteral("Musterdorf");
        b.nation = QStringLiteral("AUT");
        b.verein_aktiv = b.jahrgang_aktiv = b.mannschaftswertung = true;
        b.punktewertung = true;
        // Drives both the discipline settings and the time rows below, so the run counts agree.
        const struct {
            int d;
            int laeufe;
            const char *name;
            const char *nummer;
        } disziplinen[] = {{DzRiesenslalom, 1, "Riesentorlauf", "1234"}, {DzSlalom, 2, "Torlauf", "1235"}};
        for (const auto &x : disziplinen) {
            TDisziplin &d = b.disziplin[size_t(x.d)];
            d.aktiv = true;
            d.durchgaenge = quint8(x.laeufe);
            d.bewerbsbezeichnung = QStringLiteral("Vereinsmeisterschaft ") + QLatin1String(x.name);
            d.bewerbsnummer = QLatin1String(x.nummer);
            d.SetListenkopfItem(LkDisziplinName, QLatin1String(x.name));
        }
        Bewerb = bewerb.get();
        CurrentDiscipline = DzRiesenslalom;
        // CurrentBefehlsKontext() takes no arguments, hence the globals are set before this call.
        b.WriteData(CurrentBefehlsKontext());

        const QSqlDatabase db = dm->cxnBewerb();
        // One transaction covers 9 teams, 38 runners and 114 times.
        TDbTransaction tx(db);
        for (int t = 1; t <= Teams + 1; ++t)
            DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname, sortpos) VALUES (?, ?, ?)"),
                   {t, QStringLiteral("SC Team %1").arg(QChar(u'A' + t - 1)), t});
        for (int id = 1; id <= Laeufer; ++id) {
            // Integer division fills the teams in id order: ids 1 to 4 give 1, id 5 gives 2, id 32
            // gives 8. Ids 33 and 34 form team 9, and 35 to 38 get NULL.
            const QVariant team = id <= Teams * ProTeam ? QVariant((id - 1) / ProTeam + 1)
                : id <= Teams * ProTeam + 2             ? QVariant(Teams + 1)
                                                        : QVariant();
            DbExec(
                db,
                QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, jahrgang, sex, mannschaft, "
                               "gsaktiv, startnrgs, rpktegs, slaktiv, startnrsl, rpktesl) "
                               "VALUES (?, ?, 'Max', 'SC Musterdorf', 2001, 'M', ?, 1, ?, ?, 1, ?, ?)"),
                {id, QStringLiteral("LÄUFER%1").arg(id), team, id, OffizielleRennpunkte, id, OffizielleRennpunkte});
            for (const auto &x : disziplinen)
                for (int lauf = 1; lauf <= x.laeufe; ++lauf) {
                    int code = 0;
                    if (x.d == DzRiesenslalom && id == 3)
                        code = 3;
                    if (x.d == DzSlalom && id == 10 && lauf == 2)
                        code = 1;
                    // Times are stored as fractions of a day; a run with a failure code gets NULL
                    // instead of a time.
                    DbExec(db,
                           QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {id, x.d, lauf, code, code == 0 ? QVariant(Zeit(id, x.d, lauf) / 86400.0) : QVariant()});
                }
        }
        tx.Commit();
        // Settings outlives the fixture, so values left by an earlier test are cleared here.
        Settings.FWertRKB = {};
        Settings.MaxPunkteRKB = {};
        ReportProjectFile = QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav"));
    }

    ~TVereinsrennen()
    {
        // A preview callback may hold references to a finished test's locals. Each global is then
        // cleared before its object is freed, and prog, being a member, goes only after this body.
        ReportSystem1().OverridePreview = nullptr;
        Bewerb = nullptr;
        bewerb.reset();
        DM1 = nullptr;
        dm.reset();
    }

    // Holds raw pointers, valid only as long as the fixture; d need not match CurrentDiscipline.
    TBefehlsKontext Kontext(int d) const { return {bewerb.get(), dm.get(), d, &Settings}; }

    QMap<int, double> Rennpunkte(int d) const
    {
        QMap<int, double> out;
        // A column name cannot be bound as a parameter, so it is put into the SQL text. NULL
        // points would read as 0.
        QSqlQuery q =
            DbExec(dm->cxnBewerb(), QStringLiteral("SELECT id, %1 FROM tblTeilnehmer").arg(RPunkteColumns[size_t(d)]));
        while (q.next())
            out.insert(q.value(0).toInt(), q.value(1).toDouble());
        return out;
    }

    TempProgramDir prog;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
};
