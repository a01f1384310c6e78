#include "registration/NamenslisteAustausch.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportCommon.h"
#include "registration/import/ImportProgress.h"
#include "registration/import/ImportText.h"
#include "registration/import/ListFields.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace {

// The columns of tblVerein a file may name; nothing else ever reaches the SQL text.
const std::array<QLatin1StringView, 11> kSpalten = {
    QLatin1StringView("code"),     QLatin1StringView("geschlecht"), QLatin1StringView("nachname"),
    QLatin1StringView("vorname"),  QLatin1StringView("verein"),     QLatin1StringView("nvg"),
    QLatin1StringView("jahrgang"), QLatin1StringView("punkte"),     QLatin1StringView("strasse"),
    QLatin1StringView("plz"),      QLatin1StringView("ort")};

// A fixed column name for a header name, empty when the list has no such column.
QString AustauschSpalte(const QString &name)
{
    for (QLatin1StringView s : kSpalten)
        if (name == s)
            return QString(s);
    return QString();
}

// An exchange file holds a whole list in memory; more than this is no name list.
constexpr qint64 kMaxMember = qint64(256) << 20;

// Rows go in batches of their own transaction: SQLite would otherwise sync the file for every
// person, and a cancel or an error still keeps every row stored before it.
class TBatch {
public:
    explicit TBatch(const QSqlDatabase &db) : m_db(db) { }
    void Zeile()
    {
        if (++m_zeilen >= 200) {
            Commit();
            Begin();
        }
    }
    void Gespeichert() { ++m_offen; }
    void Begin()
    {
        if (!m_tx)
            m_tx.emplace(m_db);
    }
    // A failed commit (SQLite may already have rolled the batch back) loses the open rows.
    void Commit()
    {
        const int offen = m_offen;
        m_offen = 0;
        m_zeilen = 0;
        if (m_tx) {
            struct TReset {
                std::optional<TDbTransaction> &tx;
                ~TReset() { tx.reset(); }
            } reset{m_tx};
            m_tx->Commit();
        }
        m_gespeichert += offen;
    }
    int Uebernommen() const { return m_gespeichert; }

private:
    QSqlDatabase m_db;
    std::optional<TDbTransaction> m_tx;
    int m_zeilen = 0;
    int m_offen = 0;
    int m_gespeichert = 0;
};

// The assignments of one row, written with one UPDATE of fixed column names.
void Schreibe(const QSqlDatabase &db, int id, const std::map<QString, QVariant> &werte)
{
    if (werte.empty())
        return;
    QStringList sets;
    QVariantList binds;
    for (const auto &[spalte, wert] : werte) {
        sets << spalte + QStringLiteral("=?");
        binds << wert;
    }
    binds << id;
    DbExec(db, QStringLiteral("UPDATE tblVerein SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE id=?"),
           binds);
}

int NeuePerson(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    DbExec(q, QStringLiteral("INSERT INTO tblVerein DEFAULT VALUES"));
    return q.lastInsertId().toInt();
}

QVariant Text(const QString &s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

} // namespace

