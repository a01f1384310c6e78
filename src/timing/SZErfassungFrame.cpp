/*
 * Shows the three lists of a TSZErfassung as editable grids and turns clicks, keys and cell edits
 * into calls on it. Each grid reads its rows through a TSZEGridModel, whose row count changes only
 * in Refresh, and cells open through a TSZECellDelegate that passes their text to the frame's
 * OpenCell and ApplyCell. At most one cell counts as open: m_editor and the m_edit fields describe
 * it, and m_applying blocks re-entry while its text is applied. The button handlers commit that
 * cell before they call the model. A 300 ms timer drives the model's Tick, and ProgramSZEUmgebung
 * fills the environment the model works with.
 */
#include "timing/SZErfassungFrame.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "timing/SZEDurchgangswahl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>
#include <stdexcept>

namespace {

// The keypad modifier is not in the mask, so digits and Enter of the number pad count as plain
// too.
bool plainKey(Qt::KeyboardModifiers m) { return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)); }

// The grids end at 96 + 420 = 516; the hint below them takes 520 to 560 and so stays clear of the
// buttons at 566.
constexpr int kGridTop = 96;
constexpr int kGridHeight = 420;

} // namespace

// --- the grids' rows ------------------------------------------------------------------------------

TSZEGridModel::TSZEGridModel(TSZErfassung *model, TSZEListe liste, QObject *parent)
    : QAbstractTableModel(parent), m_model(model), m_liste(liste)
{
    // The frame builds its grids before it opens the model, so this first count is taken from
    // empty lists: no row for the groups, the one typing row for starts and finishes.
    m_rows = LiveRows();
}

int TSZEGridModel::ListRows() const
{
    switch (m_liste) {
    case SZEGruppen: return int(m_model->GrpStarts().size());
    case SZEStarts: return int(m_model->Starts().size());
    case SZEZiele: return int(m_model->Ziele().size());
    default: return 0;
    }
}

// The row count the grid should have now; m_rows is the count it was last told, and Refresh closes
// the gap between the two. Groups are not added by typing, so their grid has no extra row.
int TSZEGridModel::LiveRows() const
{
    // Where the next start or finish is typed.
    return ListRows() + (m_liste == SZEGruppen ? 0 : 1);
}

// What the grid was last told: a view that asks between a change of the list and the Refresh
// that announces it must not see rows it was never told of.
int TSZEGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TSZEGridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_liste == SZEZiele ? 4 : 3;
}

// Compares only the counts and reports the difference as one block, then repaints every cell, so
// which entries changed does not matter. With 3 start entries m_rows is 4; when two more arrive
// neu is 6, rows 3 to 4 are inserted and the typing row moves from 3 to 5. Back to 3 entries, rows
// 3 to 4 are removed again.
void TSZEGridModel::Refresh()
{
    const int neu = LiveRows();
    // Entries come and go before the empty last row: an editor open there stays on it.
    const int at = m_liste == SZEGruppen ? m_rows : m_rows - 1;
    if (neu > m_rows) {
        beginInsertRows({}, at, at + neu - m_rows - 1);
        m_rows = neu;
        endInsertRows();
    } else if (neu < m_rows) {
        const int from = m_liste == SZEGruppen ? neu : neu - 1;
        beginRemoveRows({}, from, from + m_rows - neu - 1);
        m_rows = neu;
        endRemoveRows();
    }
    // The group grid can be empty, and then there is no last row to build an index from.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

QVariant TSZEGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool left = m_liste == SZEGruppen && index.column() == SZESpalteGrpName;
        // The view expects the alignment as a plain integer in the variant, hence the cast of the
        // combined flags.
        return int((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    // The last row is the one to type in, also while the list has grown and Refresh is to come.
    if (m_liste != SZEGruppen && index.row() == m_rows - 1)
        return QString();
    return m_model->CellText(m_liste, index.row(), index.column());
}

QVariant TSZEGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static constexpr Msg grp[] = {Msg::SpalteGruppierungsname, Msg::SpalteStartzeit, Msg::SpalteIntervall};
    static constexpr Msg start[] = {Msg::SpalteLfdNr, Msg::SpalteStartzeit, Msg::SpalteStn};
    static constexpr Msg ziel[] = {Msg::SpalteLfdNr, Msg::SpalteZielzeit, Msg::SpalteStn, Msg::SpalteNettozeit};
    // columnCount matches the length of the array picked below, 4 for the finishes and 3
    // otherwise, so this check also keeps the array access in range.
    if (section < 0 || section >= columnCount())
        return {};
    const Msg *names = m_liste == SZEGruppen ? grp : m_liste == SZEStarts ? start : ziel;
    return LoadStr(names[section]);
}

Qt::ItemFlags TSZEGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // In all three grids columns 1 and 2 are the ones typed in: start and interval of a group,
    // time and start number of an entry. Name, row number and net time are only shown.
    if (index.column() == 1 || index.column() == 2)
        f |= Qt::ItemIsEditable;
    return f;
}

// --- the cell editor ------------------------------------------------------------------------------

