#pragma once
// The work frame of time capture (main-window mode 10): the running ranking of the run on a black
// board, for one value of the chosen grouping, above the online and/or the manual sub-frame (side
// by side, so that the ranking keeps its rows), its notices in a line below them. A run stored or
// deleted by a sub-frame or the eliminations reaches it as a signal of its requests; the ranking
// reloads once the event loop is back, once for any number of them. A sub-frame that asks to be closed is freed then too.
// Nothing polls: the buttons follow the signals of what they stand for.
#include "core/ui/KeyTargetUnit.h"
#include "timing/ZeitCapture.h"
#include "timing/ZeiterfassungRangliste.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class TFrameZeitManuell;
class THinweisZeile;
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
    // The main window's "&Ausscheidung ...", whose state "Aussch. (Strg+F7)" follows, and
    // running it.
    QAction *ausscheidung = nullptr;
    std::function<void()> runAusscheidung;
};

// The rows of the ranking; a cell's text is made when the list asks for it, so a reload formats
// only the rows in view. Ranks and differences are taken at each change, so that a runner put in
// changes no other row until the change that follows announces it.
class TZeitRangModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Tells the view only what changed: rows that stayed keep their place, selection and texts.
    void SetRows(std::vector<TZeitRangZeile> rows, int dezimalen, TZeitGenauigkeit genauigkeit);
    const std::vector<TZeitRangZeile> &Zeilen() const { return m_rows; }
    // Every row's texts, made on call.
    std::vector<TZeitRangText> Rows() const { return ZeitRangTexte(m_rows, m_dezimalen, m_genauigkeit); }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void TakeRanks();

    std::vector<TZeitRangZeile> m_rows;
    std::vector<QString> m_raenge; // per row; blank for a tie with the row above
    double m_fuehrung = 0;         // the leader's total, for the differences
    int m_dezimalen = 2;
    TZeitGenauigkeit m_genauigkeit;
};

// The rows the running ranking keeps in view whatever sub-frames are open below it.
inline constexpr int RankingMinRows = 12;
inline constexpr int RankingRowHeight = 22;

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
    // LoadRanking once the event loop is back, however often asked meanwhile; a failed reload is
    // logged and keeps the rows shown.
    void ReloadSoon();
    void SendGazTop10();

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
    void RequestReload() override { ReloadSoon(); }

    TBewerb *Competition = nullptr;
    TGruppierung GroupingName = TGruppierung::Keine;
    QString GroupingValue = GruppenwertAlle;
    int Run = 1;
    TZeitCaptureRequests Requests; // the sub-frames' stored runs and close requests
    int HighlightStartnr = 0;      // to highlight at the next load; 0 none
    bool NoScoreboardFinish = false;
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
    THinweisZeile *Hinweise = nullptr; // the notices of the capture, above the buttons; F10 dismisses
    QTimer *Timer2 = nullptr;          // the highlight's end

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
    // What a sub-frame's close request does, once the event loop is back.
    void CloseManual();
    void CloseOnline();
    void ShowLoeschen();
    void ShowAusscheiden();

    const TSettings &m_settings; // the live settings of the context
    TZeiterfassungParameter m_p;
    QPointer<QAction> m_ausscheidung;
    QList<QLabel *> m_headings;
    bool m_fillingCombo = false;
    bool m_reloadPending = false;
};
