#pragma once
// Labels and start cards: the active participants of the current discipline, all of them in a
// chosen grouping or a hand-picked few ("Einzeldruck"), printed by "rptEtiketten" or
// "rptStartkarten" through the connection "rvcxnEtikett".
#include "core/Gruppierung.h"
#include "results/output/ReportRun.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TAuswahlListen;
class TBewerb;

// The grouping entries the dialog offers: "keine Unterteilung", with class evaluation "Klasse"
// and "Gruppe" where participants have them, "Kategorie" where participants have one.
std::vector<TGruppierung> EtikettenGruppierungen(const QSqlDatabase &db, const TBewerb &b);

// The label query (SQLite) for a grouping: the grouping's key, then the start number
// (`nachStartnummer`) or the list points, then the id. A grouping the dialog does not offer throws
// std::invalid_argument.
QString EtikettenQuery(const TBewerb &b, int disziplin, TGruppierung gruppierung, bool nachStartnummer);

// "FIS Damen", "RKB-Schüler-Punkte", "VEREIN", ... for a competition type.
QString BewerbsartText(int typ);

// "rvcxnEtikett". Without a selection the rows of the label query on `db`; with one (`einzeln`)
// the rows of the selected ids in ascending id, where an id no longer among the rows is left out.
class TEtikettConnection : public TListConnection {
public:
    TEtikettConnection(const QSqlDatabase &db, const QString &query, std::optional<std::vector<int>> einzeln);

    int rowCount() const { return int(m_rows.size()); }

private:
    QVector<QSqlRecord> m_rows;
};

// Prints the labels (or start cards) of the context's competition and discipline. false when
// nothing was printed; database and report errors are thrown, the project closed on the way out.
bool PrintEtiketten(const TBefehlsKontext &c, bool startkarten, TGruppierung gruppierung,
                    const std::optional<std::vector<int>> &einzeln, Rpt::ReportProject &project = ravReport());

// The selection dialog "Druck Etiketten" / "Druck Startkarten".
class TEtikettenDruck : public QDialog {
    Q_OBJECT
public:
    TEtikettenDruck(const QSqlDatabase &db, const TBewerb &b, int disziplin, bool startkarten,
                    QWidget *parent = nullptr);

    // No active participant: the message was shown and the dialog is not to be shown.
    bool Leer() const { return m_leer; }
    TGruppierung Gruppierung() const { return m_gruppierung; }
    // The participants chosen for single printing, none when all are printed.
    std::optional<std::vector<int>> Einzeln() const;

    void chkEinzeldruckClick();
    void btnDruckenClick();
    void TimerTick();

    QComboBox *cbbGruppierung = nullptr;
    QCheckBox *chkEinzeldruck = nullptr;
    TAuswahlListen *auswahl = nullptr;
    QPushButton *btnDrucken = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    // Shows the hint of the focused field; none: no hint.
    QLabel *StatusPanel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LadeTeilnehmer();

    QSqlDatabase m_db;
    const TBewerb &m_bewerb;
    int m_disziplin;
    bool m_leer = false;
    bool m_geladen = false;
    TGruppierung m_gruppierung = TGruppierung::Keine;
    QTimer *m_timer = nullptr;
};

// The menu commands "&Etiketten ..." and "&Startkarten ...": dialog, then the print. Errors are
// shown; `status` shows the dialog's field hints.
void RunEtikettenCommand(bool startkarten, QWidget *parent = nullptr, QLabel *status = nullptr);
