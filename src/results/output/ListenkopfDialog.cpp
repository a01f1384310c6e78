/*
 * Shows the header of one discipline as a modal dialog, either a form built from the field table
 * or the free header with a text area, and saves it. The base class filters the events of the
 * focusable children: gaining focus calls EnterControl, losing it LeaveControl, which may refuse
 * and pull the focus back. SaveIfValid applies the rule of the focused field, then calls Save, and
 * closes only if that succeeds. Cancelling goes through reject and CancelRequested.
 * ShowListenkopfDialog chooses the class and turns the outcome into a result.
 */
#include "results/output/ListenkopfDialog.h"

#include "core/BewerbUnit.h"
#include "core/ResourceStrings.h"
#include "core/ui/DialogKeys.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Null without a competition or with an index out of range; the dialogs then open with presets
// alone.
const TDisziplin *DisziplinOf(const TBefehlsKontext &c)
{
    if (!c.bewerb || c.disziplin < 0 || c.disziplin >= DisziplinCount)
        return nullptr;
    return &c.bewerb->disziplin[size_t(c.disziplin)];
}

} // namespace

// --- shared -----------------------------------------------------------------------------------

void TListenkopfBase::WatchChildren()
{
    // Reaches just the widgets that exist by now, so the constructors call it after the last one
    // is created.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
}

void TListenkopfBase::SaveIfValid()
{
    // A refused field is still waiting for the focus; saving now would store the text that was
    // just refused.
    if (m_refocusPending)
        return;
    QWidget *current = focusWidget();
    // With F2 the focus is still in the field and no FocusOut has come, so its rule has to be
    // applied here.
    if (current && current != btnSpeichern && isAncestorOf(current) && !LeaveControl(current)) {
        current->setFocus();
        return;
    }
    // Takes the focus from the field and so runs LeaveControl on it once more. The rules therefore
    // have to accept their own result: "09:30" passes again and stays "09:30".
    btnSpeichern->setFocus();
    if (Save())
        accept();
}

