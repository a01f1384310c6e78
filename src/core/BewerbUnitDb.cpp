// TBewerb against its competition file: loading, storing, and making a new file from the
// template of its type.
#include "core/BewerbUnit.h"

#include "core/BefehlsKontext.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/Feldabgleich.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/Format.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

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

// The columns of tblBewerb and tblDisziplin in the order of BewerbValues and DisziplinValues.
const char *const kBewerbColumns[] = {"bname",
                                      "nennliste",
                                      "typ",
                                      "punktewertung",
                                      "ort",
                                      "nation",
                                      "saison",
                                      "klassenwertung",
                                      "mannschaftswertung",
                                      "zwischenzeiterfassung",
                                      "jahrgang_aktiv",
                                      "verein_aktiv",
                                      "nation_aktiv",
                                      "code_aktiv",
                                      "nenngeld",
                                      "freien_lk_benutzen",
                                      "supercombi"};
const char *const kDisziplinColumns[] = {"aktiv",      "durchgaenge",      "bewerbsnummer",   "bewerbsbezeichnung",
                                         "finalisten", "datum_startliste", "datum_rangliste", "freier_listenkopf"};

// The values as stored: what is compared is what the file would hold.
QVariantList BewerbValues(const TBewerb &b)
{
    return {TextOrNull(b.bname),          int(b.nennliste),      int(b.typ),
            int(b.punktewertung),         TextOrNull(b.ort),     TextOrNull(b.nation),
            IntToVarNull(b.saison),       int(b.klassenwertung), int(b.mannschaftswertung),
            int(b.zwischenzeiterfassung), int(b.jahrgang_aktiv), int(b.verein_aktiv),
            int(b.nation_aktiv),          int(b.code_aktiv),     double(b.nenngeld) / 10000.0,
            int(b.freien_lk_benutzen),    int(b.supercombi)};
}

QVariantList DisziplinValues(const TDisziplin &dz)
{
    const QString nummer = dz.bewerbsnummer.trimmed();
    return {int(dz.aktiv),
            int(dz.durchgaenge),
            nummer.isEmpty() || nummer == QLatin1String(".") ? QVariant() : QVariant(dz.bewerbsnummer),
            TextOrNull(dz.bewerbsbezeichnung),
            int(dz.finalisten),
            DateOrNull(dz.datum_startliste),
            DateOrNull(dz.datum_rangliste),
            TextOrNull(dz.freier_listenkopf)};
}

bool SameValue(const QVariant &a, const QVariant &b) { return a.isNull() == b.isNull() && a == b; }

// Every field of the record in one list: tblBewerb's columns, then per discipline its columns of
// tblDisziplin and its list-header items.
struct TBwFeld {
    enum Art { Bewerb, Disziplin, Listenkopf } art;
    int d = 0;     // Disziplin, Listenkopf
    int index = 0; // column in kBewerbColumns or kDisziplinColumns, list-header item
};
constexpr int kDatumStartliste = 5; // kDisziplinColumns
constexpr int kDatumRangliste = 6;

const std::vector<TBwFeld> &BwFelder()
{
    static const std::vector<TBwFeld> felder = [] {
        std::vector<TBwFeld> v;
        for (int i = 0; i < int(std::size(kBewerbColumns)); ++i)
            v.push_back({TBwFeld::Bewerb, 0, i});
        for (int d = 0; d < DisziplinCount; ++d) {
            for (int i = 0; i < int(std::size(kDisziplinColumns)); ++i)
                v.push_back({TBwFeld::Disziplin, d, i});
            for (int id = 0; id < ListenkopfCount; ++id)
                v.push_back({TBwFeld::Listenkopf, d, id});
        }
        return v;
    }();
    return felder;
}

// The values of BwFelder as stored; a list-header item without text has no row.
QVariantList BwWerte(const TBewerb &b)
{
    QVariantList v = BewerbValues(b);
    for (int d = 0; d < DisziplinCount; ++d) {
        v << DisziplinValues(b.disziplin[d]);
        for (int id = 0; id < ListenkopfCount; ++id)
            v << TextOrNull(b.disziplin[d].listenkopf[id]);
    }
    return v;
}

bool IstSchalter(const TBwFeld &f)
{
    static const QSet<QString> schalter{QStringLiteral("nennliste"),
                                        QStringLiteral("punktewertung"),
                                        QStringLiteral("klassenwertung"),
                                        QStringLiteral("mannschaftswertung"),
                                        QStringLiteral("zwischenzeiterfassung"),
                                        QStringLiteral("jahrgang_aktiv"),
                                        QStringLiteral("verein_aktiv"),
                                        QStringLiteral("nation_aktiv"),
                                        QStringLiteral("code_aktiv"),
                                        QStringLiteral("freien_lk_benutzen"),
                                        QStringLiteral("supercombi")};
    if (f.art == TBwFeld::Bewerb)
        return schalter.contains(QLatin1String(kBewerbColumns[f.index]));
    return f.art == TBwFeld::Disziplin && f.index == 0;
}

