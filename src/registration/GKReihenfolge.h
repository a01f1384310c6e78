#pragma once
// The order dialog: the user builds a new start or sort order of groups, classes, team groups,
// teams or categories by moving every entry from the existing order (left) into the new one
// (right). It works on the calling dialog's objects in memory and writes nothing to the file;
// the caller saves the new positions with its own save, which writes only the positions that
// changed.
#include <QDialog>
#include <QString>

#include <vector>

class QListWidget;
class QPushButton;

// One entry: a copy of the object's name and position, and where the new position goes.
struct TGKEntry {
    QString name;
    double sortpos = 0;
    double *source = nullptr;
};

// What the dialog orders; decides its caption.
enum class TReihenfolgeModus { Klassen = 0, Gruppen = 1, Mannschaften = 2, MannschaftsGruppen = 3, Kategorien };

// "Startreihenfolge Klassen", ..., "Startreihenfolge" for the categories.
QString ReihenfolgeCaption(TReihenfolgeModus modus);

// The two lists without widgets. Positions are indices into the lists as shown.
class TReihenfolge {
public:
    explicit TReihenfolge(std::vector<TGKEntry> entries);

    // Entries of the existing order (by position, then name without regard to case) and of the
    // new order (in the order they were added).
    std::vector<const TGKEntry *> Links() const;
    std::vector<const TGKEntry *> Rechts() const;

    // Moves the entries at these positions of one list, in that list's order, to the other; the
    // left list keeps its sort. Returns the position to select in the list moved from afterwards
    // (the first moved one's, or the one before it at the end), -1 when that list is empty.
    int MoveRight(const std::vector<int> &positions);
    int MoveLeft(const std::vector<int> &positions);
    void MoveAllRight();
    void MoveAllLeft();

    // Only a complete new order can be taken over.
    bool CanConfirm() const { return m_links.empty(); }
    bool Moved() const { return m_moved; }
    // Gives the objects the positions 1 .. n in the new order. Nothing unless CanConfirm().
    bool Confirm();

private:
    int Move(std::vector<int> &from, std::vector<int> &to, const std::vector<int> &positions, bool sortTo);
    void SortLinks();

    std::vector<TGKEntry> m_entries;
    std::vector<int> m_links, m_rechts;
    bool m_moved = false;
};

class TFormGKReihenfolge : public QDialog {
    Q_OBJECT
public:
    TFormGKReihenfolge(TReihenfolgeModus modus, std::vector<TGKEntry> entries, QWidget *parent = nullptr);

    // After the dialog: whether the new order was taken over after a move.
    bool Changed() const { return m_changed; }

    void btnMoveRightClick();
    void btnMoveAllRightClick();
    void btnMoveLeftClick();
    void btnMoveAllLeftClick();
    void btnSaveClick();
    void btnCancelClick();

    TReihenfolge &Daten() { return m_daten; }

    QListWidget *lv = nullptr;
    QListWidget *lv2 = nullptr;
    QPushButton *btnMoveRight = nullptr;
    QPushButton *btnMoveAllRight = nullptr;
    QPushButton *btnMoveLeft = nullptr;
    QPushButton *btnMoveAllLeft = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void Refill(QListWidget *focusList, int select);
    static std::vector<int> SelectedRows(const QListWidget *list);
    static void FocusFirst(QListWidget *list);

    TReihenfolge m_daten;
    bool m_changed = false;
};

// Runs the dialog modally; true when the new order was taken over after a move (the caller's
// objects then carry their new positions and the caller counts as changed).
bool RunReihenfolge(TReihenfolgeModus modus, std::vector<TGKEntry> entries, QWidget *parent);
