#pragma once
// The work frame in which the race office enters, edits, deletes and finds the participants of
// the open competition: the participant list and the name list on the left, the entry fields of
// one participant and the commands on the right.
//
// The name or points list of the second tab (lvNamen: its rows, the filter that follows the code
// and names typed, the take-over of a person) is a part of its own: LoadPointlist,
// FilterNamelist and TakeFromNamelist live in TeilnehmerFrameNamensliste.cpp and work on
// lvNamen, pgNamensliste, FFilterPending, the working record, ShowData, LockPersonFields and
// AssignClassByYear.
#include "core/ui/KeyTargetUnit.h"
#include "registration/TeilnehmerDaten.h"
#include "registration/TeilnehmerFelder.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QSqlDriver>
#include <QTableView>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TSearchCombo;
class TNamenslisteCache;
class TNamenslisteView;
class TTeilnehmerListModel;

// The participant list: typing a surname's first letters (within the keyboard interval of each
// other) selects the first participant in list order whose surname begins with them.
class TTeilnehmerListView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString &search) override;
    // The search text so far; selects its row and returns it, -1 when none begins so.
    int SearchFor(const QString &text);

private:
    QString m_search;
    QElapsedTimer m_lastKey;
};

// A class item of the class field: id, name and group id (0 none).
struct _TKlasse {
    int id = 0;
    QString klname;
    int gruppe = 0;
};

class TFrameTeilnehmer : public TKeyTarget {
    Q_OBJECT
public:
    // Works on context.bewerb, its file and the discipline of the context. `namen` keeps the name
    // lists read between openings (the main window's); without one the list is read anew.
    explicit TFrameTeilnehmer(const TFrameContext &context, TNamenslisteCache *namen = nullptr);
    ~TFrameTeilnehmer() override;

    // Refill the class, team and category fields from the competition file, keeping the current
    // choice where it still exists (classes and teams by id, categories by code). A refill is no
    // edit: the modified state stays. Database errors go on to the caller.
    void LoadClasses();
    void LoadTeams();
    void LoadCategories();
    void LoadNations();

    // After a dialog saved classes, teams or categories (and may have changed participants with
    // them): the choices refilled, the list and the open participant as the file now holds them.
    // Without an edit of its own the entry shows the stored record and stays unmodified; with one,
    // each field the user changed keeps his value and every other takes the file's. `kategorien`
    // maps the codes the categories dialog renamed (old to new), which a new entry follows too.
    // Database errors go on to the caller.
    void TakeStoredChanges(const QHash<QString, QString> &kategorien = {});

    // The participant list in the order of FListByEntry; a database error is reported and leaves
    // the list empty.
    void LoadParticipants();
    // Loads the selected row of the participant list into the entry (asking first when the entry
    // is modified and `askDiscard`). Nothing without a selected row.
    void LoadForEdit(bool askDiscard = true);
    // The working record to the fields and back.
    void ShowData();
    void GetData();

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    // Commands (buttons and keys).
    void btnSaveClick();
    void btnNeueingabeClick();
    void btnLoeschenEditierenClick();
    void btnCancelClick();
    void btnFindClick();
    void btnFindNameClick();
    void tabsListenChange();
    void FrameEnter();
    void Timer1Timer();

    // The search behind btnFindClick, after the dialog: an ID, else a start number of the current
    // discipline. False (and a notice) when there is no such participant.
    bool FindAndLoad(int startnr, int idnr);

    // The name list's part (TeilnehmerFrameNamensliste.cpp).
    void LoadPointlist();
    void FilterNamelist();
    // True when a person was taken over; the focus is then in the first field still to fill.
    bool TakeFromNamelist();
    // The class for the category and birth year shown; without force only while no class is
    // chosen. Needs class evaluation and birth years.
    void AssignClassByYear(bool force);
    // Disables the fields of person data taken over from a list (or enables them again).
    void LockPersonFields(bool locked);

