#include "timing/devices/ProtZielanz.h"

#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "platform/UserDialogs.h"
#include "timing/devices/ComProt.h"

#include <QSerialPort>

namespace {

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 8 data bits and two stop bits whatever the stored settings say: the board knows no other.
TSerialPortSettings BoardLine(TSerialPortSettings line)
{
    line.dataBits = 8;
    line.parity = TSerialPortSettings::Parity::None;
    line.hardwareFlowControl = false;
    line.softwareFlowControl = false;
    line.dtr = true;
    line.rts = true;
    return line;
}

std::unique_ptr<QSerialPort> OpenBoard(const TSerialPortSettings &line, QString &failed)
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(line.port);
    if (!port->open(QIODevice::ReadWrite)) {
        failed = QStringLiteral("%1 (%2)").arg(PortErrorText(port->error()), port->errorString());
        return nullptr;
    }
    const bool ok = port->setBaudRate(line.baudRate) && port->setDataBits(QSerialPort::Data8)
        && port->setParity(QSerialPort::NoParity)
        && port->setStopBits(line.stopBits == TSerialPortSettings::StopBits::One ? QSerialPort::OneStop
                                                                                 : QSerialPort::TwoStop)
        && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        failed = QStringLiteral("Schnittstelle nicht einstellbar (%1)").arg(port->errorString());
        port->close();
        return nullptr;
    }
    // Pseudo-terminals and some adapters have no modem lines; the bytes still go out.
    if (!port->setDataTerminalReady(true) || !port->setRequestToSend(true))
        LogLine(QStringLiteral("Zielanz on %s: DTR/RTS not set: %s"), {line.port, port->errorString()});
    port->clearError();
    return port;
}

} // namespace

QString ZielanzLinkLostText(const QString &port, const QString &reason)
{
    return QStringLiteral("Die Verbindung zum Zielanz an der Schnittstelle \"%1\" ist unterbrochen (%2).\r\n"
                          "Die Schnittstelle wird alle paar Sekunden neu geöffnet.")
        .arg(port, reason);
}

TProt_Zielanz::TProt_Zielanz(TZielanzKonfig konfig, TZielanzQuelle quelle)
    : m_konfig(std::move(konfig)), m_quelle(std::move(quelle))
{
    m_konfig.line = BoardLine(m_konfig.line);
    Feed(); // the first pass already knows whether time capture is open
    start(QThread::TimeCriticalPriority);
    std::unique_lock guard(m_openLock);
    if (!m_openDone.wait_for(guard, std::chrono::seconds(10), [this] { return m_openReported; })) {
        guard.unlock();
        requestInterruption();
        wait();
        throw EPortOpenError(m_konfig.line.port, QStringLiteral("keine Antwort beim Öffnen"));
    }
    if (!m_openError.isEmpty()) {
        const QString reason = m_openError;
        guard.unlock();
        wait();
        throw EPortOpenError(m_konfig.line.port, reason);
    }
    guard.unlock();
    m_feed.setInterval(int(m_konfig.feedInterval.count()));
    connect(&m_feed, &QTimer::timeout, this, &TProt_Zielanz::Feed);
    m_feed.start();
}

TProt_Zielanz::~TProt_Zielanz()
{
    m_feed.stop();
    requestInterruption();
    wait();
}

void TProt_Zielanz::SetRunning(const QString &startnr, bool restart)
{
    bool same;
    {
        std::lock_guard guard(m_lock);
        same = m_stand.runningStartnr == startnr;
    }
    QString name;
    if (!same && !startnr.isEmpty() && m_quelle.name) {
        try {
            name = m_quelle.name(startnr);
        } catch (const std::exception &e) {
            LogLine(QStringLiteral("Zielanz.LookupName: %s"), {MessageOf(e)});
        }
    }
    std::lock_guard guard(m_lock);
    if (!same) {
        m_stand.runningStartnr = startnr;
        m_stand.runningName = name;
    }
    if (restart)
        m_stand.shownStartnr.clear();
}

void TProt_Zielanz::ClearRunning(const QString &startnr)
{
    std::lock_guard guard(m_lock);
    if (m_stand.runningStartnr == startnr) {
        m_stand.runningStartnr.clear();
        m_stand.runningName.clear();
    }
}

void TProt_Zielanz::QueueFinish(const QString &startnr, const QString &rank, const QString &runTime,
                                const QString &speed, const QString &total)
{
    QueueFinish(TZielMeldung{startnr, rank, runTime, speed, total});
}

void TProt_Zielanz::QueueFinish(const TZielMeldung &m)
{
    // Without the finish display nothing would ever take a message off the list.
    if (!m_konfig.einstellungen.finishDisplay)
        return;
    std::lock_guard guard(m_lock);
    std::deque<TZielMeldung> &list = m_stand.finishList;
    // The finish worked out from the stored run and the one the ranking sends with its rank are
    // the same finish: the later one only completes it.
    if (!list.empty() && list.back().StartNr == m.StartNr) {
        list.back() = m;
        if (list.size() == 1)
            m_stand.redrawFinish = true;
    } else {
        list.push_back(m);
    }
    m_stand.runningStartnr.clear();
    m_stand.runningName.clear();
    m_stand.shownStartnr.clear();
}

TZielanzStand TProt_Zielanz::Stand() const
{
    std::lock_guard guard(m_lock);
    return m_stand;
}

