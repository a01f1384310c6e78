#pragma once
// Hand-made ranking inputs: participants and run rows in seconds, and a scripted answerer for
// what a ranking run asks.
#include "results/ranking/Rangliste.h"
#include "results/ranking/RanglisteCore.h"

#include <QList>
#include <QString>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

inline double Sek(double s) { return s / 86400.0; }
inline double InSek(double dayFraction) { return dayFraction * 86400.0; }

// A participant of the hand-made inputs: id = start number.
inline TPersonRang Teilnehmer(int startnr, const QString &sex = QStringLiteral("M"), double punkte = KeinePunkte,
                              double psort = 0, double gsort = 0)
{
    TPersonRang e;
    e.id = startnr;
    e.startnr = startnr;
    e.nachname = QStringLiteral("N%1").arg(startnr);
    e.sex = sex;
    e.punkte = punkte;
    e.psort = psort;
    e.gsort = gsort;
    return e;
}

// A run row: code 0 with a time in seconds, or a failure code.
inline TRangZeitZeile Lauf(int id, int durchgang, int ergcode, double sekunden = 0, const QString &text = QString())
{
    TRangZeitZeile z;
    z.teilnehmer = id;
    z.durchgang = durchgang;
    z.ergcode = ergcode;
    z.netto = Sek(sekunden);
    z.disqualtext = text;
    return z;
}

class TScriptDialoge : public TRanglisteDialoge {
public:
    struct Ruf {
        QString gruppe;
        double feld1, feld2;
        bool durchlauf;
        QString hinweis;
    };
    // Answer of each F-value dialog; an empty script cancels.
    std::vector<bool> fwertAntworten;
    std::function<void(bool verband)> beimFWert; // what the dialog stores
    // Answer of each penalty dialog; none left: the values it was shown.
    std::vector<std::pair<double, double>> zuschlagAntworten;
    std::vector<Ruf> rufe;
    int fwertRufe = 0;

    bool FWertMaxPunkte(bool verband) override
    {
        const size_t i = size_t(fwertRufe++);
        const bool ok = i < fwertAntworten.size() && fwertAntworten[i];
        if (ok && beimFWert)
            beimFWert(verband);
        return ok;
    }
    std::pair<double, double> Zuschlag(const QString &gruppe, double feld1, double feld2, bool durchlauf,
                                       const QString &hinweis) override
    {
        rufe.push_back({gruppe, feld1, feld2, durchlauf, hinweis});
        const size_t i = rufe.size() - 1;
        return i < zuschlagAntworten.size() ? zuschlagAntworten[i] : std::make_pair(feld1, feld2);
    }
};

// Start numbers of the list in its order.
inline QList<int> Reihenfolge(const TRanglisteErgebnis &r)
{
    QList<int> out;
    for (const auto &e : r.liste)
        out << e->startnr;
    return out;
}

inline const TPersonRang *Eintrag(const TRanglisteErgebnis &r, int startnr)
{
    for (const auto &e : r.liste) {
        if (e->startnr == startnr)
            return e.get();
    }
    return nullptr;
}

inline TRangKontext Kontext(int typ, int durchgaenge = 1, int disziplin = 2)
{
    TRangKontext k;
    k.typ = typ;
    k.durchgaenge = durchgaenge;
    k.disziplin = disziplin;
    k.punktewertung = true;
    k.kategorien = {{QStringLiteral("W"), QStringLiteral("Damen")}, {QStringLiteral("M"), QStringLiteral("Herren")}};
    return k;
}