TSZECellDelegate::TSZECellDelegate(TFrameSZErfassung *frame, TSZEListe liste, QObject *parent)
    : QStyledItemDelegate(parent), m_frame(frame), m_liste(liste)
{ }

QWidget *TSZECellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edtZelle"));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    return e;
}

// Qt calls this again for an open editor whenever dataChanged covers its cell, and Refresh reports
// all cells. The property marks an editor that has had its text, so OpenCell runs once per editor.
void TSZECellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = qobject_cast<QLineEdit *>(editor);
    // Repaints while the cell is open keep what is typed.
    if (!e || e->property("szeOffen").toBool())
        return;
    e->setProperty("szeOffen", true);
    e->setText(m_frame->OpenCell(m_liste, index.row(), index.column(), e));
    e->selectAll();
}

// The item model has no part in writing. The frame noted list, row and column in OpenCell and
// applies the text to the capture model itself.
void TSZECellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        m_frame->ApplyCell(e);
}

// --- the frame ------------------------------------------------------------------------------------

TFrameSZErfassung::TFrameSZErfassung(const TFrameContext &context, TSZEUmgebung umgebung, bool hidden)
    : TKeyTarget(context), m_hidden(hidden)
{
    // The order matters from here on: the widgets, then the signal connections, then the model's
    // Open, because signals sent while it loads end in RefreshList and UpdateButtons, which use
    // the grids and the buttons.
    setObjectName(QStringLiteral("FrameSZErfassung"));
    SetReceivesEnter(true);
    resize(986, 602);
    m_model = new TSZErfassung(std::move(umgebung), hidden, this);

    lblTitel = new QLabel(tr("Sonderzeiterfassung"), this);
    lblTitel->setObjectName(QStringLiteral("lblTitel"));
    QFont titel = lblTitel->font();
    titel.setBold(true);
    titel.setUnderline(true);
    titel.setPointSizeF(titel.pointSizeF() * 1.4);
    lblTitel->setFont(titel);
    lblTitel->setGeometry(8, 6, 300, 28);

    cbbGruppierung = new QComboBox(this);
    cbbGruppierung->setObjectName(QStringLiteral("cbbGruppierung"));
    // Click focus keeps the control out of the Tab order; the mnemonic of its label still reaches
    // it.
    cbbGruppierung->setFocusPolicy(Qt::ClickFocus);
    lblGruppierung = new QLabel(tr("G&ruppierung:"), this);
    lblGruppierung->setObjectName(QStringLiteral("lblGruppierung"));
    lblGruppierung->setBuddy(cbbGruppierung);
    lblGruppierung->setGeometry(8, 44, 90, 22);
    cbbGruppierung->setGeometry(100, 42, 190, 26);
    chkStartTimer = new QCheckBox(tr("Startz&eiten von Zeitmeßgerät"), this);
    chkStartTimer->setObjectName(QStringLiteral("chkStartTimer"));
    chkStartTimer->setFocusPolicy(Qt::ClickFocus);
    chkStartTimer->setGeometry(306, 42, 260, 26);

    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::ClickFocus);
        return b;
    };

    // Builds one grid with its item model and delegate, both children of the view and deleted with
    // it. setModel has to come before the resize modes, which need existing columns, and before
    // the connect, since it gives the view a new selection model.
    auto grid = [&](const char *name, TSZEListe liste, int columns) {
        auto *v = new QTableView(this);
        v->setObjectName(QString::fromLatin1(name));
        auto *m = new TSZEGridModel(m_model, liste, v);
        v->setModel(m);
        v->setItemDelegate(new TSZECellDelegate(this, liste, v));
        v->verticalHeader()->hide();
        v->verticalHeader()->setDefaultSectionSize(20);
        v->setShowGrid(true);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        // CurrentChanged opens the editor as soon as the cursor reaches an editable cell. NextRow,
        // SelectCell and EnterGrid rely on this and only move the current index.
        v->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                           | QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setTabKeyNavigation(false);
        QHeaderView *h = v->horizontalHeader();
        h->setStretchLastSection(false);
        h->setSectionsMovable(false);
        h->setHighlightSections(false);
        // Fixed: a dragged border springs back.
        for (int i = 0; i < columns; ++i)
            h->setSectionResizeMode(i, QHeaderView::Fixed);
        // Lets eventFilter see when the view itself gets the focus.
        v->installEventFilter(this);
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, liste](const QModelIndex &current, const QModelIndex &) { CurrentCellChanged(liste, current); });
        return std::pair{v, m};
    };
    std::tie(sgGrpStart, m_grpModel) = grid("sgGrpStart", SZEGruppen, 3);
    std::tie(sgStart, m_startModel) = grid("sgStart", SZEStarts, 3);
    std::tie(sgZiel, m_zielModel) = grid("sgZiel", SZEZiele, 4);

    auto heading = [this](const QString &text, const char *name, QTableView *buddy) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    lblGrpStart = heading(tr("&GRUPPENSTARTZEITEN:"), "lblGrpStart", sgGrpStart);
    lblStart = heading(tr("&STARTZEITEN:"), "lblStart", sgStart);
    lblZiel = heading(tr("&ZIELZEITEN:"), "lblZiel", sgZiel);
    lblHinweis = new QLabel(tr("(Hinweis: Startzeiten erscheinen nur auf Startliste für Nordic Blading)"), this);
    lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    lblHinweis->setWordWrap(true);

    btnPrint = button(tr("Protokolldruck (F11)"), "btnPrint");
    btnClassement = button(tr("Speicherempfang (F12)"), "btnClassement");
    btnClassement->setVisible(false);
    // A provisional layout, repeated after Open when the decimals in use are known. It places the
    // headings, the hint and these two buttons as well, so all of them must exist by now.
    LayoutGrids(2);

    btnSave = button(tr("Speichern (F2)"), "btnSave");
    btnInsert = button(tr("Einfügen (F3)"), "btnInsert");
    btnClear = button(tr("Alle löschen (F4)"), "btnClear");
    btnTakeOver = button(tr("Übernehmen (F9)"), "btnTakeOver");
    btnCancel = button(tr("Abbrechen (Esc)"), "btnCancel");
    // The four buttons start at 8, 156, 304 and 452; Cancel stands apart at the right edge, at 986
    // - 148 = 838.
    int x = 8;
    for (QPushButton *b : {btnSave, btnInsert, btnClear, btnTakeOver}) {
        b->setGeometry(x, 566, 140, 30);
        x += 148;
    }
    btnCancel->setGeometry(width() - 8 - 140, 566, 140, 30);

    connect(btnSave, &QPushButton::clicked, this, &TFrameSZErfassung::Speichern);
    connect(btnInsert, &QPushButton::clicked, this, &TFrameSZErfassung::Einfuegen);
    connect(btnClear, &QPushButton::clicked, this, &TFrameSZErfassung::AlleLoeschen);
    connect(btnTakeOver, &QPushButton::clicked, this, &TFrameSZErfassung::Uebernehmen);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameSZErfassung::Abbrechen);
    connect(btnPrint, &QPushButton::clicked, this, &TFrameSZErfassung::Protokolldruck);
    connect(btnClassement, &QPushButton::clicked, this, &TFrameSZErfassung::Speicherempfang);
    // activated and clicked are sent for user actions only, so setting the combo box or the check
    // box from code does not come back as a choice.
    connect(cbbGruppierung, &QComboBox::activated, this, &TFrameSZErfassung::GroupingChosen);
    connect(chkStartTimer, &QCheckBox::clicked, this, &TFrameSZErfassung::ModeClicked);

    connect(m_model, &TSZErfassung::listChanged, this, &TFrameSZErfassung::RefreshList);
    connect(m_model, &TSZErfassung::selectLast, this, &TFrameSZErfassung::SelectLastEntry);
    connect(m_model, &TSZErfassung::buttonsChanged, this, &TFrameSZErfassung::UpdateButtons);

    // Created for a hidden frame and before a failed Open as well, because the destructor stops
    // the timer without asking whether it exists.
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    // The buttons are set after each tick, since received times or the end of a reception can
    // change what they offer.
    connect(Timer1, &QTimer::timeout, this, [this] {
        m_model->Tick();
        UpdateButtons();
    });

    if (!hidden)
        if (TFrameHost *host = Host()) {
            host->FrameModeChanged(ModeSonderzeiterfassung);
            host->FrameTitleChanged(context.bewerb);
        }
    // A driver that cannot start throws: no frame.
    if (!m_model->Open()) {
        // The constructor ends here with the timer never started; the frame stays an idle object
        // until the host closes it.
        if (TFrameHost *host = Host(); host && !hidden)
            host->FrameCloseRequested();
        return;
    }
    LayoutGrids(m_model->Dezimalen());
    FillGrouping();
    ShowMode();
    for (TSZEListe l : {SZEGruppen, SZEStarts, SZEZiele})
        RefreshList(l);
    UpdateButtons();
    // A hidden frame keeps its loaded lists but takes no focus and starts no timer.
    if (hidden)
        return;
    // Entering the frame: the grid the mode works in, one tick at once, then the timer.
    QTableView *first = m_model->DeviceStartMode() ? sgZiel : sgGrpStart;
    // Setting the focus does not open a cell at once: eventFilter queues EnterGrid, which does so
    // when the event loop runs.
    first->setFocus();
    // Once the host shows the frame.
    QMetaObject::invokeMethod(
        first, [first] { first->setFocus(); }, Qt::QueuedConnection);
    m_model->DropOverlapWarning();
    m_model->Tick();
    UpdateButtons();
    Timer1->start();
}

