/*
 * Reads a dBase participant table into plain records and then replaces the open competition's
 * participants with them. Reading ends before the database is touched, so a file that cannot be
 * read or lacks a field changes nothing. A value that cannot be taken travels in its record as an
 * error text, which the writing step throws at that record's turn; bad values and failed inserts
 * thus share one path of logging and skipping. Writing deletes first, so it needs a transaction of
 * the caller, whose rollback brings the old participants back after a cancel or a fatal error.
 */
#include "registration/import/ImportDOSLindraUnit.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "platform/Dbf.h"
#include "platform/Format.h"
#include "platform/WaitCursor.h"
#include "registration/import/ImportCommon.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString kTag = QStringLiteral("ImportDOSLindra");
// TextRule cuts longer texts to this length without a note.
constexpr qsizetype kTextLength = 249;

// The index into this array is also the index into kStartnrDisziplin and into startnr of a record,
// so the three must keep the same order.
const char *const kStartnrFields[DOSLindraStartnrCount] = {"ASTN", "GSTN", "RSTN", "SSTN", "LSTN"};
// Discipline index each start-number field fills; the knock-out slalom gets none.
constexpr int kStartnrDisziplin[DOSLindraStartnrCount] = {0, 1, 2, 3, 5};

QVariant NullText() { return QVariant(QMetaType(QMetaType::QString)); }
QVariant NullInt() { return QVariant(QMetaType(QMetaType::Int)); }

// Trimming comes before the cut, so blanks in front do not use up the 249 characters. A field of
// blanks alone ends as NULL, not as an empty text.
QVariant TextRule(const TDbfReader &dbf, int field)
{
    // Without the blanks around it: a name with them is another name to every search.
    const QString text = dbf.Text(field).trimmed().left(kTextLength);
    return text.isEmpty() ? NullText() : QVariant(text);
}

// An integer of a number or text field; false when it is not one.
bool IntOf(const QVariant &value, int &out)
{
    bool ok = false;
    // A number field is rounded, half away from zero: 12.5 becomes 13. NaN, infinity and values
    // beyond int are refused before the cast, which would be undefined for them.
    if (value.typeId() == QMetaType::Double) {
        const double d = std::round(value.toDouble());
        ok = std::isfinite(d) && std::abs(d) <= std::numeric_limits<int>::max();
        out = ok ? int(d) : 0;
        return ok;
    }
    // An empty text is no integer and gives false, so callers test IsNull first to let an empty
    // field stay NULL.
    const qlonglong v = value.toString().trimmed().toLongLong(&ok);
    ok = ok && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    out = ok ? int(v) : 0;
    return ok;
}

// The result goes into fehler of a record, where any text that is not empty makes the writing step
// refuse the whole record.
QString NoInteger(const QString &field, const QVariant &value)
{
    return Format(LoadStr(Msg::ImportKeineGanzzahl), {value.toString().trimmed()}) + QStringLiteral(" (") + field
        + QStringLiteral(")");
}

} // namespace

QVariant DOSLindraKategorie(const QString &sex)
{
    const QChar c = (sex + QStringLiteral("??")).at(1);
    if (c == u'D' || c == u'H' || c == u'M' || c == u'W')
        return QString(c);
    return NullText();
}

