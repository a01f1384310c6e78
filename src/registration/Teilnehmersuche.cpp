/*
 * Asks for one of two numbers and reports through the exec() result whether one was given, leaving
 * it in FStartnr or FIDNr for the caller. Typing in a field empties the other and zeroes its
 * number. The typed text becomes a number only when its field loses focus or when the dialog is
 * confirmed. An event filter on both fields catches F2 and Enter ahead of them and sends these to
 * the dialog's own key handling.
 */
#include "registration/Teilnehmersuche.h"

#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Changed only when the dialog closes with a number, so cancelling or confirming empty fields
// keeps the last choice.
bool LastSearchByStartnr = true;

namespace {

// The keypad flag is left out of this mask, so Enter on the number pad still counts as pressed
// without modifiers.
constexpr Qt::KeyboardModifiers kSucheShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Five digits: the start-number field of the entry takes five, and ids pass 9999 in long lists.
QLineEdit *NumberField(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(5);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), e));
    return e;
}

} // namespace

TTeilnehmersuche::TTeilnehmersuche(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Teilnehmersuche"));
    setWindowTitle(LoadStr(Msg::DlgTeilnehmersuche));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    edtStnr = NumberField(this);
    edtIDNr = NumberField(this);
    btnSave = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    // Without autoDefault QDialog does not pick a button for Enter by itself; keyPressEvent
    // decides.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(LoadStr(Msg::KnopfAbbrechenEsc), this);
    btnCancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    auto *lblStnr = new QLabel(tr("&Startnummer:"), this);
    lblStnr->setBuddy(edtStnr);
    auto *lblID = new QLabel(tr("&ID-Nr.:"), this);
    lblID->setBuddy(edtIDNr);
    form->addRow(lblStnr, edtStnr);
    form->addRow(lblID, edtIDNr);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    // textEdited reports typing only, not clear() or setText(), so emptying the other field does
    // not call back and wipe the one being typed in.
    connect(edtStnr, &QLineEdit::textEdited, this, [this] { edtStnrChange(); });
    connect(edtIDNr, &QLineEdit::textEdited, this, [this] { edtIDNrChange(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtStnr->installEventFilter(this);
    edtIDNr->installEventFilter(this);

    FStartnr = 0;
    FIDNr = 0;
    (LastSearchByStartnr ? edtStnr : edtIDNr)->setFocus();
}

void TTeilnehmersuche::edtStnrChange()
{
    edtIDNr->clear();
    FIDNr = 0;
}

void TTeilnehmersuche::edtIDNrChange()
{
    edtStnr->clear();
    FStartnr = 0;
}

// Empty or unreadable text counts as 0, and 0 is shown as an empty field: "007" becomes 7 and
// shows "7", "0" leaves the field blank.
void TTeilnehmersuche::edtStnrExit(QLineEdit *field)
{
    bool ok = false;
    int n = field->text().trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    field->setText(n == 0 ? QString() : QString::number(n));
    (field == edtStnr ? FStartnr : FIDNr) = n;
}

void TTeilnehmersuche::btnSaveClick()
{
    // F2 and Enter do not move the focus, so the number still being typed has to be taken over
    // here before it is tested.
    if (auto *field = qobject_cast<QLineEdit *>(focusWidget()))
        edtStnrExit(field);
    btnSave->setFocus();
    if (FStartnr != 0) {
        LastSearchByStartnr = true;
        done(Yes);
    } else if (FIDNr != 0) {
        LastSearchByStartnr = false;
        done(Yes);
    } else {
        done(No);
    }
}

bool TTeilnehmersuche::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && (field == edtStnr || field == edtIDNr)) {
        if (event->type() == QEvent::FocusOut) {
            edtStnrExit(field);
        } else if (event->type() == QEvent::KeyPress) {
            // Keys are seen before the fields: F2 and Enter belong to the dialog.
            auto *k = static_cast<QKeyEvent *>(event);
            if ((k->key() == Qt::Key_F2 || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                && !(k->modifiers() & kSucheShiftState)) {
                // Returning true afterwards keeps the key from also reaching the field.
                keyPressEvent(k);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTeilnehmersuche::keyPressEvent(QKeyEvent *event)
{
    if (!HandleDialogKey(this, event, focusWidget(), {.save = [this] { btnSaveClick(); }, .enterClicksButton = true}))
        QDialog::keyPressEvent(event);
}