bool TListenkopfBase::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        // True keeps the key from the control, which is how the dialog's keys come before the
        // control's own handling.
        return HandleDialogKey(this, static_cast<QKeyEvent *>(event), w,
                               {.save = [this] { SaveIfValid(); },
                                .ownsEnter = [this](const QWidget *control) { return OwnsEnter(control); }});
    case QEvent::FocusIn: EnterControl(w); return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Another window, a popup or a menu takes the focus only for a while. Applying the rule
        // then could show a message although the user has not left the field.
        if (m_cancelling || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
            || reason == Qt::MenuBarFocusReason)
            return false;
        // Leaving for the cancel button discards everything: no rule to apply.
        if (QApplication::focusWidget() == btnCancel)
            return false;
        // The focus change is still under way here, so setting it back waits for the next turn of
        // the event loop. The QPointer covers a field destroyed in the meantime.
        if (!LeaveControl(w)) {
            m_refocusPending = true;
            QPointer<QWidget> guard(w);
            QMetaObject::invokeMethod(
                this,
                [this, guard] {
                    m_refocusPending = false;
                    if (guard)
                        guard->setFocus();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    default: return false;
    }
}

void TListenkopfBase::keyPressEvent(QKeyEvent *event)
{
    if (!HandleDialogKey(this, event, focusWidget(), {.save = [this] { SaveIfValid(); }}))
        QDialog::keyPressEvent(event);
}

// The cancel button and the window's close button arrive here. The flag stops the focus rules
// while CancelRequested may ask a question; it is cleared again because the dialog can stay open.
void TListenkopfBase::reject()
{
    m_cancelling = true;
    CancelRequested();
    m_cancelling = false;
}

// --- FIS, association, entry list -------------------------------------------------------------

TListenkopfForm::TListenkopfForm(const TBefehlsKontext &c, TListenkopfArt art, QWidget *parent)
    : TListenkopfBase(parent), m_k(c), m_art(art), m_felder(ListenkopfFelder(art))
{
    setWindowTitle(ListenkopfCaption(art));
    const TDisziplin *dz = DisziplinOf(c);
    // Only a count of exactly 1 hides the second run; without a discipline both are shown.
    m_zweiLaeufe = !dz || dz->durchgaenge != 1;

    auto *top = new QVBoxLayout(this);
    auto *kopf = new QGridLayout;
    top->addLayout(kopf);
    QGridLayout *lauf1 = nullptr, *lauf2 = nullptr, *verein = nullptr, *fuss = nullptr;
    if (art == TListenkopfArt::Nennliste) {
        auto *box = new QGroupBox(tr("Für die Nennliste verantwortlich:"), this);
        verein = new QGridLayout(box);
        top->addWidget(box);
        top->addWidget(new QLabel(tr("* = Pflichtfeld"), this));
    } else {
        auto *runs = new QHBoxLayout;
        lauf1Box = new QGroupBox(tr("1. Durchgang"), this);
        lauf1 = new QGridLayout(lauf1Box);
        runs->addWidget(lauf1Box, 1, Qt::AlignTop);
        lauf2Box = new QGroupBox(tr("2. Durchgang"), this);
        lauf2 = new QGridLayout(lauf2Box);
        runs->addWidget(lauf2Box, 1, Qt::AlignTop);
        top->addLayout(runs);
        fuss = new QGridLayout;
        top->addLayout(fuss);
    }
    // The FIS header's many rows fit the program's default window height only close together.
    top->setSpacing(4);
    for (QGridLayout *g : {kopf, lauf1, lauf2, verein, fuss})
        if (g)
            g->setVerticalSpacing(2);

    // Each labelled field starts a row; the fields without a label follow it on that row.
    QHash<QGridLayout *, int> rows;
    // Next free column of the current row in each grid. `rows` holds the next free row, so the
    // current one is one less.
    QHash<QGridLayout *, int> cols;
    // A row of digits keeps its fields and units together at their own width, left in the row.
    QHash<QGridLayout *, QHBoxLayout *> zahlenZeile;
    QLineEdit *previous = nullptr;
    for (const TLkFeld &feld : std::as_const(m_felder)) {
        // The grid must exist for the box: an entry list creates no grid for runs and footer, the
        // other forms none for the club, and their tables name no such field.
        QGridLayout *grid = feld.box == TLkBox::Lauf1 ? lauf1
            : feld.box == TLkBox::Lauf2               ? lauf2
            : feld.box == TLkBox::Verein              ? verein
            : feld.box == TLkBox::Fuss                ? fuss
                                                      : kopf;
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(feld.item));
        if (feld.art == TLkFeldArt::Digits) {
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
            e->setMaxLength(feld.maxLength);
        } else if (feld.art == TLkFeldArt::Startzeit) {
            // Four digits hhmm while editing; the validator stands for the input mask.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), e));
        }
        if (feld.art == TLkFeldArt::Nation || feld.art == TLkFeldArt::Digits || feld.art == TLkFeldArt::Startzeit)
            e->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * 7);
        // What a field holds stays readable however narrow the dialog's screen makes it.
        const QFontMetrics fm = e->fontMetrics();
        const int frame = 8;
        switch (feld.art) {
        case TLkFeldArt::Name: e->setMinimumWidth(fm.averageCharWidth() * 22 + frame); break;
        case TLkFeldArt::Nation: e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("WWW")) + frame); break;
        case TLkFeldArt::Digits:
            // Replaces the maximum width set above. Three digits get three times the width of "0"
            // plus 16 pixels.
            e->setFixedWidth(fm.horizontalAdvance(QLatin1Char('0')) * std::max(feld.maxLength, 1) + 2 * frame);
            break;
        case TLkFeldArt::Startzeit: e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00:00")) + frame); break;
        default: break;
        }
        if (!feld.label.isEmpty() || !previous) {
            const int row = rows.value(grid, 0);
            rows[grid] = row + 1;
            cols[grid] = 1;
            // Cleared for each new row, otherwise a text field after a row of digits would land in
            // that row's box.
            zahlenZeile[grid] = nullptr;
            if (feld.art == TLkFeldArt::Digits) {
                auto *h = new QHBoxLayout;
                h->addStretch(1);
                grid->addLayout(h, row, 1, 1, -1);
                zahlenZeile[grid] = h;
            }
            auto *l = new QLabel(feld.label, this);
            l->setBuddy(e);
            // The gates' long caption takes two lines and leaves the names of its run their room.
            l->setWordWrap(feld.suffix == QLatin1String("/"));
            grid->addWidget(l, row, 0);
        }
        const int row = rows.value(grid) - 1;
        int col = cols.value(grid, 1);
        if (QHBoxLayout *h = zahlenZeile.value(grid)) {
            // The last element is the stretch, so inserting before it keeps the order: first the
            // gates, then "/", then the turning gates, with the stretch at the end.
            h->insertWidget(h->count() - 1, e);
            if (!feld.suffix.isEmpty())
                h->insertWidget(h->count() - 1, new QLabel(feld.suffix, this));
        } else {
            grid->addWidget(e, row, col++);
            if (!feld.suffix.isEmpty())
                grid->addWidget(new QLabel(feld.suffix, this), row, col++);
            // Item 4 is the nation of the TD, so the number ends up at the end of the TD's row.
            if (art == TListenkopfArt::FIS && feld.item == 4 && dz) {
                lblTdNummer = new QLabel(TdNummerHinweis(*dz), this);
                lblTdNummer->setObjectName(QStringLiteral("lblTdNummer"));
                grid->addWidget(lblTdNummer, row, col++);
            }
        }
        cols[grid] = col;
        // Two ways to look up: Save goes from item to edit, the focus rules from edit to field.
        m_edits.insert(feld.item, e);
        m_feldOf.insert(e, feld);
        previous = e;

        QString text = dz ? dz->ListenkopfItem(feld.item) : QString();
        // The fields of a hidden second run start empty, and Save stores them empty as well.
        if (feld.box == TLkBox::Lauf2 && !m_zweiLaeufe)
            text.clear();
        // The settings are needed even without a competition; the pointer must not be null.
        e->setText(ListenkopfPreset(art, feld.item, text, *c.settings));
        if (feld.art == TLkFeldArt::Name) {
            e->setPlaceholderText(NameFormatHint());
            connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
                // "," is typed for "." in initials.
                if (t.contains(QLatin1Char(','))) {
                    // setText puts the cursor at the end, so its position is restored. It does not
                    // emit textEdited, so the handler is not called again.
                    const int pos = e->cursorPosition();
                    e->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
                    e->setCursorPosition(pos);
                }
            });
        }
    }
    if (lauf2Box && !m_zweiLaeufe) {
        lauf2Box->hide();
        lauf1Box->setTitle(QString());
    }

    auto *buttons = new QHBoxLayout;
    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    btnSpeichern->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);
    connect(btnSpeichern, &QPushButton::clicked, this, &TListenkopfBase::SaveIfValid);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    WatchChildren();
    if (!m_felder.isEmpty())
        m_edits.value(m_felder.first().item)->setFocus();
}

