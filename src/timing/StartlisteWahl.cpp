/*
 * Works out what may be chosen for a start list and turns the chosen fields into the parameters of
 * a build. The context gathers the facts of the competition, and LoadStartlisteWahl checks and
 * queries the database with it. StartlisteSicht decides which fields count for a run and grouping;
 * the dialog shows them by it and StartlisteParameterAus reads the number fields by it, so the two
 * cannot disagree.
 */
#include "timing/StartlisteWahl.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/Disziplinen.h"
#include "core/Gruppierung.h"
#include "core/ListenPruefung.h"
#include "core/ResourceStrings.h"
#include "timing/TimingStore.h"

#include <algorithm>

namespace {

int startlisteCount(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    return DbScalar(db, sql, binds).toInt();
}

} // namespace

int StartlisteFeldZahl(const QString &text)
{
    // A failed conversion, also one from a number too large for an int, ends as 0, as does a
    // negative one: " 7 " gives 7, "-3" and "abc" give 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

TStartlisteKontext StartlisteKontextAus(const QSqlDatabase &db, const TBewerb &b, int disziplin)
{
    TStartlisteKontext k;
    k.db = db;
    k.typ = b.typ;
    k.disziplin = disziplin;
    // At least one run, because the clamps to this number further on need an upper end of 1 or
    // more.
    k.durchgaenge = std::max(1, int(b.disziplin[DisziplinSlot(disziplin)].durchgaenge));
    k.klassenwertung = b.klassenwertung;
    k.mannschaftswertung = b.mannschaftswertung;
    k.vereinAktiv = b.verein_aktiv;
    k.nationAktiv = b.nation_aktiv;
    k.supercombi = b.supercombi;
    k.seitenwechsel15 = b.GetSeitenwechsel15();
    return k;
}

TStartlisteWahl LoadStartlisteWahl(const TStartlisteKontext &k)
{
    TStartlisteWahl w;
    const size_t d = DisziplinSlot(k.disziplin);
    const QString aktiv = AktivColumns[d];
    // On failure the defaults go back: not ready, no groupings, run 1.
    if (!PruefeListenTeilnehmer(k.db, k.disziplin, !k.options.StartlisteFuerUrkunden))
        return w;
    w.ready = true;

    w.gruppierungen.push_back(TGruppierung::Keine);
    if (k.klassenwertung) {
        if (startlisteCount(k.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE klasse <> 0")) >= 1)
            w.gruppierungen.push_back(TGruppierung::Klasse);
        // Having classes is not enough for this grouping: the join wants at least one participant
        // whose class belongs to a group.
        if (startlisteCount(k.db,
                            QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer AS t INNER JOIN tblKlasse AS k "
                                           "ON t.klasse = k.id WHERE k.gruppe <> 0"))
            >= 1)
            w.gruppierungen.push_back(TGruppierung::Gruppe);
    }
    if (startlisteCount(k.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE sex IS NOT NULL")) >= 1)
        w.gruppierungen.push_back(TGruppierung::Kategorie);
    if (k.mannschaftswertung)
        w.gruppierungen.push_back(TGruppierung::Mannschaftsgruppe);
    if (k.vereinAktiv)
        w.gruppierungen.push_back(TGruppierung::Verein);
    if (k.nationAktiv)
        w.gruppierungen.push_back(TGruppierung::VerbandNation);

    // The result list's default, so that both lists of a race come grouped alike.
    w.vorauswahl = ListenGruppierungVorauswahl(k.typ, w.gruppierungen);
    const bool schueler = IsSchuelerOderBesterDG(k.typ);
    w.labelDamen = LoadStr(schueler ? Msg::LabelMaedchen : Msg::LabelDamen);
    w.labelHerren = LoadStr(schueler ? Msg::LabelBuben : Msg::LabelHerren);

    TLaufZaehlung z;
    z.typ = k.typ;
    z.disziplin = k.disziplin;
    z.durchgaenge = k.durchgaenge;
    z.aktivColumn = aktiv;
    w.completedRuns = CompletedRuns(k.db, z);
    // The same clamp as in the dialog's Weiter: none complete gives run 1, 1 of 2 gives run 2, and
    // 2 of 2 stays at run 2.
    w.durchgang = std::max(1, std::min(w.completedRuns + 1, k.durchgaenge));
    return w;
}

TStartlisteSicht StartlisteSicht(int typ, int durchgang, TGruppierung gruppierung)
{
    TStartlisteSicht s;
    const bool bestRun = IsBesterDGArt(typ);
    s.umkehrung = durchgang >= 2 && !bestRun;
    s.maxAnzahl = durchgang >= 2;
    // The second maximum needs the first to show as well, and groups that are split by category.
    s.maxAnzahl2 = s.maxAnzahl && gruppierung == TGruppierung::Kategorie && !IsFISArt(typ);
    s.nachStartnummer = durchgang >= 2;
    return s;
}

TStartlisteParameter StartlisteParameterAus(const TStartlisteKontext &k, TGruppierung gruppierung, int durchgang,
                                            const QString &umkehrung, const QString &maxDamen, const QString &maxHerren)
{
    const TStartlisteSicht s = StartlisteSicht(k.typ, durchgang, gruppierung);
    TStartlisteParameter p;
    p.gruppierung = gruppierung;
    p.durchgang = durchgang;
    p.umkehrung = s.umkehrung ? StartlisteFeldZahl(umkehrung) : 0;
    p.maxDamen = s.maxAnzahl ? StartlisteFeldZahl(maxDamen) : 0;
    // Without a second field the first number goes into both maxima: 30 gives 30 and 30. With both
    // shown, 15 and 30 stay apart; in run 1 both are 0.
    p.maxHerren = s.maxAnzahl2 ? StartlisteFeldZahl(maxHerren) : p.maxDamen;
    p.options = k.options;
    p.typ = k.typ;
    p.disziplin = k.disziplin;
    p.durchgaenge = k.durchgaenge;
    p.vereinAktiv = k.vereinAktiv;
    p.supercombi = k.supercombi;
    p.seitenwechsel15 = k.seitenwechsel15;
    p.szeStartzeiten = k.szeStartzeiten;
    return p;
}

bool FragtOhneUmkehrung(const TStartlisteParameter &p)
{
    // A reversal of 1 changes no order and so counts as none: in run 2 both 0 and 1 ask, 15 does
    // not.
    return IsFISArt(p.typ) && p.durchgang >= 2 && p.umkehrung <= 1 && !p.options.StartlisteNachStartnr;
}
