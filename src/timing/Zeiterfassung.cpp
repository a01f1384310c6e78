/*
 * Shows the running ranking of one run and hosts the two sub-frames that capture times, one online
 * and one for manual entry. A stored run arrives as a signal on the shared Requests object, which
 * notes the runner to highlight and calls ReloadSoon. One queued LoadRanking then reads the rows,
 * updates model, group list and columns, and passes the leader's total to the online sub-frame.
 * Keys and clicks end in the same methods, and those that open, delete or close test their
 * button's enabled state first. A sub-frame is closed through a queued signal, because it cannot
 * be deleted inside its own call.
 */
#include "timing/Zeiterfassung.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/RangFolge.h"
#include "core/TimeUtils.h"
#include "core/LogFile.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "timing/AufDerStrecke.h"
#include "timing/HinweisZeile.h"
#include "timing/ZeitManuell.h"
#include "timing/ZeitOnline.h"
#include "timing/devices/ComProt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// The header names, the heading labels and the width table are indexed by these values, so their
// order must match. ColCount has to stay last, as it gives the number of columns.
enum Column { ColRang, ColStartnr, ColName, ColNat, ColZeit, ColTotal, ColDiff, ColCount };

// Runners with the same time share a rank, and only the first of them shows it: two equal leaders
// and a slower third give 1, blank, 3. Each row is compared only with the one above it, so equal
// totals must be adjacent in the list.
QString RangSpalte(const std::vector<TZeitRangZeile> &rows, size_t i)
{
    return i == 0 || !RangZeitGleich(rows[i].total, rows[i - 1].total) ? FormatZahl(int(i) + 1) : QString();
}

// Only these three modifiers are tested. The keypad modifier does not count, so Enter on the
// number pad still passes as a plain key.
bool plainCaptureKey(Qt::KeyboardModifiers m)
{
    return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Called from the constructor's initializer list, so missing settings throw before the reference
// m_settings is bound and before any widget exists.
const TSettings &SettingsOf(const TFrameContext &context)
{
    if (!context.settings)
        throw std::invalid_argument("time capture needs the settings");
    return *context.settings;
}

} // namespace

// --- the list's rows ----------------------------------------------------------------------------

void TZeitRangModel::SetRows(std::vector<TZeitRangZeile> rows, int dezimalen, TZeitGenauigkeit genauigkeit)
{
    const size_t n = m_rows.size();
    // A reset makes the view drop its selection, so it is kept for what the steps below cannot
    // express: another precision, an empty old list, fewer rows than before, or more than one new
    // row.
    if (dezimalen != m_dezimalen || genauigkeit.dezimalen != m_genauigkeit.dezimalen || n == 0 || rows.size() < n
        || rows.size() > n + 1) {
        beginResetModel();
        m_rows = std::move(rows);
        m_dezimalen = dezimalen;
        m_genauigkeit = genauigkeit;
        TakeRanks();
        endResetModel();
        return;
    }
    // The rows above the first difference stay as they are; below it ranks and differences may
    // all have moved.
    size_t first = 0;
    // The test above has made sure that rows is at least as long as m_rows, so the index is valid
    // in both.
    while (first < n && m_rows[first] == rows[first])
        ++first;
    if (rows.size() == n + 1) {
        // One more runner: in at his place; the rows below him move and keep their texts.
        beginInsertRows({}, int(first), int(first));
        // Rows and ranks grow together before endInsertRows, because the view may ask for cells
        // from then on. With A, B, C shown and A, X, B, C loaded, `first` is 1 and X goes in at
        // row 1.
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(first), rows[first]);
        m_raenge.insert(m_raenge.begin() + std::ptrdiff_t(first), RangSpalte(rows, first));
        endInsertRows();
    }
    // The row count already matches here, so taking over the whole list needs no structural
    // signal. This also covers a corrected time that only changed the order.
    m_rows = std::move(rows);
    TakeRanks();
    // When nothing differs, `first` equals the row count and no signal goes out. A new leader
    // differs in row 0, which refreshes the differences of all the rows below.
    if (first < m_rows.size())
        emit dataChanged(index(int(first), 0), index(int(m_rows.size()) - 1, ColCount - 1));
}

