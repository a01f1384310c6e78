/*
 * Lets the user eliminate a participant in a run, delete an elimination or start the automatic
 * one. A participant comes in by typed start number or by list row; both ways end in
 * LoadParticipant, which fills the fields from which UpdateState enables the buttons. Speichern
 * hands those fields to SpeichereAusscheidung, which takes the runner off the course of time
 * capture and then stores through DisqualStore. After a stored change the list is read again and
 * the participant is cleared. m_loading holds back the signal handlers while the code itself
 * changes the widgets.
 */
#include "timing/Ausscheidung.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/ui/FrameHost.h"
#include "core/ui/DialogKeys.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "timing/ZeitCapture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

// The order matters: the text is checked before anything changes, the times are fetched from time
// capture before DisqualStore gets the order, and time capture reloads only once the storing
// succeeded.
TAusscheidungSpeichern SpeichereAusscheidung(const TAusscheidungKontext &k, TDisqualAuftrag auftrag,
                                             TAusscheidungZeiterfassung *zeiterfassung, TZielanzLaufzeit *zielanz)
{
    // Trimmed before the test, so a reason of nothing but blanks counts as missing.
    auftrag.text = auftrag.text.trimmed();
    if (auftrag.grund == GrundDisqualifiziert && auftrag.text.isEmpty()) {
        UserDialogs::showInfo(LoadStr(Msg::DisqualifikationsgrundFehlt));
        return TAusscheidungSpeichern::TextFehlt;
    }
    // Keeps a text left from a disqualification from being stored with another reason.
    if (auftrag.grund != GrundDisqualifiziert)
        auftrag.text.clear();
    // Deleting an elimination does not touch the course. If TakeOffCourse throws, the times stay
    // as the caller gave them and the scoreboard is not cleared, as that call comes after it.
    if (zeiterfassung && auftrag.grund != GrundLoeschen) {
        try {
            auftrag.zeiten = zeiterfassung->TakeOffCourse(auftrag.startnr);
            if (zielanz)
                zielanz->ClearRunning(QString::number(auftrag.startnr));
        } catch (const std::exception &e) {
            // The elimination is stored all the same; the course list is the frame's.
            LogLine(QStringLiteral("Disqual.Store: %s"), {MessageOf(e)});
        }
    }
    DbChangeOptions o;
    o.transaction = false; // DisqualStore keeps its statements together itself
    o.waitCursor = false;
    const bool ok = RunDbChange(
        k.db, QStringLiteral("Disqual.Store"), [&] { DisqualStore(k, auftrag); }, o);
    if (!ok)
        return TAusscheidungSpeichern::Fehler;
    if (zeiterfassung)
        zeiterfassung->RequestReload();
    return TAusscheidungSpeichern::Gespeichert;
}

std::unique_ptr<TfrmAusscheidung> TfrmAusscheidung::Create(const TAusscheidungDialogKontext &k, QWidget *parent)
{
    // The constructor is private, so make_unique cannot reach it. When LoadRuns refuses, f is
    // destroyed on return and the destructor gives the host its earlier mode back.
    std::unique_ptr<TfrmAusscheidung> f(new TfrmAusscheidung(k, parent));
    if (!f->LoadRuns(true))
        return nullptr;
    // Comes after LoadRuns because LoadParticipant looks the runner up in the run chosen in the
    // box.
    if (k.startnr > 0)
        f->LoadParticipant(k.startnr);
    return f;
}

