/*
 * Settles a form's edits against a record that may have changed in the file, by comparing three
 * states of a field: as loaded, as edited and as stored now. GleicheFelderAb sorts field positions
 * into those to write and the conflicts among them, and FelderZuSchreiben turns that into the
 * final list, asking first when there are conflicts. SpeichereAbgeglichen drives a save in rounds:
 * settle outside a transaction, then check and write inside one.
 */
#include "core/Feldabgleich.h"

#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

#include <QMetaType>

namespace {

// Bool counts as a number, so true equals the 1 an integer column gives back.
bool IstZahl(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float: return true;
    default: return false;
    }
}

QString Anzeige(const QVariant &v)
{
    if (v.isNull())
        return LoadStr(Msg::FeldLeer);
    if (v.typeId() == QMetaType::Bool)
        return LoadStr(v.toBool() ? Msg::FeldJa : Msg::FeldNein);
    // The quotes make an empty text visible and tell it from NULL.
    return QStringLiteral("\"") + v.toString() + QStringLiteral("\"");
}

} // namespace

bool GleicherFeldwert(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // A column read back as a whole number compares with the double it was written from.
    if (IstZahl(a) && IstZahl(b))
        return a.toDouble() == b.toDouble();
    // Reached when at least one side is no number: the text "5" equals the number 5.
    return a.toString() == b.toString();
}

// Example with A loaded and B edited: if the file holds A, B is written; if it holds C, B is
// written and is a conflict; if it holds B, nothing is left to do. A field left at A is skipped
// even when the file holds C, so the other PC's value stays.
TFeldAbgleich GleicheFelderAb(const std::vector<TFeldStand> &felder)
{
    TFeldAbgleich r;
    for (size_t i = 0; i < felder.size(); ++i) {
        const TFeldStand &f = felder[i];
        if (GleicherFeldwert(f.bearbeitet, f.geladen) || GleicherFeldwert(f.bearbeitet, f.gespeichert))
            continue;
        r.schreiben.push_back(i);
        if (!GleicherFeldwert(f.gespeichert, f.geladen))
            r.konflikte.push_back(i);
    }
    return r;
}

QString KonfliktFrage(const QString &was, const std::vector<TFeldStand> &felder, const std::vector<size_t> &konflikte)
{
    QStringList zeilen;
    for (const size_t i : konflikte)
        zeilen << LoadStrFmt(Msg::KonfliktZeile,
                             {felder[i].name, Anzeige(felder[i].bearbeitet), Anzeige(felder[i].gespeichert)});
    return LoadStrFmt(Msg::KonfliktFrage, {was, zeilen.join(QStringLiteral("\r\n"))});
}

std::vector<size_t> FelderZuSchreiben(const QString &was, const std::vector<TFeldStand> &felder)
{
    return FelderZuSchreiben(was, felder, felder);
}

// Conflicts are positions in `felder`, so `anzeige` must list the same fields in the same order.
std::vector<size_t> FelderZuSchreiben(const QString &was, const std::vector<TFeldStand> &felder,
                                      const std::vector<TFeldStand> &anzeige)
{
    const TFeldAbgleich a = GleicheFelderAb(felder);
    if (a.konflikte.empty() || UserDialogs::askYesNo(KonfliktFrage(was, anzeige, a.konflikte)))
        return a.schreiben;
    std::vector<size_t> ohne;
    for (const size_t i : a.schreiben)
        if (std::find(a.konflikte.begin(), a.konflikte.end(), i) == a.konflikte.end())
            ohne.push_back(i);
    return ohne;
}

bool SpeichereAbgeglichen(const QSqlDatabase &db, const QString &tag, const DbChangeOptions &options,
                          const TAbgleichSpeichern &s)
{
    // Enough for a busy office; a file that changes under every try is refused rather than raced.
    constexpr int Versuche = 5;
    DbChangeOptions lesen = options;
    lesen.transaction = false;
    // A question may be on screen during this pass.
    lesen.waitCursor = false;
    for (int versuch = 0; versuch < Versuche; ++versuch) {
        if (!RunDbChange(db, tag, s.abgleichen, lesen))
            return false;
        bool veraltet = false;
        const bool ok = RunDbChange(
            db, tag,
            [&] {
                if (!s.unveraendert()) {
                    veraltet = true;
                    return;
                }
                s.schreiben();
            },
            options);
        // Only a stale file starts another round; an error returns false at once, a finished write
        // true.
        if (!ok || !veraltet)
            return ok;
    }
    s.aufgegeben();
    return false;
}