// Has to follow each change of m_rows. Ranks and the leader's total are worked out once here,
// since data() is asked for them cell by cell while painting.
void TZeitRangModel::TakeRanks()
{
    m_raenge.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_raenge[i] = RangSpalte(m_rows, i);
    m_fuehrung = m_rows.empty() ? 0 : m_rows.front().total;
}

// A valid parent would be a cell of the table, and cells have no children in a flat model.
int TZeitRangModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TZeitRangModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant TZeitRangModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        const bool right = c == ColStartnr || c == ColZeit || c == ColTotal || c == ColDiff || c == ColRang;
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    const size_t i = size_t(index.row());
    const TZeitRangZeile &z = m_rows[i];
    switch (index.column()) {
    case ColRang: return m_raenge[i];
    case ColStartnr: return QString::number(z.startnr);
    case ColName: return z.nachname + QStringLiteral(", ") + z.vorname;
    case ColNat: return z.nat;
    case ColZeit: return ZeitRangZeit(z.netto, m_dezimalen, m_genauigkeit);
    case ColTotal: return ZeitRangZeit(z.total, m_dezimalen, m_genauigkeit);
    // The gap is measured to the first row and not to the row above, so the leader gets 0.
    case ColDiff: return ZeitRangZeit(z.total - m_fuehrung, m_dezimalen, m_genauigkeit);
    default: return {};
    }
}

QVariant TZeitRangModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Indexed by the Column values; the range check on `section` keeps the access inside the
    // array.
    static constexpr Msg names[] = {Msg::SpalteRang, Msg::SpalteStartNr, Msg::SpalteName, Msg::SpalteNatVerein,
                                    Msg::SpalteZeit, Msg::SpalteTotal,   Msg::SpalteDiff};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColCount)
        return LoadStr(names[section]);
    return {};
}

// --- the frame ----------------------------------------------------------------------------------

