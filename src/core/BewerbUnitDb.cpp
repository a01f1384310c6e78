// TBewerb against its competition file: loading, storing, and making a new file from the
// template of its type.
#include "core/BewerbUnit.h"

#include "core/BefehlsKontext.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/Format.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

const QString kRefreshTag = QStringLiteral("TBewerb.RefreshData");
const QString kWriteTag = QStringLiteral("TBewerb.WriteData");

QString CanonicalPath(const QString &path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

bool SameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && CanonicalPath(a) == CanonicalPath(b);
}

TDM1 &Module(const TBefehlsKontext &c)
{
    if (!c.dm)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    return *c.dm;
}

// The shared connection is reused only when it is open on this very file; it used to be kept on
// whatever file it had open when no competition was current.
QSqlDatabase Connect(TBewerb &b, const TBefehlsKontext &c)
{
    if (b.datei.isEmpty())
        b.datei = b.DefaultFileName();
    b.verbindung = QStringLiteral("Data Source=") + b.datei;
    TDM1 &dm = Module(c);
    dm.SetBewerbFile(b.datei);
    return dm.cxnBewerb();
}

// A record other than the open competition failed on its own file: the rest of the program must
// go on working on the open competition's file, not on the one that failed.
void ReturnToOpenCompetition(const TBewerb &b, const TBefehlsKontext &c)
{
    if (!c.dm || !c.bewerb || c.bewerb == &b || c.bewerb->datei.isEmpty())
        return;
    if (!SameFile(c.bewerb->datei, c.dm->BewerbFile()))
        c.dm->SetBewerbFile(c.bewerb->datei);
}

void ReportError(const QString &tag, const QString &message)
{
    WaitCursor::resetAll();
    ReportDbError(tag, message, DbErrorStyle::ReportAndRethrow, tag);
}

// Prepared once, run for every row.
QSqlQuery Prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        const QSqlError e = q.lastError();
        const int code = e.nativeErrorCode().toInt() & 0xff;
        throw EDatabaseError(SqliteErrorText(code, e.databaseText().isEmpty() ? e.text() : e.databaseText()), code);
    }
    return q;
}

QVariant TextOrNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

QVariant DateOrNull(double d) { return d == 0 ? QVariant() : QVariant(d); }

} // namespace

bool IsKnownBewerbsart(int typ) { return IsFISArt(typ) || IsVerbandsart(typ) || IsVereinsart(typ); }

QString BewerbsartOrdner(int typ)
{
    if (IsFISArt(typ))
        return LoadStr(Msg::OrdnerFIS);
    if (IsVerbandsart(typ))
        return LoadStr(Msg::OrdnerRKB);
    if (IsVereinsart(typ))
        return LoadStr(Msg::OrdnerVerein);
    return QString();
}

QString TBewerb::DefaultFileName() const
{
    if (bname.isEmpty())
        return QString();
    const QString folder = BewerbsartOrdner(typ);
    // The name comes from the user: it must stay one file name inside the type's folder.
    const QString name = SafeFileName(bname);
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return QDir(QDir(Settings.DataDir).filePath(folder)).filePath(name + QStringLiteral(".db"));
}

std::unique_ptr<TBewerb> TBewerb::CreateFromFile(const QString &path, const TBefehlsKontext &c)
{
    std::unique_ptr<TBewerb> b(new TBewerb);
    try {
        UpdateBwbVer(path);
    } catch (...) {
        ReturnToOpenCompetition(*b, c);
        throw;
    }
    b->datei = path;
    b->bname = QFileInfo(path).completeBaseName();
    b->RefreshData(c);
    return b;
}

