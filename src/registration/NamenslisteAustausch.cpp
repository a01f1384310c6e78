/*
 * Turns rows of tblVerein into a zipped text and back, and feeds them from the participants of a
 * competition. On the way out, NamenslisteText builds the bytes that ExportNamensliste zips; on
 * the way in, the text from LeseNamenslisteZip goes through ImportNamelistText, which hands each
 * non-empty line to ImportNamelistLine. Both the import and MergeTeilnehmer follow one pattern per
 * person: FindPerson, NeuePerson when the id is 0, then Schreibe, inside a transaction within the
 * transaction of the run. The results meet in TNamenslisteErgebnis, from which NamenslisteMeldung
 * makes the closing text.
 */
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
    // The comparison is exact, so a header name must arrive in lower case, as NamenslisteKopf
    // delivers it. The constant itself is returned, not the text from the file.
    for (QLatin1StringView s : kSpalten)
        if (name == s)
            return QString(s);
    return QString();
}

// An exchange file holds a whole list in memory; more than this is no name list.
constexpr qint64 kMaxMember = qint64(256) << 20;

// The assignments of one row, written with one UPDATE of fixed column names.
void Schreibe(const QSqlDatabase &db, int id, const std::map<QString, QVariant> &werte)
{
    // Without this return the statement would read "SET WHERE", which is no SQL. A line whose only
    // value stands under "id" gets here with an empty map.
    if (werte.empty())
        return;
    QStringList sets;
    QVariantList binds;
    // Both lists grow in step, so the nth "?" meets the nth value, and the id bound last meets the
    // "?" of the WHERE. With jahrgang 1990 and nachname "Berg" the map, sorted by key, gives "SET
    // jahrgang=?,nachname=? WHERE id=?".
    for (const auto &[spalte, wert] : werte) {
        sets << spalte + QStringLiteral("=?");
        binds << wert;
    }
    binds << id;
    DbExec(db, QStringLiteral("UPDATE tblVerein SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE id=?"),
           binds);
}

// Adds a row holding only the defaults of the table and returns its id. Callers do this inside
// their transaction and fill the row with Schreibe before the commit, so a failure in between
// leaves no blank person behind.
int NeuePerson(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    DbExec(q, QStringLiteral("INSERT INTO tblVerein DEFAULT VALUES"));
    return q.lastInsertId().toInt();
}

// A null QString would be bound as SQL NULL; here it becomes a string that is not null, so the
// column holds text.
QVariant Text(const QString &s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }

} // namespace

