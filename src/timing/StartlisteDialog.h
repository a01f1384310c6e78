#pragma once
// The start-list dialog: run, grouping, reversal and qualification maxima, read into one
// TStartlisteParameter. Its checks and choices are plain functions; the dialog only shows them.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "timing/Startliste.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBewerb;
struct TSettings;

inline QString StartlisteCaption() { return LoadStr(Msg::DlgStartliste); }

// What the dialog needs of the open competition.
struct TStartlisteKontext {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool klassenwertung = false;
    bool mannschaftswertung = false;
    bool vereinAktiv = false;
    bool nationAktiv = false;
    bool supercombi = false;
    bool seitenwechsel15 = false;
    TStartlisteOptions options;
    // Special timing's start times for the list of discipline 5 (see TStartlisteParameter).
    std::function<std::function<double(int startnr)>()> szeStartzeiten;
};

// The context of discipline `disziplin` of `b` in the competition file `db`. Special timing's start
// times are read with the live `settings` when the list is made; without settings there are none.
TStartlisteKontext StartlisteKontextAus(const QSqlDatabase &db, const TBewerb &b, int disziplin,
                                        const TSettings *settings);

// The creation's checks and the dialog's choices.
struct TStartlisteWahl {
    bool ready = false; // the checks passed (their message has been shown otherwise)
    int completedRuns = 0;
    std::vector<TGruppierung> gruppierungen; // in the combo's order
    TGruppierung vorauswahl = TGruppierung::Keine;
    int durchgang = 1; // the preselected run
    QString labelDamen, labelHerren;
};

// Start numbers complete (unless for certificates) and active participants present, with their
// German message otherwise; then the groupings, the preselection and the first open run.
TStartlisteWahl LoadStartlisteWahl(const TStartlisteKontext &k);

// Which controls show for a run and grouping.
struct TStartlisteSicht {
    bool umkehrung = false;
    bool maxAnzahl = false;
    bool maxAnzahl2 = false; // a second maximum, for the men
    bool nachStartnummer = false;
};
TStartlisteSicht StartlisteSicht(int typ, int durchgang, TGruppierung gruppierung);

// The parameters of the chosen fields. The maxima count only where their edit shows; one shown
// maximum holds for both sexes.
TStartlisteParameter StartlisteParameterAus(const TStartlisteKontext &k, TGruppierung gruppierung, int durchgang,
                                            const QString &umkehrung, const QString &maxDamen,
                                            const QString &maxHerren);

// A FIS race starts run 2 and later with the fastest reversed; an empty reversal gives plain time
// order, which the office may have forgotten rather than meant. Start-number order asks nothing.
bool FragtOhneUmkehrung(const TStartlisteParameter &p);

class TStartlisteDialog : public QDialog {
    Q_OBJECT
public:
    TStartlisteDialog(const TStartlisteKontext &k, QWidget *parent = nullptr);

    const TStartlisteWahl &Wahl() const { return m_wahl; }
    bool Ready() const { return m_wahl.ready; }
    // The parameters of the fields as they stand; valid after Yes.
    TStartlisteParameter Parameter() const;
    // The modal result: Yes, Retry (to the eliminations) or Cancel.
    TModalResult Result() const { return m_result; }
    // "Weiter": the check of the open run and, in a FIS race, of a missing reversal, then Yes;
    // Retry when the user goes to the eliminations.
    void Weiter();

    QComboBox *cbbGruppierung = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    QCheckBox *chkNachStartnummer = nullptr;
    QLineEdit *edtUmkehrung = nullptr;
    QLineEdit *edtMaxAnzahl = nullptr;
    QLineEdit *edtMaxAnzahl2 = nullptr;
    QLabel *lblUmkehrung = nullptr;
    QLabel *lblMaxAnzahl = nullptr;
    QLabel *lblMaxDamen = nullptr;
    QLabel *lblMaxHerren = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Aktualisieren();
    TGruppierung Gruppierung() const;

    TStartlisteKontext m_k;
    TStartlisteWahl m_wahl;
    TModalResult m_result = TModalResult::Cancel;
};

// The dialog from its creation to its answer: nothing (Cancel/No) when its checks failed.
// Yes fills `parameter`.
TModalResult RunStartlisteDialog(const TStartlisteKontext &k, TStartlisteParameter &parameter, QWidget *parent);