void TBewerb::RefreshData(const TBefehlsKontext &c)
{
    // Read into a copy: a file that breaks off half-way must not leave half a record.
    TBewerb r;
    r.disziplin = disziplin;
    try {
        const QSqlDatabase db = Connect(*this, c);
        {
            QSqlQuery q = DbExec(
                db,
                QStringLiteral("SELECT bname, nennliste, typ, punktewertung, ort, nation, saison, klassenwertung, "
                               "mannschaftswertung, zwischenzeiterfassung, jahrgang_aktiv, verein_aktiv, nation_aktiv, "
                               "code_aktiv, nenngeld, freien_lk_benutzen, supercombi FROM tblBewerb LIMIT 1"));
            if (!DbNext(q))
                throw EDatabaseError(LoadStrFmt(Msg::BewerbsdatensatzFehlt, {datei, QStringLiteral("tblBewerb")}));
            // A type the program does not know would be taken for some other type everywhere.
            const int storedTyp = VarToIntNull(q.value(2));
            if (!IsKnownBewerbsart(storedTyp))
                throw EDatabaseError(LoadStrFmt(Msg::UnbekannterBewerbstyp, {storedTyp, datei}));
            r.bname = VarToStrNull(q.value(0));
            r.nennliste = VarToBoolNull(q.value(1));
            r.typ = quint8(storedTyp);
            r.punktewertung = VarToBoolNull(q.value(3));
            r.ort = VarToStrNull(q.value(4));
            r.nation = VarToStrNull(q.value(5));
            r.saison = qint16(VarToIntNull(q.value(6)));
            r.klassenwertung = VarToBoolNull(q.value(7));
            r.mannschaftswertung = VarToBoolNull(q.value(8));
            r.zwischenzeiterfassung = VarToBoolNull(q.value(9));
            r.jahrgang_aktiv = VarToBoolNull(q.value(10));
            r.verein_aktiv = VarToBoolNull(q.value(11));
            r.nation_aktiv = VarToBoolNull(q.value(12));
            r.code_aktiv = VarToBoolNull(q.value(13));
            r.nenngeld = std::llround(VarToCurrNull(q.value(14)) * 10000.0);
            r.freien_lk_benutzen = VarToBoolNull(q.value(15));
            r.supercombi = VarToBoolNull(q.value(16));
        }
        {
            QSqlQuery q =
                DbExec(db,
                       QStringLiteral("SELECT dtyp, aktiv, durchgaenge, bewerbsnummer, bewerbsbezeichnung, finalisten, "
                                      "datum_startliste, datum_rangliste, freier_listenkopf FROM tblDisziplin"));
            while (DbNext(q)) {
                if (q.value(0).isNull())
                    continue;
                const int d = VarToIntNull(q.value(0));
                if (d < 0 || d >= DisziplinCount)
                    continue;
                TDisziplin &dz = r.disziplin[d];
                dz.aktiv = VarToBoolNull(q.value(1));
                dz.durchgaenge = quint8(VarToIntNull(q.value(2)));
                dz.bewerbsnummer = VarToStrNull(q.value(3));
                dz.bewerbsbezeichnung = VarToStrNull(q.value(4));
                dz.finalisten = qint16(VarToIntNull(q.value(5)));
                dz.datum_startliste = VarToFloatNull(q.value(6));
                dz.datum_rangliste = VarToFloatNull(q.value(7));
                dz.freier_listenkopf = VarToStrNull(q.value(8));
            }
        }
        {
            QSqlQuery q = DbExec(db, QStringLiteral("SELECT disziplin, id, value FROM tblListenkopf"));
            while (DbNext(q)) {
                if (q.value(0).isNull() || q.value(1).isNull())
                    continue;
                const int d = VarToIntNull(q.value(0));
                const int id = VarToIntNull(q.value(1));
                if (d < 0 || d >= DisziplinCount || id < 0 || id >= ListenkopfCount)
                    continue;
                r.disziplin[d].listenkopf[id] = VarToStrNull(q.value(2));
            }
        }
    } catch (const std::exception &e) {
        ReportError(kRefreshTag, MessageOf(e));
        ReturnToOpenCompetition(*this, c);
        throw;
    }
    bname = r.bname;
    nennliste = r.nennliste;
    typ = r.typ;
    punktewertung = r.punktewertung;
    ort = r.ort;
    nation = r.nation;
    saison = r.saison;
    klassenwertung = r.klassenwertung;
    mannschaftswertung = r.mannschaftswertung;
    zwischenzeiterfassung = r.zwischenzeiterfassung;
    jahrgang_aktiv = r.jahrgang_aktiv;
    verein_aktiv = r.verein_aktiv;
    nation_aktiv = r.nation_aktiv;
    code_aktiv = r.code_aktiv;
    nenngeld = r.nenngeld;
    freien_lk_benutzen = r.freien_lk_benutzen;
    supercombi = r.supercombi;
    disziplin = std::move(r.disziplin);
    for (int d = 0; d < DisziplinCount; ++d)
        if (disziplin[d].listenkopf[LkDisziplinName].isEmpty())
            disziplin[d].listenkopf[LkDisziplinName] = Settings.DisziplinDefaultNamen[d];
    geladen = true;
    neu = false;
    LogLine(QStringLiteral("Event data read: %s"), {bname});
}

