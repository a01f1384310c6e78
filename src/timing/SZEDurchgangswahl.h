#pragma once
// The run into which special timing takes its times over ("Durchgangswahl"): refused while start
// numbers are missing or nobody takes part; the first incomplete run is proposed and no later run
// can be chosen. The checks are a plain function; the dialog only shows them.
#include "core/Services.h"

#include <QDialog>
#include <QSqlDatabase>

#include <algorithm>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class TBewerb;

struct TSZEDurchgangswahlDaten {
    int durchgaenge = 1;
    int letzterKompletterLauf = 0; // 0: none
    // The latest run that may be chosen, and the one proposed.
    int Erlaubt() const { return std::min(letzterKompletterLauf + 1, durchgaenge); }
};

// The opening checks; none (after the message) when the times cannot be taken over. Database
// errors go to the caller.
std::optional<TSZEDurchgangswahlDaten> PruefeSZEDurchgangswahl(const QSqlDatabase &db, const TBewerb &bewerb,
                                                               int disziplin);

class TSZEDurchgangswahl : public QDialog {
    Q_OBJECT
public:
    TSZEDurchgangswahl(const TSZEDurchgangswahlDaten &daten, QWidget *parent = nullptr);

    // "Weiter (F2)": ends with Yes and the chosen run, or stays when the run lies beyond the one
    // that may be chosen.
    void Weiter();

    int GewaehlterDurchgang = 0;
    TModalResult result = TModalResult::None;

    QComboBox *cbbDurchgang = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSZEDurchgangswahlDaten m_daten;
};

// The checks, then the dialog shown modally; the chosen run, or none when it refused to open or
// was cancelled.
std::optional<int> RunSZEDurchgangswahl(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin,
                                        QWidget *parent = nullptr);
