#pragma once
// Manual time capture: one run typed by hand, by start number, as times of day ("Tageszeitmodus")
// or as a run time. Loading, the checks and storing are plain functions; the sub-frame only reads
// its edits and calls them.
#include "core/ErgCode.h"
#include "core/TimeUtils.h"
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

// A typed split or finish as a time of day: a value below the start is the time since the start
// (a stopwatch's run), unless it could as well be a time of day typed wrong: it has hours, or
// adding the start passes midnight. 0 stays none.
double SeitStartAlsTageszeit(double v, double start);

// A finish kept below the start by SeitStartAlsTageszeit: the message asks for a time of day.
bool ZielVorDemStart(const TLaufZeiten &z);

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
// "." give the decimal comma, ":" ends a field. Leaving it hands what was typed to `onValue` (none for an emptied
// field; a field only passed through hands nothing). An invalid text brings the old value back,
// beeps and keeps the focus; until Acknowledge the edit takes no keys, so that what is typed ahead
// (the next start number, its time) does not become this field's time.
class TZeitEdit : public QLineEdit {
    Q_OBJECT
public:
    // `timeDecimals`: the program's time precision (TSettings::TimeDecimals).
    explicit TZeitEdit(int timeDecimals, QWidget *parent = nullptr);
    std::function<void(std::optional<double>)> onValue;
    // How the typed text is read; the tooltip says it.
    void SetEingabe(TZeitEingabe art);
    // `force`: also over text typed and not yet committed.
    void ShowValue(double t, bool force = false);
    // Ends typing as leaving the edit would; false when the text was refused or a refusal waits.
    bool Commit();
    bool Editing() const { return m_editing; }
    bool Refused() const { return m_refused; }
    // The refusal was seen: the edit takes keys again. False when none was waiting.
    bool Acknowledge();

signals:
    void refused(const QString &text, TZeitEingabeFehler why);
    void acknowledged();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Refuse(const QString &text, TZeitEingabeFehler why);

    int m_timeDecimals;
    TZeitEingabe m_art = TZeitEingabe::Tageszeit;
    double m_value = 0;
    bool m_editing = false;
    bool m_refused = false;
    QPalette m_palette; // the edit's colours while no refusal shows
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
    // "Schließen (Esc)": the frame frees the sub-frame once the event loop is back. A refused
    // time waiting to be seen is acknowledged instead: Esc is the key that says it was seen.
    void Close();
    void ClearEntry();
    void ShowValues(bool force = false);
    void SetTageszeitmodus(bool on);
    // Enter in one of the fields: its value is taken as leaving it would take it; an accepted
    // one hands the focus to the next field, a refused one keeps it there. False for a control
    // that is none of the fields.
    bool Enter(QWidget *focus);
    // "Speichern (F2)" is enabled exactly while this holds.
    bool HasEntry() const { return m_e.startnr != 0; }
    // The frame's "Löschen (F4)" is enabled exactly while this holds: an entry whose start number
    // the number field shows, not one kept behind a number refused or typed and not yet loaded.
    bool HasSelection() const;
    // The time edit whose refusal waits to be seen, or null.
    TZeitEdit *RefusedEdit() const;
    const TManuellEintrag &Entry() const { return m_e; }

    QLineEdit *edtStartnr = nullptr;
    QLineEdit *edtName = nullptr;
    QCheckBox *chkTageszeitmodus = nullptr;
    TZeitEdit *edtStart = nullptr;
    TZeitEdit *edtZw1 = nullptr;
    TZeitEdit *edtZw2 = nullptr;
    TZeitEdit *edtZiel = nullptr;
    QLineEdit *edtTotal = nullptr;
    QLabel *lblHinweis = nullptr; // why a typed time was refused
    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *Timer1 = nullptr;

signals:
    // An entry was loaded or cleared, or the number field changed: HasSelection() is `selected` now.
    void selectionChanged(bool selected);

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
