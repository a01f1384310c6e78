#pragma once
// The online sub-frame of time capture: the runners on course of TZeitOnlineCapture in a list,
// the two number edits of devices without start numbers, and the two timers that drain the
// driver's queue and store the finished runners.
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "timing/ZeitCapture.h"
#include "timing/Startliste.h"
#include "timing/ZeitOnline.h"
#include "timing/devices/DeviceRegistry.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class TAenderungsWaechter;
class TScopedDatabase;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

// Everything the sub-frame starts with besides the frame's context. CreateZeitOnline fills it
// from the program's settings; tests fill it by hand.
struct TZeitOnlineStart {
    const TDeviceTypeList *types = nullptr;
    // The device, its port and line, the decimals, the maximum time, the silence that warns and
    // the scoreboard's running-time display.
    TSettings settings;
    QSqlDatabase db;
    bool mannschaftStattVerein = false;
    TDriverPacing driverPacing;
    // The start numbers of the run in start order, for devices without start numbers; none when
    // the user did not confirm the start list.
    std::function<std::optional<std::vector<int>>(const TZeitCaptureKontext &)> startliste;
    // The same list built anew from the choice `startliste` was confirmed with, when another PC
    // changed the participants; none when it was not built.
    std::function<std::optional<std::vector<int>>()> startlisteNeu;
    // What other PCs commit to the file; null: the capture follows nothing.
    TAenderungsWaechter *aenderungen = nullptr;
    // Seams of the capture (clocks); see TZeitOnlineUmgebung.
    std::function<double()> steadyNow;
    std::function<double()> timeOfDay;
    std::function<TUhrErgebnis(double)> setClock;
};

// The rows of the runners on course.
class TZeitOnlineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalten { Stnr, Name, Verein, JG, Zw1, Zw2, Aktuell, Soll, SpaltenAnzahl };
    TZeitOnlineModel(TZeitOnlineCapture &capture, int decimals, TZeitGenauigkeit genauigkeit,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetDritteSpalte(const QString &caption) { m_dritte = caption; }
    void SetLeaderTotal(double total) { m_leaderTotal = total; }
    // After a change of the runners: a reset when runners came or went, else the rows given.
    void Refresh(int firstRow, int lastRow);
    // The text of a cell, as the list shows it.
    QString Text(int row, int column) const;
    int RunnerIdAt(int row) const;
    int RowOfRunner(int id) const;

private:
    TZeitOnlineCapture &m_capture;
    int m_decimals;
    TZeitGenauigkeit m_genauigkeit;
    QString m_dritte = LoadStr(Msg::SpalteVerein);
    double m_leaderTotal = 0;
    std::vector<int> m_ids; // the runners as the view knows them
};

class TFrameZeitOnline : public QWidget, public TZeitOnline {
    Q_OBJECT
public:
    // Starts the driver and, for devices without start numbers, takes the start list. Throws
    // std::runtime_error with the user's message when capture cannot start; nothing is left
    // running then.
    TFrameZeitOnline(QWidget *parent, const TZeitCaptureKontext &kontext, TZeitOnlineStart start);
    ~TFrameZeitOnline() override;

    // TZeitOnline
    QWidget *Widget() override { return this; }
    bool RemoveRunner(int startnr) override;
    bool HasSelectedRunner() const override;
    void SetRunnerTimes(int startnr, const TLaufZeiten &zeiten) override;
    std::optional<TLaufZeiten> RunnerTimes(int startnr) const override;
    double GetRunTime(int startnr) override;
    void SetLeaderTotal(double total) override;
    void Stop() override;
    TComProt *Driver() override { return m_driver.get(); }

    // TAusscheidungZeiterfassung
    int Durchgang() const override { return m_capture->Durchgang(); }
    bool OnCourse(int startnr) const override { return m_capture->OnCourse(startnr); }
    std::optional<TLaufZeiten> TakeOffCourse(int startnr) override;
    void RequestReload() override { m_capture->RequestReload(); }