TfrmAusscheidung::TfrmAusscheidung(const TAusscheidungDialogKontext &k, QWidget *parent) : QDialog(parent), m_k(k)
{
    setObjectName(QStringLiteral("frmAusscheidung"));
    setWindowTitle(LoadStr(Msg::DlgAusscheidung));
    auto *main = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    chkAuchErgebnislose = new QCheckBox(tr("auch &Ergebnislose anzeigen"), this);
    chkAuchErgebnislose->setObjectName(QStringLiteral("chkAuchErgebnislose"));
    chkAuchErgebnislose->setChecked(true);
    chkAuchErgebnislose->setFocusPolicy(Qt::ClickFocus);
    auto *lblListe = new QLabel(tr("Ausgeschiedene Teilnehmer: (F11)"), this);
    lvTeilnehmer = new QTableWidget(0, 3, this);
    lvTeilnehmer->setObjectName(QStringLiteral("lvTeilnehmer"));
    lvTeilnehmer->setHorizontalHeaderLabels(
        {LoadStr(Msg::SpalteStnr), LoadStr(Msg::SpalteAusscheidung), LoadStr(Msg::SpalteName)});
    lvTeilnehmer->verticalHeader()->hide();
    lvTeilnehmer->horizontalHeader()->setSectionsClickable(false);
    lvTeilnehmer->horizontalHeader()->setStretchLastSection(true);
    lvTeilnehmer->setColumnWidth(1, 25);
    lvTeilnehmer->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTeilnehmer->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTeilnehmer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTeilnehmer->setFocusPolicy(Qt::ClickFocus);
    lvTeilnehmer->setToolTip(tr("Spalte X: ?=ohne Ergebnis, S=nicht am Start, Z=nicht im Ziel, D=disqualifiziert"));
    lvTeilnehmer->setMinimumWidth(280);
    lblListe->setBuddy(lvTeilnehmer);
    left->addWidget(chkAuchErgebnislose);
    left->addWidget(lblListe);
    left->addWidget(lvTeilnehmer);
    main->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *grid = new QGridLayout;
    cbbDurchgang = new QComboBox(this);
    cbbDurchgang->setObjectName(QStringLiteral("cbbDurchgang"));
    QFont big = cbbDurchgang->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    cbbDurchgang->setFont(big);
    cbbDurchgang->setFocusPolicy(Qt::ClickFocus);
    auto *lblDurchgang = new QLabel(tr("D&urchgang:"), this);
    lblDurchgang->setBuddy(cbbDurchgang);
    edtStartnr = new QLineEdit(this);
    edtStartnr->setObjectName(QStringLiteral("edtStartnr"));
    edtStartnr->setMaxLength(5);
    // The pattern accepts the empty text too. QLineEdit holds back editingFinished for input its
    // validator does not accept, so otherwise emptying the field would not reach TakeStartnr.
    edtStartnr->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtStartnr));
    auto *lblStartnr = new QLabel(tr("St&nr.:"), this);
    lblStartnr->setBuddy(edtStartnr);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    edtName->setFocusPolicy(Qt::NoFocus);
    lblZeitwerte = new QLabel(tr("(besitzt Zeitwerte)"), this);
    lblZeitwerte->setObjectName(QStringLiteral("lblZeitwerte"));
    lblZeitwerte->hide();
    grid->addWidget(lblDurchgang, 0, 0);
    grid->addWidget(cbbDurchgang, 0, 1);
    grid->addWidget(lblStartnr, 1, 0);
    grid->addWidget(edtStartnr, 1, 1);
    grid->addWidget(edtName, 2, 0, 1, 2);
    grid->addWidget(lblZeitwerte, 3, 0, 1, 2);
    right->addLayout(grid);

    rgAusscheidungsgrund = new QGroupBox(tr("Ausscheidungsgrund/&Funktion:"), this);
    rgAusscheidungsgrund->setObjectName(QStringLiteral("rgAusscheidungsgrund"));
    grundGroup = new QButtonGroup(this);
    auto *rg = new QVBoxLayout(rgAusscheidungsgrund);
    // The place of a text is its button's id and so the value of Grund(), which is compared with
    // the Grund constants and passed on in the order to store. Moving a text changes what is
    // stored.
    const char *const gruende[5] = {QT_TR_NOOP("nicht am &Start"), QT_TR_NOOP("nicht im &Ziel"),
                                    QT_TR_NOOP("&disqualifiziert"), QT_TR_NOOP("&nicht qualifiziert"),
                                    QT_TR_NOOP("&Ausscheidung löschen")};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(tr(gruende[i]), rgAusscheidungsgrund);
        b->setObjectName(QStringLiteral("rbGrund%1").arg(i));
        b->installEventFilter(this);
        grundGroup->addButton(b, i);
        rg->addWidget(b);
    }
    right->addWidget(rgAusscheidungsgrund);

    auto *textRow = new QHBoxLayout;
    edtDisquText = new QLineEdit(this);
    edtDisquText->setObjectName(QStringLiteral("edtDisquText"));
    edtDisquText->setMaxLength(20);
    lblDisquText = new QLabel(tr("Disqual.-&Text:"), this);
    lblDisquText->setBuddy(edtDisquText);
    textRow->addWidget(lblDisquText);
    textRow->addWidget(edtDisquText);
    right->addLayout(textRow);

    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));
    btnSpeichern->setEnabled(false);
    btnCancel = new QPushButton(tr("Schließen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnAutomatisch = new QPushButton(tr("Autom. Ausscheidung \"nicht am Start\" (F9)"), this);
    btnAutomatisch->setObjectName(QStringLiteral("btnAutomatisch"));
    btnAutomatisch->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    right->addWidget(btnAutomatisch);
    right->addStretch();
    main->addLayout(right);

    // Whatever gets this filter must be a QWidget, as eventFilter casts the watched object of a
    // key press without a check. The radio buttons above have it as well.
    for (QWidget *w : {static_cast<QWidget *>(edtStartnr), static_cast<QWidget *>(edtDisquText),
                       static_cast<QWidget *>(lvTeilnehmer), static_cast<QWidget *>(chkAuchErgebnislose)})
        w->installEventFilter(this);
    setTabOrder(edtStartnr, grundGroup->button(0));
    setTabOrder(grundGroup->button(4), edtDisquText);
    setTabOrder(edtDisquText, btnSpeichern);

    // Connected only now, so that setChecked(true) above does not load the list before the runs
    // are in the box.
    connect(chkAuchErgebnislose, &QCheckBox::toggled, this, [this] { LoadList(); });
    connect(cbbDurchgang, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            LoadList();
    });
    connect(edtStartnr, &QLineEdit::editingFinished, this, [this] { TakeStartnr(); });
    connect(lvTeilnehmer, &QTableWidget::itemSelectionChanged, this, [this] { ListRowChosen(); });
    // The signal comes for the button switched off as well as for the one switched on; acting on
    // the second alone runs UpdateState once, with the new reason in place.
    connect(grundGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            UpdateState();
    });
    // textEdited comes from typing, not from setText or clear, so filling or emptying the field in
    // code does not count as a change by the user.
    connect(edtDisquText, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        UpdateState();
    });
    connect(btnSpeichern, &QPushButton::clicked, this, [this] { Speichern(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnAutomatisch, &QPushButton::clicked, this, [this] { Automatisch(); });

    if (m_k.host)
        m_k.host->FrameModeChanged(ModeAusscheidung);
    ClearSelection();
}

TfrmAusscheidung::~TfrmAusscheidung()
{
    // Runs as well when Create gives up after the constructor has already switched the host's
    // mode.
    if (m_k.host) {
        m_k.host->FrameModeChanged(m_k.savedMode);
        m_k.host->FrameTitleChanged(m_k.bewerb);
    }
}

// Index 0 is run 1. While the box is empty the index is -1 and the result 0, which is no run.
int TfrmAusscheidung::Durchgang() const { return cbbDurchgang->currentIndex() + 1; }

// -1 while no reason is checked; callers test the sign before they use it.
int TfrmAusscheidung::Grund() const { return grundGroup->checkedId(); }

bool TfrmAusscheidung::LoadRuns(bool initial)
{
    try {
        if (AktiveTeilnehmer(m_k.store) == 0) {
            UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
            return false;
        }
        const int offered = AngeboteneDurchgaenge(m_k.store);
        // On the first call the box is empty and the last offered run is taken. Later the chosen
        // run is kept as long as it is offered: with run 2 chosen and only 1 offered, it becomes
        // 1.
        int chosen = cbbDurchgang->count() > 0 ? std::min(Durchgang(), offered) : offered;
        if (initial && m_k.savedMode == ModeZeiterfassung && m_k.zeiterfassung)
            // A capture run that is not offered yet gives the last one that is.
            chosen = std::clamp(m_k.zeiterfassung->Durchgang(), 1, offered);
        // Clearing and filling the box changes its index on the way. The flag keeps those changes
        // from loading the list, which is then loaded once below.
        m_loading = true;
        cbbDurchgang->clear();
        for (int i = 1; i <= offered; ++i)
            cbbDurchgang->addItem(QString::number(i));
        cbbDurchgang->setCurrentIndex(chosen - 1);
        m_loading = false;
        LoadList();
        return true;
    } catch (const std::exception &e) {
        m_loading = false;
        ReportDbError(QStringLiteral("Disqual.Load"), MessageOf(e));
        return false;
    }
}

void TfrmAusscheidung::LoadList()
{
    try {
        m_rows = LoadAusscheidungListe(m_k.store, Durchgang(), chkAuchErgebnislose->isChecked());
    } catch (const std::exception &e) {
        // After a failed read the table is shown empty instead of with rows that may belong to
        // another run.
        m_rows.clear();
        ReportDbError(QStringLiteral("Disqual.Load"), MessageOf(e));
    }
    // The earlier value is put back at the end, not simply false, so a call from code that has set
    // the flag itself does not lift it too soon.
    const bool was = m_loading;
    m_loading = true;
    lvTeilnehmer->clearContents();
    lvTeilnehmer->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const TAusscheidungZeile &r = m_rows[size_t(i)];
        auto *nr = new QTableWidgetItem(FormatZahl(r.startnr));
        nr->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lvTeilnehmer->setItem(i, 0, nr);
        lvTeilnehmer->setItem(i, 1, new QTableWidgetItem(QString(AusscheidungBuchstabe(r.ergcode))));
        lvTeilnehmer->setItem(i, 2, new QTableWidgetItem(r.nachname + QStringLiteral(", ") + r.vorname));
    }
    lvTeilnehmer->clearSelection();
    m_loading = was;
}

