/*
 * Lets the user build a new order by moving entries between two lists, then writes the resulting
 * positions straight into the caller's objects. TReihenfolge holds the data as two index lists
 * over one fixed entry vector, so a move shifts numbers and copies no entry. The move buttons and
 * Enter in a list read the rows, call the model and rebuild both widgets through Refill, which
 * keeps widget rows equal to model positions. Saving opens once the left list is empty; cancelling
 * leaves the caller's positions as they were.
 */
#include "registration/GKReihenfolge.h"

#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

#include <QCollator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Groups and team groups share one caption; categories leave the switch and take the general one
// at the end.
QString ReihenfolgeCaption(TReihenfolgeModus modus)
{
    switch (modus) {
    case TReihenfolgeModus::Klassen: return LoadStr(Msg::DlgStartreihenfolgeKlassen);
    case TReihenfolgeModus::Gruppen:
    case TReihenfolgeModus::MannschaftsGruppen: return LoadStr(Msg::DlgStartreihenfolgeGruppen);
    case TReihenfolgeModus::Mannschaften: return LoadStr(Msg::DlgStartreihenfolgeMannschaften);
    case TReihenfolgeModus::Kategorien: break;
    }
    return LoadStr(Msg::DlgStartreihenfolge);
}

// ---- the lists ------------------------------------------------------------------------------------

TReihenfolge::TReihenfolge(std::vector<TGKEntry> entries) : m_entries(std::move(entries))
{
    // Both lists hold indices into m_entries, and an index sits in exactly one of them. m_entries
    // keeps its size from here on, so the pointers from Links and Rechts stay valid while this
    // object lives.
    for (int i = 0; i < int(m_entries.size()); ++i)
        m_links.push_back(i);
    SortLinks();
}

void TReihenfolge::SortLinks()
{
    // German collation sorts "Ä" beside "A" and not behind "Z". Numeric mode is not switched on,
    // so at equal positions "U10" comes before "U9".
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable: entries equal in position and name keep their present sequence, so one moved back
    // stands behind its equals.
    std::stable_sort(m_links.begin(), m_links.end(), [&](int a, int b) {
        const TGKEntry &x = m_entries[size_t(a)];
        const TGKEntry &y = m_entries[size_t(b)];
        if (x.sortpos != y.sortpos)
            return x.sortpos < y.sortpos;
        return collator.compare(x.name, y.name) < 0;
    });
}

std::vector<const TGKEntry *> TReihenfolge::Links() const
{
    std::vector<const TGKEntry *> out;
    for (int i : m_links)
        out.push_back(&m_entries[size_t(i)]);
    return out;
}

std::vector<const TGKEntry *> TReihenfolge::Rechts() const
{
    std::vector<const TGKEntry *> out;
    for (int i : m_rechts)
        out.push_back(&m_entries[size_t(i)]);
    return out;
}

// Entries travel in the source list's order, however `positions` is sorted. From A, B, C, D with
// {2, 1}, B and C are appended, A and D remain, and the result is 1 (D). With {2, 3}, A and B
// remain and the result steps back to 1 (B).
int TReihenfolge::Move(std::vector<int> &from, std::vector<int> &to, const std::vector<int> &positions, bool sortTo)
{
    std::vector<int> chosen = positions;
    // unique() drops only neighbours, hence the sort first. A repeated position would append its
    // entry twice and erase a neighbour as well.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(), [&](int p) { return p < 0 || p >= int(from.size()); }),
                 chosen.end());
    // Without a valid position nothing moves and m_moved stays as it is, but a non-empty list
    // still gets row 0 to select.
    int p = chosen.empty() ? 0 : chosen.front();
    if (!chosen.empty()) {
        m_moved = true;
        for (int pos : chosen)
            to.push_back(from[size_t(pos)]);
        // Erased from the back, because each erase shifts the rows behind it and would make the
        // later positions point at other entries.
        for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
            from.erase(from.begin() + *it);
        if (sortTo)
            SortLinks();
    }
    // All rows before p stayed, so p is at most the new size and one step back is enough; an empty
    // list ends at -1.
    if (p >= int(from.size()))
        --p;
    return p >= 0 && p < int(from.size()) ? p : -1;
}

