/*
 * Shows the start places beside the participants still without a number and lets the office type
 * ids onto places. A confirmed id goes from the delegate through the place model to lvStartEdited,
 * which has PlatzBearbeiten write it; once the editor has closed, AfterPlaceEdit reloads both
 * lists and selects the next place. FEditedPlace carries the place from the write to that step.
 * FReload marks the lists as stale, and the timer reloads them as soon as no editor is open.
 */
#include "core/ResourceStrings.h"
#include "registration/TeilnehmerDaten.h"
#include "core/Bewerbsart.h"
#include "registration/StartnrManuellFrame.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/ui/Main.h"
#include "platform/WaitCursor.h"
#include "registration/StartnrListe.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Keypad digits carry KeypadModifier, which is left out here, so they count as plain digits.
constexpr Qt::KeyboardModifiers kManuellShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// A missing data module raises the same exception type as a failed query, so the handlers around
// the loads cover both.
QSqlDatabase ManuellDb(TDM1 *dm)
{
    if (!dm)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    return dm->cxnBewerb();
}

} // namespace

// The place editor takes only Backspace, Space and digits.
class TStartplatzDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        // Blanks pass the validator because a space is how a place gets emptied; PlatzBearbeiten
        // trims them before it reads the id.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
        editor = e;
        return e;
    }
    // Mutable because createEditor is const. The QPointer turns null when the view deletes the
    // editor, so eventFilter and EditWith can test it at any time.
    mutable QPointer<QLineEdit> editor;

protected:
    // Enter stores the place at once. Qt's own commit waits for the event loop, and a digit
    // typed meanwhile would open the editor on the place just confirmed.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && object == editor) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // commitData has to come first: it carries the text into the model, and so through
                // lvStartEdited, while the editor still exists. closeEditor then lets the view
                // drop the editor and sets off AfterPlaceEdit. Returning true keeps Enter from
                // Qt's own handling, which would commit a second time.
                QWidget *w = editor;
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// Read-only table of the participants without a number, column 0 the id and column 1 the name. Its
// rows are replaced as a whole, never singly.
class TOffeneModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Set(std::vector<TOffenerTeilnehmer> rows, bool punkte)
    {
        // The reset makes attached views drop their selection, which is why the focus handler and
        // the timer select a row again.
        beginResetModel();
        m_rows = std::move(rows);
        m_punkte = punkte;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= m_rows.size())
            return {};
        const TOffenerTeilnehmer &t = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? QString::number(t.id) : t.name;
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // The warning icon needs both a competition that is scored by points and a participant
        // without any.
        if (role == Qt::DecorationRole && index.column() == 0 && m_punkte && t.ohnePunkte)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return LoadStr(section == 0 ? Msg::SpalteIDNr : Msg::SpalteName);
        return QAbstractTableModel::headerData(section, o, role);
    }
    // The reference points into the model, and the next Set replaces its contents.
    const std::vector<TOffenerTeilnehmer> &Rows() const { return m_rows; }

private:
    std::vector<TOffenerTeilnehmer> m_rows;
    bool m_punkte = false;
};

// ---- the lists ----------------------------------------------------------------------------------

bool TStartplatzView::EditWith(const QString &text)
{
    // Column 0 of the current row is edited whichever column is current. A place that isn't
    // editable returns false and opens nothing.
    const QModelIndex index = model()->index(currentIndex().row(), 0);
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable))
        return false;
    setCurrentIndex(index);
    // AllEditTriggers forces the editor open although the view itself is set to NoEditTriggers.
    if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr))
        return false;
    // edit() has already filled the editor from the model, so the text is replaced afterwards.
    // end(false) leaves the cursor behind it with nothing selected: after "1" the next key "2"
    // makes 12 instead of overwriting the 1.
    if (auto *d = dynamic_cast<TStartplatzDelegate *>(itemDelegate()); d && d->editor) {
        d->editor->setText(text);
        d->editor->end(false);
    }
    return true;
}

