/*
 * Keeps the runners on course in a table and, between two writes of that table, in a text file
 * beside the competition file, and joins the two again at a restart. StreckenDateiText puts a
 * header, the table rows the file builds on, the current runners and a checksum into one text;
 * StreckenDateiRunners accepts it only if header, rows and checksum fit. ReadStreckenStand
 * therefore reads the table first and keeps its rows when the file is refused. Rows are compared
 * for exact equality, so their order and all digits must survive being stored.
 */
#include "timing/AufDerStrecke.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "platform/SqliteCollation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlQuery>

#include <sqlite3.h>

#include <system_error>

void WriteAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang,
                        const std::vector<TStreckenEintrag> &runners)
{
    // The DELETE and the INSERTs belong together, so that the old rows are not gone while the new
    // ones are still half written.
    TDbTransaction tx(db);
    QSqlQuery q(db);
    DbExec(q, QStringLiteral("DELETE FROM tblAufDerStrecke WHERE disziplin=? AND durchgang=?"), {disziplin, durchgang});
    // Every store tick rewrites the runners on course: the INSERT is prepared once for them all.
    TDbStatement insert(db,
                        QStringLiteral("INSERT INTO tblAufDerStrecke (disziplin, durchgang, pos, startnr, teilnehmer, "
                                       "start, zwischen1, zwischen2, ziel, pcstart, meldung, ausscheiden, neuer_start, "
                                       "zeile) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // pos carries the order of the vector, from 1 up. ReadAufDerStrecke sorts by it, and
    // StreckenDateiRunners compares row by row, so the same runners in another order would make
    // the file beside count as stale.
    int pos = 0;
    for (const TStreckenEintrag &e : runners)
        insert.Run({disziplin, durchgang, ++pos, e.startnr, e.teilnehmer, FloatToVarNull(e.zeiten.start),
                    FloatToVarNull(e.zeiten.zwischen1), FloatToVarNull(e.zeiten.zwischen2),
                    FloatToVarNull(e.zeiten.ziel), FloatToVarNull(e.pcStart), e.meldung, e.ausscheiden ? 1 : 0,
                    e.neuerStart ? 1 : 0, e.zeile});
    tx.Commit();
}

std::vector<TStreckenEintrag> ReadAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang)
{
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT startnr, teilnehmer, start, zwischen1, zwischen2, ziel, pcstart, "
                                        "meldung, ausscheiden, neuer_start, zeile FROM tblAufDerStrecke WHERE "
                                        "disziplin=? AND durchgang=? ORDER BY pos"),
                         {disziplin, durchgang});
    std::vector<TStreckenEintrag> out;
    while (DbNext(q)) {
        TStreckenEintrag e;
        // Values are taken by their place in the SELECT, so a column put in there shifts the
        // numbers here.
        e.startnr = VarToIntNull(q.value(0));
        e.teilnehmer = VarToIntNull(q.value(1));
        e.zeiten = {VarToFloatNull(q.value(2)), VarToFloatNull(q.value(3)), VarToFloatNull(q.value(4)),
                    VarToFloatNull(q.value(5))};
        e.pcStart = VarToFloatNull(q.value(6));
        e.meldung = VarToIntNull(q.value(7));
        e.ausscheiden = VarToIntNull(q.value(8)) != 0;
        e.neuerStart = VarToIntNull(q.value(9)) != 0;
        e.zeile = q.value(10).toString();
        out.push_back(e);
    }
    return out;
}

QString ZeilenStand(const std::optional<TZeitRow> &row)
{
    // No row gives an empty text, while a row of zeros without a text still gives "0||0|0|0|0|0",
    // so the two cannot be mixed up.
    if (!row)
        return {};
    const auto zahl = [](double v) { return QString::number(v, 'g', 17); };
    return QString::number(row->ergcode) + u'|' + row->disqualtext + u'|' + zahl(row->start) + u'|'
        + zahl(row->zwischen1) + u'|' + zahl(row->zwischen2) + u'|' + zahl(row->ziel) + u'|' + zahl(row->netto);
}

