/*
 * Shows the ranked runners of one discipline in a grid that can be sorted, rearranged and
 * exported, and hands back the runner chosen for editing. The constructor ranks once, builds the
 * widgets, reads the settings into the model, fills in the rows and then starts watching for
 * changed times. A change only starts m_neuLaden; its timeout calls Reload, which ranks again.
 * Column order, widths and sort keys belong to the model, and the header is brought in line with
 * it, while m_widthsApplying and m_spalteBewegt tell the header's own signals from the user's.
 * RunUebersichtCommand runs the window modally and opens the entry only after it has closed.
 */
#include "results/output/UebersichtForm.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/ui/Main.h"
#include "registration/TeilnehmerFrame.h"
#include "results/ranking/Rangliste.h"
#include "timing/Ausscheidung.h"

#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSqlDriver>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Overview mode asks nothing: no race points, no penalty.
class TOhneFragen : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool) override { return false; }
    std::pair<double, double> Zuschlag(const QString &, double a, double b, bool, const QString &) override
    {
        // Both values go back as they came, so the ranking never waits for an answer while
        // LoadRangliste shows the wait cursor.
        return {a, b};
    }
};

// Subscribing, unsubscribing and the name check in the notification handler share this string;
// they must agree, or changes go unnoticed.
const QString ZeitTabelle = QStringLiteral("tblZeit");

// The cell's background fills the cell, its text keeps 4 pixels from the sides (not from top and
// bottom: a row of 17 pixels would cut the dots of capital umlauts).
class TZellenDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints in two passes: the style draws the cell with its text removed, then the text is drawn
    // into a narrower rectangle. In a cell 100 pixels wide the text gets 92.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QWidget *w = o.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // The text is copied before it is cleared, otherwise the style would draw it too, without
        // the side margin.
        const QString text = o.text;
        o.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
        const QPalette::ColorRole role = o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        // Text wider than the column would run into the neighbouring cell without this clip. The
        // save and restore around it keep the clip from the cells painted next.
        painter->setClipRect(o.rect);
        style->drawItemText(painter, o.rect.adjusted(4, 0, -4, 0), int(o.displayAlignment), o.palette, true, text,
                            role);
        painter->restore();
    }
};

} // namespace