    // The timers' work, callable by tests. The timer's store tick waits for its commit at most
    // StoreTickWarten, then DrainTick ends it; StoreTick() waits until it is through.
    void DrainTick();
    void StoreTick();
    void StoreTickImTakt();
    static constexpr std::chrono::milliseconds StoreTickWarten{50};

    TZeitOnlineCapture &Capture() { return *m_capture; }
    TZeitOnlineModel &Model() { return *m_model; }
    bool NumberEditsShown() const { return m_numbering; }
    // The number edits' exit handler.
    void CommitEdit(QLineEdit *edit);

    QTableView *lvOnline = nullptr;
    QLabel *lblStart = nullptr;
    QLineEdit *edtStart = nullptr;
    QLabel *lblZiel = nullptr;
    QLineEdit *edtZiel = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblStatus = nullptr;
    // What the office should check (TZeitOnlineCapture::PruefZeilen): the lines that need a
    // decision apart from the notices, each list shown once it has a line. "Erledigt (Entf)" or Del
    // dismisses the selected lines.
    QLabel *lblPruefen = nullptr;
    QListWidget *lstPruefen = nullptr;
    QLabel *lblHinweise = nullptr;
    QListWidget *lstHinweise = nullptr;
    QPushButton *btnErledigt = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LayoutColumns(const TBewerb *bewerb, int durchgang);
    void ShowNumbers();
    void RefreshVisible(bool all);
    // Applies what the driver queued, for at most `limit`; what is left waits for the next call,
    // or is dropped when the sub-frame goes. True when a report was applied.
    bool ApplyQueued(std::chrono::milliseconds limit, bool dropRest = false);
    void OnLinkLost(const QString &port, const QString &reason);
    void OnLinkRestored(const QString &port);
    // The time since the device's last line; a warning, once, when it is silent too long while
    // runners are on course.
    void WatchSilence();
    void ShowMessages();
    void ShowPruefliste();
    void DismissSelected();
    void Speichern(std::chrono::milliseconds warten);
    // The frame's part of a tick whose commit is through.
    void NachDemTick();
    // Another PC changed the file: the start list and the runners without participant follow,
    // never inside a tick (then after it).
    void FolgeFremdAenderung();
    bool m_fremdAusstehend = false;
    [[noreturn]] void Fail(const QString &message);

    TZeitCaptureKontext m_kontext;
    TZeitOnlineStart m_start;
    // The capture's own connection to the file, so that its commits can run beside the window;
    // none when the file could not be opened twice (the capture then commits on m_start.db).
    std::unique_ptr<TScopedDatabase> m_eigeneDb;
    std::unique_ptr<TZeitOnlineCapture> m_capture;
    TZeitOnlineModel *m_model = nullptr;
    std::shared_ptr<TTimeQueue> m_queue;
    TComProtPtr m_driver;
    bool m_numbering = false;
    bool m_inDrain = false;
    bool m_inStore = false;
    bool m_inCommit = false;
    double m_editIdleSince = 0;
    double m_leaderTotal = 0;
    std::vector<TTimeQueueItem> m_backlog; // reports a flood left for the next tick
    quint64 m_linesSeen = 0;
    double m_lastLineAt = 0; // on the capture's steady clock
    bool m_silenceWarned = false;
    int m_prueflisteShown = -1; // the PrueflisteStand the lists show
    QString m_linkNote;
};

// The start numbers of the list `p` gives, in start order, read only: the qualification limit
// of a print is neither asked nor written. Database errors go to the caller.
std::vector<int> OnlineStartnummern(const QSqlDatabase &db, TStartlisteParameter p);

// The sub-frame on the context's settings and data module and the configured device. Throws
// std::runtime_error with the user's message.
std::unique_ptr<TZeitOnline> CreateZeitOnline(QWidget *parent, const TBefehlsKontext &c,
                                              const TZeitCaptureKontext &kontext);
// The factory the time-capture frame calls: CreateZeitOnline on `c`.
TZeitOnlineFactory ZeitOnlineFactory(const TBefehlsKontext &c);