// The record's rows in db, in one transaction. Errors are rolled back, reported and thrown on.
void TBewerb::WriteInto(const QSqlDatabase &db, bool created, const TBefehlsKontext &c)
{
    std::optional<TDbTransaction> tx;
    try {
        tx.emplace(db);

        // Schoolchildren and best-run competitions start without the association's classes.
        if (created && IsSchuelerOderBesterDG(typ))
            DbExec(db, QStringLiteral("DELETE FROM tblKlasse"));

        qint64 row = 0;
        QVariant storedSaison;
        {
            QSqlQuery q = DbExec(db, QStringLiteral("SELECT rowid, saison FROM tblBewerb LIMIT 1"));
            // Updating nothing and reporting success would lose every parameter.
            if (!DbNext(q))
                throw EDatabaseError(LoadStrFmt(Msg::BewerbsdatensatzFehlt, {datei, QStringLiteral("tblBewerb")}));
            row = q.value(0).toLongLong();
            storedSaison = q.value(1);
        }
        DbExec(db,
               QStringLiteral(
                   "UPDATE tblBewerb SET bname=?, nennliste=?, typ=?, punktewertung=?, ort=?, nation=?, saison=?, "
                   "klassenwertung=?, mannschaftswertung=?, zwischenzeiterfassung=?, jahrgang_aktiv=?, verein_aktiv=?, "
                   "nation_aktiv=?, code_aktiv=?, nenngeld=?, freien_lk_benutzen=?, supercombi=? WHERE rowid=?"),
               {TextOrNull(bname), int(nennliste), int(typ), int(punktewertung), TextOrNull(ort), TextOrNull(nation),
                IntToVarNull(saison), int(klassenwertung), int(mannschaftswertung), int(zwischenzeiterfassung),
                int(jahrgang_aktiv), int(verein_aktiv), int(nation_aktiv), int(code_aktiv), double(nenngeld) / 10000.0,
                int(freien_lk_benutzen), int(supercombi), row});
        // A season that was never stored is no reference: shifting from it would move every
        // class by some two thousand years.
        const int oldSaison = VarToIntNull(storedSaison);
        if (oldSaison != 0 && saison != 0 && oldSaison != saison)
            DbExec(
                db,
                QStringLiteral("UPDATE tblKlasse SET bis_jahrgang = bis_jahrgang + ? WHERE bis_jahrgang IS NOT NULL"),
                {int(saison) - oldSaison});

        QSqlQuery upd = Prepared(
            db,
            QStringLiteral(
                "UPDATE tblDisziplin SET aktiv=?, durchgaenge=?, bewerbsnummer=?, bewerbsbezeichnung=?, finalisten=?, "
                "datum_startliste=?, datum_rangliste=?, freier_listenkopf=? WHERE dtyp=?"));
        for (int d = 0; d < DisziplinCount; ++d) {
            const TDisziplin &dz = disziplin[d];
            const QString nummer = dz.bewerbsnummer.trimmed();
            const QVariantList values = {int(dz.aktiv),
                                         int(dz.durchgaenge),
                                         nummer.isEmpty() || nummer == QLatin1String(".") ? QVariant()
                                                                                          : QVariant(dz.bewerbsnummer),
                                         TextOrNull(dz.bewerbsbezeichnung),
                                         int(dz.finalisten),
                                         DateOrNull(dz.datum_startliste),
                                         DateOrNull(dz.datum_rangliste),
                                         TextOrNull(dz.freier_listenkopf),
                                         d};
            for (int i = 0; i < values.size(); ++i)
                upd.bindValue(i, values[i]);
            DbExec(upd);
            if (upd.numRowsAffected() < 1)
                throw EDatabaseError(
                    LoadStrFmt(Msg::BewerbsdatensatzFehlt, {datei, QStringLiteral("tblDisziplin (dtyp=%1)").arg(d)}));
        }

        DbExec(db, QStringLiteral("DELETE FROM tblListenkopf"));
        QSqlQuery ins =
            Prepared(db, QStringLiteral("INSERT INTO tblListenkopf (disziplin, id, value) VALUES (?, ?, ?)"));
        for (int d = 0; d < DisziplinCount; ++d)
            for (int id = 0; id < ListenkopfCount; ++id) {
                const QString &item = disziplin[d].listenkopf[id];
                if (item.isEmpty())
                    continue;
                ins.bindValue(0, d);
                ins.bindValue(1, id);
                ins.bindValue(2, item);
                DbExec(ins);
            }

        tx->Commit();
    } catch (const std::exception &e) {
        const QString message = MessageOf(e);
        // Rolled back before the box: the box runs an event loop.
        if (tx)
            tx->Rollback();
        ReportError(kWriteTag, message);
        ReturnToOpenCompetition(*this, c);
        throw;
    }
}