bool TListenkopfForm::LeaveControl(QWidget *w)
{
    auto *e = qobject_cast<QLineEdit *>(w);
    if (!e || !m_feldOf.contains(e))
        return true;
    const TLkFeld &feld = m_feldOf[e];
    if (feld.art == TLkFeldArt::Name) {
        QString t = e->text();
        const bool ok = ApplyNameRule(t);
        // The rule may change the text even when it refuses, clearing one or two characters for
        // example, so the field is updated before the message.
        if (t != e->text())
            e->setText(t);
        if (!ok) {
            UserDialogs::showInfo(NameRuleMessage());
            return false;
        }
    } else if (feld.art == TLkFeldArt::Startzeit) {
        QString shown;
        if (!StartzeitFromDigits(e->text(), shown, *m_k.settings)) {
            UserDialogs::showInfo(StartzeitMessage());
            return false;
        }
        // "930" becomes "09:30" here and turns back into "930" in EnterControl. The validator
        // restricts typing only, so setText may bring in the colon.
        e->setText(shown);
    } else if (feld.grossschreiben) {
        e->setText(CapitaliseWords(e->text()));
    } else if (feld.trimmen) {
        e->setText(e->text().trimmed());
    }
    return true;
}

void TListenkopfForm::EnterControl(QWidget *w)
{
    auto *e = qobject_cast<QLineEdit *>(w);
    if (e && m_feldOf.contains(e) && m_feldOf[e].art == TLkFeldArt::Startzeit)
        e->setText(StartzeitToDigits(e->text()));
}

