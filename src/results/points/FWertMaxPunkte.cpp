/*
 * Edits F-values and maximum points by discipline in a modal dialog and keeps them in the global
 * Settings. FWertWerte copies the pair chosen by `modus` into the dialog, and each edit is tied to
 * one array element by its "tag" property. ParseFWertText decides both whether an edit may be left
 * and whether its text may be saved. Settings stays untouched until Save has read every edit and
 * calls SaveFWertWerte, so discarding needs no undo.
 */
#include "results/points/FWertMaxPunkte.h"

#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <stdexcept>

TFWertWerte FWertWerte(const TSettings &s, int modus)
{
    // Every `modus` other than 1 selects the FIS pair, here and in SetFWertWerte.
    return modus == 1 ? TFWertWerte{s.FWertRKB, s.MaxPunkteRKB} : TFWertWerte{s.FWertFIS, s.MaxPunkteFIS};
}

void SetFWertWerte(TSettings &s, int modus, const TFWertWerte &w)
{
    (modus == 1 ? s.FWertRKB : s.FWertFIS) = w.fwert;
    (modus == 1 ? s.MaxPunkteRKB : s.MaxPunkteFIS) = w.maxPunkte;
}

int &FWertElement(TFWertWerte &w, int tag)
{
    const int d = tag % 10;
    // Tag 3 leads to fwert[3] and tag 13 to maxPunkte[3]. The last digit is checked too, because a
    // tag within 0 to 19 can still end in a digit that is no discipline index.
    if (tag < 0 || tag > 19 || d >= DisziplinCount)
        throw std::out_of_range("FWertElement");
    return tag < 10 ? w.fwert[size_t(d)] : w.maxPunkte[size_t(d)];
}

bool ParseFWertText(const QString &text, int &value)
{
    const QString t = text.trimmed();
    // Nine digits at most: 999999999 still fits an int, so toInt below cannot overflow. `value` is
    // left alone when the text is refused.
    if (t.isEmpty() || t.size() > 9)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    value = t.toInt();
    return true;
}

void SaveFWertWerte(int modus, const TFWertWerte &w)
{
    // The whole object is copied, not just the pair, so that a failed write can put everything
    // back before the error goes on to the caller.
    const TSettings before = Settings;
    SetFWertWerte(Settings, modus, w);
    try {
        WriteSettings();
    } catch (...) {
        Settings = before;
        throw;
    }
    ReadSettings();
}

namespace {

// Rows of the dialog: discipline and the tags of its two edits.
struct TZeile {
    const char *label;
    int disziplin;
};
const TZeile Zeilen[] = {{QT_TRANSLATE_NOOP("TFWertMaxPunkte", "Abfahrt"), DzAbfahrt},
                         {QT_TRANSLATE_NOOP("TFWertMaxPunkte", "Super-G"), DzSuperG},
                         {QT_TRANSLATE_NOOP("TFWertMaxPunkte", "Riesenslalom"), DzRiesenslalom},
                         {QT_TRANSLATE_NOOP("TFWertMaxPunkte", "Slalom"), DzSlalom},
                         {QT_TRANSLATE_NOOP("TFWertMaxPunkte", "Nordic Blading"), DzNordicBlading}};

} // namespace

TFWertMaxPunkte::TFWertMaxPunkte(int modus, QWidget *parent)
    : TListenkopfBase(parent), m_modus(modus), m_werte(FWertWerte(Settings, modus))
{
    setObjectName(QStringLiteral("FWertMaxPunkte"));
    setWindowTitle(LoadStr(modus == 1 ? Msg::DlgFWerteRKB : Msg::DlgFWerteFIS));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Disziplin"), this), 0, 0);
    grid->addWidget(new QLabel(tr("F-Wert"), this), 0, 1);
    grid->addWidget(new QLabel(tr("max. Punkte"), this), 0, 2);
    int row = 1;
    int n = 0;
    for (const TZeile &z : Zeilen) {
        auto *label = new QLabel(tr(z.label), this);
        grid->addWidget(label, row, 0);
        for (int col = 0; col < 2; ++col) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("Edit%1").arg(n + 1));
            // The column picks the array: column 0 gives the plain discipline index, column 1 the
            // same index plus 10, as FWertElement expects.
            const int tag = z.disziplin + 10 * col;
            e->setProperty("tag", tag);
            e->setMaxLength(4);
            // The pattern also accepts empty text, so an edit can be cleared while typing;
            // ParseFWertText refuses it later.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            e->setAlignment(Qt::AlignRight);
            e->setText(QString::number(FWertElement(m_werte, tag)));
            grid->addWidget(e, row, col + 1);
            edits[size_t(n++)] = e;
        }
        if (z.disziplin == DzNordicBlading) {
            lblNordicBlading = label;
            // Only association races know the sixth discipline.
            const bool sichtbar = modus == 1;
            // Hidden edits are still filled and still read by Save. The row is the fifth, so its
            // edits are numbers 8 and 9 (two per row, counted from 0).
            label->setVisible(sichtbar);
            edits[8]->setVisible(sichtbar);
            edits[9]->setVisible(sichtbar);
        }
        ++row;
    }
    grid->addWidget(new QLabel(tr("Maximalpunkte 0 = kein Maximum"), this), row, 0, 1, 3);

    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    // Without this, Enter in an edit would press one of the buttons, as QDialog does with
    // auto-default ones.
    btnSpeichern->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(btnSpeichern, &QPushButton::clicked, this, &TListenkopfBase::SaveIfValid);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    WatchChildren();
}

bool TFWertMaxPunkte::LeaveControl(QWidget *w)
{
    auto *e = qobject_cast<QLineEdit *>(w);
    if (!e || !e->property("tag").isValid())
        return true;
    int v = 0;
    if (!ParseFWertText(e->text(), v))
        return false;
    // Writing the number back shows the value as it will be stored: "007" becomes "7".
    e->setText(QString::number(v));
    return true;
}

bool TFWertMaxPunkte::Save()
{
    // Starting from the loaded pair keeps the values of disciplines that have no row. Working on a
    // copy leaves m_werte unchanged when an edit is refused halfway.
    TFWertWerte w = m_werte;
    for (QLineEdit *e : edits) {
        int v = 0;
        if (!ParseFWertText(e->text(), v)) {
            e->setFocus();
            return false;
        }
        FWertElement(w, e->property("tag").toInt()) = v;
    }
    try {
        SaveFWertWerte(m_modus, w);
    } catch (const std::exception &e) {
        UserDialogs::showError(Format(LoadStr(Msg::FehlerEinstellungenSpeichern), {MessageOf(e)}));
        reject();
        return false;
    }
    return true;
}

TModalResult ShowFWertMaxPunkteDialog(int modus, QWidget *parent)
{
    TFWertMaxPunkte dlg(modus, parent);
    return dlg.exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
}
