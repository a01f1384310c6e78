#pragma once
// The points awarded per rank under the scheme "Punktetabelle": tblPunkte of the master database,
// one table for every competition.
#include "results/output/ListenkopfDialog.h"

#include <QSqlDatabase>
#include <QString>
#include <QStyledItemDelegate>

#include <vector>

class QTableWidget;
class TDM1;

struct TRang {
    int rang = 0;
    double punkte = -1; // -1: empty
    bool operator==(const TRang &) const = default;
};

// The stored rows by rank, filled up to at least two with empty ones. Throws EDatabaseError.
std::vector<TRang> LoadPunktetabelle(const QSqlDatabase &db);
// Appends empty rows (rank = count + 1) while there are fewer than `mindestens`.
void AppendEmptyRows(std::vector<TRang> &rows, size_t mindestens);

// After an edit: a gap before the last row with points takes the points of the nearest row above
// it that has some, the rows after that last one go and one empty row follows. Returns the index
// of the last row with points (-1 when none).
int NormalizeRows(std::vector<TRang> &rows);

// Replaces the table by the rows with points of 0 or more, in list order, inside the caller's
// transaction. Throws EDatabaseError.
void WritePunktetabelle(const QSqlDatabase &db, const std::vector<TRang> &rows);
// The save of the dialog: one transaction; an error is rolled back, logged as
// "Punktetabelle.SaveData" and shown with `caption`. false after an error.
bool SavePunktetabelle(const QSqlDatabase &db, const std::vector<TRang> &rows, const QString &caption);

// A finished cell: trimmed, all blanks removed, empty is -1, "," or "." as decimal point. false
// (the old value stays) when it is not a number.
bool ParsePunkteText(const QString &text, double &punkte);
// The grid's texts: "%d." and "%.2f" with the decimal comma, points below 0 empty; the editor
// starts empty for points of 0 or less.
QString RangText(int rang);
QString TabellenPunkteText(double punkte);
QString PunkteEditText(double punkte);

class TPunktetabelle;

// The points cell's editor: its keys are the dialog's rules.
class TPunkteDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPunkteDelegate(TPunktetabelle *dialog);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TPunktetabelle *m_dialog;
};

class TPunktetabelle : public TListenkopfBase {
    Q_OBJECT
public:
    // `rows` as LoadPunktetabelle gives them; saving goes to `db`.
    TPunktetabelle(const QSqlDatabase &db, std::vector<TRang> rows, QWidget *parent = nullptr);

    QTableWidget *StringGrid1 = nullptr;
    const std::vector<TRang> &Raenge() const { return m_raenge; }
    bool Geaendert = false;

    // The points cell of `row` was edited to `text` (the rules of a finished cell).
    void CellEdited(int row, const QString &text);
    // Enter in the editor: the next row, after the last one the save button.
    void EditorEnter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool LeaveControl(QWidget *) override { return true; }
    bool Save() override;
    void CancelRequested() override;

private:
    void Refill();

    QSqlDatabase m_db;
    std::vector<TRang> m_raenge;
    bool m_refillQueued = false;
};

// "&Punktetabelle ...": the dialog over tblPunkte of the master connection of `dm` (none: nothing
// is shown). A table that cannot be read is reported and the dialog not shown, so that a save
// cannot empty it.
void ShowPunktetabelleDialog(TDM1 *dm, QWidget *parent = nullptr);
