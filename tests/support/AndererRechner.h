#pragma once
// The other PC of a two-PC test: a child program on the same competition file, started with
// QProcess, its printed lines collected, killed with SIGKILL where the test needs it.
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <csignal>

// The other PC: a child program on the same file, its printed lines collected.
class TAndererRechner {
public:
    TAndererRechner(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start();
    }
    // Whatever fails, the child does not outlive the test.
    ~TAndererRechner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QStringList Lines()
    {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out.split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits with the event loop running, so that this PC's timers go on meanwhile.
    bool WaitFor(const QString &line, int ms)
    {
        return QTest::qWaitFor([&] { return Lines().contains(line) || m_process.state() == QProcess::NotRunning; }, ms)
            && Lines().contains(line);
    }
    bool WaitForEnd(int ms)
    {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    void Kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    QStringList Boxes()
    {
        QStringList out;
        for (const QString &l : Lines())
            if (l.startsWith(QStringLiteral("box: ")))
                out << l;
        return out;
    }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_out;
};