// A print's date is no edit: the PC that printed stores it, unasked.
bool IstDruckdatum(const TBwFeld &f)
{
    return f.art == TBwFeld::Disziplin && (f.index == kDatumStartliste || f.index == kDatumRangliste);
}

// The field as the parameters frame and the list-header dialogs label it.
QString BwFeldname(const TBewerb &b, const TBwFeld &f)
{
    if (f.art == TBwFeld::Bewerb) {
        static const Msg namen[] = {Msg::FeldDateiname,
                                    Msg::FeldNennliste,
                                    Msg::FeldBewerbsart,
                                    Msg::FeldPunktewertung,
                                    Msg::FeldAustragungsort,
                                    Msg::FeldNation,
                                    Msg::FeldSaison,
                                    Msg::FeldKlassenwertung,
                                    Msg::FeldMannschaftswertung,
                                    Msg::FeldZwischenzeiterfassung,
                                    Msg::FeldJahrgangAktiv,
                                    Msg::FeldVereinAktiv,
                                    Msg::FeldNationAktiv,
                                    Msg::FeldCodeAktiv,
                                    Msg::FeldNenngeld,
                                    Msg::FeldFreierLK,
                                    Msg::FeldSuperCombi};
        static_assert(std::size(namen) == std::size(kBewerbColumns));
        return LoadStr(namen[f.index]);
    }
    const QString &eigener = b.disziplin[f.d].listenkopf[LkDisziplinName];
    const QString disziplin = eigener.isEmpty() ? LoadStr(DisziplinNamenIds[f.d]) : eigener;
    QString feld;
    if (f.art == TBwFeld::Disziplin) {
        static const Msg namen[] = {Msg::FeldDisziplinAktiv,     Msg::FeldDurchgaenge, Msg::FeldBewerbsnummer,
                                    Msg::FeldBewerbsbezeichnung, Msg::FeldFinalisten,  Msg::FeldDatumStartliste,
                                    Msg::FeldDatumRangliste,     Msg::FeldFreierLK};
        static_assert(std::size(namen) == std::size(kDisziplinColumns));
        feld = LoadStr(namen[f.index]);
    } else if (f.index == LkSeitenwechsel15) {
        feld = LoadStr(Msg::FeldSeitenwechsel15);
    } else if (f.index == LkFussLogo) {
        feld = LoadStr(Msg::FeldFussLogo);
    } else if (f.index == LkDisziplinName) {
        feld = LoadStr(Msg::FeldDisziplinName);
    } else {
        if (const TResultsServices *services = ResultsServices())
            feld = services->ListenkopfFeldname(b, f.index);
        if (feld.isEmpty())
            feld = LoadStrFmt(Msg::FeldListenkopfZeile, {f.index});
    }
    return LoadStrFmt(Msg::FeldDisziplin, {disziplin, feld});
}

// As the question shows it: a switch as yes or no.
QVariant BwAnzeige(const TBwFeld &f, const QVariant &wert)
{
    return IstSchalter(f) && !wert.isNull() ? QVariant(wert.toInt() != 0) : wert;
}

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

void TBewerb::ReadFields(const QSqlDatabase &db)
{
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
        bname = VarToStrNull(q.value(0));
        nennliste = VarToBoolNull(q.value(1));
        typ = quint8(storedTyp);
        punktewertung = VarToBoolNull(q.value(3));
        ort = VarToStrNull(q.value(4));
        nation = VarToStrNull(q.value(5));
        saison = qint16(VarToIntNull(q.value(6)));
        klassenwertung = VarToBoolNull(q.value(7));
        mannschaftswertung = VarToBoolNull(q.value(8));
        zwischenzeiterfassung = VarToBoolNull(q.value(9));
        jahrgang_aktiv = VarToBoolNull(q.value(10));
        verein_aktiv = VarToBoolNull(q.value(11));
        nation_aktiv = VarToBoolNull(q.value(12));
        code_aktiv = VarToBoolNull(q.value(13));
        nenngeld = std::llround(VarToCurrNull(q.value(14)) * 10000.0);
        freien_lk_benutzen = VarToBoolNull(q.value(15));
        supercombi = VarToBoolNull(q.value(16));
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
            TDisziplin &dz = disziplin[d];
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
            disziplin[d].listenkopf[id] = VarToStrNull(q.value(2));
        }
    }
}