// Leaves the checked reason alone, so the same reason can be given to several numbers in a row.
// With m_valid false, UpdateState disables saving until the next participant is loaded.
void TfrmAusscheidung::ClearSelection()
{
    edtStartnr->clear();
    edtName->clear();
    m_valid = false;
    m_changed = false;
    m_hasTimes = false;
    m_startnr = 0;
    m_participantId = 0;
    m_oldCode = ErgKeinErgebnis;
    UpdateState();
}

void TfrmAusscheidung::LoadParticipant(int startnr)
{
    std::optional<TAusscheidungTeilnehmer> p;
    try {
        p = LoadAusscheidungTeilnehmer(m_k.store, Durchgang(), startnr);
    } catch (const std::exception &e) {
        ReportDbError(QStringLiteral("Disqual.Load"), MessageOf(e));
        ClearSelection();
        return;
    }
    if (!p) {
        // Emptied before the message: a further TakeStartnr, as when Enter then leaves the field,
        // finds no number and no participant and does not report the same number twice.
        ClearSelection();
        edtStartnr->setFocus();
        UserDialogs::showInfo(LoadStr(Msg::UngueltigeStartnummer));
        return;
    }
    m_startnr = startnr;
    edtStartnr->setText(QString::number(startnr));
    edtName->setText(p->nachname + QStringLiteral(", ") + p->vorname);
    // Must be set before the button is checked, since the toggle runs UpdateState at once and that
    // compares the reason with m_oldCode. A code without a reason leaves the button from before
    // checked.
    m_oldCode = p->oldCode;
    if (const int grund = GrundAusErgCode(m_oldCode); grund >= 0)
        grundGroup->button(grund)->setChecked(true);
    edtDisquText->setText(p->disqualtext);
    m_hasTimes = p->hasTimes;
    m_participantId = p->id;
    // Replaces what the toggle above may have set. A participant already eliminated can be saved
    // again as he stands; for others UpdateState decides by the checked reason.
    m_changed = IsAusgeschieden(m_oldCode);
    m_valid = true;
    UpdateState();
}

