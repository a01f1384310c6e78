#pragma once
// The start-list dialog: run, grouping, reversal and qualification maxima, read into one
// TStartlisteParameter. Its checks and choices are plain functions (StartlisteWahl.h); the dialog
// only shows them.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "timing/StartlisteWahl.h"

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

// The context of discipline `disziplin` of `b` in the competition file `db`. Special timing's start
// times are read with the live `settings` when the list is made; without settings there are none.
TStartlisteKontext StartlisteKontextAus(const QSqlDatabase &db, const TBewerb &b, int disziplin,
                                        const TSettings *settings);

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