namespace {

const QByteArray StreckenKopf = QByteArrayLiteral("Torvana-Strecke 1");

// Seventeen significant digits bring back the very same double: 0.1 is written as
// 0.10000000000000001. With fewer, a row read from the file could differ from the table's and the
// file would be refused.
QByteArray StreckenZahl(double v) { return QByteArray::number(v, 'g', 17); }

// Percent encoding turns a tab or line end inside zeile into %09 or %0A, so the text cannot upset
// the split into lines and twelve fields.
QByteArray StreckenZeile(char art, const TStreckenEintrag &e)
{
    const QList<QByteArray> teile{
        QByteArray(1, art),           QByteArray::number(e.startnr),    QByteArray::number(e.teilnehmer),
        StreckenZahl(e.zeiten.start), StreckenZahl(e.zeiten.zwischen1), StreckenZahl(e.zeiten.zwischen2),
        StreckenZahl(e.zeiten.ziel),  StreckenZahl(e.pcStart),          QByteArray::number(e.meldung),
        e.ausscheiden ? "1" : "0",    e.neuerStart ? "1" : "0",         e.zeile.toUtf8().toPercentEncoding()};
    return teile.join('\t') + '\n';
}

std::optional<TStreckenEintrag> StreckenEintragAus(const QList<QByteArray> &teile)
{
    if (teile.size() != 12)
        return std::nullopt;
    // The lambdas can only turn ok off, so one unreadable field spoils the entry and a single test
    // at the end is enough. The kind in teile[0] is left to the caller.
    bool ok = true;
    const auto ganz = [&ok](const QByteArray &t) {
        bool gut = false;
        const int v = t.toInt(&gut);
        ok = ok && gut;
        return v;
    };
    const auto zahl = [&ok](const QByteArray &t) {
        bool gut = false;
        const double v = t.toDouble(&gut);
        ok = ok && gut;
        return v;
    };
    const auto schalter = [&ok](const QByteArray &t) {
        ok = ok && (t == "0" || t == "1");
        return t == "1";
    };
    TStreckenEintrag e;
    e.startnr = ganz(teile[1]);
    e.teilnehmer = ganz(teile[2]);
    e.zeiten = {zahl(teile[3]), zahl(teile[4]), zahl(teile[5]), zahl(teile[6])};
    e.pcStart = zahl(teile[7]);
    e.meldung = ganz(teile[8]);
    e.ausscheiden = schalter(teile[9]);
    e.neuerStart = schalter(teile[10]);
    e.zeile = QString::fromUtf8(QByteArray::fromPercentEncoding(teile[11]));
    if (!ok)
        return std::nullopt;
    return e;
}

// Holds the file name without its folder, so both files can move to another folder together, while
// a renamed competition file no longer matches.
QByteArray StreckenKopfZeile(const QString &bewerbDatei, int disziplin, int durchgang)
{
    return StreckenKopf + '\t' + QFileInfo(bewerbDatei).fileName().toUtf8().toPercentEncoding() + '\t'
        + QByteArray::number(disziplin) + '\t' + QByteArray::number(durchgang) + '\n';
}

QByteArray StreckenPruefsumme(QByteArrayView text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
}

} // namespace

QString DateiDerVerbindung(const QSqlDatabase &db)
{
    sqlite3 *h = SqliteCollation::Handle(db);
    // SQLite keeps ownership of this name and gives an empty one for a database in memory;
    // decodeName makes a copy.
    const char *name = h ? sqlite3_db_filename(h, "main") : nullptr;
    return name && *name ? QFile::decodeName(name) : QString();
}

QString StreckenDateiPfad(const QString &bewerbDatei, int disziplin, int durchgang)
{
    // For "a.db", discipline 2 and run 1 this gives "a.db.strecke-2-1". Only the literal goes
    // through arg(), so a "%1" in the path stays as it is.
    return bewerbDatei + QStringLiteral(".strecke-%1-%2").arg(disziplin).arg(durchgang);
}