    // Field handlers.
    void edtNachnameExit();
    void edtVornameExit();
    void edtVereinExit();
    void edtStrasseExit(QLineEdit *field);
    void edtJahrgangExit();
    void cbbGeschlechtExit();
    // Reformats typed points; false when they lie outside the points of a list (the field then
    // shows the record's points again).
    bool edtPunkte1Exit(QLineEdit *field);
    void edtCodeEnter();
    void cbbNationExit();
    void cbbKlasseChange();
    // Checks a typed start number; false when it was refused (the old number is back).
    bool edtStartnrExit();

    // Runs the leave handler of the field that has the focus, as Windows does when a button
    // takes the focus; false when the field refuses to be left.
    bool CommitFocusedField();

    // State (see the working record in TeilnehmerDaten.h).
    TTeilnehmerDaten FRec;
    bool FNewEntry = true;
    bool FModified = false;
    bool FZugewiesen = false;
    bool FFilterPending = false;
    bool FStartnrInUse = false;
    bool FListByEntry = true;
    std::vector<_TKlasse> FKlassen;
    TBewerb *FBewerb = nullptr;
    // Set by btnCancelClick when the main window is to free the frame (there is none in tests).
    bool FCloseRequested = false;

    // Controls.
    QLabel *lblTitel = nullptr;
    QLineEdit *edtID = nullptr;
    QLineEdit *edtStartnr = nullptr;
    QLineEdit *edtCode = nullptr;
    QComboBox *cbbGeschlecht = nullptr;
    QLineEdit *edtNachname = nullptr;
    QLineEdit *edtVorname = nullptr;
    QLineEdit *edtVerein = nullptr;
    QComboBox *cbbNation = nullptr;
    QLineEdit *edtJahrgang = nullptr;
    QComboBox *cbbKlasse = nullptr;
    QLineEdit *edtGruppe = nullptr;
    QComboBox *cbbMannschaft = nullptr;
    QTabWidget *PageControl1 = nullptr;
    // Rows 1..6 (index 0..5); there is no row 5 (index 4): the slalom row serves both slaloms.
    std::array<QLineEdit *, 6> edtPunkte{};
    std::array<QCheckBox *, 6> chkTeilnahme{};
    std::array<QLabel *, 6> lblPunkte{};
    QLineEdit *edtStrasse = nullptr;
    QLineEdit *edtPlz = nullptr;
    QLineEdit *edtOrt = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnNeueingabe = nullptr;
    QPushButton *btnLoeschenEditieren = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnFindName = nullptr;
    QTabWidget *tabsListen = nullptr;
    QWidget *pgTeilnehmer = nullptr;
    QWidget *pgNamensliste = nullptr;
    TTeilnehmerListView *lvTeilnehmer = nullptr;
    TNamenslisteView *lvNamen = nullptr;
    QTimer *Timer1 = nullptr;
    TTeilnehmerListModel *FListe = nullptr;

    // Labels of the fields whose visibility follows the competition.
    QLabel *lblCode = nullptr, *lblGeschlecht = nullptr, *lblVerein = nullptr, *lblNation = nullptr,
           *lblJahrgang = nullptr, *lblKlasse = nullptr, *lblGruppe = nullptr, *lblMannschaft = nullptr;

    // The row selected in the participant list, -1 when none.
    int SelectedRow() const;
    // Selects (and focuses) a row of the participant list; loads it when `load`.
    void SelectRow(int row, bool load);

    // The class and team ids of the fields' choices (0 none).
    int SelectedKlasse() const;
    int SelectedMannschaft() const;

    // "Änderungen verwerfen?"; true on Yes.
    bool AskDiscardChanges();

    // The category code chosen (the item's code, not its shown text); empty for the blank item.
    QString SelectedKategorie() const;
    // Chooses the item of a code, ignoring case; the blank (first) item when there is none.
    void SelectKategorie(const QString &code);

