#pragma once
// The groups-and-classes dialog and its twin, the teams-and-team-groups dialog: a tree of groups
// with their classes (or teams), edited in memory (TGruppenBaum) and saved in one transaction.
#include "registration/GruppenBaum.h"

#include <QDialog>
#include <QSet>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBewerb;

class TFormGKBaum : public QDialog {
    Q_OBJECT
public:
    // On the competition's file; the current year completes typed birth years.
    TFormGKBaum(TGKArt art, const TBewerb &bewerb, const QSqlDatabase &db, int currentYear, QWidget *parent);

    TGruppenBaum &Daten() { return m_daten; }

    // The selected node's object (one of the two, or neither).
    TGKGruppe *SelectedGroup() const;
    TGKElement *SelectedElement() const;
    void Select(const TGKGruppe *gruppe, const TGKElement *element);

    // Applies the fields to the shown object; false when an edit was refused (its message shown,
    // the stored values back in the fields, the field focused). Leaving the object (another node,
    // a button, saving) also checks a class's category and year as a pair: a pair another class
    // has keeps the class shown with the category focused. A field left within the class does not.
    bool ApplyEdits(bool leaving = true);
    void btnNeueGruppeClick();
    void btnNeueKlasseClick();
    void btnDeleteClick();
    void btnReihenfolgeGrpClick();
    void btnReihenfolgeKlsClick();
    void SaveIfValid();
    void btnSaveClick();
    void btnCancelClick();

    QTreeWidget *tv = nullptr;
    QLineEdit *edtName = nullptr;
    QComboBox *cbbGeschlecht = nullptr;
    QLineEdit *edtJahrgang = nullptr;
    QComboBox *cbbGruppe = nullptr;
    // The birth years the shown class takes, since "bis Jahrgang" alone reads as an age limit.
    QLabel *lblJahrgaenge = nullptr;
    QListWidget *lb = nullptr; // members of a team
    QPushButton *btnNeueGruppe = nullptr;
    QPushButton *btnNeueKlasse = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnReihenfolgeGrp = nullptr;
    QPushButton *btnReihenfolgeKls = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void LoadCategoryCodes();
    void Refill(const TGKGruppe *gruppe, const TGKElement *element);
    void tvChange();
    void UpdateButtons();
    void LoadMembers();
    void Focus(TGKAntwort::Feld feld);
    // A class left without a category takes participants of every category: asked once per class
    // when it is new or its category was taken away; false on No.
    bool AcceptClassWithoutCategory();

    TGKArt m_art;
    const TBewerb &m_bewerb;
    QSqlDatabase m_db;
    int m_currentYear;
    TGruppenBaum m_daten;
    TGKGruppe *m_shownGroup = nullptr;
    TGKElement *m_shownElement = nullptr;
    // The shown class's category and year when it was shown: an unchanged pair is not checked.
    QString m_shownGeschlecht;
    int m_shownJahrgang = 0;
    QLabel *m_lblName = nullptr, *m_lblGeschlecht = nullptr, *m_lblJahrgang = nullptr, *m_lblGruppe = nullptr;
    bool m_reverting = false;
    bool m_applying = false;
    bool m_inSelectionChange = false;
    QSet<const TGKElement *> m_ohneKategorie;
};

class TFormGruppenKlassen : public TFormGKBaum {
    Q_OBJECT
public:
    TFormGruppenKlassen(const TBewerb &bewerb, const QSqlDatabase &db, int currentYear, QWidget *parent = nullptr)
        : TFormGKBaum(TGKArt::Klassen, bewerb, db, currentYear, parent)
    { }
};

class TFormMannschaften : public TFormGKBaum {
    Q_OBJECT
public:
    TFormMannschaften(const TBewerb &bewerb, const QSqlDatabase &db, QWidget *parent = nullptr)
        : TFormGKBaum(TGKArt::Mannschaften, bewerb, db, 0, parent)
    { }
};

// The team's members in the file, "Nachname Vorname", by name.
QStringList MannschaftMitglieder(const QSqlDatabase &db, int mannschaft);

// The main window's commands: each shows its dialog modally in its mode and puts the mode back;
// an open participant frame then reloads the choices the dialog may have changed.
class TMainForm;
void RunGruppenKlassen(TMainForm &form);
void RunKategorien(TMainForm &form);
void RunMannschaften(TMainForm &form);