bool ReadDOSLindraFile(const QString &path, const TBewerb &bewerb, int currentYear, QList<TDOSLindraSatz> &saetze,
                       QString *error)
{
    saetze.clear();
    TDbfReader dbf;
    QString why;
    if (!dbf.Open(path, &why)) {
        if (error)
            *error = dbf.Damage().isEmpty() ? why : dbf.Damage();
        return false;
    }
    if (!dbf.EncodingNamed())
        dbf.SetEncoding("CP850");

    // Checked before any record is read: the first missing field ends the reading with saetze
    // still empty.
    QStringList needed = {QStringLiteral("NNA"), QStringLiteral("VNA"), QStringLiteral("SEX")};
    for (const char *f : kStartnrFields)
        needed << QString::fromLatin1(f);
    if (bewerb.code_aktiv)
        needed << QStringLiteral("TCO");
    if (bewerb.verein_aktiv)
        needed << QStringLiteral("VER");
    if (bewerb.nation_aktiv)
        needed << QStringLiteral("NAT");
    if (bewerb.jahrgang_aktiv)
        needed << QStringLiteral("GEB");
    for (const QString &f : needed) {
        if (dbf.FieldIndex(f) < 0) {
            if (error)
                *error = Format(LoadStr(Msg::ImportSpalteFehlt), {f});
            return false;
        }
    }
    // A field the competition does not use may be missing and then has a negative index. The
    // switches tested in the loop below keep such an index from being used.
    const int tco = dbf.FieldIndex(QStringLiteral("TCO"));
    const int nna = dbf.FieldIndex(QStringLiteral("NNA"));
    const int vna = dbf.FieldIndex(QStringLiteral("VNA"));
    const int sex = dbf.FieldIndex(QStringLiteral("SEX"));
    const int ver = dbf.FieldIndex(QStringLiteral("VER"));
    const int nat = dbf.FieldIndex(QStringLiteral("NAT"));
    const int geb = dbf.FieldIndex(QStringLiteral("GEB"));
    std::array<int, DOSLindraStartnrCount> stn{};
    for (int i = 0; i < DOSLindraStartnrCount; ++i)
        stn[size_t(i)] = dbf.FieldIndex(QString::fromLatin1(kStartnrFields[i]));

    int n = 0;
    dbf.Rewind();
    while (dbf.Next()) {
        TDOSLindraSatz s;
        // Counted for records with an error too, so a record skipped later leaves a gap in the
        // ids: if the second of three fails, 1 and 3 are stored.
        s.nummer = ++n;
        s.code = bewerb.code_aktiv ? TextRule(dbf, tco) : NullText();
        s.nachname = TextRule(dbf, nna);
        s.vorname = TextRule(dbf, vna);
        s.sex = DOSLindraKategorie(dbf.Text(sex));
        s.verein = bewerb.verein_aktiv ? TextRule(dbf, ver) : NullText();
        s.nation = bewerb.nation_aktiv ? TextRule(dbf, nat) : NullText();
        s.jahrgang = NullInt();
        if (bewerb.jahrgang_aktiv && !dbf.IsNull(geb)) {
            int year = 0;
            if (IntOf(dbf.Value(geb), year)) {
                year = CompleteBirthYear(year, currentYear);
                // A zero counts as no birth year: the column stays NULL and the record is still
                // good.
                if (year != 0)
                    s.jahrgang = year;
            } else {
                s.fehler = NoInteger(QStringLiteral("GEB"), dbf.Value(geb));
            }
        }
        for (int i = 0; i < DOSLindraStartnrCount; ++i) {
            QVariant &out = s.startnr[size_t(i)];
            out = NullInt();
            const int f = stn[size_t(i)];
            if (dbf.IsNull(f))
                continue;
            int v = 0;
            if (!IntOf(dbf.Value(f), v)) {
                // The first bad value of a record is the one reported; later ones leave its text
                // alone.
                if (s.fehler.isEmpty())
                    s.fehler = NoInteger(QString::fromLatin1(kStartnrFields[i]), dbf.Value(f));
            } else if (v != 0) {
                // A start number of zero means none and leaves the NULL set above.
                out = v;
            }
        }
        saetze.append(s);
    }
    // The end of the loop alone does not prove that the file was read whole. The records gathered
    // so far are dropped, so the caller does not get part of a list.
    if (!dbf.Damage().isEmpty()) {
        saetze.clear();
        if (error)
            *error = dbf.Damage();
        return false;
    }
    return true;
}

