/*
 * Runs the modal start-list dialog: the context of one discipline goes in, the user's choices come
 * back as one parameter struct. The constructor loads the choices and fills the fields, a change
 * of run or grouping shows or hides fields again, and Weiter asks its questions before it closes
 * the window. The answer to the caller is m_result, not the code QDialog returns, so it is set
 * before the window closes. Parameters are read from the live widgets and must be fetched while
 * the dialog object exists.
 */
#include "timing/StartlisteDialog.h"

#include "core/BewerbUnit.h"
#include "core/Disziplinen.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/ui/DialogKeys.h"
#include "core/ui/GruppierungCombo.h"
#include "platform/UserDialogs.h"
#include "timing/SZErfassung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

TStartlisteKontext StartlisteKontextAus(const QSqlDatabase &db, const TBewerb &b, int disziplin,
                                        const TSettings *settings)
{
    TStartlisteKontext k = StartlisteKontextAus(db, b, disziplin);
    // The start times as the special-timing frame has them saved; the frame's own device decides
    // whether they come from group starts.
    if (disziplin == DzNordicBlading && settings) {
        TBewerb *bewerb = const_cast<TBewerb *>(&b); // the lookup only reads it
        // Holds `b` and `settings` by pointer, so both must outlive every copy of this function;
        // the copies travel through the context into the parameters and are called only when a
        // build wants the times.
        k.szeStartzeiten = [db, bewerb, disziplin, settings] {
            return SZEStartzeitLookup(db, bewerb, disziplin, &DeviceTypeRegistry(), *settings);
        };
    }
    return k;
}

TStartlisteDialog::TStartlisteDialog(const TStartlisteKontext &k, QWidget *parent) : QDialog(parent), m_k(k)
{
    setWindowTitle(StartlisteCaption());
    // Checks and queries run here, before anything is shown; when they fail, the widgets below are
    // still built, from the defaults.
    m_wahl = LoadStartlisteWahl(k);

    auto *grid = new QGridLayout(this);
    cbbGruppierung = new QComboBox(this);
    cbbDurchgang = new QComboBox(this);
    chkNachStartnummer = new QCheckBox(tr("nach &Startnummer"), this);
    chkNachStartnummer->setToolTip(tr("Immer nach aufsteigender\nStartnummer ausgeben."));
    chkNachStartnummer->setFocusPolicy(Qt::ClickFocus);
    auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this);
    auto numberEdit = [&] {
        auto *e = new QLineEdit(this);
        e->setMaxLength(4);
        e->setValidator(digits);
        // Leaving a field rewrites it as the number that will be used: "007" becomes 7, an empty
        // field 0.
        connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(QString::number(StartlisteFeldZahl(e->text()))); });
        return e;
    };
    edtUmkehrung = numberEdit();
    edtMaxAnzahl = numberEdit();
    edtMaxAnzahl2 = numberEdit();
    auto *lblGruppierung = new QLabel(tr("&Gruppierung nach:"), this);
    lblGruppierung->setBuddy(cbbGruppierung);
    auto *lblDurchgang = new QLabel(tr("&Durchgang:"), this);
    lblDurchgang->setBuddy(cbbDurchgang);
    lblUmkehrung = new QLabel(tr("&Umkehrung der ersten\n(in jeder Gruppierung)"), this);
    lblUmkehrung->setBuddy(edtUmkehrung);
    lblMaxAnzahl = new QLabel(tr("&Maximale Anzahl Teilnehmer\n(0/leer = keine Einschränkung)"), this);
    lblMaxAnzahl->setBuddy(edtMaxAnzahl);
    lblMaxDamen = new QLabel(m_wahl.labelDamen, this);
    lblMaxHerren = new QLabel(m_wahl.labelHerren, this);
    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);

    grid->addWidget(lblGruppierung, 0, 0);
    grid->addWidget(cbbGruppierung, 0, 1, 1, 2);
    grid->addWidget(lblDurchgang, 1, 0);
    grid->addWidget(cbbDurchgang, 1, 1);
    grid->addWidget(chkNachStartnummer, 1, 2);
    grid->addWidget(lblUmkehrung, 2, 0);
    grid->addWidget(edtUmkehrung, 2, 1);
    grid->addWidget(lblMaxDamen, 3, 1);
    grid->addWidget(lblMaxHerren, 3, 2);
    grid->addWidget(lblMaxAnzahl, 4, 0);
    grid->addWidget(edtMaxAnzahl, 4, 1);
    grid->addWidget(edtMaxAnzahl2, 4, 2);
    grid->addWidget(btnSave, 5, 1);
    grid->addWidget(btnCancel, 5, 2);

    FillGruppierungCombo(cbbGruppierung, m_wahl.gruppierungen, m_wahl.vorauswahl);
    // At least one entry, so that index + 1 is a valid run wherever the run is read from the
    // combo.
    for (int i = 1; i <= std::max(1, k.durchgaenge); ++i)
        cbbDurchgang->addItem(QString::number(i));
    cbbDurchgang->setCurrentIndex(m_wahl.durchgang - 1);
    // Connected only after both combos are filled, since filling them changes their index and
    // would call Aktualisieren on a half-built choice; the explicit call below sets the first
    // state.
    connect(cbbDurchgang, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(cbbGruppierung, &QComboBox::currentIndexChanged, this, [this] { Aktualisieren(); });
    connect(btnSave, &QPushButton::clicked, this, &TStartlisteDialog::Weiter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_result = TModalResult::Cancel;
        reject();
    });
    Aktualisieren();
    if (!m_wahl.ready)
        m_result = TModalResult::No;
}

