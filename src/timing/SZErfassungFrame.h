#pragma once
// The work frame of special timing (main-window mode 13): group starts, start entries and finish
// entries side by side, each in a grid whose cells are typed into. The frame is thin: every
// edit, key action and button goes to the model (timing/SZErfassung.h), and the grids show what
// the model answers.
#include "core/ui/KeyTargetUnit.h"
#include "timing/SZErfassung.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TFrameSZErfassung;

// One of the three lists as a grid's rows: the start and finish grids end in an empty row where
// the next entry is typed.
class TSZEGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TSZEGridModel(TSZErfassung *model, TSZEListe liste, QObject *parent);
    TSZEListe Liste() const { return m_liste; }
    // The list's rows again: rows come and go before the empty last row, so an open editor stays.
    void Refresh();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int ListRows() const;
    // The rows the list has now; the grid has m_rows until Refresh tells it of the change.
    int LiveRows() const;
    TSZErfassung *m_model;
    TSZEListe m_liste;
    int m_rows = 0;
};

// The cell editor: opened with the model's editor text, its whole text selected; what is typed
// goes to the model when the cell is left.
class TSZECellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TSZECellDelegate(TFrameSZErfassung *frame, TSZEListe liste, QObject *parent);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TFrameSZErfassung *m_frame;
    TSZEListe m_liste;
};

class TFrameSZErfassung : public TKeyTarget {
    Q_OBJECT
public:
    // The visible frame opens its model (the checks, the loads, the driver): a failed check
    // requests its close; a driver that cannot start throws. The hidden one only loads.
    TFrameSZErfassung(const TFrameContext &context, TSZEUmgebung umgebung, bool hidden = false);
    ~TFrameSZErfassung() override;

    void FrameKeyPress(QChar &key) override;
    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    TSZErfassung *Model() const { return m_model; }
    QTableView *Grid(TSZEListe liste) const;
    // The grid holding the focus (its editor included), none elsewhere.
    TSZEListe FocusedList() const;
    // The edit of the open cell goes to the model now; false when the cell stays open (its
    // question was answered No) or none was open.
    bool CommitEdit();
    // Selects a cell and gives its grid the focus.
    void SelectCell(TSZEListe liste, int row, int col);

    // The buttons.
    void Speichern();
    void Einfuegen();
    void AlleLoeschen();
    void Uebernehmen();
    void Abbrechen();
    void Protokolldruck();
    void Speicherempfang();

    QLabel *lblTitel = nullptr;
    QLabel *lblGruppierung = nullptr;
    QComboBox *cbbGruppierung = nullptr;
    QCheckBox *chkStartTimer = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClassement = nullptr;
    QLabel *lblGrpStart = nullptr;
    QLabel *lblStart = nullptr;
    QLabel *lblZiel = nullptr;
    QLabel *lblHinweis = nullptr;
    QTableView *sgGrpStart = nullptr;
    QTableView *sgStart = nullptr;
    QTableView *sgZiel = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnTakeOver = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TSZECellDelegate;
    QString OpenCell(TSZEListe liste, int row, int col, QLineEdit *editor);
    void ApplyCell(QLineEdit *editor);
    void EnterGrid(TSZEListe liste);
    void CurrentCellChanged(TSZEListe liste, const QModelIndex &current);
    void Follow(TSZEListe liste, int row);
    void MarkRow(QTableView *grid, int row);
    void NextRow(TSZEListe liste, bool rightInFirstRow);
    void RefreshList(TSZEListe liste);
    void SelectLastEntry(TSZEListe liste);
    void UpdateButtons();
    void FillGrouping();
    // The lists side by side, their time columns wide enough for `dezimalen` decimals.
    void LayoutGrids(int dezimalen);
    void ShowMode();
    void GroupingChosen(int index);
    void ModeClicked(bool on);
    TSZEGridModel *GridModel(TSZEListe liste) const;

    TSZErfassung *m_model = nullptr;
    TSZEGridModel *m_grpModel = nullptr;
    TSZEGridModel *m_startModel = nullptr;
    TSZEGridModel *m_zielModel = nullptr;
    bool m_hidden = false;
    bool m_applying = false;
    bool m_filling = false;
    // The open cell: its editor, where it is and the text it opened with.
    QPointer<QLineEdit> m_editor;
    TSZEListe m_editListe = SZEKeineListe;
    int m_editRow = -1;
    int m_editCol = -1;
    QString m_editOpening;
};

struct TBefehlsKontext;
// The program's environment for the model: the command's connection, discipline and a copy of its
// settings, `bewerb`, the device types, the run choice as a dialog over `parent`.
TSZEUmgebung ProgramSZEUmgebung(const TBefehlsKontext &c, TBewerb *bewerb, QWidget *parent);
