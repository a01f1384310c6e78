/*
 * Shows one wait cursor from the first nested guard to the last, counted in a static depth shared
 * by all guards.
 */
#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

int WaitCursor::s_depth = 0;

WaitCursor::WaitCursor()
{
    if (s_depth++ == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    // After resetAll, guards still alive find the depth at 0 and must not count below it.
    if (s_depth > 0 && --s_depth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void WaitCursor::resetAll()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    s_depth = 0;
}