void TBewerb::TakeRead(const TBewerb &read, bool defaultNames)
{
    CopyFields(read);
    auto stand = std::shared_ptr<TBewerb>(new TBewerb);
    stand->CopyFields(read);
    m_stand = std::move(stand);
    // After a write the names stay as stored: an emptied one shows the default at the next load.
    if (!defaultNames)
        return;
    for (int d = 0; d < DisziplinCount; ++d)
        if (disziplin[d].listenkopf[LkDisziplinName].isEmpty())
            disziplin[d].listenkopf[LkDisziplinName] = Settings.DisziplinDefaultNamen[d];
}

void TBewerb::RefreshData(const TBefehlsKontext &c) { Refresh(c, true); }

bool TBewerb::RefreshDataFromElsewhere(const TBefehlsKontext &c) { return Refresh(c, false); }

bool TBewerb::Refresh(const TBefehlsKontext &c, bool logAlways)
{
    // Read into a copy: a file that breaks off half-way must not leave half a record.
    TBewerb r;
    r.disziplin = disziplin;
    try {
        const QSqlDatabase db = Connect(*this, c);
        r.datei = datei;
        // After another PC's commit a list-header item without its row is one that PC emptied.
        if (logAlways)
            r.ReadFields(db);
        else
            ReadFile(db, r);
    } catch (const std::exception &e) {
        ReportError(kRefreshTag, MessageOf(e));
        ReturnToOpenCompetition(*this, c);
        throw;
    }
    const bool changed = !m_stand || BwWerte(r) != BwWerte(*m_stand);
    TakeRead(r, true);
    geladen = true;
    neu = false;
    if (logAlways || changed)
        LogLine(QStringLiteral("Event data read: %s"), {bname});
    return changed;
}

void TBewerb::ReadFile(const QSqlDatabase &db, TBewerb &r) const
{
    r.datei = datei;
    r.disziplin = disziplin;
    // A list-header item is what its row holds: one without a row is empty, whatever this record
    // holds.
    for (TDisziplin &dz : r.disziplin)
        dz.listenkopf = {};
    r.ReadFields(db);
}

QVariantList TBewerb::FileValues(const QSqlDatabase &db) const
{
    TBewerb r;
    ReadFile(db, r);
    return BwWerte(r);
}

// The record's rows in db, in one transaction. Errors are rolled back, reported and thrown on.
void TBewerb::WriteInto(const QSqlDatabase &db, bool created, const TBefehlsKontext &c)
{
    // Only what this record changed since it last read or wrote the file is written: another
    // program on the same file may have stored other fields meanwhile. Where it changed one of
    // them as well, to another value, the user is asked, with no transaction open; the write then
    // finds the file as it was asked about, or settles again.
    const TBewerb *stand = created ? nullptr : m_stand.get();
    const std::vector<TBwFeld> &felder = BwFelder();
    const QVariantList werte = BwWerte(*this);
    const QVariantList vorher = stand ? BwWerte(*stand) : QVariantList();
    // Inside the caller's change no box may stand: the caller has settled what it writes.
    const bool vomAufruferAbgeglichen = DbInTransaction(db);
    std::vector<size_t> schreiben;
    QVariantList gelesen;
    TBewerb r; // what the file holds after the write, the other program's fields with this record's
    TAbgleichSpeichern a;
    a.abgleichen = [&] {
        schreiben.clear();
        if (!stand) {
            for (size_t i = 0; i < felder.size(); ++i)
                schreiben.push_back(i);
            return;
        }
        gelesen = FileValues(db);
        std::vector<TFeldStand> fragen;
        std::vector<size_t> zuFrage;
        for (size_t i = 0; i < felder.size(); ++i) {
            if (SameValue(werte[i], vorher[i]) || GleicherFeldwert(werte[i], gelesen[i]))
                continue;
            if (IstDruckdatum(felder[i])) {
                schreiben.push_back(i);
                continue;
            }
            fragen.push_back({BwFeldname(*this, felder[i]), BwAnzeige(felder[i], vorher[i]),
                              BwAnzeige(felder[i], werte[i]), BwAnzeige(felder[i], gelesen[i])});
            zuFrage.push_back(i);
        }
        if (vomAufruferAbgeglichen)
            schreiben.insert(schreiben.end(), zuFrage.begin(), zuFrage.end());
        else
            for (const size_t k : FelderZuSchreiben(LoadStrFmt(Msg::KonfliktBewerb, {bname}), fragen))
                schreiben.push_back(zuFrage[k]);
    };
    a.unveraendert = [&] {
        if (!stand)
            return true;
        const QVariantList wieder = FileValues(db);
        for (int i = 0; i < wieder.size(); ++i)
            if (!SameValue(wieder[i], gelesen[i]))
                return false;
        return true;
    };
    a.schreiben = [&] {
        WriteFelder(db, created, schreiben, werte);
        ReadFile(db, r);
    };
    a.aufgegeben = [this] {
        throw EDatabaseError(LoadStrFmt(Msg::LaufendGeaendert, {LoadStrFmt(Msg::KonfliktBewerb, {bname})}));
    };
    DbChangeOptions options;
    options.style = DbErrorStyle::Propagate; // reported below, with the record's own pattern
    options.waitCursor = false;
    try {
        SpeichereAbgeglichen(db, kWriteTag, options, a);
    } catch (const std::exception &e) {
        // Rolled back before the box: the box runs an event loop.
        ReportError(kWriteTag, MessageOf(e));
        ReturnToOpenCompetition(*this, c);
        throw;
    }
    TakeRead(r, false);
}

