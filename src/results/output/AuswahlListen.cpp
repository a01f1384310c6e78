/*
 * A widget with two lists between which the user moves entries by button, double click or the
 * Enter key. Each of these ways ends in Move, which transfers the selected items, sorts the target
 * and selects a neighbour in the source. The tree items themselves are the only record of which
 * entry is on which side; each carries its id, and callers read the result back as ids. An event
 * filter on both lists handles Enter and gives a list a selection when it receives the focus.
 */
#include "results/output/AuswahlListen.h"

#include <QCollator>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Data role under which column 0 of an item holds the entry's id. NewItem sets it; Sort and Ids
// read it, so it must stay with column 0.
constexpr int kIdRole = Qt::UserRole + 1;

QTreeWidget *NewList(const QStringList &spalten, QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSortingEnabled(false); // sorted by us, by id or by German name order
    // Without column titles the list has one column and no header. Otherwise the header is shown
    // but does not react to clicks, as the order is fixed by Sort.
    if (spalten.isEmpty()) {
        t->setColumnCount(1);
        t->setHeaderHidden(true);
    } else {
        t->setColumnCount(int(spalten.size()));
        t->setHeaderLabels(spalten);
        t->header()->setSectionsClickable(false);
    }
    return t;
}

QPushButton *NewButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(hint);
    // In a dialog, push buttons are auto-default and could be triggered by Enter; here that key
    // belongs to the lists.
    b->setAutoDefault(false);
    b->setFixedWidth(40);
    return b;
}

} // namespace

TAuswahlListen::TAuswahlListen(const QString &linksText, const QString &rechtsText, const QStringList &spaltenLinks,
                               const QStringList &spaltenRechts, TAuswahlSortierung sortierung, QWidget *parent)
    : QWidget(parent), m_sortierung(sortierung)
{
    lblLinks = new QLabel(linksText, this);
    lblRechts = new QLabel(rechtsText, this);
    lv = NewList(spaltenLinks, this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setToolTip(tr("Eingabetaste übernimmt in rechte Liste"));
    lv2 = NewList(spaltenRechts, this);
    lv2->setObjectName(QStringLiteral("lv2"));
    lv2->setToolTip(tr("Eingabetaste stellt zurück in linke Liste"));
    lblLinks->setBuddy(lv);
    lblRechts->setBuddy(lv2);
    btnRechts = NewButton(QStringLiteral(">"), tr("Ausgewählte Einträge übernehmen"), this);
    btnAlleRechts = NewButton(QStringLiteral(">>"), tr("Alle Einträge übernehmen"), this);
    btnLinks = NewButton(QStringLiteral("<"), tr("Ausgewählte Einträge zurückstellen"), this);
    btnAlleLinks = NewButton(QStringLiteral("<<"), tr("Alle Einträge zurückstellen"), this);
    connect(btnRechts, &QPushButton::clicked, this, &TAuswahlListen::MoveRight);
    connect(btnAlleRechts, &QPushButton::clicked, this, &TAuswahlListen::MoveAllRight);
    connect(btnLinks, &QPushButton::clicked, this, &TAuswahlListen::MoveLeft);
    connect(btnAlleLinks, &QPushButton::clicked, this, &TAuswahlListen::MoveAllLeft);
    // A double click runs the same move as the button, so it acts on the selection and not on the
    // clicked item as such.
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { MoveRight(); });
    connect(lv2, &QTreeWidget::itemDoubleClicked, this, [this] { MoveLeft(); });
    lv->installEventFilter(this);
    lv2->installEventFilter(this);

    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {btnRechts, btnAlleRechts, btnLinks, btnAlleLinks})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(lblLinks, 0, 0);
    grid->addWidget(lblRechts, 0, 2);
    grid->addWidget(lv, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(lv2, 1, 2);
}

QTreeWidgetItem *TAuswahlListen::NewItem(const TAuswahlEintrag &e) const
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, e.caption);
    // The left list's column count decides whether the name is set. The item keeps its texts when
    // it moves to the right list. It has no owner until the caller adds it to a tree.
    if (lv->columnCount() > 1)
        item->setText(1, e.name);
    item->setData(0, kIdRole, e.id);
    return item;
}

void TAuswahlListen::Sort(QTreeWidget *list) const
{
    // The items are taken out, ordered and added again. In between no tree owns them, so nothing
    // may leave the function before addTopLevelItems.
    QList<QTreeWidgetItem *> items;
    while (list->topLevelItemCount() > 0)
        items.append(list->takeTopLevelItem(0));
    if (m_sortierung == TAuswahlSortierung::NachId) {
        // Ids are compared as numbers, so 9 comes before 10. The stable sort leaves entries with
        // equal keys in the order they had.
        std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
            return a->data(0, kIdRole).toInt() < b->data(0, kIdRole).toInt();
        });
    } else {
        QCollator collator(QLocale(QLocale::German, QLocale::Germany));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
            return collator.compare(a->text(0), b->text(0)) < 0;
        });
    }
    list->addTopLevelItems(items);
}

