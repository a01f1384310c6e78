#pragma once
// The parameter dialog of time capture "Zeiterfassung (Parameterabfrage)": whether the discipline
// can be timed, the groupings of the running ranking, the run proposed and the maximum time on
// course. The checks and choices are plain functions; the dialog only shows them.
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "core/ui/DialogKeys.h"

#include <QDialog>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class TBewerb;

// What the dialog is filled with when the discipline can be timed.
struct TZeitParameterWahl {
    std::vector<TGruppierung> gruppierungen;        // in the dialog's order
    TGruppierung gruppierung = TGruppierung::Keine; // preselected
    int completedRuns = 0;
    int durchgaenge = 1;
    int vorschlag = 1; // the first incomplete run, or the last when all are complete
};

// Runs the opening checks; none (after the message) when start numbers are missing or nobody
// takes part. Errors of the database go to the caller.
std::optional<TZeitParameterWahl> PruefeZeitParameter(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin);

// The grouping preselected for a competition type among the groupings offered.
TGruppierung VorgewaehlteGruppierung(int typ, const std::vector<TGruppierung> &gruppierungen);

// The maximum time as typed (hhmmss digits); none when the text is no valid time. 0 is "off".
std::optional<double> ParseMaxZeit(const QString &text, TZeitGenauigkeit genauigkeit);
// The maximum time as shown outside the edit, "hh:mm:ss".
QString MaxZeitText(double t);
// The digits the edit shows while typing: hhmmss without leading zeros (2 minutes are "200").
QString MaxZeitEingabe(double t, TZeitGenauigkeit genauigkeit);

// An edit that shows "hh:mm:ss" and takes hhmmss digits while it has the focus. A text that is no
// time brings the old value back and keeps the focus.
class TMaxZeitEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaxZeitEdit(TZeitGenauigkeit genauigkeit, QWidget *parent = nullptr);
    double Value() const { return m_value; }
    void SetValue(double t);
    // Ends typing as leaving the edit would; false when the text was refused.
    bool Commit();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TZeitGenauigkeit m_genauigkeit;
    double m_value = 0;
    bool m_editing = false;
};

// The maximum time the dialog starts with, and where an accepted change of it goes (the settings
// and Torvana.ini); a store that throws is shown and the dialog goes on.
struct TMaxZeitEinstellung {
    double wert = 0;
    std::function<void(double)> speichern;
    TZeitGenauigkeit genauigkeit; // how the time is typed and shown
};

class TZeiterfassungVormaske : public QDialog {
    Q_OBJECT
public:
    // Runs the checks; null after the message when the discipline cannot be timed.
    static std::unique_ptr<TZeiterfassungVormaske> Create(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin,
                                                          TMaxZeitEinstellung maxZeit = {}, QWidget *parent = nullptr);

    // "Weiter (F2)": Retry (the user goes to the eliminations), Yes (accepted), or None (stays).
    TModalResult Weiter();

    int CompletedRuns = 0;
    TGruppierung GroupingName = TGruppierung::Keine;
    int Run = 1;
    double MaxTime = 0;

    QComboBox *cbbGruppierung = nullptr;
    QComboBox *cbbDurchgang = nullptr;
    TMaxZeitEdit *edtMaxZeit = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    TModalResult result = TModalResult::None;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TZeiterfassungVormaske(const TZeitParameterWahl &wahl, TMaxZeitEinstellung maxZeit, QWidget *parent);
    TDialogKeys Keys();
    int m_durchgaenge = 1;
    TMaxZeitEinstellung m_maxZeit;
};

// The dialog shown modally; Yes fills `choice`. No when it refused to open.
TModalResult RunZeiterfassungVormaske(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin,
                                      TMaxZeitEinstellung maxZeit, TTimingServices::TZeiterfassungWahl &choice,
                                      QWidget *parent = nullptr);