void TProt_Zielanz::Feed()
{
    try {
        const TZielanzQuelle::TErfassung e = m_quelle.erfassung ? m_quelle.erfassung() : TZielanzQuelle::TErfassung{};
        QString nr;
        {
            std::lock_guard guard(m_lock);
            m_stand.captureOpen = e.open;
            m_stand.onlineActive = e.online;
            m_stand.run = e.run;
            nr = m_stand.shownStartnr;
        }
        if (nr.isEmpty())
            return;
        const QString text = m_quelle.laufzeit ? m_quelle.laufzeit(nr) : QString();
        if (text.isEmpty() && m_konfig.einstellungen.finishDisplay && m_quelle.finish) {
            // A runner announced but not started asks the database once a second, not every pass.
            const auto now = std::chrono::steady_clock::now();
            if (nr != m_calcNr || now - m_calcAt >= std::chrono::seconds(1)) {
                m_calcNr = nr;
                m_calcAt = now;
                if (const std::optional<TZielMeldung> m = m_quelle.finish(nr)) {
                    QueueFinish(*m);
                    return;
                }
            }
        }
        std::lock_guard guard(m_lock);
        if (m_stand.shownStartnr == nr) {
            m_stand.laufzeitNr = nr;
            m_stand.laufzeitText = text;
        }
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Zielanz.Feed: %s"), {MessageOf(e)});
    }
}

void TProt_Zielanz::run()
{
    const TSerialPortSettings &line = m_konfig.line;
    QString failed;
    std::unique_ptr<QSerialPort> port = OpenBoard(line, failed);
    {
        std::lock_guard guard(m_openLock);
        m_openReported = true;
        m_openError = port ? QString() : failed;
    }
    m_openDone.notify_all();
    if (!port)
        return;
    m_writing = true;

    TZielanzAnzeige anzeige(m_konfig.einstellungen);
    const auto pause = [this](std::chrono::milliseconds p) {
        const auto until = std::chrono::steady_clock::now() + p;
        while (!isInterruptionRequested() && std::chrono::steady_clock::now() < until)
            QThread::msleep(std::min<unsigned long>(20, (unsigned long)(p.count())));
    };
    const auto dropPort = [&port] {
        port->clear(QSerialPort::AllDirections);
        port->close();
        port.reset();
    };
    qint64 reopenAt = 0;
    while (!isInterruptionRequested()) {
        if (!port && SteadyMs() >= reopenAt) {
            port = OpenBoard(line, failed);
            if (port) {
                anzeige.Redraw();
                m_writing = true;
                LogLine(QStringLiteral("Zielanz on %s: link restored"), {line.port});
                Q_EMIT linkRestored(line.port);
            } else {
                reopenAt = SteadyMs() + m_konfig.reconnectInterval.count();
            }
        }
        // The board may talk back; nobody listens.
        if (port && (port->bytesAvailable() > 0 || port->waitForReadyRead(0)))
            port->read(101);
        TZielanzAnzeige::TPass pass;
        {
            std::lock_guard guard(m_lock);
            pass = anzeige.Pass(SteadyMs(), QTime::currentTime(), m_stand);
        }
        // While the board is away its pages go on as if it showed them: once it is back it gets
        // what is due then, and the finishes queued meanwhile come in turn.
        if (!port) {
            pause(m_konfig.idlePause);
            continue;
        }
        bool ok = true;
        for (const QByteArray &frame : pass.frames)
            ok = ok && port->write(frame) == frame.size();
        // The board takes 2,400 bytes a second: what it has not taken holds off the next pass,
        // so a fast scroll cannot pile up frames in the port's buffer.
        while (ok && port->bytesToWrite() > 0 && !isInterruptionRequested())
            if (!port->waitForBytesWritten(50) && port->error() != QSerialPort::TimeoutError)
                break;
        const QSerialPort::SerialPortError error = port->error();
        if (!ok || (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)) {
            const QString reason = PortErrorText(ok ? error : QSerialPort::WriteError);
            LogLine(QStringLiteral("Zielanz on %s: link lost (%s: %s); the port is opened again every %d s"),
                    {line.port, reason, port->errorString(), int((m_konfig.reconnectInterval.count() + 999) / 1000)});
            m_writing = false;
            Q_EMIT linkLost(line.port, reason);
            dropPort();
            reopenAt = SteadyMs() + m_konfig.reconnectInterval.count();
            continue;
        }
        port->clearError();
        // Every step pauses, the ones that wrote too: a scroll delay of 0 would otherwise send
        // frames as fast as the port takes them.
        pause(m_konfig.idlePause);
    }
    if (port) {
        // What the board showed would otherwise stay there after the program.
        port->clear(QSerialPort::Output);
        port->write(ZielanzBlankFrame());
        port->waitForBytesWritten(500);
        port->close();
    }
    m_writing = false;
}

std::unique_ptr<TZielanzDriverBase> CreateZielanzDriverFor(const QString &portName, const TSettings &settings,
                                                           TZielanzQuelle quelle)
{
    TZielanzKonfig k;
    k.line.port = portName;
    k.einstellungen = TZielanzEinstellungen::Of(settings);
    auto driver = std::make_unique<TProt_Zielanz>(std::move(k), std::move(quelle));
    QObject::connect(
        driver.get(), &TProt_Zielanz::linkLost, driver.get(),
        [](const QString &port, const QString &reason) { UserDialogs::showError(ZielanzLinkLostText(port, reason)); },
        Qt::QueuedConnection);
    LogLine(QStringLiteral("Zielanz started on %s"), {portName});
    return driver;
}