// Throws before any widget is created if no competition is open or the ranking fails, so a caller
// never gets a half-filled window.
TUebersicht::TUebersicht(const TUebersichtAufruf &a, QWidget *parent) : QDialog(parent), m_a(a)
{
    setObjectName(QStringLiteral("Uebersicht"));
    setWindowTitle(LoadStr(Msg::DlgUebersicht));

    if (!m_a.befehl.bewerb)
        throw EDatabaseError(LoadStr(Msg::KeinBewerbOffen));
    TRanglisteErgebnis r = LoadRangliste();
    // The context is taken from the ranking while that is still whole; the next line moves the
    // list out, after which r.liste must not be read.
    m_k = UebersichtKontextOf(*m_a.befehl.bewerb, r, m_a.timeDecimals);
    TRangListe rows = std::move(r.liste);

    Label2 = new QLabel(this);
    btnExport = new QPushButton(tr("Daten exportieren (F5)"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    lblSortierung = new QLabel(tr("Sortierung:"), this);
    lblSortierung->setObjectName(QStringLiteral("lblSortierung"));
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Label1 =
        new QLabel(tr("Strg+Pfeiltasten = Größenanpassung aktuelle Spalte,    Alt+Pfeiltasten = Spalte bewegen"), this);
    btnSort = new QPushButton(tr("Spalte sortieren (F9)"), this);
    btnSort->setObjectName(QStringLiteral("btnSort"));
    btnSortReset = new QPushButton(tr("Sortierung aus (F10)"), this);
    btnSortReset->setObjectName(QStringLiteral("btnSortReset"));
    btnBearbeiten = new QPushButton(tr("Teilnehmer bearbeiten (F6)"), this);
    btnBearbeiten->setObjectName(QStringLiteral("btnBearbeiten"));
    btnAusscheidung = new QPushButton(tr("Ausscheidung (F7)"), this);
    btnAusscheidung->setObjectName(QStringLiteral("btnAusscheidung"));
    // Without a callback there is nothing to jump to, so the button is hidden; HandleKey makes the
    // same check for F7.
    btnAusscheidung->setVisible(bool(m_a.ausscheidung));
    btnSave = new QPushButton(tr("Einstellungen speichern (F2)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(tr("Schließen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // In a dialog, push buttons are auto-default from the start, and Enter would press one of
    // them.
    for (QPushButton *b : {btnExport, btnSort, btnSortReset, btnBearbeiten, btnAusscheidung, btnSave, btnCancel})
        b->setAutoDefault(false);

    const QFontMetrics fm(Grid->font());
    // The font metrics are captured by value, so the model can measure texts without knowing the
    // grid. They stay those of the font set at this moment.
    m_model = std::make_unique<TUebersichtModel>(m_k, [fm](const QString &t) { return fm.horizontalAdvance(t); });
    Grid->setModel(m_model.get());
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    // A view does not take ownership of its delegate; the parent Grid deletes it.
    Grid->setItemDelegate(new TZellenDelegate(Grid));
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(17);
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->horizontalHeader()->setHighlightSections(false);
    // resizeSection does not go below this minimum, so it also limits the widths ApplyWidths can
    // show.
    Grid->horizontalHeader()->setMinimumSectionSize(3);
    // The filter sees the keys before the table does, which would otherwise use Ctrl with an
    // arrow, Home or End for its own cursor moves.
    Grid->installEventFilter(this);
    Label2->setBuddy(Grid);

    auto *top = new QHBoxLayout;
    top->addWidget(Label2);
    top->addWidget(btnExport);
    top->addStretch();
    top->addWidget(lblSortierung);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnSort);
    bottom->addWidget(btnSortReset);
    bottom->addWidget(btnBearbeiten);
    bottom->addWidget(btnAusscheidung);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addSpacing(7);
    bottom->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 2);
    main->addLayout(top);
    main->addWidget(Grid, 1);
    main->addWidget(Label1);
    main->addLayout(bottom);

    // Ends the time after a column move in which header presses and clicks do not count. It also
    // clears the flag when no click signal follows the move.
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { m_spalteBewegt = false; });
    // Each start() begins the 200 ms anew: five changes 50 ms apart give one reload, 200 ms after
    // the last.
    m_neuLaden = new QTimer(this);
    m_neuLaden->setInterval(200);
    m_neuLaden->setSingleShot(true);
    connect(m_neuLaden, &QTimer::timeout, this, &TUebersicht::Reload);

    connect(btnExport, &QPushButton::clicked, this, &TUebersicht::Export);
    connect(btnSort, &QPushButton::clicked, this, &TUebersicht::SortSpalte);
    connect(btnSortReset, &QPushButton::clicked, this, &TUebersicht::SortReset);
    connect(btnBearbeiten, &QPushButton::clicked, this, &TUebersicht::Bearbeiten);
    connect(btnAusscheidung, &QPushButton::clicked, this, &TUebersicht::Ausscheiden);
    connect(btnSave, &QPushButton::clicked, this, &TUebersicht::SaveSettings);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (m_model->Eintrag(i.row()))
            Bearbeiten();
    });
    QHeaderView *h = Grid->horizontalHeader();
    connect(h, &QHeaderView::sectionPressed, this, &TUebersicht::HeaderPressed);
    connect(h, &QHeaderView::sectionClicked, this, &TUebersicht::HeaderClicked);
    connect(h, &QHeaderView::sectionMoved, this, &TUebersicht::HeaderMoved);
    // Only a width dragged by the user goes into the model; ApplyWidths sets the flag so that its
    // own resizing is not written back.
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_widthsApplying)
            m_model->SetWidth(logical, size);
    });
    // The header builds up its sections afresh when the model is reset, so the model's widths have
    // to be set again each time.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &TUebersicht::ApplyWidths);

    try {
        m_model->ReadSettings(IniFile(m_a.iniFile));
    } catch (const std::exception &e) {
        // Unreadable settings leave the columns as created.
        UserDialogs::showError(MessageOf(e));
    }
    // The order counts: the settings are in the model before the rows arrive, and the first cell
    // is selected only after sorting, so the cursor starts on the top row of the sorted list.
    m_model->SetEintraege(std::move(rows));
    ApplyWidths();
    ShowCount();
    ApplySort();
    Select(0, 0);
    WatchZeiten();

    setMinimumSize(640, 400);
    resize(1010, 708);
}

