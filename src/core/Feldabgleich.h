#pragma once
// A record saved from a form while another PC may have stored the same record since it was read:
// only the fields this user changed are written, and a field the other PC changed as well, to
// another value, is asked with both values, never settled silently.
#include "core/DM1Unit.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

struct TFeldStand {
    QString name;         // as the question shows it: "Verein"
    QVariant geladen;     // as read when the edit began
    QVariant bearbeitet;  // as the user leaves it
    QVariant gespeichert; // as the file holds it now
};

struct TFeldAbgleich {
    std::vector<size_t> schreiben; // changed here, to a value the file does not hold yet
    std::vector<size_t> konflikte; // among them: changed elsewhere as well, to another value
};

// Equal as stored values: NULL only equals NULL, numbers by value.
bool GleicherFeldwert(const QVariant &a, const QVariant &b);

TFeldAbgleich GleicheFelderAb(const std::vector<TFeldStand> &felder);

// The question for the conflicts of one record (`was`: "Teilnehmer MAIER Hans"): "Ja" stores this
// PC's values, "Nein" keeps the other's.
QString KonfliktFrage(const QString &was, const std::vector<TFeldStand> &felder, const std::vector<size_t> &konflikte);

// The fields to write: asks once when there are conflicts, and leaves out the conflicting fields
// when the user keeps the other PC's values.
std::vector<size_t> FelderZuSchreiben(const QString &was, const std::vector<TFeldStand> &felder);
// As above, the question showing `anzeige`, the same fields as the user reads them (a group's name
// where `felder` compare its id, a fee as it is typed).
std::vector<size_t> FelderZuSchreiben(const QString &was, const std::vector<TFeldStand> &felder,
                                      const std::vector<TFeldStand> &anzeige);

// A save of rows another PC may change meanwhile. `abgleichen` reads what the file holds and
// settles this user's edits against it, with no transaction open (it may ask); `unveraendert`,
// in the write's transaction, which holds the write lock from its start, tells whether the file
// still holds what was settled against; `schreiben` writes there. A file changed again meanwhile
// is settled anew, a few times; then the save gives up and `aufgegeben` says so (or throws).
// Errors are reported as RunDbChange reports them with `options`. True when written.
struct TAbgleichSpeichern {
    std::function<void()> abgleichen;   // throws EDatabaseError
    std::function<bool()> unveraendert; // throws EDatabaseError
    std::function<void()> schreiben;    // throws EDatabaseError
    std::function<void()> aufgegeben;
};
bool SpeichereAbgeglichen(const QSqlDatabase &db, const QString &tag, const DbChangeOptions &options,
                          const TAbgleichSpeichern &s);