QByteArray StreckenDateiText(const QString &bewerbDatei, int disziplin, int durchgang,
                             const std::vector<TStreckenEintrag> &tabelle, const std::vector<TStreckenEintrag> &runners)
{
    QByteArray text = StreckenKopfZeile(bewerbDatei, disziplin, durchgang);
    for (const TStreckenEintrag &e : tabelle)
        text += StreckenZeile('T', e);
    for (const TStreckenEintrag &e : runners)
        text += StreckenZeile('L', e);
    // The sum is taken before the line is appended, so it covers everything above "Ende" but not
    // that line itself.
    text += "Ende\t" + StreckenPruefsumme(text) + '\n';
    return text;
}

std::optional<std::vector<TStreckenEintrag>> StreckenDateiRunners(QByteArrayView text, const QString &bewerbDatei,
                                                                  int disziplin, int durchgang,
                                                                  const std::vector<TStreckenEintrag> &tabelle)
{
    // Whole: the last line sums up everything before it, so a file cut short or spoilt is none.
    const QByteArray ganz = text.toByteArray();
    if (!ganz.endsWith('\n'))
        return std::nullopt;
    // Start of the last line: the search begins before the final line end. In "ab\nEnde\n" it
    // finds index 2, so ende is 3 and rumpf is "ab\n". With a single line ende is 0, which is
    // refused below.
    const qsizetype ende = ganz.lastIndexOf('\n', ganz.size() - 2) + 1;
    const QByteArray rumpf = ganz.left(ende);
    if (ende == 0 || ganz.mid(ende) != "Ende\t" + StreckenPruefsumme(rumpf) + '\n')
        return std::nullopt;
    QList<QByteArray> zeilen = rumpf.split('\n');
    zeilen.removeLast(); // after the last line's end
    if (zeilen.isEmpty() || zeilen.first() + '\n' != StreckenKopfZeile(bewerbDatei, disziplin, durchgang))
        return std::nullopt;
    std::vector<TStreckenEintrag> basis, runners;
    for (qsizetype i = 1; i < zeilen.size(); ++i) {
        const QList<QByteArray> teile = zeilen[i].split('\t');
        const auto e = StreckenEintragAus(teile);
        // The field count is checked through e before teile[0] counts. Table rows must all stand
        // before the runners, as StreckenDateiText writes them.
        if (!e || (teile[0] != "T" && teile[0] != "L") || (teile[0] == "T" && !runners.empty()))
            return std::nullopt;
        (teile[0] == "T" ? basis : runners).push_back(*e);
    }
    // Written before the table's last write: stale.
    if (basis != tabelle)
        return std::nullopt;
    // An empty list is a valid result: the course has emptied since the table was written. Only
    // nullopt makes ReadStreckenStand keep the table's runners.
    return runners;
}

bool RemoveStreckenDatei(const QString &pfad) { return !QFile::exists(pfad) || QFile::remove(pfad); }

TStreckenStand ReadStreckenStand(const QSqlDatabase &db, int disziplin, int durchgang)
{
    TStreckenStand s;
    s.tabelle = ReadAufDerStrecke(db, disziplin, durchgang);
    // The table's runners are the default, so each early return below already leaves a complete
    // answer.
    s.runners = s.tabelle;
    const QString datei = DateiDerVerbindung(db);
    QFile f(StreckenDateiPfad(datei, disziplin, durchgang));
    if (datei.isEmpty() || !f.open(QIODevice::ReadOnly))
        return s;
    // Older than the competition file itself: left by one of the same name that went.
    const QDateTime geboren = QFileInfo(datei).birthTime();
    // Where the file system records no birth time the value is invalid and this test is skipped;
    // the header and the table rows still have to match.
    if (geboren.isValid() && QFileInfo(f).lastModified() < geboren)
        return s;
    if (auto runners = StreckenDateiRunners(f.readAll(), datei, disziplin, durchgang, s.tabelle)) {
        s.runners = std::move(*runners);
        s.ausDateiDaneben = true;
    }
    return s;
}