void TfrmAusscheidung::TakeStartnr()
{
    // An empty field and "0" both give 0 and mean no participant, while "0012" gives 12.
    const int n = edtStartnr->text().trimmed().toInt();
    if (n < 1) {
        if (m_valid || !edtStartnr->text().isEmpty())
            ClearSelection();
        return;
    }
    // A number already loaded is not loaded again. Speichern calls this after the user has typed a
    // disqualification text, and a second load would overwrite that text with the stored one.
    if (n != m_startnr || !m_valid) {
        const bool was = m_loading;
        m_loading = true;
        lvTeilnehmer->clearSelection();
        m_loading = was;
        LoadParticipant(n);
    }
}

void TfrmAusscheidung::ListRowChosen()
{
    if (m_loading)
        return;
    const QList<QTableWidgetItem *> sel = lvTeilnehmer->selectedItems();
    if (sel.isEmpty())
        return;
    // LoadList fills table row i from m_rows[i] and the table is not sorted afterwards, so the row
    // number finds the entry.
    const int row = sel.first()->row();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const int nr = m_rows[size_t(row)].startnr;
    // A participant without a start number cannot be looked up by it, so choosing his row only
    // clears the fields.
    if (nr <= 0) {
        ClearSelection();
        return;
    }
    LoadParticipant(nr);
}