// Sets the column widths first and derives everything else from them: each grid is as wide as its
// columns plus scroll bar, and headings, hint and the two buttons on the right follow the grids'
// positions.
void TFrameSZErfassung::LayoutGrids(int dezimalen)
{
    // The sections' widths in pixels; a time column is as wide as its widest time in this font,
    // and the group names give way so that the three lists keep within the frame.
    const QFontMetrics fm(sgZiel->font());
    // The widest time as a sample: with 2 decimals it is 00:00:00, the separator and 00, so 11
    // characters; with 0 decimals the separator goes too.
    QString muster = QStringLiteral("00:00:00");
    if (dezimalen > 0)
        muster += TimeDecimalSeparator + QString(dezimalen, u'0');
    const int zeit = std::max(69, fm.horizontalAdvance(muster) + 12);
    const int nummer = std::max(45, fm.horizontalAdvance(QStringLiteral("LfdNr")) + 12);
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * sgZiel->frameWidth() + 4;
    // What is left for the group names after the margins (8 and 8), two gaps of 18, three scroll
    // bars, the start and finish columns and the group's two time columns (180). At width 986 with
    // scroll 22, nummer 45 and zeit 110 this is 178 and is used as it is; with zeit 80 it is 268
    // and is cut to 215. Below 150 the names keep 150 and the grids reach further right.
    const int rest = width() - 8 - 18 - 18 - 8 - 3 * scroll - (2 * nummer + zeit) - (2 * nummer + 2 * zeit) - 180;
    const int name = std::clamp(rest, 150, 215);
    // The widths stand in the column order of the grids, one for each column the item model
    // reports.
    const std::vector<int> grp{name, 90, 90};
    const std::vector<int> start{nummer, zeit, nummer};
    const std::vector<int> ziel{nummer, zeit, nummer, zeit};
    int x = 8;
    for (const auto &[v, widths] : {std::pair{sgGrpStart, grp}, std::pair{sgStart, start}, std::pair{sgZiel, ziel}}) {
        int w = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            v->horizontalHeader()->resizeSection(int(i), widths[i]);
            w += widths[i];
        }
        v->setGeometry(x, kGridTop, w + scroll, kGridHeight);
        // QRect's right edge is x + width - 1: a grid at 8 with width 400 ends at 407, and the
        // next one starts at 425.
        x = v->geometry().right() + 18;
    }
    // Each heading takes its position from its buddy grid, so this must follow the loop that
    // places the grids.
    for (QLabel *l : {lblGrpStart, lblStart, lblZiel})
        l->setGeometry(l->buddy()->x(), kGridTop - 22, l->buddy()->width(), 20);
    lblHinweis->setGeometry(8, kGridTop + kGridHeight + 4, sgGrpStart->width(), 40);
    const int zielW = std::max(sgZiel->width(), 230);
    btnPrint->setGeometry(sgZiel->x(), 8, zielW, 28);
    btnClassement->setGeometry(sgZiel->x(), 40, zielW, 28);
}