// Fits the fields to the chosen run and grouping. A field that gets hidden is also emptied: 15
// typed as the reversal for run 2 is gone after a switch to run 1 and back.
void TStartlisteDialog::Aktualisieren()
{
    const int durchgang = cbbDurchgang->currentIndex() + 1;
    const TStartlisteSicht s = StartlisteSicht(m_k.typ, durchgang, Gruppierung());
    auto show = [](QWidget *w, bool on, QLineEdit *clear = nullptr) {
        w->setVisible(on);
        if (!on && clear)
            clear->clear();
    };
    show(edtUmkehrung, s.umkehrung, edtUmkehrung);
    show(lblUmkehrung, s.umkehrung);
    show(edtMaxAnzahl, s.maxAnzahl, edtMaxAnzahl);
    show(lblMaxAnzahl, s.maxAnzahl);
    show(edtMaxAnzahl2, s.maxAnzahl2, edtMaxAnzahl2);
    show(lblMaxDamen, s.maxAnzahl2);
    show(lblMaxHerren, s.maxAnzahl2);
    show(chkNachStartnummer, s.nachStartnummer);
    // StartlisteParameterAus takes this option over without asking whether the box shows, so a
    // tick left from run 2 would otherwise reach a run-1 list.
    if (!s.nachStartnummer)
        chkNachStartnummer->setChecked(false);
}

TStartlisteParameter TStartlisteDialog::Parameter() const
{
    // A copy takes the tick, so the dialog's own context stays as it was given.
    TStartlisteKontext k = m_k;
    k.options.StartlisteNachStartnr = chkNachStartnummer->isChecked();
    return StartlisteParameterAus(k, Gruppierung(), cbbDurchgang->currentIndex() + 1, edtUmkehrung->text(),
                                  edtMaxAnzahl->text(), edtMaxAnzahl2->text());
}

TGruppierung TStartlisteDialog::Gruppierung() const
{
    return GewaehlteGruppierung(cbbGruppierung).value_or(TGruppierung::Keine);
}

void TStartlisteDialog::Weiter()
{
    // The first run still open, kept between 1 and the number of runs: with 1 of 3 runs complete
    // it is 2, with all 3 complete it stays 3.
    const int offen = std::max(1, std::min(m_wahl.completedRuns + 1, m_k.durchgaenge));
    const int durchgang = cbbDurchgang->currentIndex() + 1;
    // The run is checked only while the window bears its original title; under another title a
    // later run passes straight to the reversal question.
    if (windowTitle() == StartlisteCaption() && durchgang > offen) {
        const int a = UserDialogs::message(LoadStrFmt(Msg::DurchgangNichtAbgeschlossen, {offen}),
                                           UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No);
        // Yes closes with Retry and no parameters are handed out; any other answer keeps the
        // dialog open at the run field.
        if (a == UserDialogs::Yes) {
            m_result = TModalResult::Retry;
            done(QDialog::Rejected);
        } else {
            cbbDurchgang->setFocus();
        }
        return;
    }
    if (FragtOhneUmkehrung(Parameter())
        && !UserDialogs::askYesNo(LoadStrFmt(Msg::FISOhneUmkehrung, {durchgang}), true)) {
        edtUmkehrung->setFocus();
        return;
    }
    m_result = TModalResult::Yes;
    accept();
}

void TStartlisteDialog::keyPressEvent(QKeyEvent *event)
{
    const TDialogKeys keys{.save =
                               [this] {
                                   // The shortcut leaves the focus where it was, so it is moved by
                                   // hand: that ends the editing of a number field and tidies its
                                   // text before Weiter goes on.
                                   btnSave->setFocus();
                                   Weiter();
                               },
                           .cancel =
                               [this] {
                                   m_result = TModalResult::Cancel;
                                   reject();
                               }};
    if (!HandleDialogKey(this, event, focusWidget(), keys))
        QDialog::keyPressEvent(event);
}

TModalResult RunStartlisteDialog(const TStartlisteKontext &k, TStartlisteParameter &parameter, QWidget *parent)
{
    TStartlisteDialog dlg(k, parent);
    if (!dlg.Ready())
        return TModalResult::No;
    dlg.exec();
    // Cancel and Retry both close as rejected, so the code of exec cannot tell them apart. On
    // anything but Yes, `parameter` keeps its old values.
    if (dlg.Result() == TModalResult::Yes)
        parameter = dlg.Parameter();
    return dlg.Result();
}
