#pragma once
// The save of a master-data dialog while another PC may write the same file. The rows the file
// holds now are read and settled against what this user edited with no transaction open (the
// settling may ask), then written in one transaction that reads them once more first: rows
// changed since the question roll the save back, and it settles anew.
#include "core/DM1Unit.h"
#include "core/Feldabgleich.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// The stored rows of the tables a dialog writes: by table (the dialog's own number) and key.
using TStammStand = std::map<std::pair<int, qint64>, QVariantList>;

// What becomes of one row of the dialog.
struct TZeilenEntscheid {
    enum Aktion { Nichts, Aendern, Neu, Loeschen };
    Aktion aktion = Nichts;
    std::vector<size_t> felder; // with Aendern: the fields to write
};

// The row as the dialog leaves it: stored (edited or not), new, or deleted here.
enum class TZeilenArt { Gespeichert, Neu, Geloescht };

// Settles one row. `felder` hold name, loaded and edited value; `gespeichert` is the row in the
// file now (null when it is gone), its values in the order of `felder`. `anzeige` shows a field's
// value in a question (null: as it is). A stored row the other PC deleted, edited here: asked
// whether to create it anew. A row deleted here that the other PC changed: asked whether to
// delete it still. Both with No as the default. Fields changed on both PCs: asked once with both
// values.
TZeilenEntscheid EntscheideZeile(TZeilenArt art, const QString &was, std::vector<TFeldStand> felder,
                                 const QVariantList *gespeichert,
                                 const std::function<QVariant(size_t, const QVariant &)> &anzeige = {});

struct TStammSpeichern {
    std::function<TStammStand()> lesen;                  // the stored rows now; throws EDatabaseError
    std::function<void(const TStammStand &)> abgleichen; // settles the edits against them; may ask
    std::function<void()> schreiben;                     // in the transaction; throws EDatabaseError
};

// Reads, settles, and writes in one transaction; rows changed again meanwhile settle anew, a few
// times, then the save gives up and says so. Errors are reported as RunDbChange reports them.
// True when written.
bool StammSpeichern(const QSqlDatabase &db, const QString &tag, const DbChangeOptions &options,
                    const TStammSpeichern &s);