TFrameSZErfassung::~TFrameSZErfassung()
{
    // No tick may start while the grids and the model are being taken apart.
    Timer1->stop();
    // The editors' last commit must not reach a model that is going; the grids read the model
    // to the end, so they go first.
    m_editor = nullptr;
    // With this set, ApplyCell, CurrentCellChanged and EnterGrid return at once, whatever the
    // views still send while they are deleted.
    m_applying = true;
    disconnect(m_model, nullptr, this, nullptr);
    for (QTableView *&v : {std::ref(sgGrpStart), std::ref(sgStart), std::ref(sgZiel)}) {
        // Otherwise a focus change during the deletion would still pass through eventFilter, which
        // asks Grid for the views.
        v->removeEventFilter(this);
        delete v;
        v = nullptr;
    }
    // Deleted by hand although the frame is its parent, so that it goes after the grids and before
    // the base class takes down the other children.
    delete m_model;
    m_model = nullptr;
}

// Gives null for SZEKeineListe, which the active list can be; callers whose list may be that one
// have to check.
QTableView *TFrameSZErfassung::Grid(TSZEListe liste) const
{
    switch (liste) {
    case SZEGruppen: return sgGrpStart;
    case SZEStarts: return sgStart;
    case SZEZiele: return sgZiel;
    default: return nullptr;
    }
}

TSZEGridModel *TFrameSZErfassung::GridModel(TSZEListe liste) const
{
    switch (liste) {
    case SZEGruppen: return m_grpModel;
    case SZEStarts: return m_startModel;
    case SZEZiele: return m_zielModel;
    default: return nullptr;
    }
}

// The cell editor is a descendant of its view, so a list counts as focused also while one of its
// cells is being typed in.
TSZEListe TFrameSZErfassung::FocusedList() const
{
    const QWidget *f = QApplication::focusWidget();
    for (TSZEListe l : {SZEGruppen, SZEStarts, SZEZiele})
        if (f && (f == Grid(l) || Grid(l)->isAncestorOf(f)))
            return l;
    return SZEKeineListe;
}

// Makes the given cell the one open cell and returns the text to show in it. The cell open before
// is applied while the m_edit fields still describe it; only then are they overwritten.
QString TFrameSZErfassung::OpenCell(TSZEListe liste, int row, int col, QLineEdit *editor)
{
    // A cell still open elsewhere goes first.
    if (m_editor && m_editor != editor)
        ApplyCell(m_editor);
    m_model->SetActiveList(liste);
    m_editor = editor;
    m_editListe = liste;
    m_editRow = row;
    m_editCol = col;
    // Say a proposal is shown as 30: the opening text kept is "0", so ApplyEdit later gets "0" and
    // "30" and takes it as an edit. Without a proposal an untouched cell passes the same text
    // twice.
    bool vorschlag = false;
    const QString text = m_model->EditText(liste, row, col, &vorschlag);
    // A proposal is applied by leaving the cell untouched.
    m_editOpening = vorschlag ? QStringLiteral("0") : text;
    return text;
}

