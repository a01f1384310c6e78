#pragma once
// The dialog "Zwischenzeit-Analyse (Parameterabfrage)": run, grouping, the three course lengths
// and "Zw1 als Zw2 werten". Its opening checks are those of every list dialog; the lengths are
// kept with the discipline's list header (items 91, 90 and 89) for the next analysis.
#include "core/ResourceStrings.h"
#include "results/output/PrintPerformanceAnalyse.h"
#include "results/output/RanglisteDialog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline QString PerformanceCaption() { return LoadStr(Msg::DlgPerformance); }
inline QString LaengenNichtPlausibel() { return LoadStr(Msg::LaengenNichtPlausibel); }

// List-header items of the lengths.
inline constexpr int LkStreckeSZ = 89;
inline constexpr int LkStreckeS2 = 90;
inline constexpr int LkStreckeS1 = 91;

// What the dialog needs of the open competition; `bewerb` is where the lengths are stored.
struct TPerformanceKontext {
    TRanglisteKontext rangliste;
    TBewerb *bewerb = nullptr;
    bool zwischenzeiten = false;
    QString s1, s2, sz; // the stored lengths
};

TPerformanceKontext PerformanceKontextAus(const TBefehlsKontext &c);

// The checks and the choices the dialog opens with.
struct TPerformanceWahl {
    TListenPruefung pruefung;
    QStringList durchgaenge; // "1" … MaxFinishedRun
    std::vector<TGruppierung> gruppierungen;
    TGruppierung gruppierung = TGruppierung::Keine;
};

TPerformanceWahl LoadPerformanceWahl(const TPerformanceKontext &k);

class TPerformanceAnalyse : public QDialog {
    Q_OBJECT
public:
    explicit TPerformanceAnalyse(const TPerformanceKontext &k, QWidget *parent = nullptr);

    const TPerformanceWahl &Wahl() const { return m_wahl; }
    bool ChecksPassed() const { return m_wahl.pruefung.checksPassed; }
    int MaxFinishedRun() const { return m_wahl.pruefung.maxFinishedRun; }
    TModalResult Result() const { return m_result; }
    // Valid after Yes.
    const TPerformanceAuswahl &Auswahl() const { return m_auswahl; }

    // "Weiter (F2)".
    void Weiter();

    QLabel *lblDurchgang = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    QLabel *lblGruppierung = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QLabel *lblS1 = nullptr;
    QLineEdit *edtS1 = nullptr;
    QLabel *lblS1m = nullptr;
    QLabel *lblS2 = nullptr;
    QLineEdit *edtS2 = nullptr;
    QLabel *lblS2m = nullptr;
    QLabel *lblSZ = nullptr;
    QLineEdit *edtSZ = nullptr;
    QLabel *lblSZm = nullptr;
    QCheckBox *chkSetzeZw2 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TPerformanceKontext m_k;
    TPerformanceWahl m_wahl;
    TPerformanceAuswahl m_auswahl;
    TModalResult m_result = TModalResult::Cancel;
};

// The dialog from its creation to its answer: No or Retry when it is not shown; Yes fills `a`.
TModalResult RunPerformanceAnalyseDialog(const TPerformanceKontext &k, TPerformanceAuswahl &a, QWidget *parent);
