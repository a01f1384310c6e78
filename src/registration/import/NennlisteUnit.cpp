/*
 * Builds the entry list of one discipline in memory and returns it as bytes or writes it to a
 * path. CreateNennlisteData takes the open competition, settles the sender and calls
 * CreateNennliste, which builds the head and participant texts and packs both into one zip. The
 * member names and the head line take their number from NennlisteNummer, so they agree with each
 * other. The inner functions report by result code, error text or exception, and the messages are
 * shown only by the two functions that work on the open competition.
 */
#include "registration/import/NennlisteUnit.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"
#include "platform/UserDialogs.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportCommon.h"
#include "registration/import/ListFields.h"

#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace {

// Fifteen columns in the order in which HeadValues lists its values. Nothing checks the two
// against each other, so a column added or moved here needs the same change there.
const char *const kKopfHeader = "bewerbsnr\tbewerbsbez\tdisziplin\tort\tnation\tdatum\tnenn_verein\tnenn_serialnr\t"
                                "nenn_name\tnenn_strasse\tnenn_plzort\tnenn_tel\tnenn_fax\tnenn_email\tbewerbstyp\r\n";
// Eleven columns, matched by position to the values that WriteNennlisteTeilnehmer collects; the
// rider's nation goes under nvg.
const char *const kTeilnehmerHeader =
    "code\tnachname\tvorname\tgeschlecht\tverein\tnvg\tjg\tpunkte\tadr_str\tadr_plz\tadr_ort\r\n";

// Leading and trailing blanks and control characters off, as the designation is cleaned.
QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The range is half open and both loops stop when it is empty, so a text of blanks only gives
    // an empty one. "\t Slalom \r\n" ends with begin 2 and end 8 and gives "Slalom".
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Looks at the values before NennlisteFeld cleans them, which changes nothing: TAB, CR and LF
// exist in Windows-1252 too.
bool Encodable(const QStringList &values)
{
    for (const QString &v : values)
        if (!CodePage::CanEncode(v, CodePage::TEncoding::Windows1252))
            return false;
    return true;
}

QByteArray Line(const QStringList &values)
{
    QStringList fields;
    fields.reserve(values.size());
    // Cleaning comes before the join, so the only TABs left in the line are the separators.
    for (const QString &v : values)
        fields << NennlisteFeld(v);
    return CodePage::FromUnicode(fields.join(QLatin1Char('\t')), CodePage::TEncoding::Windows1252) + "\r\n";
}

QString SerialNr(const QString &text)
{
    bool ok = false;
    // The text goes through a number, so "0042" becomes "42". Empty text, letters, a negative
    // number or one too large for 64 bits gives "0".
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return QString::number(ok && n >= 0 ? n : 0);
}

QString Datum(double dayNumber)
{
    // Day 0 stands for no date and leaves the field empty. NaN and infinity must be caught here
    // because they have no valid conversion to an integer.
    if (dayNumber == 0 || !std::isfinite(dayNumber))
        return QString();
    // The fraction is dropped: 45000.75 and 45000 give the same date.
    return DayNumberEpoch().addDays(qint64(std::floor(dayNumber))).toString(QStringLiteral("yyyy-MM-dd"));
}

QString BewerbsTyp(int typ)
{
    // The order decides: the FIS test comes first, then the club test, and whatever is left is
    // "1".
    if (IsFISArt(typ))
        return QStringLiteral("2");
    if (IsVereinsart(typ))
        return QStringLiteral("0");
    return QStringLiteral("1");
}

QStringList HeadValues(const TBewerb &bewerb, int d, const TNennlisteAbsender &absender)
{
    const TDisziplin &dz = bewerb.disziplin.at(size_t(d));
    return {NennlisteNummer(bewerb, d),
            TrimControls(EinzeiligeBezeichnung(dz.bewerbsbezeichnung)),
            DisziplinKuerzel.at(size_t(d)).toUpper(),
            bewerb.ort,
            bewerb.nation,
            Datum(dz.datum_startliste),
            absender.verein,
            SerialNr(absender.serialnr),
            dz.ListenkopfItem(3),
            dz.ListenkopfItem(4),
            dz.ListenkopfItem(5),
            dz.ListenkopfItem(6),
            dz.ListenkopfItem(7),
            dz.ListenkopfItem(8),
            BewerbsTyp(bewerb.typ)};
}

} // namespace

