#pragma once
// Starred riders: active participants with a start number get star numbers 1, 2, 3 ... in the
// order they were marked, without gaps. The dialog changes them in memory and stores them all at
// once; the list and its changes are TSternchenListe, which needs no widget.
#include <QAbstractTableModel>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class TBewerb;
class TMainForm;

namespace Sternchen {

struct TPerson {
    int id = 0;
    int startnr = 0;
    int sstartnr = 0; // 0: not starred
    QString nachname;
    QString vorname;
    QString klname; // class or nation
    double punkte = 0;
};

} // namespace Sternchen

class TSternchenListe {
public:
    std::vector<Sternchen::TPerson> personen; // in start-list order
    int anzahl = 0;                           // starred riders

    void Neu(std::vector<Sternchen::TPerson> p);
    // Each returns whether something changed.
    bool Setzen(int row);
    bool Loeschen(int row);
    bool AlleLoeschen();
};

// Active in discipline d, with a number, by number and name; class names from type 2 on, else the
// nation. Throws EDatabaseError.
std::vector<Sternchen::TPerson> LeseSternchenListe(const QSqlDatabase &db, const TBewerb &bewerb, int d);
// Clears every star of discipline d in the file, then stores those of `personen`; in the caller's
// transaction.
void SchreibeSternchen(const QSqlDatabase &db, int d, const std::vector<Sternchen::TPerson> &personen);

class TSternchenModel;

class TSternchen : public QDialog {
    Q_OBJECT
public:
    TSternchen(const QSqlDatabase &db, const TBewerb &bewerb, int d, QWidget *parent = nullptr);
    ~TSternchen() override;

    void LoadSStartlist();
    void btnSetzenClick();
    void btnLoeschenClick();
    void btnAlleLoeschenClick();
    void btnSaveClick();
    void btnCancelClick();
    const TSternchenListe &Liste() const { return FListe; }
    int SelectedRow() const;
    void SelectRow(int row);

    QTableView *lvStart = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnSetzen = nullptr;
    QPushButton *btnLoeschen = nullptr;
    QPushButton *btnAlleLoeschen = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void Changed();
    void UpdateLabel();

    QSqlDatabase FDb;
    const TBewerb &FBewerb;
    int FDisziplin = 0;
    TSternchenListe FListe;
    TSternchenModel *FModel = nullptr;
};

// "&Sternchenfahrer ...": the dialog on the open competition.
void ShowSternchen(TMainForm &form);
