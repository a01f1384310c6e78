#pragma once
// Starts the child that writes to a competition file as another PC would
// (helpers/FremdSchreiber.cpp). The test target is given its path as FREMD_SCHREIBER.
#include <QProcess>
#include <QStringList>
#include <QTest>

// Commits sql to file from another process and waits until it ended; the statements apart by
// ";;", the values bound in order. True when it committed.
inline bool FremdSchreiben(const QString &exe, const QString &file, const QString &sql, const QStringList &binds = {},
                           const QString &art = QStringLiteral("warten"))
{
    QProcess p;
    p.start(exe, QStringList{file, art, sql} + binds);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("FremdSchreiber: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}