TUebersicht::~TUebersicht()
{
    // The grid goes with the window, after the model.
    Grid->setModel(nullptr);
    // Only a subscription made by this window is ended, so one that was already there goes on.
    // m_driver is a QPointer and turns null if the driver is deleted first.
    if (m_subscribed && m_driver)
        m_driver->unsubscribeFromNotification(ZeitTabelle);
}

// The constructor and Reload both rank through here, so the rows come from the same options each
// time. Errors pass through to them, and the wait cursor goes away on that path too.
TRanglisteErgebnis TUebersicht::LoadRangliste() const
{
    TRanglisteOptions p;
    p.ModusUebersicht = true;
    p.OhneRennpunkte = true;
    p.Gruppierung = TGruppierung::Keine; // the overview orders by category (ModusUebersicht)
    p.RennpunkteGruppierung = TGruppierung::Keine;
    p.Durchgang = 0;
    p.Druckart = 0;
    WaitCursor wait;
    TOhneFragen fragen;
    return BuildRangliste(m_a.befehl, p, fragen);
}

// A time the capture stores while the overview is open shows in it: SQLite reports every change
// of tblZeit on this connection, queued, and one reload follows a burst of them. What another PC
// commits comes through the data module's watch.
void TUebersicht::WatchZeiten()
{
    // Without a data module there is no source of changes, and the rows stay as loaded until
    // Reload is called.
    if (!m_a.befehl.dm)
        return;
    // qOverload<> picks the start() without arguments, which keeps the interval of 200 ms. The
    // timer is the receiver, so the connection ends with it.
    connect(&m_a.befehl.dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere, m_neuLaden,
            qOverload<>(&QTimer::start));
    const QSqlDatabase db = m_a.befehl.dm->cxnBewerb();
    QSqlDriver *d = db.driver();
    // A driver without event notifications cannot report changes made on this connection; the
    // watch connected above still works.
    if (!d || !d->hasFeature(QSqlDriver::EventNotifications))
        return;
    m_driver = d;
    // An existing subscription is used but not marked as ours, so m_subscribed stays false and the
    // destructor leaves it alone.
    if (!d->subscribedToNotifications().contains(ZeitTabelle))
        m_subscribed = d->subscribeToNotification(ZeitTabelle);
    // The driver emits this signal for every subscribed table, hence the comparison by name.
    connect(d, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &) {
                if (name == ZeitTabelle)
                    m_neuLaden->start();
            });
}

// Ranks again and puts the cursor back on the same runner, not the same row: a runner who moves
// from row 5 to row 2 takes the cursor along. The column stays.
void TUebersicht::Reload()
{
    const QModelIndex cur = Grid->currentIndex();
    const TPersonRang *e = m_model->Eintrag(cur.row());
    // The id is copied out now because SetEintraege replaces the entries, and e must not be used
    // after that.
    const int id = e ? e->id : 0;
    const int column = std::max(0, cur.column());
    try {
        m_model->SetEintraege(LoadRangliste().liste);
    } catch (const std::exception &ex) {
        // LoadRangliste throws before SetEintraege is entered, so after a failed load the previous
        // rows stay in the grid.
        ReportDbError(QStringLiteral("Uebersicht.Load"), MessageOf(ex));
        return;
    }
    ShowCount();
    const int row = id ? m_model->RowOfId(id) : -1;
    // Row 0 is taken when there was no runner under the cursor or he is no longer in the list.
    Grid->setCurrentIndex(m_model->index(std::max(0, row), column));
}

