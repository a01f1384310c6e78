#pragma once
// The eliminations dialog "Teilnehmer-Ausscheidung": one participant at a time by start number or
// from the list of those without a valid time, a reason, and the automatic "not started".
#include "core/Services.h"
#include "timing/DisqualStore.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TBewerb;
class TFrameHost;
class TZielanzLaufzeit;

struct TAusscheidungDialogKontext {
    TAusscheidungKontext store;
    TFrameHost *host = nullptr;                          // holds mode 11 while the dialog is open
    quint8 savedMode = 1;                                // the host's mode before; 10 = opened from time capture
    const TBewerb *bewerb = nullptr;                     // the host's title after the dialog
    TAusscheidungZeiterfassung *zeiterfassung = nullptr; // the time capture it was opened from
    int startnr = 0;                                     // the runner it opens on; 0 none
    TZielanzLaufzeit *zielanz = nullptr;                 // the scoreboard's running times; null none
};

// What saving the dialog's choice did.
enum class TAusscheidungSpeichern {
    TextFehlt,   // a disqualification without reason; nothing stored
    Gespeichert, // stored, or refused with its message: the dialog reloads
    Fehler,      // a database error, logged and shown ("Disqual.Store")
};

// Saving without the dialog: the reason text check, the runner taken off the course of the time
// capture (his times go with the elimination, his running time off the scoreboard), then
// DisqualStore.
TAusscheidungSpeichern SpeichereAusscheidung(const TAusscheidungKontext &k, TDisqualAuftrag auftrag,
                                             TAusscheidungZeiterfassung *zeiterfassung,
                                             TZielanzLaufzeit *zielanz = nullptr);

class TfrmAusscheidung : public QDialog {
    Q_OBJECT
public:
    // Null when the discipline has no active participants (the message has been shown).
    static std::unique_ptr<TfrmAusscheidung> Create(const TAusscheidungDialogKontext &k, QWidget *parent = nullptr);
    ~TfrmAusscheidung() override;

    // Reloads the list of the chosen run; the time capture calls it after eliminating a runner.
    void LoadList();

    // The keys of the dialog, for the key handler and for tests: F2 saves, F4 chooses "delete",
    // F9 runs the automatic "not started", F11 goes to the list.
    void Speichern();
    void LoeschenWaehlen();
    void Automatisch();
    void ZurListe();

    QCheckBox *chkAuchErgebnislose = nullptr;
    QTableWidget *lvTeilnehmer = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    QLineEdit *edtStartnr = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *lblZeitwerte = nullptr;
    QGroupBox *rgAusscheidungsgrund = nullptr;
    QButtonGroup *grundGroup = nullptr;
    QLineEdit *edtDisquText = nullptr;
    QLabel *lblDisquText = nullptr;
    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAutomatisch = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TfrmAusscheidung(const TAusscheidungDialogKontext &k, QWidget *parent);
    bool LoadRuns(bool initial);
    void LoadParticipant(int startnr);
    void ClearSelection();
    void TakeStartnr();
    void ListRowChosen();
    void UpdateState();
    int Durchgang() const;
    int Grund() const;
    void AfterChange();

    TAusscheidungDialogKontext m_k;
    std::vector<TAusscheidungZeile> m_rows;
    bool m_valid = false;
    bool m_changed = false;
    int m_participantId = 0;
    int m_startnr = 0;
    int m_oldCode = ErgKeinErgebnis;
    bool m_hasTimes = false;
    bool m_loading = false;
};

// Opens the dialog modally; Cancel when it refused to open.
TModalResult RunAusscheidung(const TAusscheidungDialogKontext &k, QWidget *parent = nullptr);
