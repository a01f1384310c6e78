#pragma once
// The parameter dialogs of the class list, the birth-year list and the partial list. Each runs
// the opening checks when it is made (a failing one has shown its message and the dialog is not
// to be shown) and, on "Weiter (F2)", remembers its run and choice in the commands' state.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "results/output/Teillisten.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline QString KlassenlisteCaption() { return LoadStr(Msg::DlgKlassenliste); }
inline QString JahrgangslisteCaption() { return LoadStr(Msg::DlgJahrgangsliste); }
inline QString TeillisteCaption() { return LoadStr(Msg::DlgTeilliste); }

// What the three dialogs share: the run combo, the NAS box, the buttons and the keys.
class TTeillistenDialog : public QDialog {
    Q_OBJECT
public:
    bool ChecksPassed() const { return m_pruefung.checksPassed; }
    int MaxFinishedRun() const { return m_pruefung.maxFinishedRun; }
    TModalResult Result() const { return m_result; }
    // "Weiter (F2)".
    virtual void Weiter() = 0;

    QLabel *lblDurchgang = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    QCheckBox *chkKeineNAS = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    TTeillistenDialog(const TTeillistenKontext &k, TTeillistenStand &stand, const QString &caption,
                      int gemerkterDurchgang, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;
    void Schliessen(TModalResult r);
    int Durchgang() const;

    TTeillistenKontext m_k;
    TTeillistenStand &m_stand;
    TTeillistenPruefung m_pruefung;
    TModalResult m_result = TModalResult::Cancel;
};

class TRangFuerKlasse : public TTeillistenDialog {
    Q_OBJECT
public:
    TRangFuerKlasse(const TTeillistenKontext &k, TTeillistenStand &stand, QWidget *parent = nullptr);
    void Weiter() override;
    TKlassenlisteWahl Wahl() const;

    QLabel *lblGruppierung = nullptr;
    QComboBox *cbbGruppierung = nullptr;

private:
    void KlassenLaden();
};

class TRangFuerJG : public TTeillistenDialog {
    Q_OBJECT
public:
    // `aktuellesJahr` completes two- and three-digit years.
    TRangFuerJG(const TTeillistenKontext &k, TTeillistenStand &stand, QWidget *parent = nullptr, int aktuellesJahr = 0);
    void Weiter() override;
    TJahrgangslisteWahl Wahl() const;
    int VonJahrgang() const { return m_felder.vonJahrgang; }
    int BisJahrgang() const { return m_felder.bisJahrgang; }

    QLabel *lblVonJG = nullptr;
    QLineEdit *edtVonJG = nullptr;
    QLabel *lblBisJG = nullptr;
    QLineEdit *edtBisJG = nullptr;

private:
    void VonVerlassen();
    void BisVerlassen();

    TJahrgangFelder m_felder;
    int m_jahr = 0;
};

class TZwischenRangliste : public TTeillistenDialog {
    Q_OBJECT
public:
    TZwischenRangliste(const TTeillistenKontext &k, TTeillistenStand &stand, QWidget *parent = nullptr);
    void Weiter() override;
    // Valid after Yes.
    const TTeillisteWahl &Wahl() const { return m_wahl; }
    // True without an id list (every value) or when the id is in it.
    bool ContainsTeilnehmer(int id) const;

    QLabel *lblSelektion = nullptr;
    QComboBox *cbbSelektion = nullptr;
    QComboBox *cbbGrpSel = nullptr;
    QLabel *lblGruppierung = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QLabel *lblTitel = nullptr;
    QLineEdit *edtTitel = nullptr;
    QLabel *lblCalcMode = nullptr;
    QComboBox *cbbCalcMode = nullptr;
    QCheckBox *chkMitListenkopf = nullptr;

private:
    void WerteLaden();
    TGruppierung Art() const; // the kind chosen in "Auswahl"

    TTeillisteWahl m_wahl;
};
