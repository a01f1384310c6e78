#pragma once
// The certificate dialog "Urkundendruck (Parameterabfrage)": grouping, sort, ranks per group,
// signer and function, the print offsets. It shows what LoadUrkundenWahl found and reads its
// fields through the rules of PrintUrkunden.h; the menu command that runs it and prints is here.
#include "results/output/PrintUrkunden.h"

#include <QDialog>

class QComboBox;
class TDM1;
class QLabel;
class QLineEdit;
class QPushButton;

// After Yes: count and offsets go into `settings`, which is written whole to `iniFile`; a changed
// signer or function becomes items 55 and 56 of the discipline of `b` (and the competition is
// saved through `dm`). Without settings or competition that part is left out. Each takes its values
// only when its write succeeded; false when one failed (the error has been shown).
bool StoreUrkundenWahl(const TUrkundenAuswahl &a, TSettings *settings, const QString &iniFile, TBewerb *b, TDM1 *dm,
                       int disziplin, const QString &unterzeichnet, const QString &funktion);

class TUrkunden : public QDialog {
    Q_OBJECT
public:
    TUrkunden(const TUrkundenKontext &k, QWidget *parent = nullptr);

    const TUrkundenWahl &Wahl() const { return m_wahl; }
    bool Ready() const { return m_wahl.ready; }
    TModalResult Result() const { return m_result; }
    // Valid after Yes.
    const TUrkundenAuswahl &Auswahl() const { return m_auswahl; }

    // Leaving a field: false when its text is refused (the field keeps the focus).
    bool AnzahlVerlassen();
    bool VersatzVerlassen(QLineEdit *edit, double &wert);

    // "Weiter (F2)" and "Export... (F10)".
    void Weiter();
    void Exportieren();

    QLabel *lblAnzahl = nullptr;
    QLabel *lblAnzahl2 = nullptr;
    QLabel *lblVonStartliste = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QComboBox *cbbSortierung = nullptr;
    QLineEdit *edtAnzahl = nullptr;
    QLineEdit *edtUnterzeichnet = nullptr;
    QLineEdit *edtFunktion = nullptr;
    QLineEdit *edtHoriz = nullptr;
    QLineEdit *edtVert = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Aktualisieren();
    bool FelderPruefen();

    TUrkundenKontext m_k;
    TUrkundenWahl m_wahl;
    TUrkundenAuswahl m_auswahl;
    int m_anzahl = 10;
    double m_xOffset = 0;
    double m_yOffset = 2;
    QString m_exportDatei;
    TModalResult m_result = TModalResult::Cancel;
};

// The dialog from its creation to its answer: No or Retry when it is not shown; Yes fills `a`.
TModalResult RunUrkundenDialog(const TUrkundenKontext &k, TUrkundenAuswahl &a, QWidget *parent);

// The certificate command of the menu: dialog, list header, build, print or export; incomplete
// runs lead to the eliminations and back to a fresh dialog. Errors are shown.
void RunUrkundenCommand(const TRanglisteBuilder &build, QWidget *parent = nullptr,
                        Rpt::ReportProject &project = ravReport());