    // Whether the field shows a value carried over from the last saved participant.
    bool IstVorgetragen(const QWidget *field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ApplyCompetition();
    void ConnectHandlers();
    void SetListColumnWidths(QTableView *view);
    // A typed key the focused field would not take is signalled; the category field takes only a
    // code or name. True when the key is used up here.
    bool FilterTypedKey(QObject *watched, QKeyEvent *event);
    QString RefusalHint(const QLineEdit *field) const;
    // The questions before a participant is stored that the user may answer with "save anyway";
    // false (and the focus in the field concerned) on No.
    bool ConfirmUnusualEntry();
    // The question about a class chosen against the participant's category or birth year (a
    // digit meant for another field changes it unseen); empty when the class fits, or when an
    // edited participant keeps the class, category and year he was loaded with.
    QString KlassenWiderspruchFrage() const;

    // The fields that show a value carried over from the last saved participant (club, team,
    // postcode, place), until the user changes it or another participant is shown: drawn in
    // italics and named in the status bar when entered, and a carried team is offered again
    // after a take-over rather than passed by.
    void MarkVorgetragen(QWidget *field, bool on);
    void ClearVorgetragen();
    // Drops the mark of the fields whose value a take-over replaced.
    void VortragNachUebernahme(const TTeilnehmerDaten &vorher);
    QList<QPointer<QWidget>> m_vorgetragen;

    // The field left for a button or a question, to go back to when the question is answered No.
    QPointer<QWidget> m_leftField;
    void FocusFirstEntryField(bool skipStartnr);
    // After a take-over: the first of club, nation, birth year, class and team still empty.
    void FocusFieldToFill();
    void ShowListTab(bool participants);
    void RefreshGroup();
    void SetModified() { FModified = true; }
    // The runner's stored value chosen in its field. A value the list does not offer gets an item
    // of its own for this runner (the next runner's drops it), so that a save writes it back.
    void ShowKategorie(const QString &code);
    void ShowNation(const QString &nation);
    void ShowKlasse(int id);
    void ShowMannschaft(int id);
    int KategorieIndex(const QString &code) const;
    void SetTitle(const QString &text);
    // The birth year and category the class was shown with or last found from.
    void NoteKlassenGrundlage();
    bool KlassenGrundlageGeaendert() const;
    int m_klasseJahrgang = 0;
    QString m_klasseKategorie;
    void AfterSave();
    QLineEdit *PunkteZeile(int disziplin) const;
    // The record's points that a points field shows.
    double GezeigtePunkte(const QLineEdit *field) const;

    std::unique_ptr<TSearchCombo> m_searchKlasse;
    std::unique_ptr<TSearchCombo> m_searchMannschaft;
    bool m_selecting = false;
    TNamenslisteCache *FNamenCache = nullptr;
    QList<TKategorieEintrag> m_kategorien;
    // A stored nation the list does not offer, written back while the field shows what ShowNation
    // put there (a typed field shows only its first three letters).
    std::optional<QString> m_nationGespeichert;
    QString m_nationGezeigt;
    QString m_kategorieTyped;
    QElapsedTimer m_kategorieKey;

    // The open participant as the file held it when he was shown: what the user changed is told
    // from it when the stored record changes under the entry.
    TTeilnehmerDaten m_geladen;
    bool m_geladenZugewiesen = false;
    // Another window's change of participants (SQLite reports each row on this connection,
    // queued) is taken once the burst is over: the open participant's and the list's rows.
    void WatchTeilnehmer();
    bool ListeVeraltet(const QSet<qint64> &ids) const;
    void ReloadListKeepingSelection();
    // `elsewhere`: another PC stored it; a field the user changed is then asked at his save.
    void FollowStoredRecord(bool choicesChanged, const QHash<QString, QString> &kategorien, bool listStale,
                            bool elsewhere = false);
    QTimer *m_gespeichertGeaendert = nullptr;
    QSet<qint64> m_geaenderteIds;
    // What another PC committed is taken as the own change notice is; the choices are refilled
    // only when their tables changed (`m_auswahlStand`), so typing in them goes on undisturbed.
    // Under a modal box (a save's question) it waits until the box is gone.
    void FollowElsewhere();
    QString AuswahlStand() const;
    QString m_auswahlStand;
    QTimer *m_fremdSpaeter = nullptr;
    bool m_speichert = false;
    QPointer<QSqlDriver> m_driver;
    bool m_subscribed = false;
};

// The main window's participants command: hosts this frame on the open competition.
class TMainForm;
void HostTeilnehmerFrame(TMainForm &form);