TNennlisteAbsender NennlisteAbsender(const TSettings &settings, const TBewerb &bewerb, int d)
{
    QString verein;
    // An index outside the disciplines is accepted here and leads to the settings' club. The
    // functions below use d as an index directly and need a valid one.
    if (d >= 0 && d < DisziplinCount)
        verein = bewerb.disziplin.at(size_t(d)).ListenkopfItem(2).trimmed();
    if (verein.isEmpty())
        verein = settings.NennVerein.trimmed();
    return {verein, settings.NennSerialNr};
}

QString NennlisteNummer(const TBewerb &bewerb, int d)
{
    const QString &nummer = bewerb.disziplin.at(size_t(d)).bewerbsnummer;
    // A number shorter than seven characters stays whole, since left() does not pad.
    return IsFISArt(bewerb.typ) ? nummer.left(7) : nummer;
}

QString NennlisteKopfName(const TBewerb &bewerb, int d)
{
    return QStringLiteral("B_") + NennlisteNummer(bewerb, d) + QStringLiteral(".txt");
}

QString NennlisteTeilnehmerName(const TBewerb &bewerb, int d)
{
    return QStringLiteral("T_") + NennlisteNummer(bewerb, d) + QStringLiteral(".txt");
}

QString NennlistePunkte(double points)
{
    if (!std::isfinite(points))
        points = 0;
    // Rounding the absolute value first keeps a tiny negative from counting as negative: -0.004
    // becomes "0.00" and goes out as zero, while -0.01 reaches the sign test below and goes out
    // without points.
    QString text = QString::number(std::fabs(points), 'f', 2);
    if (text == QLatin1String("0.00"))
        return QStringLiteral("0000.00");
    // A value the reader refuses would cost the rider his entry: he goes out without points.
    if (points < 0 || !PunkteAusserhalb(text.toDouble()).isEmpty())
        return KeinePunkteText();
    // Pads to four digits, the point and two decimals: "123.50" has six characters and becomes
    // "0123.50".
    if (text.size() < 7)
        text = QString(7 - text.size(), QLatin1Char('0')) + text;
    return text;
}

QString NennlisteFeld(const QString &value)
{
    QString v = value;
    // Each character is replaced by exactly one blank, so a CR LF inside a value leaves two.
    for (QChar &c : v) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return v;
}

QByteArray WriteNennlisteKopf(const TBewerb &bewerb, int d, const TNennlisteAbsender &absender)
{
    return QByteArray(kKopfHeader) + Line(HeadValues(bewerb, d, absender));
}

bool WriteNennlisteTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, int d, const TNennlisteAbsender &absender,
                              QByteArray &out, QStringList *fremd)
{
    out.clear();
    const QString aktiv = AktivColumns.at(size_t(d));
    // Counting first lets an empty discipline return before the column header is put into out.
    const QVariant count =
        DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv + QStringLiteral("<>0"));
    if (count.isNull() || count.toLongLong() == 0)
        return false;

    // A super combination takes its points from pktesc instead of the column of discipline d.
    const QString punkte = bewerb.supercombi ? QStringLiteral("pktesc") : PunkteColumns.at(size_t(d));
    // The values are read by position below, so the column order here must match them. Ordering by
    // id last keeps riders with equal name and birth year in the same order on every run.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT code, nachname, vorname, sex, verein, nation, jahrgang, ") + punkte
                             + QStringLiteral(", strasse, plz, ort FROM tblTeilnehmer WHERE ") + aktiv
                             + QStringLiteral("<>0 ORDER BY nachname, vorname, jahrgang, id"));
    out = kTeilnehmerHeader;
    while (DbNext(q)) {
        // With verein_aktiv off, every rider goes out under the sender's club, whatever club his
        // record holds.
        const QStringList values = {VarToStrNull(q.value(0)),
                                    VarToStrNull(q.value(1)),
                                    VarToStrNull(q.value(2)),
                                    VarToStrNull(q.value(3)),
                                    bewerb.verein_aktiv ? VarToStrNull(q.value(4)) : absender.verein,
                                    VarToStrNull(q.value(5)),
                                    VarToStrNull(q.value(6)),
                                    NennlistePunkte(VarToFloatNull(q.value(7))),
                                    VarToStrNull(q.value(8)),
                                    VarToStrNull(q.value(9)),
                                    VarToStrNull(q.value(10))};
        // The list is only appended to, so the caller clears it. A rider gets one entry however
        // many of his fields are affected, and his line is written all the same.
        if (fremd && !Encodable(values))
            fremd->append(values.at(1) + QLatin1Char(' ') + values.at(2));
        out += Line(values);
    }
    return true;
}

