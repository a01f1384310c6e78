/*
 * Gives each test its own copies of the template databases, opens them through TDM1 and points the
 * globals AppLog, DM1 and Bewerb at objects the fixture owns. The templates are built on first use
 * and stay as they are, since tests write to the copies only. Participants, classes and teams are
 * inserted with plain SQL, and results are read back through scalar, rows and logText.
 */
#pragma once
// A competition file of a chosen type with a few participants, the data module on it, a master
// database, a log and a scripted answerer: what the participant tests stand on.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ui/FrameHost.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <map>
#include <memory>

// Templates are made once per test program: the upgrade chain takes a moment.
inline QString TeilnehmerTemplate(int typ)
{
    // Static, so the folder and the paths handed out stay valid until the program ends.
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    // Keyed by file name, not by type: types that share a template name share one file.
    const QString name = TemplateFileName(typ);
    auto it = made.find(name);
    if (it == made.end()) {
        const QString path = QDir(dir.path()).filePath(name);
        CreateBwbTemplate(path, TemplateTyp(name));
        it = made.emplace(name, path).first;
    }
    return it->second;
}

// The file itself marks that the work is done, so later calls only return the path.
inline QString TeilnehmerStammdat()
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("STAMMDAT.db"));
    if (!QFile::exists(path))
        CreateStammdatIfMissing(path);
    return path;
}

// Only one may be alive at a time: a second one takes over the globals, and whichever goes first
// sets them to null for both.
class TTeilnehmerFixture {
public:
    // A competition of `typ` with every field switched on, no class or team ranking, points where
    // the type has them, and disciplines 0 to 3 active.
    explicit TTeilnehmerFixture(int typ, bool nennliste = false)
    {
        const QString stammdat = dir.file(QStringLiteral("STAMMDAT.db"));
        QFile::copy(TeilnehmerStammdat(), stammdat);
        // QFile::copy carries the permissions of the source along; the copy must be writable
        // whatever the template allows.
        QFile::setPermissions(stammdat, QFile::ReadOwner | QFile::WriteOwner);
        datei = dir.file(QStringLiteral("bewerb.db"));
        QFile::copy(TeilnehmerTemplate(typ), datei);
        QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
        log = std::make_unique<TLogFile>(dir.file(QStringLiteral("LOGS/LOG01.txt")));
        AppLog = log.get();
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        DM1->SetStammdatFile(stammdat);
        DM1->OpenBewerb(datei);
        bewerb = std::make_unique<TBewerb>(nennliste, quint8(typ));
        bewerb->nation = QStringLiteral("GER");
        bewerb->code_aktiv = bewerb->verein_aktiv = bewerb->nation_aktiv = bewerb->jahrgang_aktiv = true;
        bewerb->klassenwertung = bewerb->mannschaftswertung = bewerb->supercombi = false;
        bewerb->punktewertung = typ != 3 && typ != 5 && typ != 7 && typ != 11;
        for (int d = 0; d < DisziplinCount; ++d)
            bewerb->disziplin[size_t(d)].aktiv = d <= 3;
        Bewerb = bewerb.get();
        // The destructor does not reset these two, so setting them here keeps a value from an
        // earlier test out of this one.
        CurrentDiscipline = 0;
        LanguageId = 1031;
    }

    // A frame on the competition, hosted by nobody.
    TFrameContext context() const
    {
        TFrameContext c;
        // Plain pointers into the fixture, so the context must not be used after the fixture is
        // gone.
        c.bewerb = c.open = bewerb.get();
        c.dm = dm.get();
        c.discipline = CurrentDiscipline;
        c.settings = &Settings;
        return c;
    }

    ~TTeilnehmerFixture()
    {
        // Reverse order of construction, and each global is cleared before its object goes, so
        // none is left pointing at a destroyed one.
        Bewerb = nullptr;
        bewerb.reset();
        DM1 = nullptr;
        dm.reset();
        AppLog = nullptr;
        log.reset();
    }

    // Goes through the global, not the member, so it follows DM1 if a test points that elsewhere.
    QSqlDatabase db() const { return DM1->cxnBewerb(); }

    void exec(const QString &sql, const QVariantList &binds = {}) const { DbExec(db(), sql, binds); }
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) const { return DbScalar(db(), sql, binds); }

    // A stored participant taking part in disciplines 0 to 3 (start number in discipline 0).
    int add(int id, const QString &nachname, const QString &vorname, const QVariant &startnr = QVariant(),
            const QString &code = QString(), const QString &verein = QString()) const
    {
        // The caller chooses the id, so it must be unused. The start number is bound last,
        // matching startnrdh in the column list.
        exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, code, verein, startnrdh, "
                            "dhaktiv, sgaktiv, gsaktiv, slaktiv) VALUES (?,?,?,?,?,?,1,1,1,1)"),
             {id, nachname, vorname, StrToVarNull(code), StrToVarNull(verein), startnr});
        return id;
    }

    int addKlasse(const QString &name, const QVariant &geschlecht = QVariant(), const QVariant &bis = QVariant(),
                  double sortpos = 0, const QVariant &gruppe = QVariant()) const
    {
        exec(QStringLiteral(
                 "INSERT INTO tblKlasse (klname, geschlecht, bis_jahrgang, sortpos, gruppe) VALUES (?,?,?,?,?)"),
             {name, geschlecht, bis, sortpos, gruppe});
        // The database assigns the id. The highest one is the new row as long as ids grow and
        // nobody else inserts in between; addTeam relies on the same.
        return scalar(QStringLiteral("SELECT MAX(id) FROM tblKlasse")).toInt();
    }

    int addTeam(const QString &name, double sortpos = 0) const
    {
        exec(QStringLiteral("INSERT INTO tblMannschaft (mname, sortpos) VALUES (?,?)"), {name, sortpos});
        return scalar(QStringLiteral("SELECT MAX(id) FROM tblMannschaft")).toInt();
    }

    // Rows of a query, cells joined by "|", NULL as "NULL".
    QStringList rows(const QString &sql, const QVariantList &binds = {}) const
    {
        QStringList out;
        QSqlQuery q = DbExec(db(), sql, binds);
        while (q.next()) {
            QStringList cells;
            // Cells 7, NULL and Ski give "7|NULL|Ski". An empty text gives an empty cell, but a
            // stored text "NULL" looks the same as a real NULL.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QString logText() const
    {
        // Read afresh on each call, from the path the constructor gave the log. A file that cannot
        // be opened reads as empty text.
        QFile f(dir.file(QStringLiteral("LOGS/LOG01.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Declared first and so destroyed last: it outlives the log, the data module and the
    // competition, whose files lie in it.
    TempProgramDir dir;
    ScriptedAnswerer answers;
    std::unique_ptr<TLogFile> log;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    QString datei;
};