void TBewerb::WriteFelder(const QSqlDatabase &db, bool created, const std::vector<size_t> &schreiben,
                          const QVariantList &werte) const
{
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
    // A discipline without its row would lose its parameters, changed here or not.
    std::array<bool, DisziplinCount> present{};
    {
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT DISTINCT dtyp FROM tblDisziplin WHERE dtyp BETWEEN 0 AND ?"),
                             {DisziplinCount - 1});
        while (DbNext(q))
            present[VarToIntNull(q.value(0))] = true;
    }
    for (int d = 0; d < DisziplinCount; ++d)
        if (!present[d])
            throw EDatabaseError(
                LoadStrFmt(Msg::BewerbsdatensatzFehlt, {datei, QStringLiteral("tblDisziplin (dtyp=%1)").arg(d)}));

    const std::vector<TBwFeld> &felder = BwFelder();
    QStringList sets;
    QVariantList binds;
    std::array<QStringList, DisziplinCount> dsets;
    std::array<QVariantList, DisziplinCount> dbinds;
    std::vector<std::pair<int, int>> items;
    bool saisonGeschrieben = false;
    for (const size_t i : schreiben) {
        const TBwFeld &f = felder[i];
        switch (f.art) {
        case TBwFeld::Bewerb:
            sets << QLatin1String(kBewerbColumns[f.index]) + QStringLiteral("=?");
            binds << werte[i];
            saisonGeschrieben = saisonGeschrieben || QLatin1String(kBewerbColumns[f.index]) == QLatin1String("saison");
            break;
        case TBwFeld::Disziplin:
            dsets[f.d] << QLatin1String(kDisziplinColumns[f.index]) + QStringLiteral("=?");
            dbinds[f.d] << werte[i];
            break;
        case TBwFeld::Listenkopf: items.emplace_back(f.d, f.index); break;
        }
    }
    if (!sets.isEmpty()) {
        binds << row;
        DbExec(db,
               QStringLiteral("UPDATE tblBewerb SET ") + sets.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE rowid=?"),
               binds);
    }
    // A season that was never stored is no reference: shifting from it would move every class by
    // some two thousand years.
    const int oldSaison = VarToIntNull(storedSaison);
    if (saisonGeschrieben && oldSaison != 0 && saison != 0 && oldSaison != saison)
        DbExec(db,
               QStringLiteral("UPDATE tblKlasse SET bis_jahrgang = bis_jahrgang + ? WHERE bis_jahrgang IS NOT NULL"),
               {int(saison) - oldSaison});
    for (int d = 0; d < DisziplinCount; ++d) {
        if (dsets[d].isEmpty())
            continue;
        dbinds[d] << d;
        DbExec(db,
               QStringLiteral("UPDATE tblDisziplin SET ") + dsets[d].join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE dtyp=?"),
               dbinds[d]);
    }

    QSqlQuery ins = Prepared(db, QStringLiteral("INSERT INTO tblListenkopf (disziplin, id, value) VALUES (?, ?, ?)"));
    QSqlQuery del = Prepared(db, QStringLiteral("DELETE FROM tblListenkopf WHERE disziplin=? AND id=?"));
    if (created) {
        DbExec(db, QStringLiteral("DELETE FROM tblListenkopf"));
    } else {
        // Rows no record reads would stand in the file for ever.
        DbExec(db,
               QStringLiteral("DELETE FROM tblListenkopf WHERE disziplin IS NULL OR id IS NULL "
                              "OR disziplin NOT BETWEEN 0 AND ? OR id NOT BETWEEN 0 AND ?"),
               {DisziplinCount - 1, ListenkopfCount - 1});
    }
    for (const auto &[d, id] : items) {
        if (!created) {
            del.bindValue(0, d);
            del.bindValue(1, id);
            DbExec(del);
        }
        const QString &item = disziplin[d].listenkopf[id];
        if (item.isEmpty())
            continue;
        ins.bindValue(0, d);
        ins.bindValue(1, id);
        ins.bindValue(2, item);
        DbExec(ins);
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
        RemoveStaleJournal(datei);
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
