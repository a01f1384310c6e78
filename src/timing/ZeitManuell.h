#pragma once
// Manual time capture: one run typed by hand, by start number, as times of day ("Tageszeitmodus")
// or as a run time. Loading, the checks and storing are plain functions; the sub-frame only reads
// its edits and calls them.
#include "core/ErgCode.h"
#include "timing/ZeitCapture.h"

#include <QFrame>
#include <QLineEdit>
#include <QSqlDatabase>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

// The times are plausible when there is a finish and start, splits and finish follow in order
// (a split of 0 is none).
bool ZeitenPlausibel(const TLaufZeiten &z);

// A typed split: a value below the start is taken as the time since the start, unless adding the
// start passes midnight.
double ZwischenzeitAlsTageszeit(double v, double start);

// What the sub-frame edits.
struct TManuellEintrag {
    int teilnehmer = 0;
    int startnr = 0; // 0: nothing to save
    TLaufZeiten zeiten;
    double prevTotal = 0; // valid run times of the earlier runs
    QString name;
    QString gruppe;
    int ergcode = ErgGueltig; // worst result code up to this run; none reads as valid
};

// What loading a start number works on.
struct TManuellKontext {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgang = 1;
    TGruppierung gruppierung = TGruppierung::Keine;
    bool zwischenzeiten = false; // the competition captures intermediate times
    int timeDecimals = 4;
    double timeMaxTime = 0; // day fraction; a longer run is stored only when the user confirms it
};

// A run time above the maximum time (none when there is no maximum or no run time): a time of day
// typed in run-time mode must not become a valid run of ten hours unasked.
std::optional<double> UeberMaximalzeit(const TLaufZeiten &z, const TManuellKontext &k);

// The participant of a start number (active or not) with his row of the run; none when there is
// no such participant. Errors go to the caller.
std::optional<TManuellEintrag> LoadManuellEintrag(const TManuellKontext &k, int startnr);

// The total field: earlier runs plus the run being typed, with the run's decimals; empty when
// that is 0.
QString ManuellTotalText(const TManuellEintrag &e, const TManuellKontext &k);

// A time edit of manual capture: "hh:mm:ss,dddd" outside, hhmmss digits while typing; "," and
// "." give the decimal comma. Leaving it hands a valid value to `onValue`; an invalid text brings
// the old one back and keeps the focus.
class TZeitEdit : public QLineEdit {
    Q_OBJECT
public:
    // `timeDecimals`: the program's time precision (TSettings::TimeDecimals).
    explicit TZeitEdit(int timeDecimals, QWidget *parent = nullptr);
    std::function<void(double)> onValue;
    // `force`: also over text typed and not yet committed.
    void ShowValue(double t, bool force = false);
    // Ends typing as leaving the edit would; false when the text was refused.
    bool Commit();
    bool Editing() const { return m_editing; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_timeDecimals;
    double m_value = 0;
    bool m_editing = false;
};

class TFrameZeitManuell : public QFrame {
    Q_OBJECT
public:
    // `online` gives the online sub-frame while one runs, else null.
    TFrameZeitManuell(QWidget *parent, const TManuellKontext &k, TZeitCaptureRequests *requests,
                      std::function<TZeitOnline *()> online);
    ~TFrameZeitManuell() override;

    // Leaving the start-number edit.
    void LoadStartnr();
    // "Speichern (F2)".
    void Speichern();
    // "Löschen (F4)" of the time-capture frame.
    void DeleteTime();
    // "Schließen (Esc)": the frame frees the sub-frame once the event loop is back.
    void Close();
    void ClearEntry();
    void ShowValues(bool force = false);
    void SetTageszeitmodus(bool on);
    // Enter in one of the fields: its value is taken as leaving it would take it; an accepted
    // one hands the focus to the next field, a refused one keeps it there. False for a control
    // that is none of the fields.
    bool Enter(QWidget *focus);
    // "Speichern (F2)" and the frame's "Löschen (F4)" are enabled exactly while this holds.
    bool HasEntry() const { return m_e.startnr != 0; }
    const TManuellEintrag &Entry() const { return m_e; }

    QLineEdit *edtStartnr = nullptr;
    QLineEdit *edtName = nullptr;
    QCheckBox *chkTageszeitmodus = nullptr;
    TZeitEdit *edtStart = nullptr;
    TZeitEdit *edtZw1 = nullptr;
    TZeitEdit *edtZw2 = nullptr;
    TZeitEdit *edtZiel = nullptr;
    QLineEdit *edtTotal = nullptr;
    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *Timer1 = nullptr;

signals:
    // An entry was loaded or cleared: HasEntry() is `hasEntry` now.
    void entryChanged(bool hasEntry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EnableEdits();
    void FocusNextField(QWidget *from);
    // The field the entry is typed on in after its start number.
    void FocusFirstTime();

    TManuellKontext m_k;
    TZeitCaptureRequests *m_requests;
    std::function<TZeitOnline *()> m_online;
    TManuellEintrag m_e;
    bool m_loading = false;
    bool m_startVomKurs = false; // the loaded entry's start came from the runner on course
};
