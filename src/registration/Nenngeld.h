#pragma once
// The entry fees of the open competition: one per class (tblKlasse.nenngeld) and the
// competition's own (tblBewerb.nenngeld, the first row "(ohne Angabe)" for participants without a
// class), and the modal dialog "Nenngeld" that sets them.
//
// Fees are fixed point, ten-thousandths of the currency unit, as TBewerb keeps its own.
#include "core/BefehlsKontext.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <vector>

class QPushButton;
class QTableWidget;
class TBewerb;

namespace Nenngeld {

// One row of the dialog. A namesake of the class of the groups-and-classes dialog, not the same.
struct TKlasse {
    int id = 0; // tblKlasse.id; 0 in the first row
    QString klname;
    QString geschlecht;
    int bis_jahrgang = 0;
    qint64 nenngeld = 0; // never negative
    qint64 geladen = 0;  // the fee as loaded: what this user's change is told from
};

// Row 0 "(ohne Angabe)" with the competition's fee, then every class in the file's order.
// Negative or NULL fees read as 0. Throws EDatabaseError.
std::vector<TKlasse> LadeNenngeld(const QSqlDatabase &db, const TBewerb &bewerb);

// The highest fee: what the confirmations print and the office ever charges.
inline constexpr double NenngeldHoechstens = 9999.99;

// A typed fee: blanks removed, "," or "." as the decimal separator, kept to four decimals.
// False (and `out` untouched) for text that is no number, is negative or above the highest fee.
bool ParseNenngeld(const QString &text, qint64 &out);
// "%6.2f" as the grid shows it, "%.2f" as the editor starts.
QString NenngeldText(qint64 fee, bool editor = false);

// Every fee set to that of row `zeile`.
void AlleGleich(std::vector<TKlasse> &klassen, int zeile);

// Stores the fees this user changed, each settled against the file as it is now (a fee the other
// PC changed as well is asked with both values): row 0 in the competition record
// (TBewerb::WriteData, a savepoint inside this save's transaction), the classes' in their rows,
// all in one transaction on db: a
// failure anywhere leaves every fee in the file and in `bewerb` as it was. A changed fee of a
// class deleted meanwhile is said and skipped. The error is logged
// "DB-Error (Nenngeld.SaveData): ..." and shown. True when stored.
bool SpeichereNenngeld(const QSqlDatabase &db, TBewerb &bewerb, const std::vector<TKlasse> &klassen,
                       const TBefehlsKontext &c);

} // namespace Nenngeld

// The dialog: the grid of fees, "Speichern (F2)", "Verwerfen (Esc)", "Alle gleich setzen (F10)".
// Accepted after a save (a failed one too), rejected after discarding.
class TNenngeld : public QDialog {
    Q_OBJECT
public:
    // Loads the fees of bewerb from db; a database error is thrown. The record is stored through
    // the data module of `c`.
    TNenngeld(const QSqlDatabase &db, TBewerb &bewerb, const TBefehlsKontext &c, QWidget *parent = nullptr);

    const std::vector<Nenngeld::TKlasse> &Klassen() const { return FKlassen; }
    bool Modified() const { return FModified; }

    // The fee of a row as typed (the grid hands the editor's text back here).
    void SetEditText(int zeile, const QString &text);
    void btnSaveClick();
    void btnCancelClick();
    void btnAlleGleichClick();
    // The row of the fee being edited (what "Alle gleich setzen" takes).
    int CurrentRow() const { return m_zeile; }
    void SetCurrentRow(int zeile);

    QTableWidget *StringGrid1;
    QPushButton *btnSave;
    QPushButton *btnCancel;
    QPushButton *btnAlleGleich;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowRow(int zeile);
    void NextRowOrSave();

    QSqlDatabase m_db;
    TBewerb &m_bewerb;
    TBefehlsKontext m_c;
    std::vector<Nenngeld::TKlasse> FKlassen;
    bool FModified = false;
    bool m_discardQuietly = false;
    int m_zeile = 0; // the row whose fee was edited last
};
