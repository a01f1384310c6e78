/*
 * Lets the user type the times of one runner's run and stores them. A start number loads an entry
 * from the database, with the times of a runner on course taking precedence; each time field then
 * commits its text into that entry, and saving checks the entry before it is written. The entry
 * m_e is the shared state, and the fields are refilled from it after each change. A text that
 * cannot be read puts its field into a refused state, which saving, deleting and closing look at
 * before they do anything else. Reloading the ranking and closing are only requested, through the
 * signals of m_requests.
 */
#include "timing/ZeitManuell.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "core/ui/KeyTargetUnit.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "timing/ZeitParameter.h"
#include "timing/ZeiterfassungRangliste.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

int dezimalen(const TManuellKontext &k) { return ZeitDezimalen(k.disziplin, k.timeDecimals); }

// Gives the sentence for the reason a text was refused. Any value without a text of its own ends
// in the general message about characters.
QString ZeitEingabeFehlerText(TZeitEingabeFehler why)
{
    switch (why) {
    case TZeitEingabeFehler::Sekunden: return LoadStr(Msg::ZeitEingabeSekunden);
    case TZeitEingabeFehler::Minuten: return LoadStr(Msg::ZeitEingabeMinuten);
    case TZeitEingabeFehler::Stunden: return LoadStr(Msg::ZeitEingabeStunden);
    case TZeitEingabeFehler::Zeichen:
    case TZeitEingabeFehler::Keiner: break;
    }
    return LoadStr(Msg::ZeitEingabeZeichen);
}

QString ZeitEingabeHinweis(TZeitEingabe art)
{
    switch (art) {
    case TZeitEingabe::Laufzeit: return LoadStr(Msg::ZeitEingabeHinweisLaufzeit);
    case TZeitEingabe::TageszeitSeitStart: return LoadStr(Msg::ZeitEingabeHinweisSeitStart);
    case TZeitEingabe::Tageszeit: break;
    }
    return LoadStr(Msg::ZeitEingabeHinweisTageszeit);
}

} // namespace

// Checks the order start, split 1, split 2, finish, where a split of 0 was not taken and is
// skipped. Equal neighbours are allowed. Start 10:00, no split 1, split 2 10:01 and finish 10:02
// pass; with split 2 at 10:03 they fail.
bool ZeitenPlausibel(const TLaufZeiten &z)
{
    // Written as !(ziel > 0) so that a NaN is refused as well. A finish after midnight with a
    // start before it also fails here, although ZeitNetto would give it a run time.
    if (!(z.ziel > 0) || z.ziel < z.start || z.ziel < z.zwischen2)
        return false;
    if (z.zwischen1 != 0 && (z.zwischen1 < z.start || z.zwischen1 > z.ziel))
        return false;
    if (z.zwischen2 != 0 && (z.zwischen2 < z.zwischen1 || z.zwischen2 < z.start))
        return false;
    return true;
}

// Returns the run time only when it is over the limit, ready for the question to the user. A limit
// of 0 means there is none, a run of exactly the limit is still within it, and times without a run
// time are not judged.
std::optional<double> UeberMaximalzeit(const TLaufZeiten &z, const TManuellKontext &k)
{
    if (!(k.timeMaxTime > 0))
        return std::nullopt;
    const std::optional<double> netto = ZeitNetto(z.start, z.ziel, k.timeDecimals);
    if (!netto || *netto <= k.timeMaxTime)
        return std::nullopt;
    return netto;
}

// Turns a time typed as the run since the start into a time of day. With a start at 10:00:00,
// 1:23.45 becomes 10:01:23.45, while 10:01:23 is not below the start and stays.
double SeitStartAlsTageszeit(double v, double start)
{
    constexpr double eineStunde = 1.0 / 24;
    // An hour or more is not taken for a run: 1:30:00 after a start at 10:00 stays as typed and is
    // later refused as a finish before the start. Without a start v is never below it, so it stays
    // too. A sum past midnight is not formed, and a negative value becomes 0.
    if (v <= 0 || v >= start || v >= eineStunde || v + start >= 1.0)
        return std::max(v, 0.0);
    return v + start;
}