void TStartplatzView::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Enter also has a one-character text, but it is neither digit, blank nor printable and so
    // falls through to the base class.
    if (state() != EditingState && !(event->modifiers() & kManuellShiftState) && text.size() == 1) {
        const QChar c = text.at(0);
        // The first key becomes the editor's content. A blank therefore opens an empty-looking
        // editor, and confirming it frees the place.
        if (c.isDigit() || c == QLatin1Char(' ')) {
            if (currentIndex().isValid())
                EditWith(QString(c));
            event->accept();
            return;
        }
        // Other printable keys are swallowed; the base class would take them as a keyboard search
        // and move the selection.
        if (c.isPrint()) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TStartplatzView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = model() ? model()->rowCount() : 0;
    // Home and End jump to the first and last place, where QTableView would move within the row.
    // Without a current index its column is -1, hence the max with 0.
    if ((action == MoveHome || action == MoveEnd) && rows > 0)
        return model()->index(action == MoveHome ? 0 : rows - 1, std::max(0, currentIndex().column()));
    return QTableView::moveCursor(action, modifiers);
}

void TOffeneView::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Keys typed within Qt's input interval add up: "S" and then "c" look for "Sc". After a longer
    // pause the next key starts a new search.
    if (now - m_last > QApplication::keyboardInputInterval())
        m_search.clear();
    m_last = now;
    m_search += search;
    SearchFor(m_search);
}

void TOffeneView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Runs after the base handler and leaves an existing selection alone, so coming back to the
    // list keeps the row.
    if (model() && model()->rowCount() > 0 && !selectionModel()->hasSelection())
        selectRow(0);
}

