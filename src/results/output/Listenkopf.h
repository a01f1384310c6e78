#pragma once
// The list header of a discipline as its dialogs edit it: which field stands for which item (one
// table per kind of header), the rules a field applies when it is left, and the save that fills
// the empty headers of the other disciplines. The dialogs (ListenkopfDialog.h) only read their
// fields and call these.
#include "core/Services.h"

#include <QString>
#include <QVector>

#include <functional>

class TBewerb;
struct TBefehlsKontext;
struct TDisziplin;
struct TSettings;

enum class TLkFeldArt {
    Text,     // any text, trimmed when saved
    Name,     // person: "V.Nachname"
    Nation,   // beside a person
    Digits,   // digits only, maxLength
    Startzeit // hh:mm, typed as hhmm
};

enum class TLkBox {
    Kopf,   // directly on the dialog
    Lauf1,  // "1. Durchgang"
    Lauf2,  // "2. Durchgang", hidden for a one-run discipline
    Verein, // entry list: "Für die Nennliste verantwortlich:"
    Fuss,   // below the runs: weather and temperatures
};

struct TLkFeld {
    int item = 0;
    QString label; // empty: continues the row of the field before it (nation, turning gates)
    TLkFeldArt art = TLkFeldArt::Text;
    int maxLength = 0;
    TLkBox box = TLkBox::Kopf;
    QString suffix;              // "m", or "/" between gates and turning gates
    bool grossschreiben = false; // entry list: capitalise the words when left
    bool trimmen = false;        // entry list: trim when left
};

// The fields of the FIS, association and entry-list headers, in the order of the form. The free
// header has its own dialog.
QVector<TLkFeld> ListenkopfFelder(TListenkopfArt art);
QString ListenkopfCaption(TListenkopfArt art);
// An item as the form of the competition's header labels it, without its mnemonic, colon and
// mark of a duty field ("Schiedsrichter"); empty for an item the form shows without a label.
QString ListenkopfFeldname(const TBewerb &bewerb, int item);
// Beside the FIS header's TD: the TD's number, which is typed into the competition number.
QString TdNummerHinweis(const TDisziplin &d);

// Name rule. The text trimmed; one or two characters are cleared; with "." as second character
// the blanks after it go and the first and third characters become capitals. false (the field
// keeps the focus) when the result is empty after clearing or has no "." as second character;
// an empty text is fine.
bool ApplyNameRule(QString &text);
QString NameRuleMessage(); // "Namen müssen im Format V.Nachname eingegeben werden."
QString NameFormatHint();  // "V.Nachname", shown in an empty person field

// Entry-list rule: trimmed, the first letter of every word (split at blank, "-", ".") a capital.
QString CapitaliseWords(const QString &text);

// Start times: "09:30" is edited as "930", "00:30" as "030"; any other text is left as it is.
QString StartzeitToDigits(const QString &shown);
// Three or four digits hhmm, or a time shown as "hh:mm". false when it is no time of day, has
// fewer than three digits or is midnight: the field keeps the focus. Empty gives an empty time.
bool StartzeitFromDigits(const QString &digits, QString &shown, const TSettings &settings);
QString StartzeitMessage();

// The item preset when the dialog opens: item 0 (evaluation) and item 1 (timing) when empty, and
// the club of an entry list's header (item 2): the installation's club whenever one is set.
QString ListenkopfPreset(TListenkopfArt art, int item, const QString &current, const TSettings &settings);

struct TLkWert {
    int item;
    QString text;
};

// Writes the trimmed texts into discipline `disziplin` of `bewerb` and, unless it is the free
// header, fills every other discipline whose header is empty from it. `bewerb` is not saved.
void ApplyListenkopf(TBewerb &bewerb, int disziplin, const QVector<TLkWert> &werte, bool andereFuellen);
// ApplyListenkopf, then the record written. When the write fails (the error has been shown by
// then and is thrown on) the record holds what it held before, in every discipline: the next
// write of the competition must not store what the user was told was not saved. A read-only
// file takes the values in memory, for this discipline alone, and nothing is written.
void SaveListenkopf(TBewerb &bewerb, int disziplin, const QVector<TLkWert> &werte, bool andereFuellen,
                    const TBefehlsKontext &c);
// `aendern` applied to a copy of the record, which is then written; the record takes the copy only
// when the write succeeded. false when it failed: WriteData has shown why, and the record holds
// what it held, so that neither a print nor the next save uses what the user was told was lost.
// A read-only file applies `aendern` to the record in memory and writes nothing.
bool SpeichereAufKopie(TBewerb &bewerb, const TBefehlsKontext &c, const std::function<void(TBewerb &)> &aendern);