// Has to follow each SetEintraege, since the count and the state of the buttons depend on the
// number of entries.
void TUebersicht::ShowCount()
{
    Label2->setText(LoadStrFmt(Msg::UebersichtEintraege, {m_model->Eintraege()}));
    btnExport->setVisible(m_model->Eintraege() > 0);
    btnBearbeiten->setEnabled(m_model->Eintraege() > 0);
    btnAusscheidung->setEnabled(m_model->Eintraege() > 0);
}

// Copies the widths from the model to the header. Column c of the model is also section c of the
// header, because HeaderMoved undoes every move the header makes by itself.
void TUebersicht::ApplyWidths()
{
    m_widthsApplying = true;
    for (int c = 0; c < m_model->Felder(); ++c)
        Grid->horizontalHeader()->resizeSection(c, m_model->Feld(c).Width);
    m_widthsApplying = false;
}

// Has to be called after each change of the sort keys, so that the text shown and the order of the
// rows agree.
void TUebersicht::ApplySort()
{
    lblSortierung->setText(m_model->SortierungText());
    m_model->ApplySort();
}

// Brings both numbers into range: with 10 rows, row 12 becomes 9, and column -1 becomes 0. The
// empty grid is ruled out first because std::clamp needs an upper bound not below the lower one.
void TUebersicht::Select(int row, int column)
{
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0)
        return;
    const QModelIndex i =
        m_model->index(std::clamp(row, 0, m_model->rowCount() - 1), std::clamp(column, 0, m_model->columnCount() - 1));
    Grid->setCurrentIndex(i);
    Grid->scrollTo(i);
}

// Works on the column of the cursor, or on column 0 if there is no cursor. HeaderClicked relies on
// this and moves the cursor to the clicked column first.
void TUebersicht::SortSpalte()
{
    m_model->ToggleSortFeld(std::max(0, Grid->currentIndex().column()));
    ApplySort();
    Grid->setFocus();
}

void TUebersicht::SortReset()
{
    m_model->ClearSort();
    ApplySort();
    Grid->setFocus();
}

// The notice of success comes only after UpdateFile has returned; an error in any of the steps is
// shown instead.
void TUebersicht::SaveSettings()
{
    btnSave->setFocus();
    try {
        IniFile ini(m_a.iniFile);
        m_model->WriteSettings(ini);
        ini.UpdateFile();
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
        Grid->setFocus();
        return;
    }
    Grid->setFocus();
    UserDialogs::showInfo(LoadStr(Msg::UebersichtGespeichert));
}

void TUebersicht::Export()
{
    if (m_model->Eintraege() == 0)
        return;
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Save;
    req.caption = LoadStr(Msg::DlgUebersichtSpeichern);
    req.directory = m_a.dataDir;
    req.fileName = QDir(m_a.dataDir).filePath(UebersichtExportName(*m_a.befehl.bewerb, m_a.befehl.disziplin));
    req.filter = LoadStr(Msg::FilterTextdateien);
    req.defaultSuffix = QStringLiteral("txt");
    req.confirmOverwrite = true;
    const QString file = UserDialogs::getSaveFileName(req);
    if (file.isEmpty())
        return;
    QString error;
    bool ok = false;
    {
        // The wait cursor lasts only for this block, so the message that follows appears with the
        // normal one.
        WaitCursor wait;
        ok = WriteFileSafely(file, m_model->ExportText(), &error);
    }
    if (!ok)
        UserDialogs::showError(error);
    else
        UserDialogs::showFileWritten(file);
}

void TUebersicht::ZurTabelle() { Grid->setFocus(); }