TFrameZeiterfassung::TFrameZeiterfassung(const TFrameContext &context, TZeiterfassungParameter parameter)
    : TKeyTarget(context), Competition(context.bewerb), GroupingName(parameter.gruppierung), Run(parameter.durchgang),
      m_settings(SettingsOf(context)), m_p(std::move(parameter))
{
    setObjectName(QStringLiteral("FrameZeiterfassung"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The window's height goes to the lists; below the default size the area scrolls rather than
    // cut the buttons.
    GrowWithHost(QSize(980, 620));

    // The board: yellow, lime and red on black.
    auto *board = new QFrame(this);
    board->setObjectName(QStringLiteral("Shape1"));
    board->setStyleSheet(QStringLiteral("#Shape1 { background: black; } QLabel { color: lime; background: black; }"));
    lblTitel = new QLabel(board);
    lblTitel->setObjectName(QStringLiteral("lblTitel"));
    auto *label1 = new QLabel(tr("aktuell angezeigt (F12):"), board);
    cbbGruppierung = new QComboBox(board);
    cbbGruppierung->setObjectName(QStringLiteral("cbbGruppierung"));
    cbbGruppierung->setStyleSheet(QStringLiteral("QComboBox { color: red; background: black; font-weight: bold; }"));
    cbbGruppierung->setMinimumWidth(220);

    auto *headings = new QWidget(board);
    headings->setObjectName(QStringLiteral("headings"));
    headings->setMinimumHeight(22);
    // These labels stand in for the table's own header, which is hidden below. LayoutColumns
    // reaches them by column number, so they have to be created in the order of Column.
    for (const Msg h : {Msg::SpalteRang, Msg::SpalteStnr, Msg::SpalteTeilnehmer, Msg::SpalteNatVerein,
                        Msg::SpalteLaufzeit, Msg::SpalteTotal, Msg::SpalteDiff}) {
        auto *l = new QLabel(LoadStr(h), headings);
        m_headings << l;
    }

    model = new TZeitRangModel(this);
    lvStart = new QTableView(board);
    lvStart->setObjectName(QStringLiteral("lvStart"));
    lvStart->setModel(model);
    lvStart->horizontalHeader()->hide();
    lvStart->verticalHeader()->hide();
    lvStart->setShowGrid(false);
    lvStart->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStart->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStart->setStyleSheet(QStringLiteral("QTableView { background: black; color: yellow; font-size: 16px; }"));
    lvStart->verticalHeader()->setDefaultSectionSize(RankingRowHeight);
    // The ranking is what the office watches: the sub-frames below share what it leaves.
    lvStart->setMinimumHeight(RankingMinRows * RankingRowHeight + 2 * lvStart->frameWidth());
    // The columns share the list's width, known only once the frame is laid out.
    lvStart->viewport()->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(lblTitel, 1);
    top->addWidget(label1);
    top->addWidget(cbbGruppierung);
    auto *boardLayout = new QVBoxLayout(board);
    boardLayout->setContentsMargins(4, 4, 4, 4);
    boardLayout->addLayout(top);
    boardLayout->addWidget(headings);
    boardLayout->addWidget(lvStart, 1);

    // The online and the manual sub-frame side by side: one above the other they would leave the
    // ranking a few rows.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    Panel1->setMinimumHeight(160);

    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnManuell = button(tr("Manuell (F3)"), "btnManuell");
    btnLoeschen = button(tr("Löschen (F4)"), "btnLoeschen");
    btnAusscheiden = button(tr("Aussch. (Strg+F7)"), "btnAusscheiden");
    btnOnline = button(tr("Online (F9)"), "btnOnline");
    btnSave = button(tr("Schließen (Esc)"), "btnSave");
    btnLoeschen->setEnabled(false);
    btnAusscheiden->setEnabled(false);
    // Without a factory there is nothing to open, so the button stays off for the life of the
    // frame.
    btnOnline->setEnabled(bool(m_p.onlineFactory));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnOnline, btnManuell, btnLoeschen, btnAusscheiden})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnSave);

    // The notices in the layout: a box would stand over the lists.
    Hinweise = new THinweisZeile(this);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(board, 1);
    main->addWidget(Panel1);
    main->addWidget(Hinweise);
    main->addLayout(buttons);

    connect(btnOnline, &QPushButton::clicked, this, &TFrameZeiterfassung::Online);
    connect(btnManuell, &QPushButton::clicked, this, &TFrameZeiterfassung::Manuell);
    connect(btnLoeschen, &QPushButton::clicked, this, &TFrameZeiterfassung::Loeschen);
    connect(btnAusscheiden, &QPushButton::clicked, this, &TFrameZeiterfassung::Ausscheiden);
    connect(btnSave, &QPushButton::clicked, this, &TFrameZeiterfassung::Schliessen);
    // `activated` reports choices of the user. The new value is set before the reload, so the
    // query already filters by it.
    connect(cbbGruppierung, &QComboBox::activated, this, [this](int) {
        if (m_fillingCombo)
            return;
        GroupingValue = cbbGruppierung->currentText();
        ReloadSoon();
    });
    connect(&Requests, &TZeitCaptureRequests::runStored, this,
            [this](int startnr, bool scoreboard, const QString &gruppenwert) {
                // Both values are only noted here; Highlight uses them after the reload, when the
                // runner can be found in Ranking. If several runs are stored before that reload,
                // the last one is highlighted. An empty group value leaves the selected group as
                // it is.
                HighlightStartnr = startnr;
                NoScoreboardFinish = !scoreboard;
                if (!gruppenwert.isEmpty())
                    GroupingValue = gruppenwert;
                ReloadSoon();
            });
    connect(&Requests, &TZeitCaptureRequests::runsChanged, this, &TFrameZeiterfassung::ReloadSoon);
    connect(&Requests, &TZeitCaptureRequests::onlineSelectionChanged, this, &TFrameZeiterfassung::ShowLoeschen);
    // Runs another PC stored or typed, riders it entered.
    if (Context().dm)
        connect(&Context().dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere, this,
                &TFrameZeiterfassung::ReloadSoon);
    // Queued: the sub-frame that asks is still in the call that asked.
    connect(&Requests, &TZeitCaptureRequests::manualCloseRequested, this, &TFrameZeiterfassung::CloseManual,
            Qt::QueuedConnection);
    connect(&Requests, &TZeitCaptureRequests::onlineCloseRequested, this, &TFrameZeiterfassung::CloseOnline,
            Qt::QueuedConnection);
    m_ausscheidung = m_p.ausscheidung;
    if (m_ausscheidung)
        connect(m_ausscheidung, &QAction::changed, this, &TFrameZeiterfassung::ShowAusscheiden);
    // Called once directly, because the signal reports only later changes of the action.
    ShowAusscheiden();

    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &TFrameZeiterfassung::HighlightEnd);
    // Starts with the marking off, so the row selected in the list does not stand out before a
    // runner is highlighted.
    ShowSelection(false);

    if (TFrameHost *host = Host()) {
        host->FrameModeChanged(ModeZeiterfassung);
        host->FrameTitleChanged(Competition);
    }
    {
        WaitCursor wait;
        try {
            // Caught here so that the frame still opens after a failed read. The list then stays
            // empty until a later reload succeeds.
            LoadRanking();
        } catch (const std::exception &e) {
            ReportDbError(QStringLiteral("Timing.LoadRanking"), MessageOf(e));
        }
    }
}

