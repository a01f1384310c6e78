/*
 * Turns key presses in a drop-down list into a growing search text and selects the item it fits.
 * The event filter sees the keys before the combo does and passes them to ComboKeyPress, which
 * ages, extends or shortens the text and asks ItemFor for a match. Whatever ComboKeyPress takes is
 * swallowed by the filter, which keeps the combo's own letter search from running.
 */
#include "registration/SearchCombo.h"

#include "core/FileUtils.h"
#include "platform/SqliteCollation.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace {

constexpr qint64 kPauseMs = 1000;
constexpr qint64 kDayMs = 86400000;

qint64 SteadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Offset by a day, so that the first key always finds the pause behind it.
    return timer.elapsed() + kDayMs;
}

} // namespace

TSearchCombo::TSearchCombo(QComboBox *combo, Clock clock)
    : QObject(combo), FComboBox(combo), m_clock(clock ? std::move(clock) : Clock(&SteadyNow))
{
    // A day in the past on the given clock, so the first key counts as coming after a pause
    // whatever value the clock starts from.
    FLastKeyTime = m_clock() - kDayMs;
    if (combo)
        combo->installEventFilter(this);
}

TSearchCombo::~TSearchCombo()
{
    if (FComboBox)
        FComboBox->removeEventFilter(this);
}

bool TSearchCombo::ComboKeyPress(QChar key)
{
    const qint64 now = m_clock();
    // The pause is measured from the previous key, not from the first: keys at 0, 900 and 1800 ms
    // build one text. A gap of exactly 1000 ms still continues it.
    if (now - FLastKeyTime > kPauseMs)
        FSearchText.clear();
    bool taken = true;
    if (key == QLatin1Char('\b'))
        FSearchText.chop(1);
    else if (key.unicode() > 31)
        FSearchText += key;
    else
        taken = false;

    if (taken && FComboBox) {
        const int i = ItemFor(FSearchText);
        if (i >= 0) {
            FComboBox->setCurrentIndex(i);
            Q_EMIT ItemSelected(i);
        }
    }
    FLastKeyTime = now;
    return taken;
}

// Needs a live combo, which the caller checks. The whole list is tried by full item text before
// names are considered, so a later item matching by its number wins over an earlier one matching
// by name.
int TSearchCombo::ItemFor(const QString &text) const
{
    for (int i = 0; i < FComboBox->count(); ++i)
        if (SqliteCollation::StartsWith(FComboBox->itemText(i), text))
            return i;
    // "Schule B" names the item "2 - Schule B" as well as its number does.
    for (int i = 0; i < FComboBox->count(); ++i)
        if (SqliteCollation::StartsWith(ComboItemNameOf(FComboBox->itemText(i)), text))
            return i;
    return -1;
}

void TSearchCombo::ComboExit() { FSearchText.clear(); }

bool TSearchCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FComboBox) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Combinations with Ctrl or Alt are left to the combo, so its shortcuts keep working.
            const bool modified = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            if (!modified) {
                if (k->key() == Qt::Key_Backspace)
                    return ComboKeyPress(QLatin1Char('\b'));
                if (!k->text().isEmpty() && k->text().at(0).unicode() > 31)
                    return ComboKeyPress(k->text().at(0));
            }
        } else if (event->type() == QEvent::FocusOut) {
            ComboExit();
        }
    }
    return QObject::eventFilter(watched, event);
}