int TReihenfolge::MoveRight(const std::vector<int> &positions) { return Move(m_links, m_rechts, positions, false); }

int TReihenfolge::MoveLeft(const std::vector<int> &positions) { return Move(m_rechts, m_links, positions, true); }

void TReihenfolge::MoveAllRight()
{
    // Goes through MoveRight with the positions 0 to n-1; an empty list gives no positions and so
    // does not count as a move.
    std::vector<int> all(m_links.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    MoveRight(all);
}

void TReihenfolge::MoveAllLeft()
{
    std::vector<int> all(m_rechts.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    MoveLeft(all);
}

bool TReihenfolge::Confirm()
{
    if (!CanConfirm())
        return false;
    // An entry without a target still uses up its number. The target pointers belong to the
    // caller's objects, which must outlive the dialog.
    int n = 0;
    for (int i : m_rechts) {
        ++n;
        if (double *target = m_entries[size_t(i)].source)
            *target = n;
    }
    return true;
}

// ---- the dialog -----------------------------------------------------------------------------------

TFormGKReihenfolge::TFormGKReihenfolge(TReihenfolgeModus modus, std::vector<TGKEntry> entries, QWidget *parent)
    : QDialog(parent), m_daten(std::move(entries))
{
    setObjectName(QStringLiteral("FormGKReihenfolge"));
    setWindowTitle(ReihenfolgeCaption(modus));

    auto makeList = [this](const char *name, const QString &hint) {
        auto *list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setToolTip(hint);
        list->setMinimumSize(220, 300);
        // The dialog sees the list's keys before the list does; Enter and the function keys rely
        // on this.
        list->installEventFilter(this);
        return list;
    };
    lv = makeList("lv", tr("Eingabetaste übernimmt in neue Reihenfolge"));
    lv2 = makeList("lv2", tr("Eingabetaste stellt zurück in alte Reihenfolge"));

    auto makeButton = [this](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // A click leaves the focus in the list, so the keyboard can carry on there.
        b->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one.
        b->setAutoDefault(false);
        return b;
    };
    btnMoveRight = makeButton("btnMoveRight", QStringLiteral(">"), tr("Ausgewählte Einträge übernehmen"));
    btnMoveAllRight = makeButton("btnMoveAllRight", QStringLiteral(">>"), tr("Alle Einträge übernehmen"));
    btnMoveLeft = makeButton("btnMoveLeft", QStringLiteral("<"), tr("Ausgewählte Einträge zurückstellen"));
    btnMoveAllLeft = makeButton("btnMoveAllLeft", QStringLiteral("<<"), tr("Alle Einträge zurückstellen"));
    btnSave = makeButton("btnSave", tr("OK (F2)"), QString());
    btnSave->setFocusPolicy(Qt::StrongFocus);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnCancel = makeButton("btnCancel", tr("Verwerfen (Esc)"), QString());

    auto *grid = new QGridLayout;
    auto *l1 = new QLabel(tr("Bestehende Reihenfolge:  (F11)"), this);
    auto *l2 = new QLabel(tr("Neue Reihenfolge:  (F12)"), this);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(l2, 0, 2);
    grid->addWidget(lv, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {btnMoveRight, btnMoveAllRight, btnMoveLeft, btnMoveAllLeft})
        moves->addWidget(b);
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    grid->addWidget(lv2, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(btnMoveRight, &QPushButton::clicked, this, &TFormGKReihenfolge::btnMoveRightClick);
    connect(btnMoveAllRight, &QPushButton::clicked, this, &TFormGKReihenfolge::btnMoveAllRightClick);
    connect(btnMoveLeft, &QPushButton::clicked, this, &TFormGKReihenfolge::btnMoveLeftClick);
    connect(btnMoveAllLeft, &QPushButton::clicked, this, &TFormGKReihenfolge::btnMoveAllLeftClick);
    connect(btnSave, &QPushButton::clicked, this, &TFormGKReihenfolge::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormGKReihenfolge::btnCancelClick);
    // First fill of both lists; null and -1 leave focus and selection to showEvent.
    Refill(nullptr, -1);
}

// The rows come in whatever order Qt lists the selection; Move sorts them.
std::vector<int> TFormGKReihenfolge::SelectedRows(const QListWidget *list)
{
    std::vector<int> rows;
    for (const QListWidgetItem *item : list->selectedItems())
        rows.push_back(list->row(item));
    return rows;
}

void TFormGKReihenfolge::FocusFirst(QListWidget *list)
{
    list->setFocus();
    if (list->count() > 0) {
        list->clearSelection();
        list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
}

// Clearing the widgets drops their selection, so callers read SelectedRows before this runs.
// `select` is a row of focusList after the move, as Move returns it; with -1 focus and selection
// are left alone.
void TFormGKReihenfolge::Refill(QListWidget *focusList, int select)
{
    const auto fill = [](QListWidget *list, const std::vector<const TGKEntry *> &entries) {
        list->clear();
        for (const TGKEntry *e : entries)
            list->addItem(e->name);
    };
    fill(lv, m_daten.Links());
    fill(lv2, m_daten.Rechts());
    if (focusList && select >= 0) {
        focusList->setFocus();
        focusList->setCurrentRow(select, QItemSelectionModel::ClearAndSelect);
    }
    btnSave->setEnabled(m_daten.CanConfirm());
}

void TFormGKReihenfolge::btnMoveRightClick() { Refill(lv, m_daten.MoveRight(SelectedRows(lv))); }

void TFormGKReihenfolge::btnMoveLeftClick() { Refill(lv2, m_daten.MoveLeft(SelectedRows(lv2))); }

void TFormGKReihenfolge::btnMoveAllRightClick()
{
    m_daten.MoveAllRight();
    Refill(lv, -1);
}

void TFormGKReihenfolge::btnMoveAllLeftClick()
{
    m_daten.MoveAllLeft();
    Refill(lv2, -1);
}

void TFormGKReihenfolge::btnSaveClick()
{
    if (!m_daten.Confirm())
        return;
    // A dialog without entries can be confirmed at once; Moved() is false then, and it closes
    // without reporting a change.
    m_changed = m_daten.Moved();
    accept();
}

void TFormGKReihenfolge::btnCancelClick()
{
    // Asks after a move even when everything has been moved back, since m_moved is not reset.
    if (m_daten.Moved() && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbrechenFrage), true))
        return;
    // The base class is named on purpose: the overridden reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

// Esc and closing the window end in reject() too, so they get the same question as the button.
void TFormGKReihenfolge::reject() { btnCancelClick(); }

void TFormGKReihenfolge::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (lv->count() > 0)
        FocusFirst(lv);
}

bool TFormGKReihenfolge::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter moves the selection with or without modifiers and is consumed, so neither the list
        // nor the dialog acts on it again.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == lv)
                btnMoveRightClick();
            else if (watched == lv2)
                btnMoveLeftClick();
            return true;
        }
        const bool plain = (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
        // Handed straight to the dialog's own handler, so these keys work while a list has the
        // focus.
        if (plain && (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F11 || k->key() == Qt::Key_F12)) {
            keyPressEvent(k);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormGKReihenfolge::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    switch (event->key()) {
    case Qt::Key_F2:
        // F2 does nothing while entries remain on the left; with a modifier it is swallowed as
        // well.
        if (plain && btnSave->isEnabled()) {
            btnSave->setFocus();
            btnSaveClick();
        }
        return;
    case Qt::Key_F11:
        if (plain)
            FocusFirst(lv);
        return;
    case Qt::Key_F12:
        if (plain)
            FocusFirst(lv2);
        return;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

bool RunReihenfolge(TReihenfolgeModus modus, std::vector<TGKEntry> entries, QWidget *parent)
{
    TFormGKReihenfolge dlg(modus, std::move(entries), parent);
    // The former value is put back instead of false, so a dialog opened from another modal one
    // does not clear the flag for it.
    const bool before = ModalDialogActive;
    ModalDialogActive = true;
    dlg.exec();
    ModalDialogActive = before;
    return dlg.Changed();
}