bool WriteDOSLindraTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, const QList<TDOSLindraSatz> &saetze,
                              int currentYear, TImportProgress *progress, QList<TSatzFehler> *fehler)
{
    if (progress) {
        progress->SetCaption(Format(LoadStr(Msg::ImportLaeuftSchritt), {LoadStr(Msg::DOSLindraTeilnehmer)}));
        progress->SetRange(saetze.size());
        progress->SetPosition(0);
    }
    DeleteTeilnehmerUndZeiten(db);

    // The binds below are appended in exactly this order; a column added here needs its value at
    // the same place there.
    QStringList columns = {QStringLiteral("id"),       QStringLiteral("zugewiesen"), QStringLiteral("code"),
                           QStringLiteral("nachname"), QStringLiteral("vorname"),    QStringLiteral("sex"),
                           QStringLiteral("verein"),   QStringLiteral("nation"),     QStringLiteral("jahrgang"),
                           QStringLiteral("klasse")};
    for (int i = 0; i < DOSLindraStartnrCount; ++i)
        columns << StartnrColumns[size_t(kStartnrDisziplin[i])];
    for (const QString &c : PunkteColumns)
        columns << c;
    columns << QStringLiteral("pktesc");
    for (const QString &c : AktivColumns)
        columns << c;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (") + columns.join(u',')
        + QStringLiteral(") VALUES (") + marks.join(u',') + QStringLiteral(")");

    qint64 done = 0;
    // Kept outside the loop, so that one prepared statement serves all records.
    std::optional<TDbStatement> insert;
    TKlassenSuche klassen(db, bewerb, currentYear);
    for (const TDOSLindraSatz &s : saetze) {
        try {
            // Thrown before the savepoint opens, so there is nothing to undo for such a record.
            if (!s.fehler.isEmpty())
                throw EDatabaseError(s.fehler);
            const int klasse = bewerb.klassenwertung ? klassen.Find(s.sex.toString(), KlassenJahrgang(s.jahrgang)) : 0;
            QVariantList binds = {s.nummer, 0,        s.code,   s.nachname, s.vorname,
                                  s.sex,    s.verein, s.nation, s.jahrgang, klasse};
            for (const QVariant &v : s.startnr)
                binds << v;
            // One value more than PunkteColumns has names: the last is for pktesc, which follows
            // them in the column list.
            for (size_t i = 0; i < PunkteColumns.size() + 1; ++i)
                binds << KeinePunkte;
            // Has to give as many values as AktivColumns has names, since the placeholders are
            // counted from the columns.
            for (const TDisziplin &d : bewerb.disziplin)
                binds << (d.aktiv ? 1 : 0);
            // A savepoint per record: a record that fails takes nothing of itself along.
            TDbTransaction row(db);
            // Prepared with the first record: a statement that cannot be prepared fails record
            // by record as any other error does.
            if (!insert)
                insert.emplace(db, sql);
            insert->Run(binds);
            row.Commit();
        } catch (const std::exception &e) {
            // When the handler runs, row has already been destroyed and its savepoint undone, so
            // EndsRun judges the state of the caller's transaction.
            if (ImportCommon::EndsRun(db, e))
                throw; // a full disk is no bad record: nothing of the import may stay
            const TSatzFehler f{s.nummer, MessageOf(e)};
            LogSatzFehler(kTag, f);
            if (fehler)
                fehler->append(f);
        }
        // Failed records count as done too, so the position reaches the range set above.
        ++done;
        if (progress) {
            progress->SetPosition(done);
            if (progress->Poll())
                return false;
        }
    }
    return true;
}

void ImportDOSLindraFile(const QString &path, TImportProgress *progress, int currentYear)
{
    // Without an open competition the command does nothing and shows nothing.
    if (!Bewerb || !DM1)
        return;
    WaitCursor wait;
    TNoProgress none;
    if (!progress)
        progress = &none;
    progress->SetCaption(Format(LoadStr(Msg::ImportLaeuftSchritt), {LoadStr(Msg::DOSLindraTeilnehmer)}));
    progress->SetPosition(0);

    QList<TDOSLindraSatz> saetze;
    QString error;
    if (!ReadDOSLindraFile(path, *Bewerb, currentYear, saetze, &error)) {
        LogLine(QStringLiteral("DB-Error (ImportDOSLindra): %s, [#%d]"), {error, 0});
        ImportCommon::ShowMessage(Format(LoadStr(Msg::KeineDOSLindraDatei), {QFileInfo(path).fileName(), error}),
                                  UserDialogs::Icon::Error);
        return;
    }

    QList<TSatzFehler> fehler;
    try {
        const QSqlDatabase db = DM1->cxnBewerb();
        // Asked after the file has been read, so a bad file is reported without this question, and
        // before the transaction begins, so none is open while the user thinks.
        if (!ConfirmTeilnehmerErsetzen(db, false))
            return;
        TDbTransaction tx(db);
        if (!WriteDOSLindraTeilnehmer(db, *Bewerb, saetze, currentYear, progress, &fehler))
            return; // cancelled: the transaction rolls back, the deletion included
        tx.Commit();
    } catch (const std::exception &e) {
        // Nothing of a half-done replacement stays.
        ImportCommon::ReportError(kTag, MessageOf(e));
        return;
    }
    ShowSatzFehler(kTag, fehler);
    // Each skipped record has left exactly one entry in fehler: 120 records read with 3 entries
    // give 117 imported.
    ImportCommon::ShowMessage(Format(LoadStr(Msg::TeilnehmerImportiert), {int(saetze.size() - fehler.size())}),
                              UserDialogs::Icon::Information);
}

// Only this overload asks the clock; the year decides how short birth years are completed and
// which class is found.
void ImportDOSLindraFile(const QString &path, TImportProgress *progress)
{
    ImportDOSLindraFile(path, progress, QDate::currentDate().year());
}

void ImportDOSLindraFile(const QString &path, TProgressForm *dialog)
{
    TProgressFormAdapter adapter(dialog);
    ImportDOSLindraFile(path, &adapter);
}