bool ZielVorDemStart(const TLaufZeiten &z) { return z.ziel > 0 && z.ziel < z.start; }

// Finds the participant by start number and brings his times of this run, his total before it and
// his elimination state in one query. None means that nobody has the number; a participant who has
// not run yet is still found, with times of 0.
std::optional<TManuellEintrag> LoadManuellEintrag(const TManuellKontext &k, int startnr)
{
    const TZeitGruppenSql g = ZeitGruppenSql(k.gruppierung, true, false);
    const int c = k.disziplin;
    const int r = k.durchgang;
    // Discipline and run stand in the join's ON part: in the WHERE they would drop participants
    // without a row for this run. MAX(ergcode) covers this run and the earlier ones, so an
    // elimination outweighs the lower code of a valid run.
    const QString sql =
        QStringLiteral("SELECT t.id, t.nachname, t.vorname, z.start, z.zwischen1, z.zwischen2, z.ziel, ") + g.grp
        + QStringLiteral(" AS grp, "
                         "(SELECT SUM(netto) FROM tblZeit WHERE teilnehmer = t.id AND disziplin = ? AND durchgang < ? "
                         "AND ergcode = ?) AS total, "
                         "(SELECT MAX(ergcode) FROM tblZeit WHERE teilnehmer = t.id AND disziplin = ? "
                         "AND durchgang <= ?) AS ergcode "
                         "FROM tblTeilnehmer AS t")
        + g.joins
        + QStringLiteral(" LEFT OUTER JOIN tblZeit AS z ON z.teilnehmer = t.id AND z.disziplin = ? AND z.durchgang = ?"
                         " WHERE t.")
        + StartnrColumns[DisziplinSlot(c)] + QStringLiteral(" = ? ORDER BY z.durchgang");
    QVariantList binds = g.grpBinds;
    // The order is that of the question marks: the grouping's values first, then three for the
    // total, two for the code, two for the join and the start number last. A change to the SQL
    // above has to be followed here.
    binds << c << r << int(ErgGueltig) << c << r << c << r << startnr;
    QSqlQuery q = DbExec(k.db, sql, binds);
    if (!DbNext(q))
        return std::nullopt;
    TManuellEintrag e;
    e.teilnehmer = VarToIntNull(q.value(0));
    e.startnr = startnr;
    e.name = VarToStrNull(q.value(1)) + QStringLiteral(", ") + VarToStrNull(q.value(2));
    e.zeiten.start = VarToFloatNull(q.value(3));
    e.zeiten.zwischen1 = VarToFloatNull(q.value(4));
    e.zeiten.zwischen2 = VarToFloatNull(q.value(5));
    e.zeiten.ziel = VarToFloatNull(q.value(6));
    e.gruppe = VarToStrNull(q.value(7));
    e.prevTotal = VarToFloatNull(q.value(8));
    e.ergcode = VarToIntNull(q.value(9));
    return e;
}

QString ManuellTotalText(const TManuellEintrag &e, const TManuellKontext &k)
{
    // The total before this run plus finish minus start: 80 s from earlier runs and a run from
    // 10:00:00 to 10:01:20 show 160 s. In run-time mode the start is 0 and the finish is added as
    // it is.
    const double sum = e.prevTotal + e.zeiten.ziel - e.zeiten.start;
    const int d = dezimalen(k);
    return sum == 0 ? QString() : FormatZeit(sum, TZeitGenauigkeit{k.timeDecimals}, 0, d + 9, d);
}

// --- the time edit ------------------------------------------------------------------------------

TZeitEdit::TZeitEdit(int timeDecimals, QWidget *parent) : QLineEdit(parent), m_timeDecimals(timeDecimals)
{
    SetEingabe(m_art);
}

void TZeitEdit::SetEingabe(TZeitEingabe art)
{
    m_art = art;
    setToolTip(ZeitEingabeHinweis(art));
}

