/*
 * Asks for the run that special timing's times go into. RunSZEDurchgangswahl first lets
 * PruefeSZEDurchgangswahl query the participants and the completed runs, and opens the dialog only
 * when that yields data. The box lists every run of the discipline, while Weiter refuses those
 * beyond the permitted one. Buttons and keys take the same path, since the key handlers click the
 * buttons, and the caller reads the answer from the dialog's result and chosen run.
 */
#include "timing/SZEDurchgangswahl.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "platform/UserDialogs.h"
#include "timing/TimingStore.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

int count(const QSqlDatabase &db, const QString &sql) { return VarToIntNull(DbScalar(db, sql)); }

} // namespace

// The missing numbers are checked before the head count, so each refusal has its own message. With
// no active participant the first count is 0 and the second check refuses.
std::optional<TSZEDurchgangswahlDaten> PruefeSZEDurchgangswahl(const QSqlDatabase &db, const TBewerb &bewerb,
                                                               int disziplin)
{
    const size_t d = DisziplinSlot(disziplin);
    const QString aktiv = AktivColumns[d] + QStringLiteral(" <> 0");
    if (count(db,
              QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv + QStringLiteral(" AND ")
                  + StartnrColumns[d] + QStringLiteral(" IS NULL"))
        > 0) {
        UserDialogs::showInfo(LoadStr(Msg::StartnummernvergabeNichtKomplett));
        return std::nullopt;
    }
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv) == 0) {
        UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
        return std::nullopt;
    }
    TLaufZaehlung lauf;
    lauf.typ = bewerb.typ;
    lauf.disziplin = int(d);
    // A discipline stored with 0 runs counts as having one, which keeps the box filled and the
    // proposal at run 1.
    lauf.durchgaenge = std::max(1, int(bewerb.disziplin[d].durchgaenge));
    lauf.aktivColumn = AktivColumns[d];
    TSZEDurchgangswahlDaten w;
    w.durchgaenge = lauf.durchgaenge;
    w.letzterKompletterLauf = CompletedRuns(db, lauf);
    return w;
}

TSZEDurchgangswahl::TSZEDurchgangswahl(const TSZEDurchgangswahlDaten &daten, QWidget *parent)
    : QDialog(parent), m_daten(daten)
{
    setObjectName(QStringLiteral("SZEDurchgangswahl"));
    setWindowTitle(LoadStr(Msg::DlgDurchgangswahl));
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 140);

    cbbDurchgang = new QComboBox(this);
    cbbDurchgang->setObjectName(QStringLiteral("cbbDurchgang"));
    for (int r = 1; r <= daten.durchgaenge; ++r)
        cbbDurchgang->addItem(QString::number(r));
    // Runs count from 1 and box rows from 0. With 3 runs and 1 completed, run 2 is permitted and
    // row 1 is selected.
    cbbDurchgang->setCurrentIndex(daten.Erlaubt() - 1);

    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnCancel = new QPushButton(tr("Abbrechen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *frage = new QLabel(tr("Bitte Durchgang für Übernahme der Zeiten wählen:"), this);
    frage->setObjectName(QStringLiteral("Label1"));
    auto *label = new QLabel(tr("&Durchgang:"), this);
    label->setObjectName(QStringLiteral("Label2"));
    label->setBuddy(cbbDurchgang);
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(label);
    zeile->addWidget(cbbDurchgang);
    zeile->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(frage);
    main->addLayout(zeile);
    main->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TSZEDurchgangswahl::Weiter);
    // The result is set before reject ends the modal loop, as the caller looks at it right after
    // exec.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        result = TModalResult::Cancel;
        reject();
    });
    // Needs the event filter below, which gives the dialog's keys precedence over the box.
    cbbDurchgang->installEventFilter(this);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void TSZEDurchgangswahl::Weiter()
{
    const int gewaehlt = cbbDurchgang->currentText().toInt();
    // With 3 runs and none completed, choosing 2 exceeds the permitted 1: the dialog stays open
    // and the focus returns to the box. Text that is no number converts to 0 and is refused too.
    if (gewaehlt < 1 || gewaehlt > std::min(m_daten.Erlaubt(), cbbDurchgang->count())) {
        cbbDurchgang->setFocus();
        return;
    }
    GewaehlterDurchgang = gewaehlt;
    result = TModalResult::Yes;
    accept();
}

namespace {

TDialogKeys Keys(TSZEDurchgangswahl *d)
{
    // The focus moves to the button before the click, so that a refusal in Weiter can put it back
    // on the box afterwards.
    return {.save =
                [d] {
                    d->btnSave->setFocus();
                    d->btnSave->click();
                },
            .cancel = [d] { d->btnCancel->click(); }};
}

} // namespace

void TSZEDurchgangswahl::keyPressEvent(QKeyEvent *event)
{
    if (!HandleDialogKey(this, event, focusWidget(), Keys(this)))
        QDialog::keyPressEvent(event);
}

bool TSZEDurchgangswahl::eventFilter(QObject *watched, QEvent *event)
{
    // The list would take Enter before the dialog.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && HandleDialogKey(this, static_cast<QKeyEvent *>(event), static_cast<QWidget *>(watched), Keys(this)))
        return true;
    return QDialog::eventFilter(watched, event);
}

std::optional<int> RunSZEDurchgangswahl(const QSqlDatabase &db, const TBewerb &bewerb, int disziplin, QWidget *parent)
{
    const std::optional<TSZEDurchgangswahlDaten> daten = PruefeSZEDurchgangswahl(db, bewerb, disziplin);
    if (!daten)
        return std::nullopt;
    TSZEDurchgangswahl dialog(*daten, parent);
    dialog.exec();
    // Closing the window in another way leaves the result at None, which counts as a cancel here.
    if (dialog.result != TModalResult::Yes)
        return std::nullopt;
    return dialog.GewaehlterDurchgang;
}
