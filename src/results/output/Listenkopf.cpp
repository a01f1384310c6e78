/*
 * Holds the rules behind the header dialogs, free of widgets: which fields a kind of header has,
 * how a text is checked and converted, and how the result reaches the competition.
 * ListenkopfFelder builds the field table from which a form is made, and ListenkopfFeldname looks
 * labels up in the same table. The edited texts come back as pairs of item number and text, go
 * through SaveListenkopf into ApplyListenkopf and are then written. The item number ties table,
 * form and record together, so a changed number would point at another stored value.
 */
#include "results/output/Listenkopf.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DbValues.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <memory>

namespace {

// The labels of the header fields are fixed texts of the dialog.
class TLkText {
    // Gives the free functions below a tr() in the context "Listenkopf". The strings marked with
    // QT_TRANSLATE_NOOP name the same context, otherwise their translation would not be found.
    Q_DECLARE_TR_FUNCTIONS(Listenkopf)
};

TLkFeld Feld(int item, const QString &label, TLkFeldArt art = TLkFeldArt::Text, int maxLength = 0,
             TLkBox box = TLkBox::Kopf, const QString &suffix = QString())
{
    TLkFeld f;
    f.item = item;
    f.label = label;
    f.art = art;
    f.maxLength = maxLength;
    f.box = box;
    f.suffix = suffix;
    return f;
}

// A person takes two neighbouring items, the name and then the nation: item 3 gives fields 3 and
// 4. The nation has no label, so it stays on the name's row.
void AddPerson(QVector<TLkFeld> &f, int item, const QString &label, TLkBox box)
{
    f.append(Feld(item, label, TLkFeldArt::Name, 0, box));
    f.append(Feld(item + 1, QString(), TLkFeldArt::Nation, 0, box));
}

// The numbers are the first items of blocks. For the first run, 21 gives the course setter in 21
// and 22, 23 gives three forerunners in 23 to 28, 47 gives two more for FIS in 47 to 50, and 29
// gives both gate counts in 29 and 30.
void AddRun(QVector<TLkFeld> &f, bool fis, TLkBox box, int kurssetzer, int vorlaeufer, int extra, int tore,
            int startzeit, const QString &kurssetzerLabel, const QString &toreLabel)
{
    AddPerson(f, kurssetzer, kurssetzerLabel, box);
    // The blank as label is not empty, so each further forerunner starts a row of its own; an
    // empty label would continue the row before.
    for (int i = 0; i < 3; ++i)
        AddPerson(f, vorlaeufer + 2 * i, i == 0 ? TLkText::tr("Vorläufer:") : QStringLiteral(" "), box);
    if (fis)
        for (int i = 0; i < 2; ++i)
            AddPerson(f, extra + 2 * i, QStringLiteral(" "), box);
    f.append(Feld(tore, toreLabel, TLkFeldArt::Digits, 3, box, QStringLiteral("/")));
    f.append(Feld(tore + 1, QString(), TLkFeldArt::Digits, 3, box));
    f.append(Feld(startzeit, TLkText::tr("Startzeit:"), TLkFeldArt::Startzeit, 0, box));
}

} // namespace

QString ListenkopfCaption(TListenkopfArt art)
{
    switch (art) {
    case TListenkopfArt::FIS: return LoadStr(Msg::DlgListenkopfFIS);
    case TListenkopfArt::RKB: return LoadStr(Msg::DlgListenkopfRKB);
    case TListenkopfArt::Nennliste: return LoadStr(Msg::DlgListenkopfNennliste);
    case TListenkopfArt::Frei: return LoadStr(Msg::DlgListenkopfFrei);
    }
    return {};
}

