/*
 * Turns a grouping into its German caption and its stored special-timing code and back, and picks
 * the grouping a list dialog preselects. One constant table serves both directions: a lookup by
 * value throws when no row fits, a lookup by caption or code returns nothing instead. A grouping
 * missing from the table therefore fails at its first use by value.
 */
#include "core/Gruppierung.h"

#include "core/Bewerbsart.h"

#include <stdexcept>
#include <string>

namespace {

struct TGruppierungZeile {
    TGruppierung g;
    const char *text;
    const char *szeCode; // null: special timing does not store it
};

// One row per grouping: its caption and its stored code.
constexpr TGruppierungZeile GruppierungZeilen[] = {
    {TGruppierung::Keine, "keine Unterteilung", "-"},
    {TGruppierung::Klasse, "Klasse", "K"},
    {TGruppierung::Gruppe, "Gruppe", "G"},
    {TGruppierung::Kategorie, "Kategorie", "S"},
    {TGruppierung::Mannschaftsgruppe, "Mannschaftsgruppe", nullptr},
    {TGruppierung::Mannschaft, "Mannschaft", "M"},
    {TGruppierung::Verein, "Verein", nullptr},
    {TGruppierung::VerbandNation, "Verband/Nation", nullptr},
};

const TGruppierungZeile &zeileVon(TGruppierung g)
{
    for (const TGruppierungZeile &z : GruppierungZeilen)
        if (z.g == g)
            return z;
    throw std::invalid_argument("Gruppierung " + std::to_string(int(g)) + " unbekannt");
}

} // namespace

QString GruppierungText(TGruppierung g) { return QString::fromUtf8(zeileVon(g).text); }

std::optional<TGruppierung> GruppierungAusText(const QString &text)
{
    // Exact, case-sensitive comparison. It reads the caption as Latin-1 while GruppierungText
    // reads it as UTF-8, which agrees only for plain ASCII captions.
    for (const TGruppierungZeile &z : GruppierungZeilen)
        if (text == QLatin1String(z.text))
            return z.g;
    return std::nullopt;
}

QStringList GruppierungTexte(std::span<const TGruppierung> gruppierungen)
{
    QStringList texte;
    for (TGruppierung g : gruppierungen)
        texte << GruppierungText(g);
    return texte;
}

void PruefeGruppierung(TGruppierungen erlaubt, TGruppierung g, const char *wofuer)
{
    if (!IsGruppierungIn(erlaubt, g))
        throw std::invalid_argument(std::string(wofuer) + ": Gruppierung \"" + zeileVon(g).text + "\" nicht möglich");
}

std::optional<QString> SZEGruppierungCode(TGruppierung g)
{
    const char *code = zeileVon(g).szeCode;
    return code ? std::optional<QString>(QString::fromLatin1(code)) : std::nullopt;
}

std::optional<TGruppierung> GruppierungAusSZECode(const QString &code)
{
    // The null check keeps an empty code from matching a row without one, since a null
    // QLatin1String equals an empty string.
    for (const TGruppierungZeile &z : GruppierungZeilen)
        if (z.szeCode && code == QLatin1String(z.szeCode))
            return z.g;
    return std::nullopt;
}

// Any other race offered Keine, Klasse and Gruppe gets Gruppe, whatever the order of the offer.
TGruppierung ListenGruppierungVorauswahl(int typ, TGruppierungen angeboten)
{
    // front() needs a non-empty span, so an empty offer falls back to Keine.
    const TGruppierung erste = angeboten.empty() ? TGruppierung::Keine : angeboten.front();
    if (IsFISArt(typ))
        return erste;
    if (IsVerbandsartMitPunkten(typ))
        return IsGruppierungIn(angeboten, TGruppierung::Kategorie) ? TGruppierung::Kategorie : erste;
    // A list is read by class; the team group is the team ranking's.
    for (TGruppierung g : {TGruppierung::Gruppe, TGruppierung::Klasse, TGruppierung::Mannschaftsgruppe})
        if (IsGruppierungIn(angeboten, g))
            return g;
    return erste;
}