QByteArray NamenslisteText(const std::vector<TVereinPerson> &personen)
{
    QString text;
    QStringList kopf;
    for (QLatin1StringView s : kSpalten)
        kopf << QString(s);
    text += kopf.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (const TVereinPerson &p : personen) {
        const QStringList werte = {p.code,
                                   p.geschlecht,
                                   p.nachname,
                                   p.vorname,
                                   p.verein,
                                   p.nvg,
                                   QString::number(p.jahrgang),
                                   VereinPunkteText(p.punkte),
                                   p.strasse,
                                   p.plz,
                                   p.ort};
        text += werte.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return CodePage::FromUnicode(text, CodePage::TEncoding::Windows1252);
}

QStringList NamenslisteFremdzeichen(const std::vector<TVereinPerson> &personen)
{
    QStringList out;
    for (const TVereinPerson &p : personen) {
        for (const QString *v :
             {&p.code, &p.geschlecht, &p.nachname, &p.vorname, &p.verein, &p.nvg, &p.strasse, &p.plz, &p.ort}) {
            if (!CodePage::CanEncode(*v, CodePage::TEncoding::Windows1252)) {
                out << p.nachname + QLatin1Char(' ') + p.vorname;
                break;
            }
        }
    }
    return out;
}

void ExportNamensliste(const QSqlDatabase &stammdat, const QString &zipPath)
{
    ExportNamensliste(LeseVereinsliste(stammdat), zipPath);
}

void ExportNamensliste(const std::vector<TVereinPerson> &personen, const QString &zipPath)
{
    const QByteArray text = NamenslisteText(personen);
    Zip::TZipWriter zip;
    // The archive is written beside the target and replaces it only when complete.
    if (!zip.Open(zipPath, true) || !zip.AddData(QLatin1String(NamenslisteMember), text) || !zip.Commit())
        throw EFileError(QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") + zip.ErrorString());
}

bool LeseNamenslisteZip(const QString &zipPath, QString &text, QString *error)
{
    Zip::TZipReader zip;
    if (!zip.Open(zipPath)) {
        if (error)
            *error = zip.ErrorString();
        return false;
    }
    for (const Zip::TZipEntry &e : zip.Entries()) {
        if (e.isDirectory || !e.name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        QByteArray bytes;
        if (!zip.Read(e.index, bytes, kMaxMember)) {
            if (error)
                *error = zip.ErrorString();
            return false;
        }
        text = CodePage::ToUnicode(bytes, CodePage::TEncoding::Windows1252);
        return true;
    }
    if (error)
        error->clear();
    return false;
}

QStringList NamenslisteKopf(const QString &headerLine)
{
    QStringList names;
    QString cur;
    bool quoted = false, any = false;
    for (QChar c : headerLine.toLower()) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == QLatin1Char('\t') || c == QLatin1Char(' '))) {
            if (any || !cur.isEmpty())
                names << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.isEmpty())
        names << cur;
    return names;
}

int FindPerson(const QSqlDatabase &stammdat, const QString &code, const QString &nachname, const QString &vorname,
               int jahrgang)
{
    if (!code.isEmpty()) {
        const QVariant id =
            DbScalar(stammdat, QStringLiteral("SELECT id FROM tblVerein WHERE code=? ORDER BY id LIMIT 1"), {code});
        if (!id.isNull())
            return id.toInt();
    }
    // No birth year is 0 in some rows and NULL in others; both mean the same.
    QVariant id = DbScalar(stammdat,
                           QStringLiteral("SELECT id FROM tblVerein WHERE nachname=? AND vorname=? AND "
                                          "(jahrgang=? OR (?=0 AND jahrgang IS NULL)) ORDER BY id LIMIT 1"),
                           {nachname, vorname, jahrgang, jahrgang});
    if (!id.isNull())
        return id.toInt();
    // Names alone only where one side knows no year: two namesakes born in different years are
    // two persons.
    id = DbScalar(stammdat,
                  QStringLiteral("SELECT id FROM tblVerein WHERE nachname=? AND vorname=? AND "
                                 "(?=0 OR jahrgang IS NULL OR jahrgang=0) ORDER BY id LIMIT 1"),
                  {nachname, vorname, jahrgang});
    return id.isNull() ? 0 : id.toInt();
}

bool ImportNamelistLine(const QSqlDatabase &stammdat, const QStringList &kopf, const QStringList &werte,
                        QStringList *meldungen)
{
    auto refuse = [&](const QString &why) {
        if (meldungen)
            meldungen->append(why);
        return false;
    };
    if (werte.size() > kopf.size())
        return false;
    const int posCode = int(kopf.indexOf(QLatin1String("code")));
    const int posNachname = int(kopf.indexOf(QLatin1String("nachname")));
    const int posVorname = int(kopf.indexOf(QLatin1String("vorname")));
    const int posJahrgang = int(kopf.indexOf(QLatin1String("jahrgang")));
    const QString code = ListValue(werte, posCode);
    const QString nachname = ListValue(werte, posNachname);
    const QString vorname = ListValue(werte, posVorname);
    int jahrgang = 0;
    GetListFieldInt(werte, posJahrgang, jahrgang);
    QString why = JahrgangAusserhalb(jahrgang, YearOf(NowDateTime()));
    if (!why.isEmpty())
        return refuse(why);

    try {
        std::map<QString, QVariant> neu;
        for (int i = 0; i < werte.size(); ++i) {
            const QString &name = kopf.at(i);
            if (name == QLatin1String("id"))
                continue;
            const QString spalte = AustauschSpalte(name);
            if (spalte.isEmpty())
                return false;
            // The widths of tblVerein; a code, nation or category cut short would be another's.
            const QByteArray column = spalte.toLatin1();
            const int width = spalte == QLatin1String("code") ? 9
                : spalte == QLatin1String("nvg")              ? 3
                : spalte == QLatin1String("geschlecht")       ? 1
                : spalte == QLatin1String("plz")              ? 15
                                                              : 80;
            if (spalte == QLatin1String("jahrgang")) {
                neu[spalte] = jahrgang;
            } else if (spalte == QLatin1String("punkte")) {
                double punkte = KeinePunkte;
                GetListFieldFloat(werte, i, punkte); // throws for a value that is no number
                why = PunkteAusserhalb(punkte);
                if (!why.isEmpty())
                    return refuse(why);
                neu[spalte] = punkte;
            } else if (spalte == QLatin1String("code") || spalte == QLatin1String("nvg")
                       || spalte == QLatin1String("geschlecht")) {
                why = TextZuLang(werte.at(i), width, column.constData());
                if (!why.isEmpty())
                    return refuse(why);
                neu[spalte] = spalte == QLatin1String("code") ? StrToVarNull(werte.at(i)) : Text(werte.at(i));
            } else {
                QString wert = werte.at(i);
                why = TextGekuerzt(wert, width, column.constData());
                if (!why.isEmpty() && meldungen)
                    meldungen->append(why);
                neu[spalte] = Text(wert);
            }
        }
        TDbTransaction tx(stammdat);
        // Found again by the names as they are stored.
        int id = FindPerson(stammdat, code, nachname.left(80), vorname.left(80), jahrgang);
        if (id == 0)
            id = NeuePerson(stammdat);
        Schreibe(stammdat, id, neu);
        tx.Commit();
        return true;
    } catch (const EDatabaseError &e) {
        if (ImportCommon::IsFileError(e))
            throw;
        return refuse(e.message());
    } catch (const std::exception &e) {
        return refuse(MessageOf(e));
    }
}

TNamenslisteErgebnis ImportNamelistText(const QSqlDatabase &stammdat, const QString &text, TImportProgress &progress)
{
    TNamenslisteErgebnis r;
    const QStringList zeilen = ImportText::SplitLines(text);
    if (zeilen.isEmpty())
        return r;
    const QStringList kopf = NamenslisteKopf(zeilen.first());
    if (!kopf.contains(QLatin1String("nachname")) && !kopf.contains(QLatin1String("code")))
        return r;
    r.daten = true;
    r.gesamt = int(zeilen.size()) - 1;
    progress.SetRange(r.gesamt);
    progress.SetPosition(0);
    TBatch batch(stammdat);
    try {
        batch.Begin();
        for (int i = 1; i < zeilen.size(); ++i) {
            const QString &zeile = zeilen.at(i);
            if (zeile.isEmpty())
                continue;
            if (progress.Poll()) {
                r.abgebrochen = true;
                break;
            }
            QStringList meldungen;
            if (ImportNamelistLine(stammdat, kopf, ImportText::SplitTabs(zeile), &meldungen)) {
                ++r.uebernommen;
                batch.Gespeichert();
            }
            for (const QString &m : std::as_const(meldungen))
                r.meldungen.Add(i + 1, m);
            batch.Zeile();
            progress.SetPosition(r.uebernommen);
        }
        batch.Commit();
    } catch (const std::exception &e) {
        r.fehler = MessageOf(e);
        try {
            batch.Commit(); // what SQLite kept of the batch before the error
        } catch (const std::exception &) {
            // the batch went with the error
        }
        r.uebernommen = batch.Uebernommen();
    }
    return r;
}

QString NamenslisteMeldung(const TNamenslisteErgebnis &r)
{
    if (!r.fehler.isEmpty())
        return LoadStrFmt(Msg::NamenslisteAbgebrochen, {r.fehler, r.uebernommen, r.gesamt}) + r.meldungen.Text();
    if (!r.daten)
        return QString();
    return LoadStrFmt(Msg::NamenslisteUebernommen, {r.uebernommen, r.gesamt}) + r.meldungen.Text();
}

QString MergePunkteSpalte(const TBewerb &bewerb, int disziplin)
{
    if (bewerb.supercombi)
        return QStringLiteral("pktesc");
    return PunkteColumns[DisziplinSlot(disziplin)];
}

namespace {

bool MergeParticipant(const QSqlDatabase &stammdat, const QSqlRecord &row, const QString &punkteSpalte)
{
    try {
        auto text = [&row](const char *name) { return VarToStrNull(row.value(QLatin1String(name))); };
        const QString code = text("code");
        const QString nachname = text("nachname");
        const QString vorname = text("vorname");
        const int jahrgang = VarToIntNull(row.value(QStringLiteral("jahrgang")));
        const double punkte = VarToFloatNull(row.value(punkteSpalte));

        TDbTransaction tx(stammdat);
        int id = FindPerson(stammdat, code, nachname, vorname, jahrgang);
        if (id == 0)
            id = NeuePerson(stammdat);
        // Values the participant lacks never blank what the list knows; year and points always
        // follow the competition.
        std::map<QString, QVariant> neu;
        auto wennDa = [&neu](const char *spalte, const QString &wert) {
            if (!wert.isEmpty())
                neu[QLatin1String(spalte)] = wert;
        };
        wennDa("nachname", nachname);
        wennDa("vorname", vorname);
        wennDa("geschlecht", text("sex"));
        wennDa("code", code);
        neu[QStringLiteral("jahrgang")] = jahrgang;
        wennDa("verein", text("verein"));
        wennDa("nvg", text("nation"));
        wennDa("strasse", text("strasse"));
        wennDa("plz", text("plz"));
        wennDa("ort", text("ort"));
        neu[QStringLiteral("punkte")] = punkte;
        Schreibe(stammdat, id, neu);
        tx.Commit();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TNamenslisteErgebnis MergeTeilnehmer(const QSqlDatabase &stammdat, const QSqlDatabase &bewerbDb, const TBewerb &bewerb,
                                     int disziplin, TImportProgress &progress)
{
    TNamenslisteErgebnis r;
    r.daten = true;
    r.gesamt = VarToIntNull(DbScalar(bewerbDb, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")));
    const QString punkteSpalte = MergePunkteSpalte(bewerb, disziplin);
    progress.SetRange(r.gesamt);
    progress.SetPosition(0);
    QSqlQuery q = DbExec(bewerbDb, QStringLiteral("SELECT * FROM tblTeilnehmer ORDER BY id"));
    TBatch batch(stammdat);
    try {
        batch.Begin();
        while (DbNext(q)) {
            if (progress.Poll()) {
                r.abgebrochen = true;
                break;
            }
            if (MergeParticipant(stammdat, q.record(), punkteSpalte))
                ++r.uebernommen;
            batch.Zeile();
            progress.SetPosition(r.uebernommen);
        }
        batch.Commit();
    } catch (...) {
        batch.Commit();
        throw;
    }
    return r;
}