bool TListenkopfForm::Save()
{
    if (!m_k.bewerb)
        return false;
    QVector<TLkWert> werte;
    for (const TLkFeld &feld : std::as_const(m_felder)) {
        QLineEdit *e = m_edits.value(feld.item);
        QString text = e->text();
        if (feld.box == TLkBox::Lauf2 && !m_zweiLaeufe)
            text.clear();
        // A start time still being edited is saved as it is shown.
        if (feld.art == TLkFeldArt::Startzeit && !text.contains(QLatin1Char(':'))) {
            QString shown;
            if (!StartzeitFromDigits(text, shown, *m_k.settings)) {
                // Save moves the focus itself, since the refused field need not be the one that
                // has it.
                e->setFocus();
                UserDialogs::showInfo(StartzeitMessage());
                return false;
            }
            text = shown;
        }
        werte.append({feld.item, text});
    }
    try {
        WaitCursor wait;
        SaveListenkopf(*m_k.bewerb, m_k.disziplin, werte, true, m_k);
    } catch (const std::exception &) {
        return false; // reported by WriteData; the dialog stays open
    }
    return true;
}

// --- free header ------------------------------------------------------------------------------

TListenkopfFrei::TListenkopfFrei(const TBefehlsKontext &c, QWidget *parent) : TListenkopfBase(parent), m_k(c)
{
    setWindowTitle(ListenkopfCaption(TListenkopfArt::Frei));
    const TDisziplin *dz = DisziplinOf(c);
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    top->addLayout(grid);
    // The item numbers are those of the form's table (0, 1 and 5), so these three values are
    // shared with the association and FIS headers.
    auto addEdit = [&](int row, const QString &label, int item) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(item));
        auto *l = new QLabel(label, this);
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        e->setText(
            ListenkopfPreset(TListenkopfArt::Frei, item, dz ? dz->ListenkopfItem(item) : QString(), *c.settings));
        return e;
    };
    edtAuswertung = addEdit(0, tr("&Auswertung:"), 0);
    edtZeitmessung = addEdit(1, tr("&Zeitmessung:"), 1);
    edtSchiedsrichter = addEdit(2, tr("&Schiedsrichter:"), 5);
    edtSchiedsrichter->setPlaceholderText(NameFormatHint());
    connect(edtSchiedsrichter, &QLineEdit::textEdited, edtSchiedsrichter, [this](const QString &t) {
        if (t.contains(QLatin1Char(','))) {
            const int pos = edtSchiedsrichter->cursorPosition();
            edtSchiedsrichter->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
            edtSchiedsrichter->setCursorPosition(pos);
        }
    });

    memoLK = new QTextEdit(this);
    memoLK->setObjectName(QStringLiteral("memoLK"));
    QFont f(QStringLiteral("Arial"), 10);
    f.setBold(true);
    memoLK->document()->setDefaultFont(f);
    memoLK->setFont(f);
    memoLK->setLineWrapMode(QTextEdit::NoWrap);
    memoLK->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLK->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLK->setTabChangesFocus(false);
    memoLK->setAcceptRichText(true);
    // 78 characters and 20 lines of the area's font.
    const QFontMetrics fm(f);
    memoLK->setMinimumSize(fm.horizontalAdvance(QLatin1Char('N')) * 78 + 25, fm.height() * 20 + 10);
    const QString text = dz ? dz->freier_listenkopf : QString();
    // Save stores HTML, which comes back through setHtml. Plain text goes through setPlainText,
    // since setHtml would fold its line breaks into blanks.
    if (Qt::mightBeRichText(text))
        memoLK->setHtml(text);
    else
        memoLK->setPlainText(text);
    top->addWidget(memoLK, 1);
    connect(memoLK, &QTextEdit::textChanged, this, [this] { m_modified = true; });

    auto *buttons = new QHBoxLayout;
    btnSpeichern = new QPushButton(tr("Speichern (F2)"), this);
    btnCancel = new QPushButton(tr("Verwerfen (Esc)"), this);
    btnSpeichern->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    sbarStatus = new QStatusBar(this);
    sbarStatus->setSizeGripEnabled(false);
    lblZeile = new QLabel(this);
    lblModus = new QLabel(this);
    // Room for "ÜB" is reserved, so the hint beside it does not jump when the mode changes.
    lblModus->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("ÜB")) + 8);
    sbarStatus->addWidget(lblZeile);
    sbarStatus->addWidget(lblModus);
    sbarStatus->addWidget(new QLabel(tr("Hinweis: Strg+B=Fettschrift ein/aus"), this), 1);
    top->addWidget(sbarStatus);

    connect(btnSpeichern, &QPushButton::clicked, this, &TListenkopfBase::SaveIfValid);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    WatchChildren();
    // Whatever the construction changed is no edit by the user and must not lead to a question on
    // closing.
    m_modified = false;
    // Fills the line number at once instead of after the first 200 ms; from then on the timer
    // polls the cursor.
    Timer1Timer();
    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &TListenkopfFrei::Timer1Timer);
    m_timer->start();
    memoLK->setFocus();
}

