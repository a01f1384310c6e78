#pragma once
// The result-list dialog: run, calculation mode, print mode, grouping, race-points grouping and
// scheme, the schoolchildren's scale values and "NAS unterdrücken", read into one
// TRanglisteOptions. The opening checks are shared by every list dialog; they and the choices
// are plain functions, the dialog only shows them.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "results/ranking/RanglisteTypes.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBewerb;
class TDM1;
struct TBefehlsKontext;

inline QString RanglisteCaption() { return LoadStr(Msg::DlgRangliste); }
inline const QString GesamtlisteText = QStringLiteral("Gesamtliste");

// What the opening checks read of the open competition.
struct TListenPruefKontext {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool fuerUrkunden = false; // the certificates build the list: no start-number check, no question
};

// The outcome of the opening checks; their message or question has been shown.
struct TListenPruefung {
    bool checksPassed = false;
    TModalResult result = TModalResult::None; // No or Retry when a check failed
    int aktive = 0;                           // active participants of the discipline
    int maxFinishedRun = -1;                  // last finished run; -1 none
};

// Start numbers complete (not for certificates), active participants present, at least run 1
// finished; a missing run asks whether to go to the eliminations (Retry) or not (No).
TListenPruefung ListenPruefung(const TListenPruefKontext &k);

// The question for an unfinished run; true when the user wants the eliminations.
bool FrageAusscheidung(int durchgang);

// What the dialog needs of the open competition.
struct TRanglisteKontext {
    TListenPruefKontext pruef;
    bool variante = false; // class, partial, birth-year list or overview: the caller presets the fields
    bool klassenwertung = false;
    bool mannschaftswertung = false;
    bool vereinAktiv = false;
    bool nationAktiv = false;
    bool punktewertung = false;
    bool supercombi = false;
    bool austrian = false;
    QString skalenwertDamen; // list-header items 96 and 97
    QString skalenwertHerren;
    TBewerb *bewerb = nullptr; // takes the scale values typed; none: they are not stored
    TDM1 *dm = nullptr;        // the data module bewerb is stored through
};

// Of the context's competition and discipline (the competition must be there).
TRanglisteKontext RanglisteKontextAus(const TBefehlsKontext &c);

// The checks and the choices the dialog opens with.
struct TRanglisteWahl {
    TListenPruefung pruefung;
    QStringList durchgaenge; // "Gesamtliste", "1" … MaxFinishedRun
    std::vector<TGruppierung> gruppierungen;
    TGruppierung gruppierung = TGruppierung::Keine;
    std::vector<TGruppierung> rennpunkteGruppierungen;
    TGruppierung rennpunkteGruppierung = TGruppierung::Keine;
    int berechnungsschema = 0; // 0 F-Wert, 1 Punktetabelle
    int druckart = 0;          // 0 times, 1 race points
    bool calcModeSichtbar = false;
    bool skalenwerteMoeglich = false; // Austrian schoolchildren: the scale-value rows exist
};

TRanglisteWahl LoadRanglisteWahl(const TRanglisteKontext &k);
// The grouping lists and their preselection alone (the certificates offer them with no run finished).
void LoadRanglisteGruppierungen(const TRanglisteKontext &k, TRanglisteWahl &w);

// The calculation modes offered for a run (0 the overall list) of a discipline.
QStringList BerechnungsmodusListe(int durchgang, int durchgaenge);
// The index of `text` in the new list (0 when it is none of them).
int BerechnungsmodusIndex(const QStringList &liste, const QString &text);

// Which rows are enabled or visible for the run (0 overall) and print mode chosen.
struct TRanglisteSicht {
    bool rennpunkte = false;  // race-points grouping and scheme enabled
    bool skalenwerte = false; // scale values visible
};
TRanglisteSicht RanglisteSicht(const TRanglisteKontext &k, int durchgang, int druckart);

// The fields as the dialog shows them.
struct TRanglisteFelder {
    int durchgang = 0;
    QString berechnungsmodus;
    int druckart = 0;
    TGruppierung gruppierung = TGruppierung::Keine;
    TGruppierung rennpunkteGruppierung = TGruppierung::Keine;
    int berechnungsschema = 0;
    bool keineNAS = false;
};

// "Weiter": nothing (the run to finish first) when the chosen run is not finished, or the
// overall list is chosen before every run is; else the parameters.
int OffenerDurchgang(const TRanglisteFelder &f, int maxFinishedRun, int durchgaenge);
TRanglisteOptions RanglisteOptionsAus(const TRanglisteFelder &f);

// An edit of a scale value: the trimmed text as an integer, empty when it is none.
QString SkalenwertText(const QString &text);

class TRangliste : public QDialog {
    Q_OBJECT
public:
    // `skalenwerte` gives the two default scale values (women, men) from the list points; it is
    // asked only when the scale-value rows show.
    TRangliste(const TRanglisteKontext &k, QWidget *parent = nullptr,
               std::function<std::pair<int, int>()> skalenwerte = {});

    const TRanglisteWahl &Wahl() const { return m_wahl; }
    bool ChecksPassed() const { return m_wahl.pruefung.checksPassed; }
    int MaxFinishedRun() const { return m_wahl.pruefung.maxFinishedRun; }
    TModalResult Result() const { return m_result; }
    TRanglisteFelder Felder() const;
    // Valid after Yes.
    const TRanglisteOptions &Options() const { return m_options; }
    // The two scale-value texts when they show and were taken (items 96 and 97); empty otherwise.
    bool SkalenwerteGezeigt() const;
    QString SkalenwertDamen() const;
    QString SkalenwertHerren() const;

    // "Weiter (F2)".
    void Weiter();

    QLabel *lblDurchgang = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    QLabel *lblCalcMode = nullptr;
    QComboBox *cbbCalcMode = nullptr;
    QLabel *lblDruckart = nullptr;
    QComboBox *cbbDruckart = nullptr;
    QLabel *lblGruppierung = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QLabel *lblRennpunktePro = nullptr;
    QComboBox *cbbRennpunktePro = nullptr;
    QLabel *lblBerechnungsschema = nullptr;
    QComboBox *cbbBerechnungsschema = nullptr;
    QLabel *lblSWDamen = nullptr;
    QLineEdit *edtSWDamen = nullptr;
    QLabel *lblSWHerren = nullptr;
    QLineEdit *edtSWHerren = nullptr;
    QCheckBox *chkKeineNAS = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void DurchgangGewechselt();
    void Aktualisieren();
    int GewaehlterDurchgang() const;

    TRanglisteKontext m_k;
    TRanglisteWahl m_wahl;
    TRanglisteOptions m_options;
    TModalResult m_result = TModalResult::Cancel;
};

// The dialog from its creation to its answer. Yes fills `options` (and stores the scale values
// as items 96 and 97 of the discipline); No when a check failed, Retry for the eliminations.
TModalResult RunRanglisteDialog(const TRanglisteKontext &k, TRanglisteOptions &options, QWidget *parent,
                                std::function<std::pair<int, int>()> skalenwerte = {});
