/*
 * Turns a fixed-width points list into rows of the master database. ImportRKB reads and decodes
 * the file, ParseRKBListe finds the trailer line and builds one record for each non-blank line
 * above it, and WriteRKBListe then replaces the rows of that list type. Parsing is finished before
 * the database is touched, so an unusable file changes nothing. WriteRKBListe relies on the
 * transaction its caller opened: the deletion, the version and the new rows are committed together
 * or rolled back together.
 */
#include "registration/import/ImportRKBUnit.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/Disziplinen.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/WaitCursor.h"
#include "registration/import/ImportCommon.h"
#include "registration/import/ImportText.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

const QString kRkbTag = QStringLiteral("ImportRKB");
const QString kTrailerRKB = QStringLiteral("1000      RKB-PKT.LISTE       ");
const QString kTrailerLSV = QStringLiteral("1000      LSV-PKT.LISTE       ");
const QString kTrailerAlternativ = QStringLiteral("1000 ");

// Columns count from 1, as in the list's description.
QString Feld(const QString &line, int from, int to) { return line.mid(from - 1, to - from + 1).trimmed(); }

QVariant TextOderNull(const QString &s) { return StrToVarNull(s); }

} // namespace

QString TRKBListe::Tabelle() const
{
    return typ == PlAlternativ ? QStringLiteral("tblAlternativPunkte") : QStringLiteral("tblRKBPunkte");
}

QString TRKBListe::ProgressText() const
{
    return LoadStr(typ == PlAllgemein      ? Msg::ImportRKBAllgemein
                       : typ == PlSchueler ? Msg::ImportRKBSchueler
                                           : Msg::ImportAlternativliste);
}

QString TRKBListe::SkippedMessage() const
{
    // Seven skipped lines give the first five numbers followed by "...", since firstSkipped holds
    // fewer numbers than skippedLines counts. A single skipped line has its own message text.
    if (skippedLines == 0)
        return QString();
    QStringList numbers;
    for (int n : firstSkipped)
        numbers << QString::number(n);
    if (skippedLines > firstSkipped.size())
        numbers << QStringLiteral("...");
    if (skippedLines == 1)
        return Format(LoadStr(Msg::RKBZeileNachListenende), {numbers.join(QStringLiteral(", "))});
    return Format(LoadStr(Msg::RKBZeilenNachListenende), {skippedLines, numbers.join(QStringLiteral(", "))});
}

int RKBJahrgang(int zweistellig, int currentYear)
{
    // With currentYear 2024, 24 becomes 2024, while 25 would give 2025 and so becomes 1925.
    const int jahr = zweistellig + 2000;
    return jahr > currentYear ? zweistellig + 1900 : jahr;
}

TRKBPunkteZeile ParseRKBZeile(const QString &line, int currentYear)
{
    TRKBPunkteZeile z;
    z.code = TextOderNull(Feld(line, 1, 8));
    // The category letter is the sixth character of the code itself, so the code keeps it too. The
    // length test guards at(5); a short line or another letter leaves the sex NULL.
    if (line.size() >= 6) {
        const QChar kat = line.at(5);
        if (kat == QLatin1Char('B') || kat == QLatin1Char('H'))
            z.geschlecht = QStringLiteral("M");
        else if (kat == QLatin1Char('D') || kat == QLatin1Char('M'))
            z.geschlecht = QStringLiteral("W");
    }
    z.nachname = TextOderNull(Feld(line, 11, 30));
    z.vorname = TextOderNull(Feld(line, 31, 44));
    bool ok = false;
    const int jg = Feld(line, 45, 46).toInt(&ok);
    // An empty or non-numeric year fails the conversion and stays NULL instead of turning into the
    // year 2000.
    if (ok)
        z.jahrgang = RKBJahrgang(jg, currentYear);
    z.verein = TextOderNull(Feld(line, 55, 86));

    // The six-character form (lines of exactly 92) uses 999.99 for "no points".
    const bool kurz = line.size() == 92;
    // Both forms start at column 87; komma is the column of the decimal separator. The short form
    // is 6 wide with the separator in column 90, the other 7 wide with it in column 91.
    const int breite = kurz ? 6 : 7;
    const int komma = kurz ? 90 : 91;
    if (line.size() >= komma) {
        QString feld = line.mid(86, breite);
        // Whatever character stands in the separator column is overwritten with a point: in the
        // short form index 90 - 87 = 3, so "123,45" becomes "123.45". The length test above
        // ensures that the field reaches this index, even when its decimals are cut off.
        feld[komma - 87] = QLatin1Char('.');
        double punkte = 0;
        if (ParseDecimal(feld.trimmed(), punkte)) {
            // Compared with a tolerance because 999.99 has no exact binary value. In the longer
            // form 999.99 stays an ordinary number of points.
            if (kurz && std::fabs(punkte - 999.99) < 0.0001)
                punkte = KeinePunkte;
            z.punkte = punkte;
        }
    }
    return z;
}