void TAuswahlListen::SetEintraege(const std::vector<TAuswahlEintrag> &eintraege)
{
    // Clearing a tree deletes its items, so earlier choices are lost and all entries start on the
    // left.
    lv->clear();
    lv2->clear();
    QList<QTreeWidgetItem *> items;
    for (const TAuswahlEintrag &e : eintraege)
        items.append(NewItem(e));
    lv->addTopLevelItems(items);
    Sort(lv);
}

void TAuswahlListen::AlleZurueck()
{
    // Unlike MoveAllLeft, this returns the entries without going through the selection or setting
    // the focus.
    while (lv2->topLevelItemCount() > 0)
        lv->addTopLevelItem(lv2->takeTopLevelItem(0));
    Sort(lv);
}

void TAuswahlListen::Move(QTreeWidget *from, QTreeWidget *to)
{
    // Rows are collected in ascending order before anything moves, because taking items out shifts
    // the rows behind them.
    QList<int> rows;
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        if (from->topLevelItem(i)->isSelected())
            rows.append(i);
    if (rows.isEmpty())
        return;
    to->clearSelection();
    // Taken from the last row to the first, the remaining row numbers stay valid: with rows 1 and
    // 3, removing 3 leaves 1 in place, while removing 1 first would turn 3 into 2.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        QTreeWidgetItem *item = from->takeTopLevelItem(*it);
        item->setSelected(false);
        to->addTopLevelItem(item);
    }
    Sort(to);
    from->clearSelection();
    const int n = from->topLevelItemCount();
    if (n > 0) {
        // The entry that moved up to the first freed row is selected, or the last one if that row
        // is gone. Of five entries, moving rows 1 and 3 selects row 1 of the remaining three;
        // moving rows 3 and 4 selects row 2. Repeated Enter thus works through the list.
        QTreeWidgetItem *next = from->topLevelItem(std::min(rows.first(), n - 1));
        from->setCurrentItem(next);
        next->setSelected(true);
        // The focus comes after the selection, so the FocusIn branch of eventFilter finds a
        // selected entry and changes nothing.
        from->setFocus();
    }
}

void TAuswahlListen::MoveRight() { Move(lv, lv2); }

void TAuswahlListen::MoveAllRight()
{
    // Move acts on the selection, so everything is selected first. On an empty list nothing is
    // selected and Move returns at once.
    lv->selectAll();
    Move(lv, lv2);
}

void TAuswahlListen::MoveLeft() { Move(lv2, lv); }

void TAuswahlListen::MoveAllLeft()
{
    lv2->selectAll();
    Move(lv2, lv);
}

// Gaining the focus also runs the FocusIn branch of eventFilter, which selects the first entry if
// none is selected.
void TAuswahlListen::FocusLinks() { lv->setFocus(Qt::ShortcutFocusReason); }

void TAuswahlListen::FocusRechts() { lv2->setFocus(Qt::ShortcutFocusReason); }

int TAuswahlListen::LinksCount() const { return lv->topLevelItemCount(); }

int TAuswahlListen::RechtsCount() const { return lv2->topLevelItemCount(); }

std::vector<int> TAuswahlListen::Ids(const QTreeWidget *list)
{
    // The ids come in display order, that is by id or by name as Sort arranged them, not in the
    // order in which the user moved the entries.
    std::vector<int> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(list->topLevelItem(i)->data(0, kIdRole).toInt());
    return out;
}

std::vector<int> TAuswahlListen::RechtsIds() const { return Ids(lv2); }

std::vector<int> TAuswahlListen::LinksIds() const { return Ids(lv); }

bool TAuswahlListen::eventFilter(QObject *watched, QEvent *event)
{
    auto *list = qobject_cast<QTreeWidget *>(watched);
    if (list && event->type() == QEvent::FocusIn) {
        // Entering a list without a selection takes its first entry.
        if (list->topLevelItemCount() > 0 && list->selectedItems().isEmpty()) {
            // The other list loses its selection, so that the highlighted entry shows which list
            // Enter will act on.
            QTreeWidget *other = list == lv ? lv2 : lv;
            other->clearSelection();
            list->setCurrentItem(list->topLevelItem(0));
            list->topLevelItem(0)->setSelected(true);
        }
    } else if (list && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            list == lv ? MoveRight() : MoveLeft();
            // The key is consumed even if nothing was selected to move, so it does not reach a
            // surrounding dialog's default button. The focus event above is passed on, because the
            // list still has to handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