QVector<TLkFeld> ListenkopfFelder(TListenkopfArt art)
{
    QVector<TLkFeld> f;
    if (art == TListenkopfArt::Nennliste) {
        TLkFeld d = Feld(1, TLkText::tr("&Durchführender\nVerein: *"));
        d.grossschreiben = true;
        f.append(d);
        const struct {
            int item;
            const char *label;
        } rows[] = {
            {2, QT_TRANSLATE_NOOP("Listenkopf", "Verein: *")},   {3, QT_TRANSLATE_NOOP("Listenkopf", "&Name: *")},
            {4, QT_TRANSLATE_NOOP("Listenkopf", "&Straße: *")},  {5, QT_TRANSLATE_NOOP("Listenkopf", "Plz/&Ort: *")},
            {6, QT_TRANSLATE_NOOP("Listenkopf", "&Telefon: *")}, {7, QT_TRANSLATE_NOOP("Listenkopf", "&Fax:")},
            {8, QT_TRANSLATE_NOOP("Listenkopf", "&eMail:")}};
        for (const auto &r : rows) {
            TLkFeld x = Feld(r.item, TLkText::tr(r.label));
            x.box = TLkBox::Verein;
            // Items 2 to 5 are capitalised, 6 to 8 only trimmed, so the letters of a mail address
            // stay as typed.
            x.grossschreiben = r.item <= 5;
            x.trimmen = r.item >= 6;
            f.append(x);
        }
        return f;
    }
    if (art == TListenkopfArt::Frei)
        return f;
    const bool fis = art == TListenkopfArt::FIS;
    f.append(Feld(0, TLkText::tr("&Auswertung:")));
    f.append(Feld(1, TLkText::tr("Zeitmessung:")));
    f.append(Feld(2, TLkText::tr("Organisator:")));
    // The same item means another office in each form: 3 is the TD for FIS and the Wettkampfleiter
    // otherwise. FIS leaves 11 to 14 unused.
    if (fis) {
        AddPerson(f, 3, TLkText::tr("TD der &FIS:"), TLkBox::Kopf);
        AddPerson(f, 5, TLkText::tr("Schiedsrichter:"), TLkBox::Kopf);
        AddPerson(f, 7, TLkText::tr("SR. Assistent:"), TLkBox::Kopf);
        AddPerson(f, 9, TLkText::tr("Rennleiter:"), TLkBox::Kopf);
    } else {
        AddPerson(f, 3, TLkText::tr("&Wettkampfleiter:"), TLkBox::Kopf);
        AddPerson(f, 5, TLkText::tr("Schiedsrichter:"), TLkBox::Kopf);
        AddPerson(f, 7, TLkText::tr("Streckenchef:"), TLkBox::Kopf);
        AddPerson(f, 9, TLkText::tr("Startrichter:"), TLkBox::Kopf);
        AddPerson(f, 11, TLkText::tr("Zielrichter:"), TLkBox::Kopf);
        AddPerson(f, 13, TLkText::tr("Chef Zeitnahme:"), TLkBox::Kopf);
    }
    f.append(Feld(15, TLkText::tr("&Streckenname:")));
    f.append(Feld(16, TLkText::tr("Start:"), TLkFeldArt::Digits, 4, TLkBox::Kopf, QStringLiteral("m")));
    f.append(Feld(17, TLkText::tr("Ziel:"), TLkFeldArt::Digits, 4, TLkBox::Kopf, QStringLiteral("m")));
    f.append(Feld(18, TLkText::tr("Höhendifferenz:"), TLkFeldArt::Digits, 4, TLkBox::Kopf, QStringLiteral("m")));
    f.append(Feld(19, TLkText::tr("Streckenlänge:"), TLkFeldArt::Digits, 5, TLkBox::Kopf, QStringLiteral("m")));
    f.append(Feld(20, TLkText::tr("Homolog Nr.:")));
    AddRun(f, fis, TLkBox::Lauf1, 21, 23, 47, 29, 31, TLkText::tr("&Kurssetzer:"),
           TLkText::tr("Anzahl &Tore und Richtungsänderungen:"));
    AddRun(f, fis, TLkBox::Lauf2, 32, 34, 51, 40, 42, TLkText::tr("K&urssetzer:"),
           TLkText::tr("Anzahl Tore und &Richtungsänderungen:"));
    f.append(Feld(43, TLkText::tr("W&etter:"), TLkFeldArt::Text, 0, TLkBox::Fuss));
    f.append(Feld(44, TLkText::tr("Schnee:"), TLkFeldArt::Text, 0, TLkBox::Fuss));
    f.append(Feld(45, TLkText::tr("Tmp. Start:"), TLkFeldArt::Text, 0, TLkBox::Fuss));
    f.append(Feld(46, TLkText::tr("Tmp. Ziel:"), TLkFeldArt::Text, 0, TLkBox::Fuss));
    return f;
}

