#pragma once
// The two dialogs of the team ranking: the parameters (run, members ticked in advance, evaluation
// by time or race points, the groupings and the scheme) and the selection tree of the teams and
// members that count. Their choices and tick rules are plain functions and TMannschaftAuswahl;
// the dialogs only show them.
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "results/output/RanglisteDialog.h"
#include "results/ranking/Mannschaftswertung.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

inline QString TeamwertVormaskeCaption() { return LoadStr(Msg::DlgMannschaftswertung); }
inline QString TeamwertungCaption() { return LoadStr(Msg::DlgMannschaftsselektion); }
inline QString UngleicheMannschaftenText() { return LoadStr(Msg::UngleicheMannschaften); }

// The checks and the choices the parameter dialog opens with.
struct TTeamwertWahl {
    TListenPruefung pruefung;
    QStringList durchgaenge; // "Gesamtliste", "1" … last finished run
    std::vector<TGruppierung> gruppierungen;
    TGruppierung gruppierung = TGruppierung::Keine;
    std::vector<TGruppierung> rennpunkteGruppierungen;
    TGruppierung rennpunkteGruppierung = TGruppierung::Keine;
    int berechnungsschema = 0; // 0 F-Wert, 1 Punktetabelle
};
TTeamwertWahl LoadTeamwertWahl(const TRanglisteKontext &k);

// "Selektion der ersten": the trimmed number, 0 when it is none.
int SelektionAnzahl(const QString &text);

class TTeamwertVormaske : public QDialog {
    Q_OBJECT
public:
    explicit TTeamwertVormaske(const TRanglisteKontext &k, QWidget *parent = nullptr);

    bool ChecksPassed() const { return m_wahl.pruefung.checksPassed; }
    TModalResult Result() const { return m_result; }
    const TTeamwertWahl &Wahl() const { return m_wahl; }
    // The choices as the engine takes them, and the members ticked in advance.
    TRanglisteOptions Options() const;
    int Selektion() const;
    void Weiter();

    QComboBox *cbbDurchgang = nullptr;
    QLineEdit *edtSelektieren = nullptr;
    QComboBox *cbbDruckart = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QLabel *lblRennpunktePro = nullptr;
    QComboBox *cbbRennpunktePro = nullptr;
    QLabel *lblBerechnungsschema = nullptr;
    QComboBox *cbbBerechnungsschema = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Aktualisieren();

    TRanglisteKontext m_k;
    TTeamwertWahl m_wahl;
    TModalResult m_result = TModalResult::Cancel;
};

class TTeamwertung : public QDialog {
    Q_OBJECT
public:
    // Shows `auswahl` and changes its ticks; it must outlive the dialog.
    TTeamwertung(TMannschaftAuswahl &auswahl, QWidget *parent = nullptr);

    TModalResult Result() const { return m_result; }
    bool AlleAusgeben() const;
    QTreeWidgetItem *TeamItem(int team) const;
    // "Weiter (F2)".
    void Weiter();

    QTreeWidget *tv = nullptr;
    QCheckBox *chkAlleAusgeben = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Geklickt(QTreeWidgetItem *item);
    void Abgleichen();

    TMannschaftAuswahl &m_auswahl;
    TModalResult m_result = TModalResult::Cancel;
    bool m_abgleich = false;
};