// The template is copied, upgraded and given the record beside the target, and only then renamed
// into place: a crash on the way must not leave a competition file without its name and type.
void TBewerb::WriteNewFile(const TBefehlsKontext &c)
{
    QString temp;
    auto dropTemp = [&temp, &c] {
        if (temp.isEmpty())
            return;
        if (c.dm && SameFile(c.dm->BewerbFile(), temp))
            c.dm->SetBewerbFile(QString());
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    try {
        if (datei.isEmpty())
            datei = DefaultFileName();
        // Replacing the open competition's file under its own connection would destroy it.
        if (c.bewerb && c.bewerb != this && SameFile(c.bewerb->datei, datei))
            throw EFileError(LoadStrFmt(Msg::BewerbsdateiGeoeffnet, {datei}));
        if (c.dm && SameFile(c.dm->BewerbFile(), datei))
            c.dm->CloseBewerb();
        if (datei.isEmpty())
            throw EFileError(LoadStr(Msg::BewerbsdateiOhneNamen));
        temp = datei + QStringLiteral(".neu");
        dropTemp();
        CopyFileTo(ProgramFile(TemplateFileName(typ)), temp);
        UpdateBwbVer(temp);
        if (c.dm)
            c.dm->SetBewerbFile(QString());
    } catch (...) {
        dropTemp();
        ReturnToOpenCompetition(*this, c);
        throw;
    }

    try {
        {
            TScopedDatabase cxn(temp, false);
            WriteInto(cxn.db(), true, c);
        }
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                                std::filesystem::path(QFile::encodeName(datei).toStdString()), ec);
        if (ec) {
            const QString message =
                QDir::toNativeSeparators(datei) + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message().c_str());
            ReportError(kWriteTag, message);
            throw EFileError(message);
        }
    } catch (...) {
        dropTemp();
        ReturnToOpenCompetition(*this, c);
        throw;
    }
    Connect(*this, c);
}

void TBewerb::WriteData(const TBefehlsKontext &c)
{
    // No template, no folder and no list knows such a type; storing it would make a file that
    // every later load refuses.
    if (!IsKnownBewerbsart(typ)) {
        const QString message = LoadStrFmt(Msg::UnbekannterBewerbstyp, {int(typ), datei});
        ReportError(kWriteTag, message);
        throw EDatabaseError(message);
    }

    const bool created = neu;
    if (created)
        WriteNewFile(c);
    else
        WriteInto(Connect(*this, c), false, c);
    LogLine(QStringLiteral("Event data written (C=%d): T=%d N=%d \"%s\""),
            {created ? 1 : 0, int(typ), nennliste ? 1 : 0, bname});
    geladen = true;
    neu = false;
}