QString ListenkopfFeldname(const TBewerb &bewerb, int item)
{
    // The free header's form has no items: they are named after the form of the type.
    const TListenkopfArt art = bewerb.nennliste ? TListenkopfArt::Nennliste
        : IsFISArt(bewerb.typ)                  ? TListenkopfArt::FIS
                                                : TListenkopfArt::RKB;
    for (const TLkFeld &f : ListenkopfFelder(art)) {
        if (f.item != item)
            continue;
        // The star stands behind the colon and must go first: "Plz/&Ort: *" becomes "Plz/Ort: *",
        // then "Plz/Ort:" and at last "Plz/Ort". A nation or a further forerunner has nothing left
        // and gives an empty name.
        QString label = f.label;
        label.remove(QLatin1Char('&')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        label = label.trimmed();
        if (label.endsWith(QLatin1Char('*')))
            label.chop(1);
        label = label.trimmed();
        if (label.endsWith(QLatin1Char(':')))
            label.chop(1);
        return label.trimmed();
    }
    return QString();
}

QString TdNummerHinweis(const TDisziplin &d)
{
    if (d.HatFISTdNummer())
        return TLkText::tr("TD-Nr. %1 (aus der Bewerbsnummer)").arg(d.FISTdNummer());
    return TLkText::tr("TD-Nr. fehlt: nach dem Punkt der Bewerbsnummer eintragen");
}

QString NameRuleMessage() { return LoadStr(Msg::NamenFormat); }
QString NameFormatHint() { return LoadStr(Msg::NamenFormatHinweis); }

// The text is changed in place even when the result is false, so the caller has to write it back
// in both cases. " a.  muster" is trimmed, loses its two inner blanks and becomes "A.Muster".
bool ApplyNameRule(QString &text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return true;
    if (text.size() <= 2) {
        text.clear();
        return false;
    }
    if (text.at(1) != QLatin1Char('.'))
        return false;
    int blanks = 0;
    while (2 + blanks < text.size() && text.at(2 + blanks) == QLatin1Char(' '))
        ++blanks;
    text.remove(2, blanks);
    const QLocale locale;
    text.replace(0, 1, locale.toUpper(text.left(1)));
    if (text.size() > 2)
        text.replace(2, 1, locale.toUpper(text.mid(2, 1)));
    return true;
}

QString CapitaliseWords(const QString &text)
{
    QString s = text.trimmed();
    const QLocale locale;
    // Only first letters change: "ski-club alpen" becomes "Ski-Club Alpen", and capitals inside a
    // word remain.
    bool wordStart = true;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            wordStart = true;
            continue;
        }
        if (wordStart && c.isLetter()) {
            const QString up = locale.toUpper(QString(c));
            // "ß" has no one-letter capital; it stays as it is.
            if (up.size() == 1)
                s[i] = up.at(0);
        }
        // A digit or other sign uses up the start of the word too, so "2b" keeps its small letter.
        wordStart = false;
    }
    return s;
}

namespace {

// "9:30" and "09:30" as hours and minutes; false for anything else.
bool SplitShownTime(const QString &text, int &hours, int &minutes)
{
    // Checks the shape only; "25:70" matches as well, and the range is left to the caller.
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    hours = m.captured(1).toInt();
    minutes = m.captured(2).toInt();
    return true;
}

} // namespace

QString StartzeitToDigits(const QString &shown)
{
    int hours = 0, minutes = 0;
    // Digits still being edited (a refused entry that gets the focus back) stay as typed.
    if (!SplitShownTime(shown, hours, minutes))
        return shown.trimmed();
    // "12:05" gives 12 * 100 + 5 = 1205, while "00:05" gives 5, padded to "005". Without the
    // padding StartzeitFromDigits would refuse the text as too short.
    return QStringLiteral("%1").arg(hours * 100 + minutes, 3, 10, QLatin1Char('0'));
}

QString StartzeitMessage() { return LoadStr(Msg::StartzeitFormat); }

