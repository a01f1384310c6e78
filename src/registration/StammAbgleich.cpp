/*
 * Decides, row by row, how a dialog's edits meet what the file holds by now, and runs the save
 * around those decisions. EntscheideZeile compares three states of each field: loaded, edited and
 * stored. StammSpeichern supplies the callbacks for SpeichereAbgeglichen, which share one snapshot
 * of the stored rows.
 */
#include "registration/StammAbgleich.h"

#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

namespace {

bool Bearbeitet(const std::vector<TFeldStand> &felder)
{
    for (const TFeldStand &f : felder)
        if (!GleicherFeldwert(f.bearbeitet, f.geladen))
            return true;
    return false;
}

} // namespace

TZeilenEntscheid EntscheideZeile(TZeilenArt art, const QString &was, std::vector<TFeldStand> felder,
                                 const QVariantList *gespeichert,
                                 const std::function<QVariant(size_t, const QVariant &)> &anzeige)
{
    // The result starts as Nichts, so each early return that sets no action leaves the row alone.
    // A row deleted here and gone from the file too ends that way, without a question.
    TZeilenEntscheid r;
    if (art == TZeilenArt::Neu) {
        r.aktion = TZeilenEntscheid::Neu;
        return r;
    }
    if (!gespeichert) {
        // Gone elsewhere: an untouched row goes with it; an edited one only comes back on Yes,
        // never by Enter: the other PC deleted it on purpose.
        if (art == TZeilenArt::Gespeichert && Bearbeitet(felder)
            && UserDialogs::askYesNo(LoadStrFmt(Msg::AnderswoGeloescht, {was}), true))
            r.aktion = TZeilenEntscheid::Neu;
        return r;
    }
    bool geaendert = false;
    for (size_t i = 0; i < felder.size(); ++i) {
        // QVariantList::value gives an invalid QVariant for an index past the end, so a stored row
        // shorter than felder does not read out of bounds.
        felder[i].gespeichert = gespeichert->value(qsizetype(i));
        geaendert = geaendert || !GleicherFeldwert(felder[i].gespeichert, felder[i].geladen);
    }
    if (art == TZeilenArt::Geloescht) {
        if (!geaendert || UserDialogs::askYesNo(LoadStrFmt(Msg::AnderswoGeaendertLoeschen, {was}), true))
            r.aktion = TZeilenEntscheid::Loeschen;
        return r;
    }
    // Only this copy is converted for display. The original values travel beside it, so the
    // decision does not have to rest on formatted text.
    std::vector<TFeldStand> gezeigt = felder;
    if (anzeige)
        for (size_t i = 0; i < gezeigt.size(); ++i) {
            gezeigt[i].geladen = anzeige(i, gezeigt[i].geladen);
            gezeigt[i].bearbeitet = anzeige(i, gezeigt[i].bearbeitet);
            gezeigt[i].gespeichert = anzeige(i, gezeigt[i].gespeichert);
        }
    r.felder = FelderZuSchreiben(was, felder, gezeigt);
    if (!r.felder.empty())
        r.aktion = TZeilenEntscheid::Aendern;
    return r;
}

bool StammSpeichern(const QSqlDatabase &db, const QString &tag, const DbChangeOptions &options,
                    const TStammSpeichern &s)
{
    // Filled by abgleichen and compared by unveraendert. Each new settling overwrites it, so the
    // check always refers to the rows the user's latest answers were based on.
    TStammStand stand;
    TAbgleichSpeichern a;
    a.abgleichen = [&] {
        stand = s.lesen();
        s.abgleichen(stand);
    };
    a.unveraendert = [&] { return s.lesen() == stand; };
    a.schreiben = s.schreiben;
    a.aufgegeben = [] { UserDialogs::showInfo(LoadStr(Msg::StammImmerWiederGeaendert)); };
    return SpeichereAbgeglichen(db, tag, options, a);
}