TFrameZeiterfassung::~TFrameZeiterfassung()
{
    // The filter and the timer go first, since eventFilter and HighlightEnd work on the table that
    // is about to be taken down.
    lvStart->viewport()->removeEventFilter(this);
    Timer2->stop();
    WaitCursor wait;
    // The manual sub-frame holds a callback that returns the online one, so it is deleted first.
    // Deleting a null pointer does nothing.
    delete ManualFrame;
    ManualFrame = nullptr;
    OnlineFrame.reset(); // stops its driver
    model->SetRows({}, Dezimalen(), ZeitGenauigkeit(m_settings));
    Ranking.clear();
}

int TFrameZeiterfassung::Dezimalen() const { return ZeitDezimalen(Context().discipline, m_settings.TimeDecimals); }

// The sub-frame receives the address of Requests, so it must not outlive this frame; the
// destructor deletes both sub-frames itself.
TZeitCaptureKontext TFrameZeiterfassung::Kontext()
{
    TZeitCaptureKontext k;
    k.bewerb = Competition;
    k.disziplin = Context().discipline;
    k.durchgang = Run;
    k.gruppierung = GroupingName;
    k.requests = &Requests;
    return k;
}

void TFrameZeiterfassung::LoadRanking()
{
    if (!Competition || !Context().dm)
        return;
    const QSqlDatabase db = Context().dm->cxnBewerb();
    const TZeitRanglisteAbfrage a =
        TZeitRanglisteAbfrage::Of(*Competition, Context().discipline, Run, GroupingName, GroupingValue);
    // Both read before anything is shown: a failed reload leaves the rows shown before.
    std::vector<TZeitRangZeile> rows = LoadZeitRangliste(db, a, Ranking);
    const QStringList groups = LoadZeitGruppenwerte(db, a);

    ++ReloadCount;
    // Ranking and the model hold the same rows in the same order. Highlight looks up a position in
    // Ranking and uses it as a row of the model, so the two must be replaced together.
    Ranking = std::move(rows);
    LeaderTotal = Ranking.empty() ? 0 : Ranking.front().total;
    model->SetRows(Ranking, Dezimalen(), ZeitGenauigkeit(m_settings));
    FillGrouping(groups);
    lblTitel->setText(LoadStrFmt(Msg::Reihungsanzeige, {Run}) + GruppierungText(GroupingName));
    LayoutColumns();
    if (OnlineFrame)
        OnlineFrame->SetLeaderTotal(LeaderTotal);
    // Comes after SetRows, because it selects rows in the model. It also uses up the noted runner,
    // so a reload for another reason marks nobody; a load that failed earlier leaves the note for
    // the next one.
    Highlight();
    SendGazTop10();
}