// Looks from the top for the first name that begins with the text, ignoring case, and returns its
// row. Without a match it returns -1 and the selection stays. An empty text would match the first
// row, which keyboardSearch rules out beforehand.
int TOffeneView::SearchFor(const QString &text)
{
    auto *m = model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        if (m->index(r, 1).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            const QModelIndex index = m->index(r, 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
            return r;
        }
    return -1;
}

// ---- the frame ----------------------------------------------------------------------------------

TFrameStartnrManuell::TFrameStartnrManuell(const TFrameContext &context)
    : TKeyTarget(context), FBewerb(context.bewerb), FDisziplin(context.discipline)
{
    setObjectName(QStringLiteral("FrameStartnrManuell"));
    SetReceivesEnter(true);
    // Everything below uses the widgets and models made here, so this has to run before the loads.
    BuildControls();
    if (Host()) {
        Host()->FrameModeChanged(ModeStartnrManuell);
        Host()->FrameTitleChanged(FBewerb);
    }
    imgPunktelos->setVisible(FBewerb->punktewertung);
    lblPunktelos->setVisible(FBewerb->punktewertung);
    {
        WaitCursor wait;
        // Each load has its own handler, so a failure with the participants still lets the start
        // list be read.
        try {
            LoadParticipants();
        } catch (const std::exception &e) {
            // `wait` is still in scope here, so its cursor is cleared before the error is
            // reported.
            WaitCursor::resetAll();
            ReportDbError(QStringLiteral("Startnr.LoadParticipants"), MessageOf(e));
        }
        try {
            LoadStartlist();
        } catch (const std::exception &e) {
            WaitCursor::resetAll();
            ReportDbError(QStringLiteral("Startnr.LoadStartlist"), MessageOf(e));
        }
    }
    CenterInParent();
    lvStart->setFocus();
    // LoadStartlist only restores a selection that existed before, and on the first load there is
    // none.
    if (!lvStart->selectionModel()->hasSelection() && FPlaetze->rowCount() > 0)
        SelectPlace(1);
    // What another PC stores is taken as a failed reload is: by the timer, never under an edit.
    if (Context().dm)
        connect(&Context().dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere, this, [this] { FReload = true; });
    // Started last, as each tick works on the finished controls and lists.
    Timer1->start();
}

TFrameStartnrManuell::~TFrameStartnrManuell()
{
    Timer1->stop();
    WaitCursor wait;
    FPlaetze->Set(0, {});
    FOffene->Set({}, false);
}

void TFrameStartnrManuell::BuildControls()
{
    auto *grid = new QGridLayout(this);
    auto *title = new QLabel(tr("Manuelle Startnummernvergabe"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    grid->addWidget(title, 0, 0, 1, 2);

    auto *lblStart = new QLabel(tr("Startnummern: (F11)"), this);
    lvStart = new TStartplatzView(this);
    lvStart->setObjectName(QStringLiteral("lvStart"));
    lvStart->setToolTip(tr("Identnummer eintippen/bestätigen um Startplatz zu setzen"));
    FPlaetze = new TStartplatzModel(this);
    // The caption must match the SQL expression LoadStartlist passes for the fourth column: class
    // for non-FIS competitions, nation for FIS ones.
    FPlaetze->SetViertesFeld(LoadStr(!IsFISArt(FBewerb->typ) ? Msg::SpalteKlasse : Msg::SpalteNation));
    // Free places can be edited, and so can held ones unless the holder already has a result in
    // this discipline. FMitErgebnis is as recent as the last LoadStartlist.
    FPlaetze->Editierbar = [this](int startnr) {
        const TStartplatz *p = FPlaetze->Platz(startnr);
        return !p || !FMitErgebnis.count(p->id);
    };
    FPlaetze->Bearbeitet = [this](int startnr, const QString &text) { lvStartEdited(startnr, text); };
    lvStart->setModel(FPlaetze);
    FDelegate = new TStartplatzDelegate(lvStart);
    // The view connects itself to the delegate here. Qt calls slots in the order they were
    // connected, so the closeEditor connection below has to stay behind this call.
    lvStart->setItemDelegate(FDelegate);
    // After the view has let the editor go: the lists follow the file and the next place is ready.
    connect(FDelegate, &QAbstractItemDelegate::closeEditor, this, [this] { AfterPlaceEdit(); });
    // Leaves EditWith as the only way to open an editor, so that it starts with the typed text and
    // not with the stored one.
    lvStart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStart->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStart->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStart->verticalHeader()->hide();
    lvStart->verticalHeader()->setDefaultSectionSize(lvStart->fontMetrics().height() + 4);
    lvStart->setWordWrap(false);
    lvStart->horizontalHeader()->setStretchLastSection(true);
    lvStart->setMinimumSize(440, 420);
    const int w = lvStart->fontMetrics().horizontalAdvance(QStringLiteral("55555")) + 10;
    lvStart->setColumnWidth(0, w);
    lvStart->setColumnWidth(1, w);
    lvStart->setColumnWidth(2, 220);
    grid->addWidget(lblStart, 1, 0);
    grid->addWidget(lvStart, 2, 0, 3, 1);

    lblTeilnehmer = new QLabel(this);
    lvTeilnehmer = new TOffeneView(this);
    lvTeilnehmer->setObjectName(QStringLiteral("lvTeilnehmer"));
    lvTeilnehmer->setToolTip(tr("Eingabetaste übernimmt Identnummer"));
    FOffene = new TOffeneModel(this);
    lvTeilnehmer->setModel(FOffene);
    lvTeilnehmer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTeilnehmer->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTeilnehmer->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTeilnehmer->verticalHeader()->hide();
    lvTeilnehmer->verticalHeader()->setDefaultSectionSize(lvTeilnehmer->fontMetrics().height() + 4);
    lvTeilnehmer->setWordWrap(false);
    lvTeilnehmer->horizontalHeader()->setStretchLastSection(true);
    // Wider than the number column of the place list, because the warning icon sits beside the id.
    lvTeilnehmer->setColumnWidth(0, lvTeilnehmer->fontMetrics().horizontalAdvance(QStringLiteral("55555")) + 42);
    lvTeilnehmer->setMinimumWidth(260);
    grid->addWidget(lblTeilnehmer, 1, 1);
    grid->addWidget(lvTeilnehmer, 2, 1);

    auto *legend = new QHBoxLayout;
    imgPunktelos = new QLabel(this);
    imgPunktelos->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    lblPunktelos = new QLabel(tr("= punktelose"), this);
    legend->addWidget(imgPunktelos);
    legend->addWidget(lblPunktelos);
    legend->addStretch(1);
    grid->addLayout(legend, 3, 1);

    auto *buttons = new QHBoxLayout;
    btnEinfuegen = new QPushButton(tr("Einfügen (F3)"), this);
    btnLoeschen = new QPushButton(tr("Löschen (F4)"), this);
    btnSave = new QPushButton(tr("Schließen (Esc)"), this);
    btnEinfuegen->setObjectName(QStringLiteral("btnEinfuegen"));
    btnLoeschen->setObjectName(QStringLiteral("btnLoeschen"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    buttons->addWidget(btnEinfuegen);
    buttons->addWidget(btnLoeschen);
    buttons->addWidget(btnSave);
    grid->addLayout(buttons, 4, 1);

    connect(btnEinfuegen, &QPushButton::clicked, this, [this] { btnEinfuegenClick(); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { btnLoeschenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(lvTeilnehmer, &QTableView::doubleClicked, this, [this] { TakeParticipant(); });

    Timer1 = new QTimer(this);
    // Button states and pending reloads lag behind by up to this interval.
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    resize(820, 520);
}

// Refers to the model's own rows, so a caller must not keep it across a reload.
const std::vector<TOffenerTeilnehmer> &TFrameStartnrManuell::Offene() const { return FOffene->Rows(); }

void TFrameStartnrManuell::LoadParticipants()
{
    // Reading comes first: if it throws, the caption and the list both keep their old state.
    auto rows = LeseOffeneTeilnehmer(ManuellDb(Context().dm), FDisziplin, FBewerb->supercombi);
    lblTeilnehmer->setText(LoadStrFmt(Msg::NochZuSetzen, {int(rows.size())}));
    FOffene->Set(std::move(rows), FBewerb->punktewertung);
}

void TFrameStartnrManuell::LoadStartlist()
{
    const QSqlDatabase db = ManuellDb(Context().dm);
    // The present row count goes in as the lower limit, so a reload never shortens the list. With
    // 32 rows and FAddRows = 1 at least 33 come back, even if the participants alone would need
    // fewer.
    const int rows =
        PlatzZeilen(FPlaetze->rowCount() + FAddRows, AktiveTeilnehmer(db, FDisziplin), HoechsteStartnr(db, FDisziplin));
    // Cleared only after the queries above have succeeded; if one throws, the extra row is still
    // asked for on the next try.
    FAddRows = 0;
    std::set<int> mitErgebnis;
    // Only times with an ergcode count as a result. DISTINCT is enough since just the
    // participant's id matters.
    QSqlQuery q =
        DbExec(db, QStringLiteral("SELECT DISTINCT teilnehmer FROM tblZeit WHERE disziplin=? AND ergcode IS NOT NULL"),
               {FDisziplin});
    while (DbNext(q))
        mitErgebnis.insert(VarToIntNull(q.value(0)));
    FMitErgebnis = std::move(mitErgebnis);
    // Taken before the model is refilled and put back afterwards, limited to the last row.
    const int selected = SelectedPlace();
    FPlaetze->Set(rows,
                  LeseStartplaetze(db, FDisziplin,
                                   !IsFISArt(FBewerb->typ) ? QStringLiteral("kl.klname") : QStringLiteral("t.nation")));
    if (selected > 0)
        SelectPlace(std::min(selected, rows));
}

// Returns the start number, which is the row plus one; 0 stands for no selection.
int TFrameStartnrManuell::SelectedPlace() const
{
    const QModelIndexList rows = lvStart->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void TFrameStartnrManuell::SelectPlace(int startnr)
{
    // Out-of-range numbers are ignored, so callers may pass 1 or the row count even when the list
    // is empty.
    if (startnr < 1 || startnr > FPlaetze->rowCount())
        return;
    const QModelIndex index = FPlaetze->index(startnr - 1, 0);
    // Sets the current index and the selection together. EditWith goes by the former and
    // SelectedPlace by the latter, so they must agree.
    lvStart->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvStart->scrollTo(index);
}

void TFrameStartnrManuell::lvStartEdited(int platz, const QString &text)
{
    // Ids typed on while a message stood are lost; the office hears and reads which.
    QString verloren;
    const TPlatzEdit r =
        PlatzBearbeiten(ManuellDb(Context().dm), FDisziplin, platz, text, [&verloren](int key, const QString &t) {
            // Both Enter keys are stored as "\r", the separator VerloreneIds splits on; other keys
            // add their text.
            verloren += key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : t;
        });
    if (const QStringList ids = VerloreneIds(verloren); !ids.isEmpty()) {
        UserDialogs::beep();
        UserDialogs::showStatus(LoadStrFmt(Msg::NichtUebernommen, {ids.join(QStringLiteral(", "))}));
    }
    if (r == TPlatzEdit::Geschrieben) {
        bool ok = false;
        // Filling the last place asks for one more row, so that there is a next place to go to.
        // Freeing it doesn't, as the trimmed text is then empty and toInt fails.
        if (platz == FPlaetze->rowCount() && text.trimmed().toInt(&ok) > 0 && ok)
            FAddRows = 1;
    }
    // After a refusal or an unchanged place FEditedPlace stays 0, so closing the editor neither
    // reloads nor moves the selection.
    if (r != TPlatzEdit::Geschrieben && r != TPlatzEdit::Fehler)
        return;
    // After a write (or its failure) the next place is ready for the next id.
    FEditedPlace = platz;
    // With the editor still open, its closeEditor signal makes this call later; otherwise no
    // signal would follow.
    if (!lvStart->IsEditing())
        AfterPlaceEdit();
}

void TFrameStartnrManuell::AfterPlaceEdit()
{
    // This runs whenever an editor closes, also after Esc. 0 means that no write was attempted.
    const int platz = FEditedPlace;
    if (platz == 0)
        return;
    // Cleared before the reload so that a further closeEditor finds nothing left to do.
    FEditedPlace = 0;
    FReload = false;
    try {
        Reload();
    } catch (const std::exception &) {
        // The lists keep what they showed; the timer tries again.
        FReload = true;
    }
    // From place 5 on to 6. If the last of 32 places was filled, the reload has grown the list to
    // at least 33 and 33 is selected; if the reload failed, the selection stays on 32.
    SelectPlace(platz < FPlaetze->rowCount() ? platz + 1 : platz);
}

void TFrameStartnrManuell::TakeParticipant()
{
    const QModelIndexList sel = lvTeilnehmer->selectionModel()->selectedRows();
    if (sel.isEmpty() || SelectedPlace() == 0)
        return;
    const QString id = FOffene->index(sel.first().row(), 0).data().toString().remove(QLatin1Char(' '));
    // The id only fills the place's editor. Another Enter stores it by the same path as typed
    // digits, and Esc still drops it.
    lvStart->setFocus();
    lvStart->EditWith(id);
}

void TFrameStartnrManuell::btnEinfuegenClick()
{
    const int k = SelectedPlace();
    // F3 calls this directly, so the button's disabled state has to be checked here as well.
    if (!btnEinfuegen->isEnabled() || k == 0)
        return;
    if (PlatzEinfuegen(ManuellDb(Context().dm), FDisziplin, k)) {
        // Raised before the reload, because PlatzZeilen takes the current count as its minimum.
        // Place k is now the free one and gets selected.
        FPlaetze->SetRowCount(FPlaetze->rowCount() + 1);
        ReloadNow();
        SelectPlace(k);
    }
    lvStart->setFocus();
}

void TFrameStartnrManuell::btnLoeschenClick()
{
    const int k = SelectedPlace();
    if (!btnLoeschen->isEnabled() || k == 0)
        return;
    // The pointer belongs to the model's present contents, so its id is used before anything is
    // reloaded.
    const TStartplatz *p = FPlaetze->Platz(k);
    if (PlatzEntfernen(ManuellDb(Context().dm), FDisziplin, k, p ? p->id : 0)) {
        // Without lowering the count first, the reload would keep the old number of rows as its
        // minimum. It may still grow again if the participants need the row.
        FPlaetze->SetRowCount(FPlaetze->rowCount() - 1);
        ReloadNow();
        // If k was the last row it may be gone now, hence the limit.
        SelectPlace(std::min(k, FPlaetze->rowCount()));
    }
    lvStart->setFocus();
}

void TFrameStartnrManuell::btnSaveClick()
{
    // Taking the focus away makes Qt's delegate commit an editor that is still open before the
    // host hears of the close.
    btnSave->setFocus();
    FCloseRequested = true;
    if (Host())
        Host()->FrameCloseRequested();
}

// Lets errors through, since the callers differ in what they do next. The participants come first,
// so an error there leaves the start list untouched.
void TFrameStartnrManuell::Reload()
{
    LoadParticipants();
    LoadStartlist();
}

// For callers that must not fail: an error shows no message and only sets FReload, so the timer
// repeats the attempt until one succeeds.
void TFrameStartnrManuell::ReloadNow()
{
    FReload = false;
    try {
        Reload();
    } catch (const std::exception &) {
        FReload = true; // the timer tries again
    }
}

void TFrameStartnrManuell::Timer1Timer()
{
    // Insert, delete and taking over an id all need a selected place, so a lost selection falls
    // back to the last row.
    if (FPlaetze->rowCount() > 0 && !lvStart->selectionModel()->hasSelection())
        SelectPlace(FPlaetze->rowCount());
    if (lvTeilnehmer->hasFocus()) {
        // Once the last participant has a number, the focus returns to the places, as there is
        // nothing left to pick here.
        if (FOffene->rowCount() > 0 && !lvTeilnehmer->selectionModel()->hasSelection())
            lvTeilnehmer->selectRow(FOffene->rowCount() - 1);
        else if (FOffene->rowCount() == 0)
            lvStart->setFocus();
    }
    const bool placeSelected = lvStart->selectionModel()->hasSelection();
    btnEinfuegen->setEnabled(placeSelected);
    btnLoeschen->setEnabled(placeSelected);
    // While an editor is open FReload simply stays set, and a later tick does the reload.
    if (FReload && !lvStart->IsEditing())
        ReloadNow();
}

void TFrameStartnrManuell::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Combinations with Shift, Ctrl or Alt are left to others with `key` unchanged. Keys handled
    // below are set to 0.
    if (shift & kManuellShiftState)
        return;
    switch (key) {
    case Qt::Key_F3:
        key = 0;
        btnEinfuegenClick();
        break;
    case Qt::Key_F4:
        key = 0;
        btnLoeschenClick();
        break;
    case Qt::Key_F11:
        key = 0;
        lvStart->setFocus();
        if (!lvStart->selectionModel()->hasSelection())
            SelectPlace(1);
        break;
    case Qt::Key_F12:
        key = 0;
        // With no participants left F12 is still consumed but moves nothing.
        if (FOffene->rowCount() > 0) {
            lvTeilnehmer->setFocus();
            if (!lvTeilnehmer->selectionModel()->hasSelection())
                lvTeilnehmer->selectRow(0);
        }
        break;
    case Qt::Key_Escape:
        // While a place is edited Esc only cancels that edit (the editor takes it).
        if (!lvStart->IsEditing()) {
            key = 0;
            btnSaveClick();
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is taken only from the participant list. In the place list `key` keeps its value,
        // and an open editor's Enter belongs to the delegate.
        if (lvTeilnehmer->hasFocus()) {
            key = 0;
            TakeParticipant();
        }
        break;
    default: break;
    }
}

void HostStartnrManuellFrame(TMainForm &form)
{
    // The factory captures nothing: competition, discipline and data module all come with the
    // context it is given.
    form.HostFrame([](const TFrameContext &context) { return new TFrameStartnrManuell(context); });
}