// Only notes the runner and closes the window; RunUebersichtCommand then opens the entry. Closed
// in any other way, the id stays 0.
void TUebersicht::Bearbeiten()
{
    const TPersonRang *e = m_model->Eintrag(Grid->currentIndex().row());
    if (!e)
        return;
    m_teilnehmerId = e->id;
    accept();
}

void TUebersicht::Ausscheiden()
{
    const TPersonRang *e = m_model->Eintrag(Grid->currentIndex().row());
    if (!e || !m_a.ausscheidung)
        return;
    // The eliminations find a runner by start number, so one without a positive number gets a
    // notice instead.
    if (e->startnr <= 0) {
        UserDialogs::showInfo(LoadStr(Msg::OhneStartnummer));
        return;
    }
    // e is not used after this call: if the callback runs an event loop, m_neuLaden can fire
    // meanwhile and Reload replaces the entries.
    m_a.ausscheidung(e->startnr);
    // What the dialog stored reaches the grid now, not only after the notice.
    m_neuLaden->stop();
    Reload();
    Grid->setFocus();
}

// The cursor stays with its column. With the cursor on column 3, an exchange of 3 and 4 puts it on
// 4, whichever of the two was moved. Nothing happens if the model refuses the move.
void TUebersicht::MoveSpalte(int from, int to)
{
    const QModelIndex cur = Grid->currentIndex();
    if (!m_model->MoveFeld(from, to))
        return;
    m_spalteBewegt = true;
    Timer1->start();
    const int column = cur.column() == from ? to : (cur.column() == to ? from : cur.column());
    Grid->setCurrentIndex(m_model->index(std::max(0, cur.row()), std::max(0, column)));
}

// The new width goes through the model and is read back from it, so the header shows what the
// model holds.
void TUebersicht::ChangeWidth(int delta)
{
    const int c = Grid->currentIndex().column();
    if (c < 0)
        return;
    m_model->SetWidth(c, m_model->Feld(c).Width + delta);
    ApplyWidths();
}

void TUebersicht::HeaderPressed(int section)
{
    if (m_spalteBewegt)
        return;
    m_klickZeit.start();
    m_klickSpalte = section;
}

void TUebersicht::HeaderClicked(int section)
{
    // A click sorts only if the same section was pressed and released within 500 ms and no column
    // was just moved: 200 ms sorts, 700 ms does not.
    const bool toggle =
        !m_spalteBewegt && section == m_klickSpalte && m_klickZeit.isValid() && m_klickZeit.elapsed() <= 500;
    m_spalteBewegt = false;
    m_klickSpalte = -1;
    if (!toggle)
        return;
    Grid->setCurrentIndex(m_model->index(std::max(0, Grid->currentIndex().row()), section));
    SortSpalte();
}

// The header moves sections in its own picture; the columns themselves exchange places in the
// model, so the header goes back to the model's order.
void TUebersicht::HeaderMoved(int, int oldVisual, int newVisual)
{
    QHeaderView *h = Grid->horizontalHeader();
    m_spalteBewegt = true;
    {
        // Moving the section back would emit sectionMoved and lead into this method again, so the
        // header's signals are blocked. A drag from 2 to 5 is undone by moving 5 to 2.
        const QSignalBlocker block(h);
        h->moveSection(newVisual, oldVisual);
    }
    // The exchange waits for the event loop, because the header is still inside the move that
    // emitted this signal. With this as context, the call is dropped if the window is gone by
    // then.
    QTimer::singleShot(0, this, [this, oldVisual, newVisual] { MoveSpalte(oldVisual, newVisual); });
}

