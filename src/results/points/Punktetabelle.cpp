/*
 * Edits the points per rank in a two-column grid and writes tblPunkte back as a whole. The list
 * m_raenge holds the data and the grid only displays it: a finished cell goes to CellEdited, which
 * parses the text, lets NormalizeRows close gaps and trim the end, and queues a Refill of the
 * grid. TPunkteDelegate filters the keys of the open editor and sets Geaendert, which
 * CancelRequested consults before discarding. Saving deletes and reinserts all rows in one
 * transaction.
 */
#include "results/points/Punktetabelle.h"

#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

std::vector<TRang> LoadPunktetabelle(const QSqlDatabase &db)
{
    std::vector<TRang> rows;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT rang, punkte FROM tblPunkte ORDER BY rang"));
    // NULL points become -1, the mark of an empty row, while a stored 0 stays 0 and is displayed
    // as "0,00".
    while (DbNext(q))
        rows.push_back({q.value(0).toInt(), q.value(1).isNull() ? -1.0 : q.value(1).toDouble()});
    AppendEmptyRows(rows, 2);
    return rows;
}

void AppendEmptyRows(std::vector<TRang> &rows, size_t mindestens)
{
    while (rows.size() < mindestens)
        rows.push_back({int(rows.size()) + 1, -1});
}

// Points 10, empty, 6, empty become 10, 10, 6 plus an empty row of rank 4, and the result is 2. A
// 0 counts as a gap here, just like -1. Rows above the first one with points stay as they are,
// since there is nothing to copy down. With no points at all the list shrinks to one empty row of
// rank 1.
int NormalizeRows(std::vector<TRang> &rows)
{
    int last = -1;
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        if (rows[size_t(i)].punkte > 0) {
            last = i;
            break;
        }
    double oben = -1;
    bool hatOben = false;
    // The loop ends before `last`, which has points by definition. `oben` follows the latest row
    // with points, so a gap of several rows takes the same value throughout.
    for (int i = 0; i < last; ++i) {
        TRang &r = rows[size_t(i)];
        if (r.punkte > 0) {
            oben = r.punkte;
            hatOben = true;
        } else if (hatOben) {
            r.punkte = oben;
        }
    }
    rows.resize(size_t(last + 1));
    rows.push_back({int(rows.size()) + 1, -1});
    return last;
}

void WritePunktetabelle(const QSqlDatabase &db, const std::vector<TRang> &rows)
{
    // Deleting first removes ranks that have dropped out of the list; inserting alone would leave
    // them stored.
    DbExec(db, QStringLiteral("DELETE FROM tblPunkte"));
    TDbStatement insert(db, QStringLiteral("INSERT INTO tblPunkte (rang,punkte) VALUES (?,?)"));
    // The empty row that NormalizeRows keeps at the end has -1 and is skipped here, so it never
    // reaches the table.
    for (const TRang &r : rows)
        if (r.punkte >= 0)
            insert.Run({r.rang, r.punkte});
}

bool SavePunktetabelle(const QSqlDatabase &db, const std::vector<TRang> &rows, const QString &caption)
{
    DbChangeOptions o;
    o.boxName = caption;
    return RunDbChange(
        db, QStringLiteral("Punktetabelle.SaveData"), [&] { WritePunktetabelle(db, rows); }, o);
}

bool ParsePunkteText(const QString &text, double &punkte)
{
    QString t = text;
    t.remove(u' ');
    t = t.trimmed();
    if (t.isEmpty()) {
        punkte = -1;
        return true;
    }
    // "1 234,5" has lost its blank by now and turns into 1234.5. Two marks, as in "1,2,3", make
    // the conversion fail.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    punkte = v;
    return true;
}

QString RangText(int rang) { return QString::number(rang) + u'.'; }

QString TabellenPunkteText(double punkte)
{
    if (punkte < 0)
        return {};
    // QString::number writes a point whatever the locale, hence the replacement: 12.5 becomes
    // "12,50".
    return QString::number(punkte, 'f', 2).replace(u'.', u',');
}

QString PunkteEditText(double punkte) { return punkte > 0 ? TabellenPunkteText(punkte) : QString(); }

// --- the editor -------------------------------------------------------------------------------

TPunkteDelegate::TPunkteDelegate(TPunktetabelle *dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) { }

// setEditorData casts the editor to QLineEdit without a check, so the widget created here must
// remain one.
QWidget *TPunkteDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight);
    e->setFrame(false);
    return e;
}

void TPunkteDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The text comes from the list rather than from the cell, because a 0 is displayed in the grid
    // but must open as an empty editor.
    const size_t row = size_t(index.row());
    const auto &rows = m_dialog->Raenge();
    static_cast<QLineEdit *>(editor)->setText(row < rows.size() ? PunkteEditText(rows[row].punkte) : QString());
}

