/*
 * Forwards an import's caption, range and position to the progress dialog. The bar follows the
 * position only when Poll serves window events, except that a reset to 0 shows at once; without a
 * dialog these calls do nothing visible.
 */
#include "registration/import/ImportProgress.h"

#include "core/ui/Progress.h"

#include <QProgressBar>

#include <algorithm>
#include <climits>

void TProgressFormAdapter::SetCaption(const QString &text)
{
    if (m_form)
        m_form->SetStage(text);
}

void TProgressFormAdapter::SetRange(qint64 maximum)
{
    if (!m_form)
        return;
    m_form->ProgressBar1->setRange(0, int(std::clamp<qint64>(maximum, 0, INT_MAX)));
    // No position equals -1, so the next round of events sets the bar again under the new range.
    m_shown = -1;
}

void TProgressFormAdapter::SetPosition(qint64 position)
{
    m_position = position;
    // A reset to the start shows at once; the rest waits for the next round of events.
    if (m_form && position == 0) {
        m_form->ProgressBar1->setValue(0);
        m_shown = 0;
    }
}

bool TProgressFormAdapter::Poll()
{
    if (!m_form)
        return false;
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= 25) {
        if (m_position != m_shown) {
            m_form->ProgressBar1->setValue(int(std::clamp<qint64>(m_position, 0, INT_MAX)));
            m_shown = m_position;
        }
        m_form->ProcessAndCheckCancelled();
        m_sinceEvents.restart();
    }
    return m_form->Cancelled;
}
