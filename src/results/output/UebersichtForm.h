#pragma once
// The overview window "Übersicht Teilnehmerdaten": the grid over TUebersichtModel with its sort
// keys, column moves and widths, the settings of section OVERVIEW, the export, and the jumps to a
// runner's entry and elimination. The rows follow the run times while the window is open.
#include "core/BefehlsKontext.h"
#include "results/output/Uebersicht.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSqlDriver;
class TMainForm;
class QTableView;
class QTimer;

struct TUebersichtAufruf {
    TBefehlsKontext befehl;
    QString iniFile; // the settings file holding section OVERVIEW
    QString dataDir; // where the export starts
    int timeDecimals = 4;
    // Opens the eliminations on the runner of that start number; none: no such jump.
    std::function<void(int startnr)> ausscheidung;
};

class TUebersicht : public QDialog {
    Q_OBJECT
public:
    // Ranks the discipline once; database errors are thrown.
    explicit TUebersicht(const TUebersichtAufruf &a, QWidget *parent = nullptr);
    ~TUebersicht() override;

    // The participant chosen for the entry ("Teilnehmer bearbeiten (F6)"), 0 none.
    int TeilnehmerId() const { return m_teilnehmerId; }
    TUebersichtModel &Model() { return *m_model; }

    // The buttons and keys, for the key handler and for tests.
    void SortSpalte();   // F9
    void SortReset();    // F10
    void SaveSettings(); // F2
    void Export();       // F5
    void ZurTabelle();   // F11
    void Bearbeiten();   // F6: the selected runner in participant entry
    void Ausscheiden();  // F7: the selected runner in the eliminations
    void Reload();       // the rows anew from the competition file
    void MoveSpalte(int from, int to);
    void ChangeWidth(int delta);

    QLabel *Label2 = nullptr;
    QLabel *lblSortierung = nullptr;
    QLabel *Label1 = nullptr;
    QTableView *Grid = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnSort = nullptr;
    QPushButton *btnSortReset = nullptr;
    QPushButton *btnBearbeiten = nullptr;
    QPushButton *btnAusscheidung = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TRanglisteErgebnis LoadRangliste() const;
    void ApplySort();
    void ApplyWidths();
    void ShowCount();
    void Select(int row, int column);
    void WatchZeiten();
    void HeaderPressed(int section);
    void HeaderClicked(int section);
    void HeaderMoved(int logical, int oldVisual, int newVisual);
    bool HandleKey(const QKeyEvent *event);

    TUebersichtAufruf m_a;
    TUebersichtKontext m_k;
    std::unique_ptr<TUebersichtModel> m_model;
    QTimer *Timer1 = nullptr;     // clears m_spalteBewegt
    QTimer *m_neuLaden = nullptr; // gathers the changes of one store
    QPointer<QSqlDriver> m_driver;
    bool m_subscribed = false;
    bool m_spalteBewegt = false;
    bool m_widthsApplying = false;
    QElapsedTimer m_klickZeit;
    int m_klickSpalte = -1;
    int m_teilnehmerId = 0;
};

// The command: the overview of the open competition's current discipline, then the entry of the
// runner chosen there in `host` (none: the overview alone).
void RunUebersichtCommand(TMainForm *host);