// Takes t as the field's value and shows it, in typing form while the field has the focus and
// formatted otherwise. Without `force`, text not yet committed stays on show.
void TZeitEdit::ShowValue(double t, bool force)
{
    // Set even when the typed text stays: this is the value the field falls back to if that text
    // is refused.
    m_value = t;
    if (!force && isModified())
        return; // typed text waits for its own commit
    const int td = m_timeDecimals;
    // An empty field shows the form a time is typed in rather than a bare "0,0000".
    const QString form = QStringLiteral("hhmmss,") + QString(std::max(td, 1), QLatin1Char('0'));
    setPlaceholderText(m_editing ? form : QString());
    setText(t == 0 ? QString()
                   : (m_editing ? TimeToHHMMSS(t, TZeitGenauigkeit{td})
                                : FormatZeit(t, TZeitGenauigkeit{td}, 0, td + 9, td)));
    setModified(false);
}

// Reads the typed text, keeps the value and passes it to the owner through onValue. True means the
// field can be left, also when nothing was typed; false means the text was refused now or an
// earlier refusal is still open.
bool TZeitEdit::Commit()
{
    if (m_refused) {
        QApplication::beep();
        return false;
    }
    // Passed through untouched, the field keeps what it holds: none, or the loaded time.
    if (!isModified())
        return true;
    const QString t = text().trimmed();
    TZeitEingabeFehler why = TimeInputFehler(t, m_art);
    double v = 0;
    // The check names the reason for the user; should the parser still throw on a text that
    // passed, it counts as a wrong character.
    if (why == TZeitEingabeFehler::Keiner) {
        try {
            v = ParseTimeInput(t, TZeitGenauigkeit{m_timeDecimals}, m_art);
        } catch (const std::exception &) {
            why = TZeitEingabeFehler::Zeichen;
        }
    }
    if (why != TZeitEingabeFehler::Keiner) {
        Refuse(t, why);
        return false;
    }
    // Cleared before onValue: the owner answers with ShowValues, which passes over a modified
    // field, and the field would go on showing the typed text instead of the value the owner made
    // of it.
    setModified(false);
    m_value = v;
    if (onValue) // the owner shows the value it keeps (a split may become a time of day)
        onValue(t.isEmpty() ? std::nullopt : std::optional<double>(v));
    return true;
}

// Puts the last good value back, colours the field and locks it until Acknowledge. The rejected
// text is no longer in the field by then, so it travels with the signal.
void TZeitEdit::Refuse(const QString &text, TZeitEingabeFehler why)
{
    ShowValue(m_value, true);
    selectAll();
    m_refused = true;
    // Kept before colouring, because Acknowledge restores exactly this palette.
    m_palette = palette();
    QPalette p = m_palette;
    p.setColor(QPalette::Base, RefusedFieldColour());
    setPalette(p);
    QApplication::beep();
    emit refused(text, why);
}

// Ends a refusal and tells whether there was one. The restored value is selected, so the next
// digits replace it.
bool TZeitEdit::Acknowledge()
{
    if (!m_refused)
        return false;
    m_refused = false;
    setPalette(m_palette);
    selectAll();
    emit acknowledged();
    return true;
}

