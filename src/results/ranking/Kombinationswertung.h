#pragma once
// The combination ranking: the participants classified in each of two or three disciplines,
// ranked by the sum of their discipline totals or of their discipline race points. Each
// discipline is one engine run; the runs are folded into one list that is then ranked afresh.
// Nothing is stored.
#include "core/BefehlsKontext.h"
#include "core/Disziplinen.h"
#include "results/ranking/Mannschaftswertung.h"
#include "results/ranking/RanglisteTypes.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

class TBewerb;
class TRanglisteDialoge;

using TKombiDisziplinen = std::array<bool, DisziplinCount>;

// Sum of race points of a combination under the F-value scheme and under the points table.
inline constexpr double KombiMaxPunkteFWert = 9999;
inline constexpr double KombiMaxPunkteTabelle = 10000;

// Folds one discipline's ranking into the combination (made on the first call). Run block k holds
// the result in the k-th discipline; `kombiFunde` counts the later disciplines the entry was found in.
// By the points table a discipline without points adds none; an entry without any has none.
void MergeKombination(std::optional<TRangListe> &kombi, TRangListe disziplin, const TRanglisteOptions &p);
// Keeps the entries found in each of `disziplinen` disciplines, as classified.
void KeepCompleteKombination(TRangListe &kombi, int disziplinen);

int KombiAnzahl(const TKombiDisziplinen &d);
// "Kombination  " CR LF and the display names of the disciplines, for DISZIPLIN.
QString KombinationTitel(const TBewerb &b, const TKombiDisziplinen &d);
// "Bewerbsnummer 1234, 1235,  " or empty when no discipline has a number, for BEWERBSNUMMER.
QString KombinationNummern(const TBewerb &b, const TKombiDisziplinen &d);

// Whether discipline `d` can be combined: active, every active participant with a start number,
// at least one of them, every run finished. Database errors are thrown.
bool IsDisziplinKomplett(const QSqlDatabase &db, const TBewerb &b, int d);

// What a combination run leaves: the ranking, or why there is none.
struct TKombinationErgebnis {
    TRanglisteErgebnis rangliste;
    bool abgebrochen = false; // an F-value prompt was cancelled
};

// Ranks each ticked discipline with `lauf` (the context's discipline set to it) and folds the
// runs; the list is ranked within the groups of the context's discipline settings.
TKombinationErgebnis BuildKombinationswertung(const TBefehlsKontext &c, TRanglisteOptions p,
                                              const TKombiDisziplinen &disziplinen, const TRanglisteLauf &lauf,
                                              TRanglisteDialoge &dialoge);