// The one way from an editor's text into the model, used by the delegate's commit and by
// CommitEdit. Only the editor noted in m_editor is accepted, so a second commit of the same editor
// does nothing.
void TFrameSZErfassung::ApplyCell(QLineEdit *editor)
{
    // A question of the edit takes the focus from the editor: that must not apply it twice.
    if (m_applying || !editor || editor != m_editor)
        return;
    m_applying = true;
    // Cleared before the edit is applied, so that the commit Qt sends when the editor closes finds
    // no open cell.
    m_editor = nullptr;
    const QString text = editor->text();
    try {
        m_model->ApplyEdit(m_editListe, m_editRow, m_editCol, m_editOpening, text);
    } catch (const std::exception &e) {
        // The error ends here and the method runs on, so m_applying is reset; left set, it would
        // block every later edit.
        UserDialogs::showError(MessageOf(e));
    }
    m_applying = false;
    UpdateButtons();
}

// Applies and closes the open cell; true when there was one. Handlers call it first so that the
// model holds what the user sees before it saves, clears, inserts or prints.
bool TFrameSZErfassung::CommitEdit()
{
    // Applying can show a dialog or change rows, and the editor may be gone afterwards. The
    // QPointer then turns null and the close is skipped.
    QPointer<QLineEdit> editor = m_editor;
    if (!editor)
        return false;
    ApplyCell(editor);
    QTableView *grid = Grid(m_editListe);
    // Closed, so that what is typed next opens the cell anew.
    if (editor && grid)
        if (auto *d = grid->itemDelegate())
            emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// Puts the cursor into an editable cell of the list and opens it. Runs queued after the focus
// change, so it checks anew whether an edit or a question is under way.
void TFrameSZErfassung::EnterGrid(TSZEListe liste)
{
    QTableView *grid = Grid(liste);
    if (m_applying || !grid || grid->model()->rowCount() == 0 || m_model->QuestionOpen(liste))
        return;
    m_model->SetActiveList(liste);
    QModelIndex cur = grid->currentIndex();
    // Without a current cell row and column are -1: the row becomes 0, and the column becomes the
    // start number in the finish list and column 1 in the others.
    const int row = std::max(0, cur.row());
    int col = cur.column();
    if (col != 1 && col != 2)
        col = liste == SZEZiele ? SZESpalteStnr : SZESpalteZeit;
    const QModelIndex target = grid->model()->index(row, col);
    // A new current cell opens by itself through the CurrentChanged trigger. When the cell is
    // current already no such signal comes, so its editor gets the focus or is opened explicitly.
    if (target != cur)
        grid->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    else if (QWidget *editor = grid->indexWidget(target))
        editor->setFocus();
    else
        grid->edit(target);
}

// Runs after each move of a grid's cursor: keeps it in columns 1 and 2, notes the active list and
// marks the matching rows in the other grids.
void TFrameSZErfassung::CurrentCellChanged(TSZEListe liste, const QModelIndex &current)
{
    if (!current.isValid() || m_applying || m_model->QuestionOpen(liste))
        return;
    QTableView *grid = Grid(liste);
    if (current.column() != 1 && current.column() != 2) {
        // Only the time and number cells (the group's times) take the cursor.
        const int col = liste == SZEGruppen ? SZESpalteGrpStart : SZESpalteStnr;
        // This calls the method again with the corrected cell, and that call does the rest. A
        // click on the net time (column 3) of row 4 thus ends on the start number (column 2) of
        // row 4.
        grid->selectionModel()->setCurrentIndex(grid->model()->index(current.row(), col),
                                                QItemSelectionModel::ClearAndSelect);
        return;
    }
    m_model->SetActiveList(liste);
    Follow(liste, current.row());
}

// Selects without moving the current cell, so no editor opens and CurrentCellChanged is not called
// for the marked grid. A negative row removes the mark.
void TFrameSZErfassung::MarkRow(QTableView *grid, int row)
{
    if (row < 0) {
        grid->selectionModel()->clearSelection();
        return;
    }
    const int col = grid == sgGrpStart ? SZESpalteGrpName : SZESpalteZeit;
    const QModelIndex i = grid->model()->index(row, col);
    grid->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(i);
}

// Follows a start number from finish to start entry to group. If the finish in row 2 has number 17
// and start row 5 has it too, start row 5 is marked and then the group GroupOfStartnr gives for
// 17. A link that is not found clears the mark.
void TFrameSZErfassung::Follow(TSZEListe liste, int row)
{
    int startRow = -1;
    if (liste == SZEZiele) {
        // The typing row lies one past the last entry; it has no start number, so startRow stays
        // -1.
        if (row < int(m_model->Ziele().size()))
            startRow = m_model->StartIndexOf(m_model->Ziele()[size_t(row)].startnr);
        MarkRow(sgStart, startRow);
    } else if (liste == SZEStarts) {
        startRow = row;
    } else {
        return;
    }
    // In device-start mode the group grid is hidden and there is nothing to mark.
    if (m_model->DeviceStartMode())
        return;
    int g = -1;
    // Coming from the start grid the row can be its typing row, which has no entry behind it.
    if (startRow >= 0 && startRow < int(m_model->Starts().size()))
        g = m_model->GroupOfStartnr(m_model->Starts()[size_t(startRow)].startnr);
    MarkRow(sgGrpStart, g);
}

void TFrameSZErfassung::SelectCell(TSZEListe liste, int row, int col)
{
    QTableView *grid = Grid(liste);
    if (!grid)
        return;
    // Committed before the index is built, since applying the old cell can change the rows; a row
    // that no longer exists then gives an invalid index.
    CommitEdit();
    const QModelIndex i = grid->model()->index(row, col);
    if (!i.isValid())
        return;
    // The EnterGrid this queues runs after the next line has set the cell, so it finds the wanted
    // cell current and only gives its editor the focus.
    grid->setFocus();
    grid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(i);
}

// Enter in a list: one row down in the same column, at the end on to the next list. Where only the
// cursor moves, the view itself commits and closes the old cell, so CommitEdit is needed only for
// leaving the list.
void TFrameSZErfassung::NextRow(TSZEListe liste, bool rightInFirstRow)
{
    QTableView *grid = Grid(liste);
    const QModelIndex cur = grid->currentIndex();
    const int row = std::max(0, cur.row());
    const int col = cur.isValid() ? cur.column() : 1;
    // The first group's interval follows its start before the next group.
    if (rightInFirstRow && row == 0 && col == SZESpalteGrpStart && !m_model->GrpStarts().empty()
        && m_model->GrpStarts().front().intervall == 0) {
        grid->selectionModel()->setCurrentIndex(grid->model()->index(0, SZESpalteGrpIntervall),
                                                QItemSelectionModel::ClearAndSelect);
        return;
    }
    if (row + 1 < grid->model()->rowCount()) {
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row + 1, col),
                                                QItemSelectionModel::ClearAndSelect);
        return;
    }
    // On the last row Enter goes on to the next list.
    CommitEdit();
    // The lists follow each other as groups, starts, finishes and back to groups. With the group
    // grid hidden, Enter on the last finish row leads to the starts instead.
    QTableView *next = liste == SZEGruppen ? sgStart : liste == SZEStarts ? sgZiel : sgGrpStart;
    if (!next->isVisible())
        next = sgStart;
    next->setFocus(Qt::TabFocusReason);
}