bool TZeitEdit::event(QEvent *event)
{
    // Tab is taken before keyPressEvent sees it: it would carry the refusal away unseen.
    if (m_refused && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            QApplication::beep();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TZeitEdit::focusInEvent(QFocusEvent *event)
{
    m_editing = true;
    ShowValue(m_value, true);
    QLineEdit::focusInEvent(event);
    // Delayed until the event loop is back: a mouse click that brings the focus still places the
    // cursor after this handler and would undo the selection.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TZeitEdit::focusOutEvent(QFocusEvent *event)
{
    const bool ok = Commit();
    // Only after Commit, so that the field then shows the value in its formatted form, whether it
    // was just accepted or put back.
    m_editing = false;
    ShowValue(m_value, true);
    QLineEdit::focusOutEvent(event);
    // The focus is still on its way to another widget here, so it is fetched back once that move
    // is done.
    if (!ok)
        QMetaObject::invokeMethod(
            this, [this] { setFocus(); }, Qt::QueuedConnection);
}

void TZeitEdit::keyPressEvent(QKeyEvent *event)
{
    // While a refusal is open only Escape does anything; no other key may change the field before
    // the user has taken note.
    if (m_refused) {
        if (event->key() == Qt::Key_Escape)
            Acknowledge();
        else
            QApplication::beep();
        return;
    }
    const QString t = event->text();
    // Comma and point both enter the program's decimal separator, so the point of a number pad
    // works too.
    if (t == QStringLiteral(",") || t == QStringLiteral(".")) {
        insert(QString(TimeDecimalSeparator));
        return;
    }
    // Backspace and shortcuts carry no printable text and pass. Pasted text passes as well, so
    // Commit still has to check what the field holds.
    if (!t.isEmpty() && t[0].isPrint() && !t[0].isDigit() && t[0] != u':')
        return; // digits, the decimal comma, field colons and editing keys only
    QLineEdit::keyPressEvent(event);
}

// --- the sub-frame ------------------------------------------------------------------------------

TFrameZeitManuell::TFrameZeitManuell(QWidget *parent, const TManuellKontext &k, TZeitCaptureRequests *requests,
                                     std::function<TZeitOnline *()> online)
    : QFrame(parent), m_k(k), m_requests(requests), m_online(std::move(online))
{
    setObjectName(QStringLiteral("FrameZeitManuell"));
    auto *heading = new QLabel(tr("Manuelle Zeiteingabe"), this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);

    edtStartnr = new QLineEdit(this);
    edtStartnr->setObjectName(QStringLiteral("edtStartnr"));
    edtStartnr->setMaxLength(5);
    edtStartnr->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), edtStartnr));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    edtName->setFocusPolicy(Qt::NoFocus);
    chkTageszeitmodus = new QCheckBox(tr("&Tageszeitmodus"), this);
    chkTageszeitmodus->setObjectName(QStringLiteral("chkTageszeitmodus"));
    // The mode is a global, so the frame opens in the mode last used.
    chkTageszeitmodus->setChecked(ManualTimeOfDayMode);

    // Wide enough for a whole time of day with its decimals, also beside the online sub-frame.
    const QString breitesteZeit = QStringLiteral("00:00:00,") + QString(std::max(0, m_k.timeDecimals), u'0');
    // Two average characters more than the text itself leave room for the edit's own margins.
    const auto zeitBreite = [&breitesteZeit](const QLineEdit *e) {
        return e->fontMetrics().horizontalAdvance(breitesteZeit) + 2 * e->fontMetrics().averageCharWidth();
    };
    auto timeEdit = [this, &zeitBreite](const char *name) {
        auto *e = new TZeitEdit(m_k.timeDecimals, this);
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        e->setMinimumWidth(zeitBreite(e));
        return e;
    };
    edtStart = timeEdit("edtStart");
    edtZw1 = timeEdit("edtZw1");
    edtZw2 = timeEdit("edtZw2");
    edtZiel = timeEdit("edtZiel");
    // An emptied field is no time; splits and finish typed below the start count from it.
    edtStart->onValue = [this](std::optional<double> v) {
        m_e.zeiten.start = v.value_or(0);
        ShowValues();
    };
    // Makes the handler for one field of the times. It reads the start when the field is
    // committed, so a start typed later does not change how this value was understood.
    const auto seitStart = [this](double TLaufZeiten::*feld) {
        return [this, feld](std::optional<double> v) {
            m_e.zeiten.*feld = v ? SeitStartAlsTageszeit(*v, m_e.zeiten.start) : 0;
            ShowValues();
        };
    };
    edtZw1->onValue = seitStart(&TLaufZeiten::zwischen1);
    edtZw2->onValue = seitStart(&TLaufZeiten::zwischen2);
    edtZiel->onValue = seitStart(&TLaufZeiten::ziel);
    lblHinweis = new QLabel(this);
    lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    lblHinweis->setWordWrap(true);
    {
        QPalette p = lblHinweis->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lblHinweis->setPalette(p);
    }
    for (TZeitEdit *e : {edtStart, edtZw1, edtZw2, edtZiel}) {
        connect(e, &TZeitEdit::refused, this, [this](const QString &text, TZeitEingabeFehler why) {
            lblHinweis->setText(LoadStrFmt(Msg::ZeitEingabeAbgelehnt, {text, ZeitEingabeFehlerText(why)}));
        });
        connect(e, &TZeitEdit::acknowledged, lblHinweis, &QLabel::clear);
    }
    edtTotal = new QLineEdit(this);
    edtTotal->setObjectName(QStringLiteral("edtTotal"));
    edtTotal->setReadOnly(true);
    edtTotal->setFocusPolicy(Qt::NoFocus);
    edtTotal->setMinimumWidth(zeitBreite(edtTotal));
    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));
    btnSpeichern->setEnabled(false);
    btnCancel = new QPushButton(tr("Schließen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout;
    auto *lblStartnr = new QLabel(tr("St&nr:"), this);
    lblStartnr->setBuddy(edtStartnr);
    grid->addWidget(heading, 0, 0, 1, 3);
    grid->addWidget(chkTageszeitmodus, 0, 3, 1, 2);
    grid->addWidget(lblStartnr, 1, 0);
    grid->addWidget(edtStartnr, 1, 1);
    grid->addWidget(edtName, 1, 2, 1, 3);
    grid->addWidget(new QLabel(tr("Zeiten:"), this), 3, 0);
    const std::pair<TZeitEdit *, QString> edits[] = {
        {edtStart, tr("&Start")}, {edtZw1, tr("&1. Zw.")}, {edtZw2, tr("&2. Zw.")}, {edtZiel, tr("&Ziel")}};
    int col = 1;
    for (const auto &[edit, caption] : edits) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(edit);
        grid->addWidget(l, 2, col);
        grid->addWidget(edit, 3, col);
        ++col;
    }
    grid->addWidget(new QLabel(tr("Total:"), this), 4, 0);
    grid->addWidget(edtTotal, 4, 1);
    grid->addWidget(lblHinweis, 4, 2, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    main->addLayout(grid);
    main->addLayout(buttons);

    // Number, times, buttons: Enter after the number goes straight to the first time field.
    QWidget *order[] = {edtStartnr, edtStart, edtZw1, edtZw2, edtZiel, btnSpeichern, btnCancel, chkTageszeitmodus};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    edtStartnr->installEventFilter(this);
    connect(edtStartnr, &QLineEdit::textChanged, this, [this] { emit selectionChanged(HasSelection()); });
    connect(btnSpeichern, &QPushButton::clicked, this, &TFrameZeitManuell::Speichern);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameZeitManuell::Close);
    // clicked comes only from the user, not from setChecked, so a mode switched by
    // SetTageszeitmodus does not run this handler and cannot clear an entry.
    connect(chkTageszeitmodus, &QCheckBox::clicked, this, [this](bool on) {
        ManualTimeOfDayMode = on;
        EnableEdits();
        // A loaded entry keeps its times when the mode changes; only without one does typing start
        // over at the number.
        if (m_e.startnr == 0) {
            ClearEntry();
            edtStartnr->setFocus();
        }
    });

    // Touches the time edits, the mode box, the total and the save button, so it can run only when
    // all of them exist.
    ClearEntry();
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { btnSpeichern->setEnabled(HasEntry()); });
    Timer1->start();
}

