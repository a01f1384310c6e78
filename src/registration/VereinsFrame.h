#pragma once
// The work frame of the local name list (mode 12): every person of tblVerein on the left, the
// fields of one person on the right; enter, change and delete persons, clear the list, and move
// the list into and out of an exchange file or take over the open competition's participants.
// The logic lives in Vereinsliste.h and NamenslisteAustausch.h; this frame reads its fields and
// calls them.
#include "core/ui/KeyTargetUnit.h"
#include "registration/Vereinsliste.h"

#include <QAbstractTableModel>
#include <QTableView>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TVereinslisteModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Setzen(std::vector<TVereinPerson> personen);
    const TVereinPerson &Person(int row) const { return m_personen.at(size_t(row)); }
    // First row whose surname begins with text (case and accents ignored); -1 when none.
    int SucheNachname(const QString &text) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TVereinPerson> m_personen;
};

class TVereinslisteView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString &search) override;
    // Code as wide as nine W, name and club half of the rest each.
    void SpaltenBreiten();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_search;
    qint64 m_lastKey = 0;
};

class TFrameVerein : public TKeyTarget {
    Q_OBJECT
public:
    // context.bewerb: the open competition or none; its participants can be taken over when it
    // is a club or toboggan competition (types 8, 10, 11).
    explicit TFrameVerein(const TFrameContext &context);
    ~TFrameVerein() override;

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    void LoadVListe();
    void EditSelected();
    void ShowPerson();
    void ReadPerson();
    void Timer1Timer();
    void SaveKey();

    void btnSaveClick();
    void btnNeueingabeClick();
    void btnLoeschenEditierenClick();
    void btnDeleteAllClick();
    void btnCancelClick();
    void btnExportClick();
    void btnImportClick();
    void btnLoadFromBewerbClick();

    int SelectedRow() const;
    void SelectRow(int row);

    bool FModified = false;
    bool FNewEntry = true;
    TVereinPerson FPerson;

    QLabel *lblTitel;
    TVereinslisteView *lvTeilnehmer;
    TVereinslisteModel *FListe;
    QLineEdit *edtCode;
    QComboBox *cbbGeschlecht;
    QLineEdit *edtNachname;
    QLineEdit *edtVorname;
    QLineEdit *edtVerein;
    QComboBox *cbbNation;
    QLineEdit *edtJahrgang;
    QLineEdit *edtPunkte1;
    QLineEdit *edtStrasse;
    QLineEdit *edtPlz;
    QLineEdit *edtOrt;
    QPushButton *btnSave;
    QPushButton *btnNeueingabe;
    QPushButton *btnLoeschenEditieren;
    QPushButton *btnDeleteAll;
    QPushButton *btnExport;
    QPushButton *btnImport;
    QPushButton *btnLoadFromBewerb;
    QPushButton *btnCancel;
    QTimer *Timer1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void BuildControls();
    QSqlDatabase Stammdat() const;
    // The rule of a field as it is left; false when it refused the value (points out of
    // bounds): the field then shows the points before, its text selected.
    bool FieldLeft(QWidget *field);
    void RefusePunkte(const QString &typed);
    void AfterBulk();
    void SetTitle(const QString &text);

    bool m_showing = false;
    bool m_selecting = false;
};

// Hosts the frame in the main window (menu "L&okale Namensliste ...").
class TMainForm;
void HostVereinsFrame(TMainForm &f);
