#pragma once
// The work frame of manual start numbers: the start places on the left (an id typed on a place
// puts that participant there), the active participants without a number on the right. Every
// change is stored at once (StartnrManuell.h) and both lists are read again right after it, so
// that the next id typed goes onto the next place.
#include "core/ui/KeyTargetUnit.h"
#include "registration/StartnrManuell.h"

#include <QTableView>

#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class TMainForm;
class TStartplatzModel;
class TStartplatzDelegate;
class TOffeneModel;

// The place list: Space and digits open the place's editor with the typed character; other
// characters do nothing.
class TStartplatzView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Opens the editor of the current place with `text` in it, the caret at its end; false when
    // the place may not be edited.
    bool EditWith(const QString &text);
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &) override { }
    // Home and End go to the first and the last place, with Ctrl or without.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

// The participants without a number: typed letters select the first whose name begins so.
class TOffeneView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString &search) override;
    int SearchFor(const QString &text);

protected:
    // Entering the list selects its first participant when none is.
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_search;
    qint64 m_last = 0;
};

class TFrameStartnrManuell : public TKeyTarget {
    Q_OBJECT
public:
    explicit TFrameStartnrManuell(const TFrameContext &context);
    ~TFrameStartnrManuell() override;

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    void LoadParticipants();
    void LoadStartlist();
    // The place editor's text for place `platz` was confirmed.
    void lvStartEdited(int platz, const QString &text);
    // Enter or a double click in the participant list: its id goes onto the selected place.
    void TakeParticipant();
    void btnEinfuegenClick();
    void btnLoeschenClick();
    void btnSaveClick();
    void Timer1Timer();

    int SelectedPlace() const; // start number of the selected row, 0 none
    void SelectPlace(int startnr);
    TStartplatzModel *Plaetze() const { return FPlaetze; }
    const std::vector<TOffenerTeilnehmer> &Offene() const;

    TStartplatzView *lvStart = nullptr;
    TOffeneView *lvTeilnehmer = nullptr;
    QLabel *lblTeilnehmer = nullptr;
    QLabel *imgPunktelos = nullptr;
    QLabel *lblPunktelos = nullptr;
    QPushButton *btnEinfuegen = nullptr;
    QPushButton *btnLoeschen = nullptr;
    QPushButton *btnSave = nullptr;
    QTimer *Timer1 = nullptr;
    bool FReload = false;
    bool FCloseRequested = false; // the frame asked to be closed (no host in tests)

private:
    void BuildControls();
    void Reload();
    // Reads both lists now; on an error the timer tries again.
    void ReloadNow();
    // Once the place editor is closed after a stored edit: the lists anew, the next place chosen.
    void AfterPlaceEdit();

    TBewerb *FBewerb = nullptr;
    int FDisziplin = 0;
    int FAddRows = 0;
    int FEditedPlace = 0;       // the place whose edit was stored while its editor was still open
    std::set<int> FMitErgebnis; // ids with a run result in the discipline
    TStartplatzModel *FPlaetze = nullptr;
    TOffeneModel *FOffene = nullptr;
    TStartplatzDelegate *FDelegate = nullptr;
};

// "&manuelle Vergabe ...", and the follow-up of "&Löschen": the frame hosted by the main window.
void HostStartnrManuellFrame(TMainForm &form);