// Reached both from the model's signal and directly from handlers. A repeat with an unchanged
// count only repaints.
void TFrameSZErfassung::RefreshList(TSZEListe liste)
{
    if (TSZEGridModel *m = GridModel(liste))
        m->Refresh();
    if (liste == SZEStarts || liste == SZEGruppen)
        m_zielModel->Refresh(); // the net times follow the start entries
    UpdateButtons();
}

void TFrameSZErfassung::SelectLastEntry(TSZEListe liste)
{
    QTableView *grid = Grid(liste);
    const int n = liste == SZEStarts ? int(m_model->Starts().size()) : int(m_model->Ziele().size());
    if (!grid || n == 0 || grid->isAncestorOf(QApplication::focusWidget()) || grid->hasFocus())
        return;
    // Row n - 1 is the last entry, row n the typing row. Rows that Refresh has not announced give
    // an invalid index, so listChanged has to be handled before selectLast.
    const QModelIndex i = grid->model()->index(n - 1, SZESpalteStnr);
    // Shown, not opened: an editor there would take the focus from the list being typed in.
    const QAbstractItemView::EditTriggers triggers = grid->editTriggers();
    // Switched off for the one move and restored right after; otherwise CurrentChanged would open
    // the cell.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    grid->setEditTriggers(triggers);
    grid->scrollTo(i);
}

// These states also guard the function keys: Speichern and Uebernehmen test their button's enabled
// state and Speicherempfang its visibility, as a key arrives whether or not the button can be
// clicked.
void TFrameSZErfassung::UpdateButtons()
{
    btnSave->setEnabled(m_model->CanSave());
    btnTakeOver->setEnabled(m_model->CanTakeOver());
    btnClassement->setVisible(m_model->ShowsClassementButton());
    btnClassement->setText(m_model->ClassementCaption());
}

void TFrameSZErfassung::FillGrouping()
{
    // GroupingChosen ignores changes while this is set, so filling the box cannot count as the
    // user's choice.
    m_filling = true;
    FillGruppierungCombo(cbbGruppierung, m_model->Gruppierungen(),
                         m_model->DeviceStartMode() ? std::nullopt : m_model->Gruppierung());
    m_filling = false;
}