// Returning true swallows a key, false lets the line edit handle it. Keys not decided here, such
// as Tab, go on to the standard delegate.
bool TPunkteDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool plain = (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: m_dialog->EditorEnter(); return true;
        // The standard delegate would only close the editor on Escape; here the key is meant for
        // the whole dialog.
        case Qt::Key_Escape: static_cast<QDialog *>(m_dialog)->reject(); return true;
        case Qt::Key_F2:
            if (plain) {
                m_dialog->SaveIfValid();
                return true;
            }
            break;
        // The key only marks the change; the line edit still has to delete the character.
        case Qt::Key_Backspace: m_dialog->Geaendert = true; return false;
        default: break;
        }
        const QString text = ke->text();
        // Of the printable characters, digits and blanks pass, both decimal marks are entered as a
        // comma and the rest is swallowed. Control combinations yield no printable text and fall
        // through.
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0];
            if (c == u',' || c == u'.') {
                editor->insert(QStringLiteral(","));
                m_dialog->Geaendert = true;
                return true;
            }
            // isDigit is also true for digits of other scripts; the limit of 128 leaves 0 to 9.
            if ((c.isDigit() && c.unicode() < 128) || c == u' ') {
                m_dialog->Geaendert = true;
                return false;
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// --- the dialog -------------------------------------------------------------------------------

TPunktetabelle::TPunktetabelle(const QSqlDatabase &db, std::vector<TRang> rows, QWidget *parent)
    : TListenkopfBase(parent), m_db(db), m_raenge(std::move(rows))
{
    setObjectName(QStringLiteral("Punktetabelle"));
    setWindowTitle(LoadStr(Msg::DlgPunktetabelle));
    AppendEmptyRows(m_raenge, 2);

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(2);
    StringGrid1->setHorizontalHeaderLabels({LoadStr(Msg::SpalteRang), LoadStr(Msg::SpaltePunkte)});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens the editor as soon as a cell becomes current. EditorEnter and showEvent
    // rely on this, as they merely set the current cell.
    StringGrid1->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                                 | QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    StringGrid1->setItemDelegateForColumn(1, new TPunkteDelegate(this));
    const QFontMetrics fm(StringGrid1->font());
    StringGrid1->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("55555.")) + 20);
    StringGrid1->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("9999,99")) + 20);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setMinimumHeight(18 * 12);
    StringGrid1->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 2px 4px; }"));

    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    btnSpeichern->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    auto *top = new QVBoxLayout(this);
    top->addWidget(StringGrid1);
    top->addLayout(buttons);

    Refill();
    // Only the points can be chosen: a click on a rank means its points.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (row >= 0 && col == 0)
            StringGrid1->setCurrentCell(row, 1);
    });
    // Fires when an editor commits its text. Refill blocks the grid's signals, so its own writes
    // do not come back as edits.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 1)
            CellEdited(item->row(), item->text());
    });
    connect(btnSpeichern, &QPushButton::clicked, this, &TListenkopfBase::SaveIfValid);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    WatchChildren();
}

void TPunktetabelle::Refill()
{
    // Cleared first, so that a later edit can queue the next rebuild.
    m_refillQueued = false;
    const QSignalBlocker block(StringGrid1);
    const int current = StringGrid1->currentRow();
    StringGrid1->setRowCount(int(m_raenge.size()));
    for (int i = 0; i < int(m_raenge.size()); ++i) {
        auto *rang = new QTableWidgetItem(RangText(m_raenge[size_t(i)].rang));
        rang->setFlags(Qt::ItemIsEnabled);
        rang->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StringGrid1->setItem(i, 0, rang);
        auto *punkte = new QTableWidgetItem(TabellenPunkteText(m_raenge[size_t(i)].punkte));
        punkte->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        punkte->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StringGrid1->setItem(i, 1, punkte);
    }
    // The list may have shrunk below the row that was current: with row 5 current and 3 rows left,
    // row 2 is chosen.
    if (current >= StringGrid1->rowCount())
        StringGrid1->setCurrentCell(StringGrid1->rowCount() - 1, 1);
}

void TPunktetabelle::CellEdited(int row, const QString &text)
{
    if (row < 0 || row >= int(m_raenge.size()))
        return;
    double punkte = m_raenge[size_t(row)].punkte;
    // Refused text leaves the old points in place, and the Refill below then puts them back into
    // the cell.
    if (ParsePunkteText(text, punkte))
        m_raenge[size_t(row)].punkte = punkte;
    NormalizeRows(m_raenge);
    // The editor that sent the text is still closing: the grid is rebuilt after it.
    if (!m_refillQueued) {
        // Several edits before the event loop runs again share a single rebuild.
        m_refillQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { Refill(); }, Qt::QueuedConnection);
    }
}

void TPunktetabelle::EditorEnter()
{
    const int row = StringGrid1->currentRow();
    if (row + 1 >= StringGrid1->rowCount()) {
        btnSpeichern->setFocus();
        return;
    }
    // Changing the current cell makes the view commit the open editor, which leads to CellEdited,
    // and then opens the next one.
    StringGrid1->setCurrentCell(row + 1, 1);
}

void TPunktetabelle::showEvent(QShowEvent *event)
{
    TListenkopfBase::showEvent(event);
    StringGrid1->setFocus();
    StringGrid1->scrollToTop();
    // Row 0 exists because the constructor fills the list up to two rows.
    StringGrid1->setCurrentCell(0, 1);
}

bool TPunktetabelle::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the grid from another control starts at the first points cell.
    if (watched == StringGrid1 && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Mouse clicks are left out, so that a clicked cell stays the current one.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            StringGrid1->scrollToTop();
            StringGrid1->setCurrentCell(0, 1);
        }
    }
    return TListenkopfBase::eventFilter(watched, event);
}

bool TPunktetabelle::Save()
{
    SavePunktetabelle(m_db, m_raenge, windowTitle());
    return true;
}

void TPunktetabelle::CancelRequested()
{
    if (Geaendert && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbbrechen), true))
        return;
    // The qualified call goes straight to QDialog, past any override of reject.
    QDialog::reject();
}

void ShowPunktetabelleDialog(TDM1 *dm, QWidget *parent)
{
    QSqlDatabase db;
    std::vector<TRang> rows;
    if (!dm)
        return;
    try {
        db = dm->cxnStammdat();
        // Connection and rows are fetched in the same try, so an error from either is reported
        // under one name.
        rows = LoadPunktetabelle(db);
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Punktetabelle.LoadData"), MessageOf(e));
        return;
    }
    TPunktetabelle dlg(db, std::move(rows), parent);
    dlg.exec();
}