// Returns true when the key is used up, even if it could do nothing. The mask leaves out the
// keypad modifier, so arrows on the keypad count like the others.
bool TUebersicht::HandleKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    const int column = Grid->currentIndex().column();
    if (mods == Qt::AltModifier) {
        if (key == Qt::Key_Right || key == Qt::Key_Up) {
            // At the last column nothing moves, but the key still counts as handled, so the table
            // does not react to it.
            if (column >= 0 && column + 1 < m_model->Felder())
                MoveSpalte(column, column + 1);
            return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Down) {
            if (column > 0)
                MoveSpalte(column, column - 1);
            return true;
        }
    }
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Right: ChangeWidth(1); return true;
        case Qt::Key_Down:
        case Qt::Key_Left: ChangeWidth(-1); return true;
        case Qt::Key_End: Select(m_model->rowCount() - 1, column); return true;
        case Qt::Key_Home: Select(0, column); return true;
        default: break;
        }
    }
    // Other combinations with Shift, Ctrl or Alt are left to the dialog keys and to Qt.
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_F5:
        if (m_model->Eintraege() > 0)
            Export();
        return true;
    case Qt::Key_F6: Bearbeiten(); return true;
    case Qt::Key_F7:
        if (m_a.ausscheidung)
            Ausscheiden();
        return true;
    case Qt::Key_F9: SortSpalte(); return true;
    case Qt::Key_F10: SortReset(); return true;
    case Qt::Key_F11: ZurTabelle(); return true;
    default: return false;
    }
}

// Keys pressed in the grid are offered to HandleKey first, then to the common dialog keys, and
// reach the table only if neither takes them.
bool TUebersicht::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (HandleKey(k))
            return true;
        TDialogKeys keys;
        keys.save = [this] { SaveSettings(); };
        if (HandleDialogKey(this, k, Grid, keys))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the same path for keys that arrive while the focus is outside the grid, for instance on a
// button.
void TUebersicht::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event))
        return;
    TDialogKeys keys;
    keys.save = [this] { SaveSettings(); };
    if (HandleDialogKey(this, event, focusWidget(), keys))
        return;
    QDialog::keyPressEvent(event);
}

void RunUebersichtCommand(TMainForm *host)
{
    TUebersichtAufruf a;
    a.befehl = CurrentBefehlsKontext();
    if (!a.befehl.bewerb || !a.befehl.dm)
        return;
    const TSettings *settings = a.befehl.settings;
    a.iniFile = IniFileName;
    a.dataDir = settings->DataDir;
    a.timeDecimals = settings->TimeDecimals;
    TBewerb *bewerb = a.befehl.bewerb;
    TDM1 *dm = a.befehl.dm;
    const int disziplin = a.befehl.disziplin;
    // The callback holds plain pointers, which must stay valid as long as the window is open;
    // exec() below returns before this function ends.
    a.ausscheidung = [bewerb, dm, disziplin, settings, host](int startnr) {
        TAusscheidungDialogKontext k;
        k.store.db = dm->cxnBewerb();
        k.store.typ = bewerb->typ;
        k.store.disziplin = disziplin;
        k.store.durchgaenge = bewerb->disziplin[size_t(disziplin)].durchgaenge;
        k.store.timeDecimals = settings->TimeDecimals;
        k.host = host;
        k.savedMode = host ? host->FMode : quint8(ModeBewerb);
        k.bewerb = bewerb;
        // Null when the current frame does not offer the time capture interface.
        k.zeiterfassung = dynamic_cast<TAusscheidungZeiterfassung *>(CurrentFrame);
        k.startnr = startnr;
        // The active modal widget is the overview itself while it is open, so the eliminations lie
        // on top of it.
        RunAusscheidung(k, QApplication::activeModalWidget());
    };
    int id = 0;
    try {
        TUebersicht form(a, host);
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
        form.exec();
        // The id is read before the block ends; the window and its subscription are gone before
        // the entry is opened.
        id = form.TeilnehmerId();
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Uebersicht.Load"), MessageOf(e));
        return;
    }
    if (id == 0 || !host)
        return;
    HostTeilnehmerFrame(*host);
    // The cast makes sure that the entry frame has really become the current one before it is
    // asked to load the runner.
    if (auto *frame = dynamic_cast<TFrameTeilnehmer *>(CurrentFrame))
        frame->FindAndLoad(0, id);
}