TFrameZeitManuell::~TFrameZeitManuell() { Timer1->stop(); }

// Sets which fields can be typed in and how their text is read. The start is open only in
// time-of-day mode, the splits only when m_k.zwischenzeiten is set; the finish stays open in both
// modes.
void TFrameZeitManuell::EnableEdits()
{
    // Painted anew below: a refusal's colour would stay as the edit's own.
    if (TZeitEdit *e = RefusedEdit())
        e->Acknowledge();
    // Sets the base colour along with the enabled state, so that a closed field also looks closed.
    auto paint = [](QLineEdit *e, bool on) {
        e->setEnabled(on);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, on ? QColor(Qt::white) : e->palette().color(QPalette::Button));
        e->setPalette(p);
    };
    paint(edtStart, chkTageszeitmodus->isChecked());
    paint(edtZw1, m_k.zwischenzeiten);
    paint(edtZw2, m_k.zwischenzeiten);
    // Without a start, what is typed after it is a run time, read as a strip or stopwatch shows it;
    // with one, a time without hours is the run since it.
    const TZeitEingabe art = chkTageszeitmodus->isChecked() ? TZeitEingabe::TageszeitSeitStart : TZeitEingabe::Laufzeit;
    for (TZeitEdit *e : {edtZw1, edtZw2, edtZiel})
        e->SetEingabe(art);
}