void TFrameZeiterfassung::ReloadSoon()
{
    if (m_reloadPending)
        return;
    // Set until the queued call runs, so further requests in between add nothing. The call is
    // bound to this object and is dropped if the frame is destroyed first.
    m_reloadPending = true;
    // Queued: the store that asked has committed and returned by then, and a burst of stores
    // (a tick's runners, a restart) costs one query.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the load: a request that arrives while it runs queues another one,
            // and a load that throws does not block later ones.
            m_reloadPending = false;
            try {
                LoadRanking();
            } catch (const std::exception &e) {
                // The rows shown stay; the next stored run asks again.
                ReportDbError(QStringLiteral("Timing.ReloadRanking"), MessageOf(e), DbErrorStyle::LogOnly);
            }
        },
        Qt::QueuedConnection);
}

void TFrameZeiterfassung::FillGrouping(const QStringList &values)
{
    QStringList items = values;
    items << GruppenwertAlle;
    std::sort(items.begin(), items.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // Only exact repeats are removed. Two names that differ just in case both stay, next to each
    // other because of the sort above.
    items.removeDuplicates();
    // Marks the rebuilding of the list, so the handler of the box does not take it for a choice of
    // the user.
    m_fillingCombo = true;
    cbbGruppierung->clear();
    cbbGruppierung->addItems(items);
    // If the selected group has no entry in the new list, indexOf gives -1 and the box shows no
    // selection, while GroupingValue keeps its value for the next query.
    cbbGruppierung->setCurrentIndex(int(items.indexOf(GroupingValue)));
    m_fillingCombo = false;
}

void TFrameZeiterfassung::LayoutColumns()
{
    const QFontMetrics fm(lvStart->font());
    const int nummer = fm.horizontalAdvance(QStringLiteral("55555")) + 15;
    // The sample text is cut to fit the decimals: two give 2 + 8 = 10 characters, "5:55:55.55",
    // and none give 8. More than two do not widen the column further.
    const int zeit =
        fm.horizontalAdvance(QStringLiteral("5:55:55.5555").left(std::min(m_settings.TimeDecimals, 2) + 8)) + 15;
    // What two number columns and three time columns leave over, less a reserve of 20 pixels. The
    // lower bound keeps a narrow list from giving negative widths.
    const int frei = std::max(0, lvStart->viewport()->width() - 2 * nummer - 3 * zeit - 20);
    const bool fis = Competition && IsFISArt(Competition->typ);
    const int nat = fis ? fm.horizontalAdvance(QStringLiteral("WWW")) + 10 : frei / 2;
    // With 400 pixels free and no FIS competition, the club column takes 200 and the name gets 400
    // - 200 - 20 = 180. The name does not shrink below 40, even if the columns then exceed the
    // list.
    const int name = std::max(40, frei - nat - 20);
    const int widths[ColCount] = {nummer, nummer, name, nat, zeit, zeit, zeit};
    int x = 0;
    const bool msv =
        Competition && Competition->mannschaftswertung && !Competition->verein_aktiv && !IsFISArt(Competition->typ);
    // FIS competitions head the column with the nation. Others show the team when teams are scored
    // and verein_aktiv is off, and the club in the remaining cases.
    m_headings[ColNat]->setText(LoadStr(fis ? Msg::SpalteNAT : msv ? Msg::Mannschaft : Msg::SpalteVerein));
    for (int c = 0; c < ColCount; ++c) {
        lvStart->setColumnWidth(c, widths[c]);
        QLabel *l = m_headings[c];
        // The label takes the size of its current text here, because the position of a
        // right-aligned heading is worked out from its width.
        l->adjustSize();
        // Names begin 7 pixels inside their column, numbers end 7 pixels before its right edge.
        const bool left = c == ColName || c == ColNat;
        // For a number column that starts at x = 100 and is 60 wide, a label of 30 pixels moves to
        // 100 + 60 - 7 - 30 = 123 and so ends at 153.
        l->move(left ? x + 7 : x + widths[c] - 7 - l->width(), 2);
        x += widths[c];
    }
}

bool TFrameZeiterfassung::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is watched and not the table, because its width also changes when a scroll bar
    // appears.
    if (watched == lvStart->viewport() && event->type() == QEvent::Resize)
        LayoutColumns();
    return TKeyTarget::eventFilter(watched, event);
}