// Brings the widgets in line with the model's mode. Hiding the group grid also takes it out of F10
// and of the Enter cycle in NextRow, both of which test its visibility.
void TFrameSZErfassung::ShowMode()
{
    const bool device = m_model->DeviceStartMode();
    chkStartTimer->setChecked(device);
    chkStartTimer->setEnabled(m_model->UsableDevice());
    lblGruppierung->setEnabled(!device);
    cbbGruppierung->setEnabled(!device);
    for (QWidget *w :
         {static_cast<QWidget *>(lblGrpStart), static_cast<QWidget *>(sgGrpStart), static_cast<QWidget *>(lblHinweis)})
        w->setVisible(!device);
}

void TFrameSZErfassung::GroupingChosen(int index)
{
    if (m_filling || index < 0)
        return;
    // The open cell belongs to the lists as they are now; it has to be applied before the new
    // grouping changes them.
    CommitEdit();
    const auto choice = TGruppierung(cbbGruppierung->itemData(index).toInt());
    m_model->ChangeGrouping(choice);
    // The choice the model kept: the new one, or the old one after No.
    FillGrouping();
    for (TSZEListe l : {SZEGruppen, SZEStarts})
        RefreshList(l);
}

void TFrameSZErfassung::ModeClicked(bool on)
{
    CommitEdit();
    // The click has already switched the box. When the user answers No the mode stays, and
    // ShowMode below sets the box back.
    m_model->SetDeviceStartMode(on);
    ShowMode();
    FillGrouping();
    for (TSZEListe l : {SZEGruppen, SZEStarts})
        RefreshList(l);
    // True only when the user switched the mode off and the model did so. If switching on is
    // refused, on is true while the mode is false, and the focus stays where it is.
    if (!m_model->DeviceStartMode() && on == m_model->DeviceStartMode())
        cbbGruppierung->setFocus();
}

// --- the buttons ----------------------------------------------------------------------------------

void TFrameSZErfassung::Speichern()
{
    // What is typed in the open cell is saved with the rest.
    CommitEdit();
    // CommitEdit updates the buttons only if a cell was open, so the state tested next is fetched
    // here in any case.
    UpdateButtons();
    if (!btnSave->isEnabled())
        return;
    btnSave->setFocus();
    m_model->Save();
    UpdateButtons();
}

void TFrameSZErfassung::Einfuegen()
{
    const TSZEListe liste = m_model->ActiveList();
    if (liste != SZEStarts && liste != SZEZiele)
        return;
    QTableView *grid = Grid(liste);
    // Row and column are read before CommitEdit, which can change the rows. Without a current cell
    // the row passed to Insert is -1.
    const int row = grid->currentIndex().row();
    const int col = grid->currentIndex().isValid() ? grid->currentIndex().column() : SZESpalteZeit;
    CommitEdit();
    const int neu = m_model->Insert(row);
    // The new row must be announced before SelectCell asks for it; an unannounced row would give
    // no valid index.
    RefreshList(liste);
    if (neu >= 0)
        SelectCell(liste, neu, col == 1 || col == 2 ? col : SZESpalteZeit);
    else
        grid->setFocus();
}

void TFrameSZErfassung::AlleLoeschen()
{
    // Noted before the cell is applied and the lists are cleared, to know afterwards which grid
    // gets the focus.
    const TSZEListe liste = m_model->ActiveList();
    // Applied beforehand, so that no open editor writes its text into the emptied list.
    CommitEdit();
    if (!m_model->ClearAll())
        return;
    for (TSZEListe l : {SZEGruppen, SZEStarts, SZEZiele})
        RefreshList(l);
    (liste == SZEZiele ? sgZiel : sgStart)->setFocus();
}

void TFrameSZErfassung::Uebernehmen()
{
    CommitEdit();
    // An edit just committed can leave the lists modified. CanTakeOver is then false and the
    // method stops until the user has saved.
    UpdateButtons();
    if (!btnTakeOver->isEnabled())
        return;
    const TSZEUebernahmeErgebnis r = m_model->TakeOver();
    // A failed check names the finish entry concerned; its cell is opened for correction. With -1
    // there is no cell to go to.
    if (r.zielZeile >= 0)
        SelectCell(SZEZiele, r.zielZeile, r.spalte);
    UpdateButtons();
}

void TFrameSZErfassung::Abbrechen()
{
    CommitEdit();
    btnCancel->setFocus();
    if (!m_model->ConfirmCancel())
        return;
    // The host is only asked to close the frame, which may live on for a while; it must not take
    // in more times meanwhile.
    Timer1->stop();
    if (TFrameHost *host = Host())
        host->FrameCloseRequested();
}

void TFrameSZErfassung::Protokolldruck()
{
    CommitEdit();
    btnPrint->setFocus();
    const TSZEListe liste = m_model->ActiveList();
    if (liste != SZEStarts && liste != SZEZiele)
        return;
    // Without a results service there is no printing, and the key or click has no further effect.
    TResultsServices *results = ResultsServices();
    if (!results)
        return;
    std::vector<TResultsServices::TSZEProtokollZeile> zeilen;
    // Only time and start number are handed on, in list order; the running number of the row is
    // left out. The rows come from the lists in memory, so unsaved entries are printed too.
    for (const TSZEProtokollZeile &z : m_model->ProtokollZeilen(liste))
        zeilen.push_back({z.zeit, z.startnr});
    results->PrintSZEProtokoll(liste == SZEZiele, zeilen);
}