void TfrmAusscheidung::UpdateState()
{
    const int grund = Grund();
    // Without an old result, a checked reason is a change; with one, only a reason whose code
    // differs. This never sets m_changed back: going to another reason and returning leaves it
    // true until ClearSelection or LoadParticipant resets it.
    if ((m_oldCode == ErgKeinErgebnis && grund >= 0)
        || (m_oldCode != ErgKeinErgebnis && grund >= 0 && m_oldCode != ErgCodeAusGrund(grund)))
        m_changed = true;
    lblZeitwerte->setVisible(m_hasTimes);
    btnSpeichern->setEnabled(m_valid && m_changed);
    btnAutomatisch->setEnabled(grund == GrundNichtAmStart);
    const bool text = grund == GrundDisqualifiziert;
    // Only a disqualification has a text, so changing to another reason drops what was typed.
    if (!text)
        edtDisquText->clear();
    edtDisquText->setEnabled(text);
    lblDisquText->setEnabled(text);
}

void TfrmAusscheidung::AfterChange()
{
    // The runs are read again along with the list, as the number offered may have changed;
    // LoadRuns keeps the chosen run where it still can.
    LoadRuns(false);
    ClearSelection();
    if (focusWidget() != lvTeilnehmer)
        edtStartnr->setFocus();
}

void TfrmAusscheidung::Speichern()
{
    if (!btnSpeichern->isEnabled())
        return;
    // Moving the focus first lets the start number being typed take effect.
    btnSpeichern->setFocus();
    // Leaving the field runs TakeStartnr. With 12 loaded and an unknown 15 typed, the selection is
    // cleared, the button disabled and the focus put back into the field, so nothing is stored for
    // 12.
    if (focusWidget() != btnSpeichern)
        return;
    // Does nothing when the number is loaded already. The button is then tested again because
    // loading may have disabled it.
    TakeStartnr();
    if (!btnSpeichern->isEnabled() || Grund() < 0)
        return;
    TDisqualAuftrag a;
    a.durchgang = Durchgang();
    a.grund = Grund();
    a.text = edtDisquText->text();
    a.startnr = m_startnr;
    a.teilnehmer = m_participantId;
    a.keepTimes = m_hasTimes;
    switch (SpeichereAusscheidung(m_k.store, a, m_k.zeiterfassung, m_k.zielanz)) {
    case TAusscheidungSpeichern::TextFehlt: edtDisquText->setFocus(); return;
    case TAusscheidungSpeichern::Fehler: return;
    case TAusscheidungSpeichern::Gespeichert: AfterChange(); return;
    }
}