// Compares the number in the field with the loaded one: once another number is typed, the old
// entry no longer counts as selected and DeleteTime does not touch it.
bool TFrameZeitManuell::HasSelection() const { return HasEntry() && StartnrAusText(edtStartnr->text()) == m_e.startnr; }

TZeitEdit *TFrameZeitManuell::RefusedEdit() const
{
    for (TZeitEdit *e : {edtStart, edtZw1, edtZw2, edtZiel})
        if (e->Refused())
            return e;
    return nullptr;
}

// setChecked does not trigger the clicked handler, so the global and the fields are brought in
// line here. Unlike that handler it never clears the entry.
void TFrameZeitManuell::SetTageszeitmodus(bool on)
{
    chkTageszeitmodus->setChecked(on);
    ManualTimeOfDayMode = on;
    EnableEdits();
}

// EnableEdits comes first because it ends an open refusal; the forced display then drops any text
// left in the time fields.
void TFrameZeitManuell::ClearEntry()
{
    EnableEdits();
    m_e = TManuellEintrag{};
    m_startVomKurs = false;
    ShowValues(true);
}

// Walks Qt's focus chain from `from` to the next widget that takes the focus by Tab. The chain is
// a ring, so the walk ends at `from` when nothing suits and the focus stays where it is.
void TFrameZeitManuell::FocusNextField(QWidget *from)
{
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        // The chain runs through the whole window, hence the test for this frame. Closed fields
        // are passed over: in run-time mode without splits, Enter after the number lands on the
        // finish.
        if (!isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(this) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

void TFrameZeitManuell::FocusFirstTime()
{
    // The device has given the start: typed at keypad pace, the finish would otherwise replace it.
    FocusNextField(m_startVomKurs ? static_cast<QWidget *>(edtStart) : edtStartnr);
}

// Handles Enter for the number field and the four time fields, and returns true for these. For
// other widgets it returns false and leaves the key to the caller.
bool TFrameZeitManuell::Enter(QWidget *focus)
{
    if (focus == edtStartnr) {
        const QString text = edtStartnr->text();
        const int n = StartnrAusText(text);
        // An empty number field is no error and the focus just moves on. A text such as "0" is not
        // empty but no number either, so LoadStartnr gets to reject it.
        if (n != 0 || !text.trimmed().isEmpty()) {
            LoadStartnr();
            if (n == 0 || m_e.startnr != n)
                return true; // refused: the number field keeps the focus
        }
        FocusFirstTime();
        return true;
    }
    for (TZeitEdit *e : {edtStart, edtZw1, edtZw2, edtZiel}) {
        if (focus != e)
            continue;
        // Committed here and not left to the loss of focus, so that a refused text keeps the focus
        // in its field.
        if (e->Commit())
            FocusNextField(e);
        else
            e->selectAll();
        return true;
    }
    return false;
}

// Writes the entry into the fields and refreshes the total, the save button and the selection.
// Loading and clearing use `force` to replace typed text; a commit does not, so that the other
// fields keep theirs.
void TFrameZeitManuell::ShowValues(bool force)
{
    // setText also resets the field's modified flag, which keeps eventFilter from loading the same
    // number again when the focus leaves.
    edtStartnr->setText(m_e.startnr == 0 ? QString() : QString::number(m_e.startnr));
    edtName->setText(m_e.name);
    edtStart->ShowValue(m_e.zeiten.start, force);
    edtZw1->ShowValue(m_e.zeiten.zwischen1, force);
    edtZw2->ShowValue(m_e.zeiten.zwischen2, force);
    edtZiel->ShowValue(m_e.zeiten.ziel, force);
    edtTotal->setText(ManuellTotalText(m_e, m_k));
    // At once, not at the next tick: Enter after the finish lands on it.
    btnSpeichern->setEnabled(HasEntry());
    emit selectionChanged(HasSelection());
}

void TFrameZeitManuell::LoadStartnr()
{
    // The messages below run an event loop of their own, in which a queued load from the number
    // field can arrive; it is ignored. The guard resets the flag on each way out.
    if (m_loading)
        return;
    m_loading = true;
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{m_loading};

    const QString text = edtStartnr->text();
    const int n = StartnrAusText(text);
    if (n == 0) {
        // A text that is no start number loads nobody; the entry loaded before stays.
        edtStartnr->clear();
        // An empty field lets the focus go; only a text that was rejected calls it back.
        if (!text.trimmed().isEmpty())
            edtStartnr->setFocus();
        return;
    }
    std::optional<TManuellEintrag> e;
    try {
        e = LoadManuellEintrag(m_k, n);
    } catch (const std::exception &ex) {
        UserDialogs::showError(MessageOf(ex));
        return;
    }
    if (!e) {
        edtName->clear();
        UserDialogs::showInfo(LoadStr(Msg::UngueltigeStartnummer));
        edtStartnr->clear();
        edtStartnr->setFocus();
        return;
    }
    // Not asked for types that rank the best run. Yes only lets the entry load: the table does not
    // change until Speichern stores. No drops the number, and m_e stays as it was.
    if (IsAusgeschieden(e->ergcode) && !IsBesterDGArt(m_k.typ)) {
        edtName->clear();
        if (!UserDialogs::askYesNo(LoadStr(Msg::AusscheidungWirdGeloescht), true)) {
            edtStartnr->clear();
            edtStartnr->setFocus();
            return;
        }
    }
    // Assigned only after the lookup and the question, so each failure above leaves the earlier
    // entry whole.
    m_e = *e;
    m_startVomKurs = false;
    // A runner on course brings the times of the run he is in, zeros included: a new start has
    // made the stored finish one of an earlier run.
    if (TZeitOnline *online = m_online ? m_online() : nullptr)
        if (const std::optional<TLaufZeiten> z = online->RunnerTimes(n)) {
            m_e.zeiten = *z;
            m_startVomKurs = z->start != 0;
        }
    // The mode follows the entry's start, so that the finish is typed as what it is read as.
    // Loading does not start over after the switch: it would read the same row and ask about an
    // elimination a second time.
    const bool mitStart = m_e.zeiten.start != 0;
    if (mitStart != chkTageszeitmodus->isChecked())
        SetTageszeitmodus(mitStart);
    // Forced, because text still standing in the time fields belongs to the runner shown before.
    ShowValues(true);
    // Left by Tab, the number field has already handed the focus to the start.
    if (m_startVomKurs && edtStart->hasFocus())
        FocusFirstTime();
}

// Brings all typed text into the entry, checks it, stores it and clears the frame for the next
// number. Each step that fails returns with the entry kept, so that the user can correct it.
void TFrameZeitManuell::Speichern()
{
    if (TZeitEdit *e = RefusedEdit()) {
        QApplication::beep();
        e->setFocus();
        return;
    }
    // A start number typed but not yet left is loaded first, as leaving the edit would.
    const int typed = StartnrAusText(edtStartnr->text());
    if (typed != 0 && typed != m_e.startnr) {
        LoadStartnr();
        // The load failed or was declined; going on would store the times for the runner loaded
        // before.
        if (m_e.startnr != typed)
            return;
    }
    // The fields being typed in are read first; a refused text keeps its edit open.
    for (TZeitEdit *e : {edtStart, edtZw1, edtZw2, edtZiel}) {
        // The start has to come first, since splits and finish are counted from the committed one.
        // Each commit shows the values without force, so the text in the later fields survives
        // until its turn.
        if ((e->Editing() || e->isModified()) && !e->Commit()) {
            e->setFocus();
            return;
        }
    }
    if (!HasEntry())
        return;
    if (!ZeitenPlausibel(m_e.zeiten)) {
        QString text = LoadStr(Msg::ZeitenNichtPlausibel);
        // A finish before the start gets an extra line, as it usually was meant as a run time but
        // could not be read as one.
        if (ZielVorDemStart(m_e.zeiten))
            text += QStringLiteral("\r\n") + LoadStr(Msg::ZielAlsTageszeit);
        UserDialogs::message(text, UserDialogs::Icon::Error);
        return;
    }
    const TLaufZeiten &z = m_e.zeiten;
    // Asked before anything is written. No returns to the finish with the entry unchanged.
    if (const std::optional<double> netto = UeberMaximalzeit(z, m_k)) {
        const QString frage = LoadStrFmt(Msg::LaufzeitUeberMaximalzeit,
                                         {FormatZeit(*netto, TZeitGenauigkeit{m_k.timeDecimals}, 0, 0, dezimalen(m_k)),
                                          m_e.startnr, MaxZeitText(m_k.timeMaxTime)});
        if (!UserDialogs::askYesNo(frage, true)) {
            edtZiel->setFocus();
            return;
        }
    }
    if (!TimingStore(m_k.db, m_e.teilnehmer, m_k.disziplin, m_k.durchgang, z.start, z.zwischen1, z.zwischen2, z.ziel,
                     m_k.timeDecimals)) {
        // The store has shown why; the typed times stay for another try.
        return;
    }
    if (m_requests) // a manual time is not sent to the scoreboard
        emit m_requests->runStored(m_e.startnr, false, m_e.gruppe);
    // Gives the runner on course the same times, so that online capture does not go on with the
    // ones it had; nothing happens when he is not on course.
    if (TZeitOnline *online = m_online ? m_online() : nullptr)
        online->SetRunnerTimes(m_e.startnr, z);
    // Must stay behind the uses of m_e and z above: z refers into m_e, and clearing sets its times
    // to 0.
    ClearEntry();
    edtStartnr->setFocus();
}

void TFrameZeitManuell::DeleteTime()
{
    if (RefusedEdit()) {
        QApplication::beep();
        return;
    }
    // The number on show must be the loaded one, otherwise the question would name and delete a
    // runner the user no longer has in the field.
    if (m_e.teilnehmer == 0 || !HasSelection())
        return;
    if (!UserDialogs::askYesNo(LoadStrFmt(Msg::ZeitWirklichLoeschen, {m_e.startnr}), true))
        return;
    // RunDbChange reports an error as false; the entry then stays loaded and no reload is
    // requested.
    const bool ok = RunDbChange(m_k.db, QStringLiteral("Timing.DeleteZeit"),
                                [&] { DeleteZeit(m_k.db, m_e.teilnehmer, m_k.disziplin, m_k.durchgang); });
    if (!ok)
        return;
    if (m_requests)
        emit m_requests->runsChanged();
    ClearEntry();
    edtStartnr->setFocus();
}

void TFrameZeitManuell::Close()
{
    // With a refusal open, the first call only ends it and returns to the field; it takes a second
    // one to close.
    if (TZeitEdit *e = RefusedEdit()) {
        e->Acknowledge();
        e->setFocus();
        return;
    }
    if (m_requests)
        emit m_requests->manualCloseRequested();
}

bool TFrameZeitManuell::eventFilter(QObject *watched, QEvent *event)
{
    // Only what was typed since the last load: a number taken by Enter is not loaded again.
    if (watched == edtStartnr && event->type() == QEvent::FocusOut && edtStartnr->isModified())
        QMetaObject::invokeMethod(this, &TFrameZeitManuell::LoadStartnr, Qt::QueuedConnection);
    return QFrame::eventFilter(watched, event);
}
