#pragma once
// The work frame of time capture (main-window mode 10): the running ranking of the run on a black
// board, for one value of the chosen grouping, above the online and/or the manual sub-frame. The
// sub-frames and the eliminations reach it through its requests, which its 200 ms tick carries
// out; the ranking is reloaded there, at most once per tick.
#include "core/ui/KeyTargetUnit.h"
#include "timing/ZeitCapture.h"
#include "timing/ZeiterfassungRangliste.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class TFrameZeitManuell;
struct TSettings;

// A finish for the scoreboard: the highlighted runner's texts.
struct TZielanzFinish {
    QString startnr;
    QString rang;
    QString laufzeit;
    QString speed;
    QString total;
};

// What the frame is built with besides its context.
struct TZeiterfassungParameter {
    TGruppierung gruppierung = TGruppierung::Keine; // the parameter dialog's choice
    int durchgang = 1;
    // Builds the online sub-frame; without it "Online (F9)" stays disabled.
    TZeitOnlineFactory onlineFactory;
    // The scoreboard's finish display; null while no scoreboard driver runs.
    std::function<void(const TZielanzFinish &)> zielanzFinish;
    // The main window's "&Ausscheidung ...": whether it is enabled, and running it.
    std::function<bool()> ausscheidungEnabled;
    std::function<void()> runAusscheidung;
};

// The rows of the ranking; a cell's text is made when the list asks for it, so a reload formats
// only the rows in view.
class TZeitRangModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Tells the view only what changed: rows that stayed keep their place, selection and texts.
    void SetRows(std::vector<TZeitRangZeile> rows, int dezimalen);
    const std::vector<TZeitRangZeile> &Zeilen() const { return m_rows; }
    // Every row's texts, made on call.
    std::vector<TZeitRangText> Rows() const { return ZeitRangTexte(m_rows, m_dezimalen); }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TZeitRangZeile> m_rows;
    int m_dezimalen = 2;
};

class TFrameZeiterfassung : public TKeyTarget, public TAusscheidungZeiterfassung {
    Q_OBJECT
public:
    // Throws std::invalid_argument when the context has no settings.
    TFrameZeiterfassung(const TFrameContext &context, TZeiterfassungParameter parameter);
    ~TFrameZeiterfassung() override;

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    // Reloads the ranking, highlights, feeds the scoreboard and the GAZ4 board. Throws on a
    // database error; the rows shown before stay then.
    void LoadRanking();
    void SendGazTop10();
    // One 200 ms tick.
    void Tick();

    // The buttons.
    void Online();
    void Manuell();
    void Loeschen();
    void Ausscheiden();
    void Schliessen();

    // TAusscheidungZeiterfassung
    int Durchgang() const override { return Run; }
    bool OnCourse(int startnr) const override;
    std::optional<TLaufZeiten> TakeOffCourse(int startnr) override;
    void RequestReload() override { Requests.ReloadRequested = true; }

    TBewerb *Competition = nullptr;
    TGruppierung GroupingName = TGruppierung::Keine;
    QString GroupingValue = GruppenwertAlle;
    int Run = 1;
    TZeitCaptureRequests Requests; // ReloadRequested, HighlightStartnr, NoScoreboardFinish, close requests
    TFrameZeitManuell *ManualFrame = nullptr;
    std::unique_ptr<TZeitOnline> OnlineFrame;
    std::vector<TZeitRangZeile> Ranking;
    double LeaderTotal = 0;
    int ReloadCount = 0; // ranking loads so far

    QLabel *lblTitel = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QTableView *lvStart = nullptr;
    TZeitRangModel *model = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *btnManuell = nullptr;
    QPushButton *btnLoeschen = nullptr;
    QPushButton *btnAusscheiden = nullptr;
    QPushButton *btnOnline = nullptr;
    QPushButton *btnSave = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TZeitCaptureKontext Kontext();
    void Highlight();
    void HighlightEnd();
    void ShowSelection(bool on);
    void LayoutColumns();
    void FillGrouping(const QStringList &values);
    int Dezimalen() const;

    const TSettings &m_settings; // the live settings of the context
    TZeiterfassungParameter m_p;
    QList<QLabel *> m_headings;
    bool m_inTick = false;
    bool m_fillingCombo = false;
};