void TfrmAusscheidung::LoeschenWaehlen()
{
    grundGroup->button(GrundLoeschen)->setChecked(true);
    edtStartnr->setFocus();
}

void TfrmAusscheidung::Automatisch()
{
    if (!btnAutomatisch->isEnabled())
        return;
    if (!AutoDisqual(m_k.store, Durchgang(), m_k.zeiterfassung))
        return; // the list stays as it was, as the error found it
    LoadList();
    ClearSelection();
    if (focusWidget() != lvTeilnehmer)
        edtStartnr->setFocus();
    if (m_k.zeiterfassung)
        m_k.zeiterfassung->RequestReload();
}

void TfrmAusscheidung::ZurListe()
{
    if (lvTeilnehmer->rowCount() == 0)
        return;
    // With a row already selected, the focus coming in loads its participant through eventFilter.
    // Without one that finds nothing, and selectRow(0) loads the first row through the selection
    // signal.
    lvTeilnehmer->setFocus();
    if (lvTeilnehmer->selectedItems().isEmpty())
        lvTeilnehmer->selectRow(0);
}

void TfrmAusscheidung::keyPressEvent(QKeyEvent *event)
{
    if (HandleDialogKey(this, event, focusWidget(), {.save = [this] { Speichern(); }}))
        return;
    // Only Shift, Ctrl and Alt count here, so other flags such as the keypad's do not keep a
    // function key from working.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F4: LoeschenWaehlen(); return;
        case Qt::Key_F9: Automatisch(); return;
        case Qt::Key_F11: ZurListe(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TfrmAusscheidung::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && qobject_cast<QRadioButton *>(watched)) {
        // Entering the reasons: the first one by default, and no reason without a participant.
        if (Grund() < 0)
            grundGroup->button(0)->setChecked(true);
        // Queued, because the focus is just moving to the radio button; the start number field
        // takes it once this event is done.
        if (!m_valid)
            QMetaObject::invokeMethod(edtStartnr, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }
    if (event->type() == QEvent::FocusIn && watched == lvTeilnehmer)
        ListRowChosen(); // coming back to the list takes its row again
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *w = static_cast<QWidget *>(watched);
        const TDialogKeys keys{.save = [this] { Speichern(); }};
        // The typed start number is taken before Enter leaves its field.
        if (watched == edtStartnr && DialogKeyAction(ke->key(), ke->modifiers(), w, keys) == TDialogKey::NextControl)
            TakeStartnr();
        if (HandleDialogKey(this, ke, w, keys))
            return true;
        const Qt::KeyboardModifiers mods =
            ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // Caught before the watched widget gets them, since a key that the widget uses itself
        // would not travel on to the dialog's keyPressEvent.
        if (mods == Qt::NoModifier
            && (ke->key() == Qt::Key_F4 || ke->key() == Qt::Key_F9 || ke->key() == Qt::Key_F11)) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The result is Cancel whether the dialog opened or not. Eliminations are stored while it is open,
// so the caller cannot tell from the result whether something changed.
TModalResult RunAusscheidung(const TAusscheidungDialogKontext &k, QWidget *parent)
{
    std::unique_ptr<TfrmAusscheidung> f = TfrmAusscheidung::Create(k, parent);
    if (!f)
        return TModalResult::Cancel;
    f->exec();
    return TModalResult::Cancel;
}