TNennlisteCreate CreateNennliste(const QSqlDatabase &db, const TBewerb &bewerb, int d,
                                 const TNennlisteAbsender &absender, QByteArray &archive, QString *error,
                                 QStringList *fremd)
{
    archive.clear();
    if (fremd)
        fremd->clear();
    // Member names carry no folders: such a number would name another member than peers look for.
    const QString nummer = NennlisteNummer(bewerb, d);
    if (nummer.contains(QLatin1Char('/')) || nummer.contains(QLatin1Char('\\'))) {
        if (error)
            *error = Format(LoadStr(Msg::NennlisteNummerUngueltig), {nummer});
        return TNennlisteCreate::Failed;
    }
    const QByteArray kopf = WriteNennlisteKopf(bewerb, d, absender);
    // The rider names are collected apart from fremd, so that the entry for the head line can go
    // in front of them.
    QByteArray teilnehmer;
    QStringList zeilen;
    if (!WriteNennlisteTeilnehmer(db, bewerb, d, absender, teilnehmer, &zeilen))
        return TNennlisteCreate::KeineTeilnehmer;
    // Tested after the participants: a discipline without riders and without a club reports the
    // missing riders. Nothing is packed yet, so archive is still empty.
    if (absender.verein.trimmed().isEmpty())
        return TNennlisteCreate::KeinVerein;
    if (fremd) {
        if (!Encodable(HeadValues(bewerb, d, absender)))
            fremd->append(LoadStr(Msg::NennlisteListenkopf));
        fremd->append(zeilen);
    }
    if (!Zip::PackMembers({{NennlisteKopfName(bewerb, d), kopf}, {NennlisteTeilnehmerName(bewerb, d), teilnehmer}},
                          archive, error))
        return TNennlisteCreate::Failed;
    return TNennlisteCreate::Ok;
}

bool CreateNennlisteData(QByteArray &archive)
{
    archive.clear();
    if (!Bewerb || !DM1)
        return false;
    QString why;
    QStringList fremd;
    TNennlisteCreate result = TNennlisteCreate::Failed;
    // Reading the participants may throw. It is reported here, so the callers only have to deal
    // with true or false.
    try {
        result = CreateNennliste(DM1->cxnBewerb(), *Bewerb, CurrentDiscipline,
                                 NennlisteAbsender(Settings, *Bewerb, CurrentDiscipline), archive, &why, &fremd);
    } catch (const std::exception &e) {
        ImportCommon::ReportError(QStringLiteral("Nennliste.Create"), MessageOf(e));
        return false;
    }
    switch (result) {
    case TNennlisteCreate::Ok:
        // Lost characters are only announced; the archive is still handed out.
        if (!fremd.isEmpty())
            ImportCommon::ShowMessage(
                Format(LoadStr(Msg::ZeichenNichtWindows1252), {fremd.join(QStringLiteral("\r\n"))}),
                UserDialogs::Icon::Information);
        return true;
    case TNennlisteCreate::KeineTeilnehmer:
        ImportCommon::ShowMessage(LoadStr(Msg::KeineAktivenTeilnehmer), UserDialogs::Icon::Information);
        return false;
    case TNennlisteCreate::KeinVerein:
        ImportCommon::ShowMessage(LoadStr(Msg::NennlisteOhneVerein), UserDialogs::Icon::Error);
        archive.clear();
        return false;
    // Leaves the switch for the shared end below, which logs the reason and shows it.
    case TNennlisteCreate::Failed: break;
    }
    LogLine(QStringLiteral("Nennliste: %s"), {why});
    ImportCommon::ShowMessage(Format(LoadStr(Msg::NennlisteNichtGeschrieben), {why}), UserDialogs::Icon::Error);
    return false;
}

bool CreateNennliste(const QString &path)
{
    QByteArray archive;
    if (!CreateNennlisteData(archive))
        return false;
    // A complete archive or none: the old file stays until the new one is whole.
    QString error;
    if (!WriteFileSafely(path, archive, &error)) {
        // CreateNennlisteData has already shown its own failures. This one comes from writing, so
        // it is reported here with the path in front of the reason.
        const QString why = QStringLiteral("%1: %2").arg(path, error);
        LogLine(QStringLiteral("Nennliste: %s"), {why});
        ImportCommon::ShowMessage(Format(LoadStr(Msg::NennlisteNichtGeschrieben), {why}), UserDialogs::Icon::Error);
        return false;
    }
    return true;
}