bool ParseRKBListe(const QStringList &lines, const QString &fileName, bool alternative, int currentYear,
                   TRKBListe &liste)
{
    qsizetype trailer = -1;
    // The search stops at the first match from the end, so an earlier line that looks like a
    // trailer counts as data.
    for (qsizetype i = lines.size() - 1; i >= 0 && trailer < 0; --i) {
        const QString &l = lines.at(i);
        if (alternative) {
            if (l.startsWith(kTrailerAlternativ)) {
                liste.typ = PlAlternativ;
                liste.versionTyp = 8;
                trailer = i;
            }
            continue;
        }
        const QString kopf = l.left(30).toUpper();
        if (kopf == kTrailerRKB) {
            liste.typ = PlAllgemein;
            liste.versionTyp = 3;
            trailer = i;
        } else if (kopf == kTrailerLSV) {
            liste.typ = PlSchueler;
            liste.versionTyp = 4;
            trailer = i;
        }
    }
    // -1 means that no trailer was found, 0 that the trailer is the first line and no data stands
    // before it.
    if (trailer <= 0)
        return false;
    // A file "liste.neu.txt" whose trailer has "05" in columns 31 to 40 gives the version
    // "liste.neu/05".
    liste.version = QFileInfo(fileName).completeBaseName() + QLatin1Char('/') + Feld(lines.at(trailer), 31, 40);
    liste.zeilen.clear();
    liste.zeilen.reserve(trailer);
    for (qsizetype i = 0; i < trailer; ++i) {
        // A blank line is no person: it would be a row of nothing in the list.
        if (!ImportText::LeereZeile(lines.at(i)))
            liste.zeilen.append(ParseRKBZeile(lines.at(i), currentYear));
    }
    if (liste.zeilen.isEmpty())
        return false;
    liste.skippedLines = 0;
    liste.firstSkipped.clear();
    constexpr int kShown = 5;
    for (qsizetype i = trailer + 1; i < lines.size(); ++i) {
        if (ImportText::LeereZeile(lines.at(i)))
            continue;
        // Every non-blank line is counted, but only the first five numbers are kept for the
        // message.
        if (++liste.skippedLines <= kShown)
            liste.firstSkipped.append(int(i + 1));
    }
    return true;
}

TRKBWrite WriteRKBListe(const QSqlDatabase &db, const TRKBListe &liste, TImportProgress *progress)
{
    const QString tabelle = liste.Tabelle();
    // Two list types share tblRKBPunkte, so the deletion is limited to this type and leaves the
    // other list in place.
    DbExec(db, QStringLiteral("DELETE FROM ") + tabelle + QStringLiteral(" WHERE typ=?"), {liste.typ});
    // A list type without its row keeps no version; nothing else happens then.
    DbExec(db, QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ=?"), {liste.version, liste.versionTyp});
    // Prepared once and run for each line; the positions bound below must keep the order of the
    // columns named here.
    QSqlQuery ins(db);
    if (!ins.prepare(QStringLiteral("INSERT INTO ") + tabelle
                     + QStringLiteral(" (typ, nachname, vorname, code, geschlecht, jahrgang, verein, punkte)"
                                      " VALUES (?,?,?,?,?,?,?,?)")))
        throw EDatabaseError(ins.lastError().text());
    if (progress) {
        progress->SetCaption(Format(LoadStr(Msg::ImportLaeuftSchritt), {liste.ProgressText()}));
        progress->SetRange(liste.zeilen.size() - 1);
        progress->SetPosition(0);
    }
    qint64 index = 0;
    for (const TRKBPunkteZeile &z : liste.zeilen) {
        ins.bindValue(0, liste.typ);
        ins.bindValue(1, z.nachname);
        ins.bindValue(2, z.vorname);
        ins.bindValue(3, z.code);
        ins.bindValue(4, z.geschlecht);
        ins.bindValue(5, z.jahrgang);
        ins.bindValue(6, z.verein);
        ins.bindValue(7, z.punkte);
        DbExec(ins);
        if (progress) {
            progress->SetPosition(index);
            // By now the old rows are deleted and some new ones inserted, so the caller must roll
            // back on Cancelled. The poll follows the insert, so even a cancel at the last line
            // discards the whole list.
            if (progress->Poll())
                return TRKBWrite::Cancelled;
        }
        ++index;
    }
    return TRKBWrite::Ok;
}

void ImportRKB(const QString &fileName, TImportProgress *progress, bool alternative)
{
    ImportRKB(fileName, progress, alternative, QDate::currentDate().year());
}

void ImportRKB(const QString &fileName, TImportProgress *progress, bool alternative, int currentYear)
{
    WaitCursor wait;
    QByteArray bytes;
    QString why;
    if (!ImportText::ReadWholeFile(fileName, bytes, &why)) {
        ImportCommon::ShowMessage(QStringLiteral("%1: %2").arg(fileName, why), UserDialogs::Icon::Error);
        return;
    }
    TRKBListe liste;
    if (!ParseRKBListe(ImportText::SplitLines(ImportText::DecodeListText(bytes)), fileName, alternative, currentYear,
                       liste)) {
        ImportCommon::ShowMessage(Format(LoadStr(Msg::RKBKeineGueltigePunkteliste), {fileName}),
                                  UserDialogs::Icon::Information);
        return;
    }
    try {
        const QSqlDatabase db = DM1->cxnStammdat();
        // Opened before the first deletion, so that the old list can still be restored.
        TDbTransaction tx(db);
        if (WriteRKBListe(db, liste, progress) == TRKBWrite::Cancelled) {
            tx.Rollback();
            return;
        }
        tx.Commit();
    } catch (const EDatabaseError &e) {
        // The transaction is gone (rolled back) before the box shows.
        ImportCommon::ReportError(kRkbTag, e.message());
        return;
    }
    const QString skipped = liste.SkippedMessage();
    // Reached only after the commit: the note concerns a list that is already stored.
    if (!skipped.isEmpty())
        ImportCommon::ShowMessage(skipped, UserDialogs::Icon::Information);
}

void ImportRKB(const QString &fileName, TProgressForm *dialog, bool alternative)
{
    // The adapter lives just for this call, which runs the import to its end before returning.
    TProgressFormAdapter progress(dialog);
    ImportRKB(fileName, &progress, alternative);
}