QByteArray NamenslisteText(const std::vector<TVereinPerson> &personen)
{
    QString text;
    QStringList kopf;
    // The header is taken from kSpalten, the same table the import checks against, so an exported
    // file names only columns that can be read back.
    for (QLatin1StringView s : kSpalten)
        kopf << QString(s);
    text += kopf.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (const TVereinPerson &p : personen) {
        // The order must stay that of kSpalten: values are tied to their header names by position
        // alone, and a swap here would put them under the wrong column.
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

// Looks at the nine text fields, not at birth year and points. The result lets a caller name the
// persons whose export would lose characters.
QStringList NamenslisteFremdzeichen(const std::vector<TVereinPerson> &personen)
{
    QStringList out;
    for (const TVereinPerson &p : personen) {
        for (const QString *v :
             {&p.code, &p.geschlecht, &p.nachname, &p.vorname, &p.verein, &p.nvg, &p.strasse, &p.plz, &p.ort}) {
            if (!CodePage::CanEncode(*v, CodePage::TEncoding::Windows1252)) {
                // The break after this keeps a person with several such fields from being listed
                // more than once.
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
    // The text is complete before the archive is opened, so an exception while building it cannot
    // touch the target file.
    const QByteArray text = NamenslisteText(personen);
    Zip::TZipWriter zip;
    // The archive is written beside the target and replaces it only when complete.
    if (!zip.Open(zipPath, true) || !zip.AddData(QLatin1String(NamenslisteMember), text) || !zip.Commit())
        throw EFileError(QDir::toNativeSeparators(zipPath) + QStringLiteral(": ") + zip.ErrorString());
}

bool LeseNamenslisteZip(const QString &zipPath, QString &text, QString *error, QString *hinweis)
{
    Zip::TZipReader zip;
    if (!zip.Open(zipPath)) {
        if (error)
            *error = zip.ErrorString();
        return false;
    }
    // The search ends at the first match, whether it can be read or not: a failed read returns
    // false and does not try a later text member.
    for (const Zip::TZipEntry &e : zip.Entries()) {
        if (e.isDirectory || !e.name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        QByteArray bytes;
        if (!zip.Read(e.index, bytes, kMaxMember)) {
            if (error)
                *error = zip.ErrorString();
            return false;
        }
        // Saved by an editor as UTF-8, as the other list readers take it.
        text = ImportText::DecodeListText(bytes, hinweis);
        return true;
    }
    // An empty error tells the caller that the archive opened but holds no text member; the two
    // failures above pass on the message of the zip reader instead.
    if (error)
        error->clear();
    return false;
}

// Walks the line one character at a time, with quotes switching the separators off. A run of
// separators counts as one. Example: Code, two blanks, "Mein Ort" in quotes, TAB, PLZ gives the
// three names code, mein ort, plz.
QStringList NamenslisteKopf(const QString &headerLine)
{
    QStringList names;
    QString cur;
    bool quoted = false, any = false;
    for (QChar c : headerLine.toLower()) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // Remembers that a quote was seen, so a quoted empty name still takes its place in the
            // list; without it the names behind would move one position to the left.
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
    // The last name has no separator after it and is added here.
    if (any || !cur.isEmpty())
        names << cur;
    return names;
}

// Tries three searches from strict to loose and stops at the first hit; among several matches the
// lowest id wins. If the list holds Anna Berg born 1990 and the call asks for 1991 with an unknown
// code, the first two searches miss and the third finds her as NurNamen.
int FindPerson(const QSqlDatabase &stammdat, const QString &code, const QString &nachname, const QString &vorname,
               int jahrgang, TPersonFund *fund)
{
    // Sets the kind of hit and the id together, so that a search without a result reports Keiner
    // and 0 whatever kind was passed in.
    auto found = [fund](const QVariant &id, TPersonFund wie) {
        if (fund)
            *fund = id.isNull() ? TPersonFund::Keiner : wie;
        return id.isNull() ? 0 : id.toInt();
    };
    // An empty code identifies nobody and would match the first row with an empty one. A code that
    // is not found is no failure either; the search goes on with the names.
    if (!code.isEmpty()) {
        const QVariant id =
            DbScalar(stammdat, QStringLiteral("SELECT id FROM tblVerein WHERE code=? ORDER BY id LIMIT 1"), {code});
        if (!id.isNull())
            return found(id, TPersonFund::Code);
    }
    // No birth year is 0 in some rows and NULL in others; both mean the same.
    const QVariant id = DbScalar(stammdat,
                                 QStringLiteral("SELECT id FROM tblVerein WHERE nachname=? AND vorname=? AND "
                                                "(jahrgang=? OR (?=0 AND jahrgang IS NULL)) ORDER BY id LIMIT 1"),
                                 {nachname, vorname, jahrgang, jahrgang});
    // The last search leaves the year out. Callers write the new year afterwards, which is why
    // they count these hits separately.
    if (!id.isNull())
        return found(id, TPersonFund::NamenUndJahrgang);
    return found(DbScalar(stammdat,
                          QStringLiteral("SELECT id FROM tblVerein WHERE nachname=? AND vorname=? ORDER BY id LIMIT 1"),
                          {nachname, vorname}),
                 TPersonFund::NurNamen);
}

// Works in two stages: the values are first checked and collected without writing, then the person
// is found or added and updated in one transaction. A refusal in the first stage therefore has
// nothing to undo.
bool ImportNamelistLine(const QSqlDatabase &stammdat, const QStringList &kopf, const QStringList &werte,
                        QStringList *meldungen, TPersonFund *fund)
{
    // Reset at once, so a refused line cannot leave the caller with the value of an earlier one.
    if (fund)
        *fund = TPersonFund::Keiner;
    auto refuse = [&](const QString &why) {
        if (meldungen)
            meldungen->append(why);
        return false;
    };
    // The loop below takes the name for value i from kopf.at(i), so more values than names would
    // read past its end. Fewer are allowed: with five names and three values the last two columns
    // are not written.
    if (werte.size() > kopf.size())
        return refuse(LoadStrFmt(Msg::NamenslisteZuVieleWerte, {int(werte.size()), int(kopf.size())}));
    // indexOf gives -1 for a name the header lacks, and that goes on to the field readers as it
    // is.
    const int posCode = int(kopf.indexOf(QLatin1String("code")));
    const int posNachname = int(kopf.indexOf(QLatin1String("nachname")));
    const int posVorname = int(kopf.indexOf(QLatin1String("vorname")));
    const int posJahrgang = int(kopf.indexOf(QLatin1String("jahrgang")));
    const QString code = ListValue(werte, posCode);
    // Blanks around a name would make it another person's to every later search.
    const QString nachname = ListValue(werte, posNachname).trimmed();
    const QString vorname = ListValue(werte, posVorname).trimmed();
    // 0 stands for no birth year, which FindPerson also matches against NULL. The number read here
    // serves both the search and the stored value.
    int jahrgang = 0;
    GetListFieldInt(werte, posJahrgang, jahrgang);
    QString why = JahrgangAusserhalb(jahrgang, YearOf(NowDateTime()));
    if (!why.isEmpty())
        return refuse(why);

    try {
        // Gathers the row before the database is touched; a bad value in the last column thus
        // still keeps the earlier ones out.
        std::map<QString, QVariant> neu;
        for (int i = 0; i < werte.size(); ++i) {
            const QString &name = kopf.at(i);
            // An id from a file is accepted but ignored; which row is updated is decided by
            // FindPerson alone.
            if (name == QLatin1String("id"))
                continue;
            // An unknown name refuses the line only when a value stands under it. Names beyond the
            // last value of the line are not looked at.
            const QString spalte = AustauschSpalte(name);
            if (spalte.isEmpty())
                return refuse(LoadStrFmt(Msg::NamenslisteUnbekannteSpalte, {name}));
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
                // Holds the mark for no points until a number is read. The exception for a bad
                // number ends in the handlers below and refuses this one line.
                double punkte = KeinePunkte;
                GetListFieldFloat(werte, i, punkte); // throws for a value that is no number
                why = PunkteAusserhalb(punkte);
                if (!why.isEmpty())
                    return refuse(why);
                neu[spalte] = punkte;
            } else if (spalte == QLatin1String("code") || spalte == QLatin1String("nvg")
                       || spalte == QLatin1String("geschlecht")) {
                // These three are refused instead of cut: an nvg of four characters exceeds its
                // width of 3 and the whole line stays out.
                why = TextZuLang(werte.at(i), width, column.constData());
                if (!why.isEmpty())
                    return refuse(why);
                neu[spalte] = spalte == QLatin1String("code") ? StrToVarNull(werte.at(i)) : Text(werte.at(i));
            } else {
                QString wert = spalte == QLatin1String("nachname") ? nachname
                    : spalte == QLatin1String("vorname")           ? vorname
                    : spalte == QLatin1String("verein")            ? werte.at(i).trimmed()
                                                                   : werte.at(i);
                // Unlike the checks above, a reason here is only a note: the line is still stored,
                // so a caller can get messages together with true.
                why = TextGekuerzt(wert, width, column.constData());
                if (!why.isEmpty() && meldungen)
                    meldungen->append(why);
                neu[spalte] = Text(wert);
            }
        }
        TDbTransaction tx(stammdat);
        // Found again by the names as they are stored.
        TPersonFund wie = TPersonFund::Keiner;
        // 80 is the width the loop applies to both names. Searching with the full name would miss
        // a row stored in cut form, and each further import would add the person again. The code
        // needs no cut, as one over 9 was refused.
        int id = FindPerson(stammdat, code, nachname.left(80), vorname.left(80), jahrgang, &wie);
        if (id == 0)
            id = NeuePerson(stammdat);
        Schreibe(stammdat, id, neu);
        tx.Commit();
        // Set only after the commit, so a failed write does not report a person as found.
        if (fund)
            *fund = wie;
        return true;
    } catch (const EDatabaseError &e) {
        // An error of the file would hit the following lines as well, so it goes up and ends the
        // run; other database errors cost just this line.
        if (ImportCommon::IsFileError(e))
            throw;
        return refuse(e.message());
    } catch (const std::exception &e) {
        return refuse(MessageOf(e));
    }
}

// Returns early with daten false when there is no usable header; after that, problems of single
// lines land in meldungen and only an exception fills fehler.
TNamenslisteErgebnis ImportNamelistText(const QSqlDatabase &stammdat, const QString &text, TImportProgress &progress)
{
    TNamenslisteErgebnis r;
    const QStringList zeilen = ImportText::SplitLines(text);
    if (zeilen.isEmpty())
        return r;
    const QStringList kopf = NamenslisteKopf(zeilen.first());
    // One of the two is enough, since FindPerson can work from a code or from names.
    if (!kopf.contains(QLatin1String("nachname")) && !kopf.contains(QLatin1String("code"))) {
        r.trennzeichen =
            ImportText::OtherSeparator(zeilen.first(), {QStringLiteral("nachname"), QStringLiteral("code")});
        return r;
    }
    r.daten = true;
    // A DOS end-of-file mark after the last line is no line of the list.
    qsizetype ende = zeilen.size();
    // Stops at 1 so that the header is never dropped. Seven lines, of which the last two are
    // empty, give ende 5 and gesamt 4; an empty line between persons stays counted though the loop
    // skips it.
    while (ende > 1 && ImportText::LeereZeile(zeilen.at(ende - 1)))
        --ende;
    r.gesamt = int(ende) - 1;
    progress.SetRange(r.gesamt);
    progress.SetPosition(0);
    // One transaction: a full disk leaves the list as it was, a cancel keeps what was stored.
    int uebernommen = 0, nurNamen = 0;
    try {
        TDbTransaction tx(stammdat);
        for (int i = 1; i < ende; ++i) {
            const QString &zeile = zeilen.at(i);
            if (ImportText::LeereZeile(zeile))
                continue;
            // Leaving the loop by break leads to the commit below, which is how a cancel keeps the
            // lines already stored.
            if (progress.Poll()) {
                r.abgebrochen = true;
                break;
            }
            QStringList meldungen;
            TPersonFund fund = TPersonFund::Keiner;
            if (ImportNamelistLine(stammdat, kopf, ImportText::SplitQuotedTabs(zeile), &meldungen, &fund)) {
                ++uebernommen;
                if (fund == TPersonFund::NurNamen)
                    ++nurNamen;
            }
            for (const QString &m : std::as_const(meldungen))
                r.meldungen.Add(i + 1, m);
            // Counts stored lines, not lines read, so the position stands still on a refused one.
            progress.SetPosition(uebernommen);
        }
        tx.Commit();
        // The counts reach the result only after the commit; when an exception comes first they
        // stay 0, matching a list in which nothing was stored.
        r.uebernommen = uebernommen;
        r.nurNamen = nurNamen;
    } catch (const std::exception &e) {
        r.fehler = MessageOf(e);
    }
    return r;
}

QString NamenslisteMeldung(const TNamenslisteErgebnis &r)
{
    // Asked first because the counts are 0 after an error and would mislead.
    if (!r.fehler.isEmpty())
        return LoadStrFmt(Msg::NamenslisteAbgebrochen, {r.fehler});
    if (!r.daten)
        return QString();
    QString text = LoadStrFmt(Msg::NamenslisteUebernommen, {r.uebernommen, r.gesamt});
    if (r.nurNamen > 0)
        text += QStringLiteral("\r\n") + LoadStrFmt(Msg::NamenslisteNurNamen, {r.nurNamen});
    if (!r.hinweis.isEmpty())
        text += QStringLiteral("\r\n") + r.hinweis;
    return text + r.meldungen.Text();
}

QString NamenslisteOhneDatenMeldung(const TNamenslisteErgebnis &r)
{
    // A default QChar is null, so this is true only when ImportNamelistText recognised another
    // separator.
    if (!r.trennzeichen.isNull())
        return LoadStrFmt(Msg::NamenslisteTrennzeichen, {QString(r.trennzeichen)});
    return LoadStr(Msg::NamenslisteKeineDaten);
}

// In a super combination the discipline is ignored. Otherwise DisziplinSlot turns it into the
// index for PunkteColumns, so it must be a discipline that function knows.
QString MergePunkteSpalte(const TBewerb &bewerb, int disziplin)
{
    if (bewerb.supercombi)
        return QStringLiteral("pktesc");
    return PunkteColumns[DisziplinSlot(disziplin)];
}

namespace {

// Throws EDatabaseError when the file itself fails: no later participant can go in.
bool MergeParticipant(const QSqlDatabase &stammdat, const QSqlRecord &row, const QString &punkteSpalte,
                      TPersonFund &fund)
{
    fund = TPersonFund::Keiner;
    try {
        // Names are trimmed as in the import, so that both ways search for and store the same
        // form; the code is read as it stands.
        auto text = [&row](const char *name) { return VarToStrNull(row.value(QLatin1String(name))).trimmed(); };
        const QString code = VarToStrNull(row.value(QStringLiteral("code")));
        const QString nachname = text("nachname");
        const QString vorname = text("vorname");
        const int jahrgang = VarToIntNull(row.value(QStringLiteral("jahrgang")));
        const double punkte = VarToFloatNull(row.value(punkteSpalte));

        TDbTransaction tx(stammdat);
        TPersonFund wie = TPersonFund::Keiner;
        int id = FindPerson(stammdat, code, nachname, vorname, jahrgang, &wie);
        if (id == 0)
            id = NeuePerson(stammdat);
        // Values the participant lacks never blank what the list knows; year and points always
        // follow the competition.
        std::map<QString, QVariant> neu;
        // An empty value gets no entry in the map, so the UPDATE does not mention its column: a
        // participant without a club leaves the stored club alone, and a new person keeps the
        // default of the table.
        auto wennDa = [&neu](const char *spalte, const QString &wert) {
            if (!wert.isEmpty())
                neu[QLatin1String(spalte)] = wert;
        };
        wennDa("nachname", nachname);
        wennDa("vorname", vorname);
        // The participant table uses other names for two columns: sex goes to geschlecht, and
        // nation below goes to nvg.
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
        fund = wie;
        return true;
    } catch (const EDatabaseError &e) {
        if (ImportCommon::IsFileError(e))
            throw;
        // No reason is recorded for a participant left out; it shows only as the gap between
        // uebernommen and gesamt.
        return false;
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
    // This query and the count above stand outside the try, so their exceptions reach the caller,
    // while one thrown during the loop ends up in fehler.
    QSqlQuery q = DbExec(bewerbDb, QStringLiteral("SELECT * FROM tblTeilnehmer ORDER BY id"));
    // As the import: all or, after a cancel, what was stored; never a part cut off by the disk.
    int uebernommen = 0, nurNamen = 0;
    try {
        TDbTransaction tx(stammdat);
        while (DbNext(q)) {
            if (progress.Poll()) {
                r.abgebrochen = true;
                break;
            }
            TPersonFund fund = TPersonFund::Keiner;
            if (MergeParticipant(stammdat, q.record(), punkteSpalte, fund)) {
                ++uebernommen;
                if (fund == TPersonFund::NurNamen)
                    ++nurNamen;
            }
            progress.SetPosition(uebernommen);
        }
        // Must come before the commit: if it throws, the handler takes over and a list read only
        // in part is not stored.
        ImportCommon::CheckReadDone(q);
        tx.Commit();
        r.uebernommen = uebernommen;
        r.nurNamen = nurNamen;
    } catch (const std::exception &e) {
        r.fehler = MessageOf(e);
    }
    return r;
}