// With `on` false the inactive highlight is black like the board, so the selected row does not
// stand out. The active colours stay blue either way, which keeps the selection visible while the
// user works in the list.
void TFrameZeiterfassung::ShowSelection(bool on)
{
    QPalette p = lvStart->palette();
    const QColor sel(0, 0, 160);
    p.setColor(QPalette::Inactive, QPalette::Highlight, on ? sel : QColor(Qt::black));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(Qt::yellow));
    p.setColor(QPalette::Active, QPalette::Highlight, sel);
    lvStart->setPalette(p);
}

void TFrameZeiterfassung::Highlight()
{
    if (HighlightStartnr != 0) {
        const int n = HighlightStartnr;
        // 0 stands for nobody. The number is cleared before the search, so a runner who is not in
        // the ranking shown is not looked for again at the next reload.
        HighlightStartnr = 0;
        auto it = std::find_if(Ranking.begin(), Ranking.end(), [n](const TZeitRangZeile &z) { return z.startnr == n; });
        if (it != Ranking.end()) {
            const int p = int(it - Ranking.begin());
            const int d = Dezimalen();
            const QString laufzeit = FormatZeit(it->netto, ZeitGenauigkeit(m_settings), d + 8, d + 5, d);
            const QString total = FormatZeit(it->total, ZeitGenauigkeit(m_settings), d + 8, d + 5, d);
            ShowSelection(true);
            const int last = int(Ranking.size()) - 1;
            // Scrolling first to the fifth row below brings the runners behind him into view as
            // well: for row 10 of 30, row 15 is shown first and then row 10. Near the end, the
            // last row limits the step.
            lvStart->scrollTo(model->index(std::min(p + 5, last), 0));
            lvStart->selectionModel()->setCurrentIndex(model->index(p, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            lvStart->scrollTo(model->index(p, 0));
            // Skipped when no callback was given or when the stored run asked to be kept off the
            // scoreboard; the marking in the list happens in both cases.
            if (m_p.zielanzFinish && !NoScoreboardFinish) {
                const QString speed = m_settings.ZielanzSpeedDisplay
                    ? ZielanzSpeedText(m_settings.ZielanzDistance, it->netto)
                    : QString();
                // A rank number that is not positive goes out as an empty text.
                const int rang = ZeitRangNummer(Ranking, size_t(p));
                m_p.zielanzFinish(
                    {QString::number(it->startnr), rang > 0 ? FormatZahl(rang) : QString(), laufzeit, speed, total});
            }
            // The setting is in seconds and the timer in milliseconds: 5 becomes 5000, and a
            // negative setting counts as 0. A runner stored while the timer runs starts it anew,
            // so he gets the full time.
            Timer2->start(std::max(0, m_settings.DisplayHighlighting) * 1000);
        }
    }
    // Cleared even when nobody was highlighted, so the request to skip the scoreboard holds for
    // one reload only.
    NoScoreboardFinish = false;
}

void TFrameZeiterfassung::HighlightEnd()
{
    Timer2->stop();
    ShowSelection(false);
    // While the list has the focus, the row selected there is left alone; otherwise the selection
    // returns to the leader.
    if (!lvStart->hasFocus() && model->rowCount() > 0)
        lvStart->selectionModel()->setCurrentIndex(model->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFrameZeiterfassung::SendGazTop10()
{
    // The board is reached through the driver of the online sub-frame, so without that sub-frame
    // there is nothing to send to.
    if (!m_settings.TimeGaz || !OnlineFrame)
        return;
    try {
        if (TComProt *driver = OnlineFrame->Driver()) {
            // The board shows the top ten only.
            const std::vector<TZeitRangZeile> top(
                Ranking.begin(), Ranking.begin() + std::ptrdiff_t(std::min<size_t>(Ranking.size(), 10)));
            const QByteArray block = GazBlock(ZeitRangTexte(top, Dezimalen(), ZeitGenauigkeit(m_settings)));
            for (int i = 0; i < 3; ++i)
                driver->Send(block);
        }
    } catch (const std::exception &) {
        // The board is a display only: capture goes on without it.
    }
}

void TFrameZeiterfassung::CloseManual()
{
    delete ManualFrame;
    // Cleared before ShowLoeschen, which tests this pointer to decide whose selection counts.
    ManualFrame = nullptr;
    btnManuell->setEnabled(true);
    btnOnline->setEnabled(!OnlineFrame && m_p.onlineFactory);
    // Leaving the frame stays blocked for as long as the online sub-frame is open.
    btnSave->setEnabled(!OnlineFrame);
    ShowLoeschen();
    if (OnlineFrame)
        OnlineFrame->Widget()->setFocus();
    else
        btnSave->setFocus();
}

void TFrameZeiterfassung::CloseOnline()
{
    OnlineFrame.reset();
    btnOnline->setEnabled(bool(m_p.onlineFactory));
    btnSave->setEnabled(true);
    btnSave->setFocus();
    ShowLoeschen();
}

// "Löschen (F4)" deletes the manual entry's run, or takes the selected runner off the course.
void TFrameZeiterfassung::ShowLoeschen()
{
    // An open manual sub-frame decides alone, even when a runner is selected online. Loeschen
    // chooses its target in the same order, so button and action agree.
    btnLoeschen->setEnabled(ManualFrame ? ManualFrame->HasSelection()
                                        : OnlineFrame && OnlineFrame->HasSelectedRunner());
}

void TFrameZeiterfassung::ShowAusscheiden()
{
    btnAusscheiden->setEnabled(m_ausscheidung && m_ausscheidung->isEnabled());
}

void TFrameZeiterfassung::Online()
{
    // F9 gets here without a click, so the state of the button has to be tested as well.
    if (!btnOnline->isEnabled() || !m_p.onlineFactory || OnlineFrame)
        return;
    try {
        // Whether the factory throws or returns nothing, the buttons keep their state and the user
        // can try again.
        OnlineFrame = m_p.onlineFactory(Panel1, Kontext());
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
        return;
    }
    if (!OnlineFrame)
        return;
    if (QWidget *w = OnlineFrame->Widget()) {
        // Left of a manual sub-frame already open, with the wider share: its list has eight columns.
        static_cast<QBoxLayout *>(Panel1->layout())->insertWidget(0, w, 3);
        w->show();
    }
    btnOnline->setEnabled(false);
    btnSave->setEnabled(false);
    ShowLoeschen();
    // Passed on at once, because the next LoadRanking may come only with the next stored run.
    OnlineFrame->SetLeaderTotal(LeaderTotal);
    if (QWidget *w = OnlineFrame->Widget())
        w->setFocus();
    // Sent now, because earlier there was no driver to take the list.
    SendGazTop10();
}

void TFrameZeiterfassung::Manuell()
{
    if (!btnManuell->isEnabled() || ManualFrame || !Competition || !Context().dm)
        return;
    TManuellKontext k;
    k.db = Context().dm->cxnBewerb();
    k.typ = Competition->typ;
    k.disziplin = Context().discipline;
    k.durchgang = Run;
    k.gruppierung = GroupingName;
    k.zwischenzeiten = Competition->zwischenzeiterfassung;
    k.timeDecimals = m_settings.TimeDecimals;
    k.timeMaxTime = m_settings.TimeMaxTime;
    // The callback reads OnlineFrame each time it is called. A stored pointer would go stale if
    // the online sub-frame were closed while this one is open.
    ManualFrame = new TFrameZeitManuell(Panel1, k, &Requests, [this] { return OnlineFrame.get(); });
    connect(ManualFrame, &TFrameZeitManuell::selectionChanged, this, &TFrameZeiterfassung::ShowLoeschen);
    // Stretch 2 against 3 for the online sub-frame: side by side, they share the spare width as
    // two fifths and three fifths.
    static_cast<QBoxLayout *>(Panel1->layout())->addWidget(ManualFrame, 2);
    ManualFrame->show();
    btnManuell->setEnabled(false);
    btnOnline->setEnabled(false);
    btnSave->setEnabled(false);
    // Off until the sub-frame reports a selection, which calls ShowLoeschen.
    btnLoeschen->setEnabled(false);
    ManualFrame->ClearEntry();
    ManualFrame->edtStartnr->setFocus();
}

void TFrameZeiterfassung::Loeschen()
{
    if (!btnLoeschen->isEnabled())
        return;
    // The manual entry comes first when both sub-frames are open, as in ShowLoeschen.
    if (ManualFrame)
        ManualFrame->DeleteTime();
    else if (OnlineFrame)
        OnlineFrame->RemoveRunner(0);
}

void TFrameZeiterfassung::Ausscheiden()
{
    if (m_ausscheidung && m_ausscheidung->isEnabled() && m_p.runAusscheidung)
        m_p.runAusscheidung();
    // Gives the focus back to where times are entered, the manual entry before the online
    // sub-frame.
    if (ManualFrame)
        ManualFrame->edtStartnr->setFocus();
    else if (OnlineFrame && OnlineFrame->Widget())
        OnlineFrame->Widget()->setFocus();
}

void TFrameZeiterfassung::Schliessen()
{
    // Esc calls this directly, so a disabled button must stop it here too.
    if (!btnSave->isEnabled())
        return;
    btnSave->setFocus();
    QString text;
    int n = 0;
    if (Context().dm)
        try {
            // Counted from the database for this discipline and run, so the warning does not
            // depend on an open online sub-frame.
            n = int(ReadAufDerStrecke(Context().dm->cxnBewerb(), Context().discipline, Run).size());
        } catch (const std::exception &) {
            // Only the warning is lost.
        }
    // n is still 0 without a database or after a failed read; the question is then asked without
    // the warning in front.
    if (n > 0)
        text = LoadStrFmt(Msg::ZeiterfassungLaeuferAufStrecke, {n});
    if (!UserDialogs::askYesNo(text + LoadStr(Msg::ZeiterfassungWirklichVerlassen)))
        return;
    // The frame does not close itself; it only asks its host to do so.
    if (TFrameHost *host = Host())
        host->FrameCloseRequested();
}

bool TFrameZeiterfassung::OnCourse(int startnr) const { return OnlineFrame && OnlineFrame->OnCourse(startnr); }

std::optional<TLaufZeiten> TFrameZeiterfassung::TakeOffCourse(int startnr)
{
    // Without the online sub-frame nobody can be taken off, and the result is empty. OnCourse
    // answers false in the same case.
    return OnlineFrame ? OnlineFrame->TakeOffCourse(startnr) : std::nullopt;
}

void TFrameZeiterfassung::FrameKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Combinations with Shift, Ctrl or Alt leave `key` untouched, so they remain for others to
    // handle.
    if (!plainCaptureKey(shift))
        return;
    switch (key) {
    case Qt::Key_Escape:
        // Each press of Esc ends the innermost activity: first the manual entry, then the online
        // capture, and only with neither open the frame itself.
        if (ManualFrame)
            ManualFrame->Close();
        else if (OnlineFrame)
            OnlineFrame->Stop();
        else
            Schliessen();
        break;
    case Qt::Key_F2:
        if (!ManualFrame)
            return;
        ManualFrame->Speichern();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter counts as handled only if the manual entry made use of it for the focused field;
        // otherwise it goes on to its usual target.
        if (!ManualFrame || !ManualFrame->Enter(QApplication::focusWidget()))
            return;
        break;
    case Qt::Key_F3: Manuell(); break;
    case Qt::Key_F4: Loeschen(); break;
    case Qt::Key_F9:
        // F9 has two uses: it opens the online capture, or gives it the focus back when it is
        // already open. An open manual entry keeps the focus.
        if (!OnlineFrame)
            Online();
        else if (!ManualFrame && OnlineFrame->Widget())
            OnlineFrame->Widget()->setFocus();
        break;
    case Qt::Key_F11:
        lvStart->setFocus();
        // Selects the leader only if nothing is selected, so the arrow keys have a starting row
        // and an existing choice is not lost.
        if (model->rowCount() > 0 && !lvStart->selectionModel()->hasSelection())
            lvStart->selectionModel()->setCurrentIndex(model->index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    case Qt::Key_F12: cbbGruppierung->setFocus(); break;
    case Qt::Key_F10:
        if (!Hinweise->Dismiss())
            return;
        break;
    default: return;
    }
    // 0 tells the caller that the key was used. The branches that return early leave it as it was,
    // so a key with nothing to do here is passed on.
    key = 0;
}
