/*
 * Lets the user edit one name per discipline, either for the open competition or, when Bewerb is
 * null, for the program's defaults. The constructor builds the fields and FormCreate fills them
 * from Anzeige; saving collects the texts and hands them to Speichern, which picks its target by
 * testing Bewerb again. The dialog closes as accepted only if that succeeds. The fields and both
 * buttons are watched by an event filter, so F2, and Enter in a field, are handled before the
 * control sees them.
 */
#include "core/ErrorText.h"
#include "core/ui/DisziplinNamen.h"

#include "core/BefehlsKontext.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/DialogKeys.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace DisziplinNamen {

Namen Anzeige()
{
    Namen namen;
    for (int d = 0; d < DisziplinCount; ++d) {
        // An empty name in the competition shows the default instead; as the fields are saved as
        // shown, that default then becomes the competition's own name.
        const QString own = Bewerb ? Bewerb->disziplin[d].listenkopf[LkDisziplinName] : QString();
        namen[d] = own.isEmpty() ? Settings.DisziplinDefaultNamen[d] : own;
    }
    return namen;
}

bool Speichern(const Namen &namen)
{
    if (Bewerb) {
        for (int d = 0; d < DisziplinCount; ++d)
            Bewerb->disziplin[d].listenkopf[LkDisziplinName] = namen[d];
        try {
            Bewerb->WriteData(CurrentBefehlsKontext());
        } catch (const std::exception &) {
            return false; // the record has shown its error
        }
        return true;
    }
    // Kept for the catch below: the defaults are already overwritten when writing or reading the
    // settings fails.
    const Namen before = Settings.DisziplinDefaultNamen;
    for (int d = 0; d < DisziplinCount; ++d)
        Settings.DisziplinDefaultNamen[d] = namen[d].trimmed();
    try {
        WriteSettings();
        ReadSettings();
    } catch (const std::exception &e) {
        Settings.DisziplinDefaultNamen = before;
        UserDialogs::showError(Format(LoadStr(Msg::FehlerEinstellungenSpeichern), {MessageOf(e)}));
        return false;
    }
    return true;
}

} // namespace DisziplinNamen

TDisziplinNamen::TDisziplinNamen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DisziplinNamen"));
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Disziplin"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Benennung"), this), 0, 1);
    // The order must follow the discipline index, as caption d labels Edit[d]. Grid row 0 holds
    // the headings, hence d + 1 below.
    const char *const captions[DisziplinCount] = {QT_TR_NOOP("&Abfahrt"),      QT_TR_NOOP("Super-&G"),
                                                  QT_TR_NOOP("&Riesenslalom"), QT_TR_NOOP("&Slalom"),
                                                  QT_TR_NOOP("&K.O.-Slalom"),  QT_TR_NOOP("&Nordic Blading")};
    for (int d = 0; d < DisziplinCount; ++d) {
        Edit[d] = new QLineEdit(this);
        Edit[d]->setObjectName(QStringLiteral("Edit%1").arg(d + 1));
        Edit[d]->setMinimumWidth(220);
        Edit[d]->installEventFilter(this);
        Label[d] = new QLabel(tr(captions[d]), this);
        Label[d]->setBuddy(Edit[d]);
        grid->addWidget(Label[d], d + 1, 0);
        grid->addWidget(Edit[d], d + 1, 1);
    }
    main->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));
    btnSpeichern->installEventFilter(this);
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFocusPolicy(Qt::ClickFocus); // not in the tab order
    btnCancel->installEventFilter(this);
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    connect(btnSpeichern, &QPushButton::clicked, this, &TDisziplinNamen::btnSpeichernClick);
    connect(btnCancel, &QPushButton::clicked, this, &TDisziplinNamen::btnCancelClick);
    // Comes last, since it writes into the Edit fields made above.
    FormCreate();
}

void TDisziplinNamen::FormCreate()
{
    setWindowTitle(LoadStr(Bewerb ? Msg::DisziplinbenennungenDruck : Msg::VorgabenDisziplinnamen));
    const DisziplinNamen::Namen namen = DisziplinNamen::Anzeige();
    for (int d = 0; d < DisziplinCount; ++d)
        Edit[d]->setText(namen[d]);
}

void TDisziplinNamen::btnSpeichernClick()
{
    // Moving the focus first lets the field being left finish its own work.
    btnSpeichern->setFocus();
    // With the focus elsewhere, the field being left may not be finished, so nothing is saved.
    if (focusWidget() != btnSpeichern)
        return;
    DisziplinNamen::Namen namen;
    for (int d = 0; d < DisziplinCount; ++d)
        namen[d] = Edit[d]->text();
    // On failure the dialog stays open with the typed names.
    if (DisziplinNamen::Speichern(namen))
        accept();
}

void TDisziplinNamen::btnCancelClick() { reject(); }

// Only save is set, so Esc gives None and reaches QDialog, which rejects. Enter in a field moves
// on instead of reaching QDialog, where it could press a default button; Enter on a button is left
// to that button.
bool TDisziplinNamen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && HandleDialogKey(this, static_cast<QKeyEvent *>(event), static_cast<QWidget *>(watched),
                           {.save = [this] { btnSpeichernClick(); }}))
        return true;
    return QDialog::eventFilter(watched, event);
}