// Enter starts a new line in the text area instead of serving as a dialog key.
bool TListenkopfFrei::OwnsEnter(const QWidget *w) const { return w == memoLK; }

bool TListenkopfFrei::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Works from the other watched controls too. Shift+Insert and Ctrl+Insert pass on, as they
        // mean paste and copy.
        if (ke->key() == Qt::Key_Insert && ke->modifiers() == Qt::NoModifier) {
            ToggleInsertMode();
            return true;
        }
        if (watched == memoLK && ke->key() == Qt::Key_B && ke->modifiers() == Qt::ControlModifier) {
            ToggleBold();
            return true;
        }
    }
    return TListenkopfBase::eventFilter(watched, event);
}

void TListenkopfFrei::ToggleBold()
{
    QTextCursor c = memoLK->textCursor();
    QTextCharFormat fmt;
    if (c.hasSelection()) {
        // The weight at the cursor decides for the whole selection, so a mixed one becomes
        // uniform. Only the weight is merged; other formatting stays.
        fmt.setFontWeight(c.charFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        c.mergeCharFormat(fmt);
    } else {
        fmt.setFontWeight(memoLK->currentCharFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        memoLK->mergeCurrentCharFormat(fmt);
    }
    // Without a selection only the format of the next typed text changes, and textChanged does not
    // report that.
    m_modified = true;
}

void TListenkopfFrei::ToggleInsertMode()
{
    m_insert = !m_insert;
    memoLK->setOverwriteMode(!m_insert);
    lblModus->setText(m_insert ? QString() : tr("ÜB"));
}

void TListenkopfFrei::Timer1Timer()
{
    // Blocks count from 0 and lines are not wrapped, so block 0 is shown as "Zeile 1". An
    // unchanged line returns early and spares the label.
    const int line = memoLK->textCursor().blockNumber();
    if (line == m_lastLine)
        return;
    m_lastLine = line;
    lblZeile->setText(tr("Zeile ") + QString::number(line + 1));
}

bool TListenkopfFrei::LeaveControl(QWidget *w)
{
    if (w != edtSchiedsrichter)
        return true;
    QString t = edtSchiedsrichter->text();
    const bool ok = ApplyNameRule(t);
    if (t != edtSchiedsrichter->text())
        edtSchiedsrichter->setText(t);
    if (!ok)
        UserDialogs::showInfo(NameRuleMessage());
    return ok;
}

bool TListenkopfFrei::Save()
{
    if (!m_k.bewerb)
        return false;
    // toHtml gives markup even for an empty document; an empty string is stored instead, so that
    // an empty area does not count as text.
    const QVector<TLkWert> werte = {{0, edtAuswertung->text()},
                                    {1, edtZeitmessung->text()},
                                    {5, edtSchiedsrichter->text()},
                                    {LkFreierListenkopf, memoLK->document()->isEmpty() ? QString() : memoLK->toHtml()}};
    try {
        WaitCursor wait;
        // With `false` the free header is not copied to other disciplines.
        SaveListenkopf(*m_k.bewerb, m_k.disziplin, werte, false, m_k);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void TListenkopfFrei::CancelRequested()
{
    if (m_modified && !UserDialogs::askYesNo(LoadStr(Msg::WirklichAbrechenFrage), true)) {
        memoLK->setFocus();
        return;
    }
    // Calls QDialog directly, because TListenkopfBase::reject would come back here.
    QDialog::reject();
}

TModalResult ShowListenkopfDialog(const TBefehlsKontext &c, TListenkopfArt art, QWidget *parent)
{
    if (!c.bewerb)
        return TModalResult::Cancel;
    std::unique_ptr<TListenkopfBase> dlg;
    if (art == TListenkopfArt::Frei)
        dlg = std::make_unique<TListenkopfFrei>(c, parent);
    else
        dlg = std::make_unique<TListenkopfForm>(c, art, parent);
    // Accepted comes from SaveIfValid after Save has succeeded; closing in another way gives
    // Cancel.
    return dlg->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
}
