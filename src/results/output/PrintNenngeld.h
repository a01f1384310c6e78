#pragma once
// Entry-fee confirmations: per club, nation or association, or team, the participants of the
// current discipline who have a start number, each with the fee of their class (or the
// competition's own), the group's sum, and a summary page of every group. Fees are fixed point,
// ten-thousandths, as the competition keeps them; sums are exact.
#include "results/output/ReportRun.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TAuswahlListen;
class TBewerb;

enum class TNenngeldArt : quint8 { Verein = 0, Nation = 1, Mannschaft = 2 };

struct TNenngeldGruppe {
    QString name; // "(ohne Angabe)" for a missing or empty value
    qint64 summe = 0;
    int anzahl = 0;
};

struct TNenngeldLaeufer {
    int lfdnr = 0; // within its group, from 1
    int startnr = 0;
    QString nachname;
    QString vorname;
    QString klasse;
    int gruppe = 0; // index into the group list
    qint64 nenngeld = 0;
};

struct TNenngeldListe {
    std::vector<TNenngeldGruppe> gruppen;
    std::vector<TNenngeldLaeufer> zeilen; // only those of the printed groups
    int gesamtAnzahl = 0;                 // of all groups
    qint64 gesamtNenngeld = 0;
};

// "Nation / Verband / Gau", "Verein" for competition types 2 and above, "Mannschaft" with a team
// ranking.
QStringList NenngeldGruppierungen(const TBewerb &b);
TNenngeldArt NenngeldArtAus(const QString &gruppierung);

// The groups of the active participants of discipline `disziplin`, sorted by name without
// regard to case.
std::vector<TNenngeldGruppe> LadeNenngeldGruppen(const QSqlDatabase &db, int disziplin, TNenngeldArt art);

// Sums every group's participants with a start number and lists those of the groups whose
// indices are in `gedruckt`. Counts and sums of `liste.gruppen` are set anew.
void BerechneNenngeld(const QSqlDatabase &db, const TBewerb &b, int disziplin, TNenngeldArt art,
                      const std::vector<int> &gedruckt, TNenngeldListe &liste);

// "12,50" as the lists print money.
QString NenngeldBetrag(qint64 betrag);

// Prints the confirmations of the groups `gedruckt` (indices into `gruppen`). false when
// nothing was printed; database and report errors are thrown, the project closed on the way out.
bool PrintNenngeld(const TBefehlsKontext &c, TNenngeldArt art, std::vector<TNenngeldGruppe> gruppen,
                   const std::vector<int> &gedruckt, Rpt::ReportProject &project = ravReport());

// The dialog "Nenngeldbestätigung".
class TNenngeldDruck : public QDialog {
    Q_OBJECT
public:
    TNenngeldDruck(const QSqlDatabase &db, const TBewerb &b, int disziplin, QWidget *parent = nullptr);

    bool Leer() const { return m_leer; }
    TNenngeldArt Art() const { return m_art; }
    const std::vector<TNenngeldGruppe> &Gruppen() const { return m_gruppen; }
    // After "Drucken (F2)": the indices of the groups to print.
    std::vector<int> Gedruckt() const;

    void cbbGruppierungChange();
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
    QSqlDatabase m_db;
    const TBewerb &m_bewerb;
    int m_disziplin;
    bool m_leer = false;
    TNenngeldArt m_art = TNenngeldArt::Verein;
    std::vector<TNenngeldGruppe> m_gruppen;
    QTimer *m_timer = nullptr;
};

// The menu command "Nenngel&dbestätigung ...". Errors are shown; `status` shows the dialog's
// field hints.
void RunNenngeldCommand(QWidget *parent = nullptr, QLabel *status = nullptr);