// A text with a colon is range-checked and turned into digits first, so both spellings take the
// same path from there. `shown` is set only when the result is true.
bool StartzeitFromDigits(const QString &digits, QString &shown, const TSettings &settings)
{
    QString d = digits.trimmed();
    if (d.isEmpty()) {
        shown.clear();
        return true;
    }
    int hours = 0, minutes = 0;
    if (SplitShownTime(d, hours, minutes)) {
        if (hours > 23 || minutes > 59)
            return false;
        d = StartzeitToDigits(d);
    }
    for (QChar c : d)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    // One or two digits would read as minutes only ("9" as 00:09), midnight as no time at all.
    const QString typed = d + QStringLiteral("00");
    // The added zeros stand for the seconds: "930" is tested and parsed as "93000".
    if (d.size() < 3 || d.size() > 4 || !IsValidTimeInput(typed))
        return false;
    const double t = ParseTimeInput(typed, ZeitGenauigkeit(settings));
    if (t <= 0)
        return false;
    shown = FormatZeit(t, ZeitGenauigkeit(settings), 0, settings.TimeDecimals + 9).left(5);
    return true;
}

QString ListenkopfPreset(TListenkopfArt art, int item, const QString &current, const TSettings &settings)
{
    // The installation's club answers for the entry lists it sends, whatever the file held.
    if (art == TListenkopfArt::Nennliste && item == 2)
        return settings.NennVerein.isEmpty() ? current : settings.NennVerein;
    // Comes after the club's rule, which replaces even a stored text. The entry list leaves here
    // because its item 1 is the organising club and must not receive the timing device.
    if (!current.isEmpty() || art == TListenkopfArt::Nennliste)
        return current;
    if (item == 0)
        return settings.ListenkopfAuswertung;
    if (item == 1)
        return settings.TimeDevice;
    return current;
}

void SaveListenkopf(TBewerb &bewerb, int disziplin, const QVector<TLkWert> &werte, bool andereFuellen,
                    const TBefehlsKontext &c)
{
    // A read-only file takes the header in memory only, for the prints while it is open.
    if (c.NurLesen()) {
        ApplyListenkopf(bewerb, disziplin, werte, false);
        return;
    }
    // Applied to the record itself, with a copy of what it held to take back.
    const std::unique_ptr<TBewerb> vorher = TBewerb::CreateCopy(bewerb);
    ApplyListenkopf(bewerb, disziplin, werte, andereFuellen);
    try {
        bewerb.WriteData(c);
    } catch (...) {
        // ApplyListenkopf may have filled other headers as well, so the whole record goes back and
        // not just the edited discipline.
        bewerb.Assign(*vorher);
        throw;
    }
}

bool SpeichereAufKopie(TBewerb &bewerb, const TBefehlsKontext &c, const std::function<void(TBewerb &)> &aendern)
{
    // A dialog's choices on a read-only file hold while it is open.
    if (c.NurLesen()) {
        aendern(bewerb);
        return true;
    }
    // `aendern` has to change the record it is handed, not one it has captured, or the change
    // would bypass the copy. An exception of another type passes through with `bewerb` still
    // untouched.
    const std::unique_ptr<TBewerb> neu = TBewerb::CreateCopy(bewerb);
    aendern(*neu);
    try {
        neu->WriteData(c);
    } catch (const std::exception &) {
        return false; // reported by WriteData
    }
    bewerb.Assign(*neu);
    return true;
}

void ApplyListenkopf(TBewerb &bewerb, int disziplin, const QVector<TLkWert> &werte, bool andereFuellen)
{
    if (disziplin < 0 || disziplin >= DisziplinCount)
        return;
    TDisziplin &dz = bewerb.disziplin[size_t(disziplin)];
    for (const TLkWert &w : werte)
        dz.SetListenkopfItem(w.item, w.item == LkFreierListenkopf ? w.text : w.text.trimmed());
    if (!andereFuellen)
        return;
    // Runs after the edited discipline has its new values, so these are what is copied. Headers
    // that already hold something stay as they are.
    for (int d = 0; d < DisziplinCount; ++d)
        if (d != disziplin && ListHeaderEmpty(&bewerb, d))
            CopyListHeader(bewerb, disziplin, d);
}