void TFrameSZErfassung::Speicherempfang()
{
    if (!btnClassement->isVisible())
        return;
    CommitEdit();
    try {
        m_model->ToggleReception();
    } catch (const std::exception &e) {
        // The model throws the user's text when reception cannot be switched; it is shown here and
        // the frame stays usable.
        UserDialogs::showError(MessageOf(e));
    }
    UpdateButtons();
}

// --- keys -----------------------------------------------------------------------------------------

void TFrameSZErfassung::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // With Shift, Ctrl or Alt the key is left as it is for others.
    if (!plainKey(shift))
        return;
    switch (key) {
    case Qt::Key_F2: Speichern(); break;
    case Qt::Key_F3: Einfuegen(); break;
    case Qt::Key_F4: AlleLoeschen(); break;
    case Qt::Key_F9: Uebernehmen(); break;
    case Qt::Key_F10:
        // In device-start mode the grid is hidden and F10 does nothing, but the key still counts
        // as used.
        if (sgGrpStart->isVisible())
            sgGrpStart->setFocus();
        break;
    case Qt::Key_F11: Protokolldruck(); break;
    case Qt::Key_F12: Speicherempfang(); break;
    case Qt::Key_Escape: Abbrechen(); break;
    default: return;
    }
    // Zero marks the key as handled; keys not listed above return earlier with their value intact.
    key = 0;
}

// Filters typed characters: a null QChar swallows one, an unchanged one goes on to the focused
// widget. In the lists digits pass, Enter moves on and nearly everything else is dropped.
void TFrameSZErfassung::FrameKeyPress(QChar &key)
{
    const TSZEListe liste = FocusedList();
    if (liste == SZEKeineListe) {
        // Enter outside the lists goes on to the next control, on a button it clicks it.
        if (key == u'\r' && !IsButtonControl(QApplication::focusWidget())) {
            // Enter with Shift, Ctrl or Alt does not move the focus, yet it is swallowed all the
            // same.
            if (plainKey(QGuiApplication::keyboardModifiers()))
                FocusNextControl(window());
            key = QChar();
        }
        return;
    }
    if (key == u'\r') {
        NextRow(liste, liste == SZEGruppen);
        key = QChar();
        return;
    }
    // Tab and Delete keep their meaning.
    if (key == u'\b' || key == u'\t' || key == QChar(0x7f) || (key >= u'0' && key <= u'9'))
        return;
    // The open cell decides, as its column is where the character will land; without one the
    // grid's current cell does.
    const int col = m_editor ? m_editCol : Grid(liste)->currentIndex().column();
    // Comma and point both become the program's separator, so either can be typed. Only the time
    // column of starts and finishes takes it; group times and start numbers accept digits alone.
    if (liste != SZEGruppen && col == SZESpalteZeit && (key == u',' || key == u'.')) {
        key = TimeDecimalSeparator;
        return;
    }
    // Letters end here, and so does the colon: times are typed as digits.
    key = QChar();
}

bool TFrameSZErfassung::eventFilter(QObject *watched, QEvent *event)
{
    // Compares with the views themselves, so an editor getting the focus does not start this
    // again. The call is queued to let the focus change finish first, and it lapses if the frame
    // is destroyed before it runs.
    if (event->type() == QEvent::FocusIn)
        for (TSZEListe l : {SZEGruppen, SZEStarts, SZEZiele})
            if (watched == Grid(l)) {
                // The cell editor is always open in the list that has the focus.
                QMetaObject::invokeMethod(
                    this, [this, l] { EnterGrid(l); }, Qt::QueuedConnection);
                break;
            }
    return TKeyTarget::eventFilter(watched, event);
}

// --- the program's environment --------------------------------------------------------------------

TSZEUmgebung ProgramSZEUmgebung(const TBefehlsKontext &c, TBewerb *bewerb, QWidget *parent)
{
    // The start-list function stays unset here, so the model falls back to its own default.
    TSZEUmgebung u;
    if (c.dm)
        u.db = c.dm->cxnBewerb();
    u.bewerb = bewerb;
    u.disziplin = c.disziplin;
    u.types = &DeviceTypeRegistry();
    // A copy: later changes of the program's settings do not reach a frame that is already open.
    if (c.settings)
        u.settings = *c.settings;
    // The run choice is shown much later than this call; if the parent is gone by then the dialog
    // opens without an owner.
    QPointer<QWidget> owner = parent;
    // Copied into locals because the function below outlives u; the same holds for c, which the
    // save function captures by value.
    const QSqlDatabase db = u.db;
    const int disziplin = u.disziplin;
    u.bewerbSpeichern = [c](TBewerb &b) { b.WriteData(c); };
    u.durchgangswahl = [db, bewerb, disziplin, owner]() -> std::optional<int> {
        // No competition means no run can be chosen, which the take-over treats like a cancelled
        // choice.
        if (!bewerb)
            return std::nullopt;
        return RunSZEDurchgangswahl(db, *bewerb, disziplin, owner ? owner->window() : nullptr);
    };
    return u;
}
