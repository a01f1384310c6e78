/*
 * Runs a serial timing device in a thread of its own and hands its reports to other threads
 * through a queue. Start launches the thread and waits until run() has opened the port or failed;
 * run() then feeds the bytes to a line assembler, and each finished line goes through HandleLine
 * to a parser. The Post methods stamp reports and queue them, while Send collects output that
 * run() writes. After a broken link run() opens the port again at intervals until it is asked to
 * stop. A locked list of living drivers lets StopAllDrivers reach them all.
 */
#include "timing/devices/ComProt.h"

#include "core/ErrorText.h"
#include "core/LogFile.h"

#include <QMutexLocker>
#include <QSerialPort>
#include <QTime>

#include <algorithm>
#include <iterator>

// --- queue --------------------------------------------------------------------------------------

void TTimeQueue::Append(TTimeQueueItem item)
{
    {
        std::lock_guard guard(m_lock);
        m_items.push_back(std::move(item));
    }
    // Notified after the lock is released, so that a woken reader does not block on it at once.
    m_added.notify_all();
}

// Adds all items under one lock, so that TakeAll gets the whole group or none of it.
void TTimeQueue::Append(std::vector<TTimeQueueItem> items)
{
    {
        std::lock_guard guard(m_lock);
        m_items.insert(m_items.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    m_added.notify_all();
}

// Swaps with an empty vector, so the lock is held only briefly however many items wait; they keep
// their order of arrival.
std::vector<TTimeQueueItem> TTimeQueue::TakeAll()
{
    std::vector<TTimeQueueItem> out;
    std::lock_guard guard(m_lock);
    out.swap(m_items);
    return out;
}

// Returns true at once when items are already waiting and false when the limit passes with the
// queue still empty. It takes nothing out, and the condition covers wake-ups without an item.
bool TTimeQueue::WaitForItems(std::chrono::milliseconds limit)
{
    std::unique_lock guard(m_lock);
    return m_added.wait_for(guard, limit, [this] { return !m_items.empty(); });
}

size_t TTimeQueue::Count() const
{
    std::lock_guard guard(m_lock);
    return m_items.size();
}

// --- errors and texts ---------------------------------------------------------------------------

EPortOpenError::EPortOpenError(const QString &p, const QString &r)
    : std::runtime_error(QStringLiteral("%1: %2").arg(p, r).toStdString()), port(p), reason(r)
{ }

QString PortErrorText(int serialPortError)
{
    switch (QSerialPort::SerialPortError(serialPortError)) {
    case QSerialPort::ResourceError: return QStringLiteral("Gerät nicht mehr erreichbar");
    case QSerialPort::ReadError: return QStringLiteral("Lesefehler");
    case QSerialPort::WriteError: return QStringLiteral("Schreibfehler");
    case QSerialPort::DeviceNotFoundError: return QStringLiteral("Schnittstelle nicht vorhanden");
    case QSerialPort::PermissionError: return QStringLiteral("Zugriff verweigert oder Schnittstelle belegt");
    case QSerialPort::NotOpenError: return QStringLiteral("Schnittstelle geschlossen");
    default: return QStringLiteral("Schnittstellenfehler");
    }
}

// Writes bytes outside printable ASCII as two hex digits: "A" and a carriage return give "A<0d>".
// The cast to uchar keeps bytes from 128 up from turning negative where char is signed.
QString PrintableLine(const QByteArray &line)
{
    QString out;
    out.reserve(line.size());
    for (const char c : line) {
        const uchar b = uchar(c);
        if (b >= 32 && b <= 126)
            out += QChar(b);
        else
            out += QStringLiteral("<%1>").arg(b, 2, 16, QChar(u'0'));
    }
    return out;
}

// --- driver -------------------------------------------------------------------------------------

namespace {

// The drivers alive, so that shutdown can stop one whose owner forgot it.
std::mutex LiveLock;
// Callers hold LiveLock for as long as they use the list. The static inside the function is built
// at first use, whatever the order of other globals.
std::vector<TComProt *> &Live()
{
    static std::vector<TComProt *> live;
    return live;
}

QSerialPort::Parity ToQt(TSerialPortSettings::Parity p)
{
    switch (p) {
    case TSerialPortSettings::Parity::Even: return QSerialPort::EvenParity;
    case TSerialPortSettings::Parity::Odd: return QSerialPort::OddParity;
    case TSerialPortSettings::Parity::Mark: return QSerialPort::MarkParity;
    case TSerialPortSettings::Parity::Space: return QSerialPort::SpaceParity;
    case TSerialPortSettings::Parity::None: break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(TSerialPortSettings::StopBits s)
{
    switch (s) {
    case TSerialPortSettings::StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case TSerialPortSettings::StopBits::Two: return QSerialPort::TwoStop;
    case TSerialPortSettings::StopBits::One: break;
    }
    return QSerialPort::OneStop;
}

// A port that opened but refuses its settings is no more use than one that did not open.
QString Prepare(QSerialPort &port, const TSerialPortSettings &line)
{
    if (!port.setBaudRate(line.baudRate))
        return QStringLiteral("Baudrate %1 nicht einstellbar (%2)").arg(line.baudRate).arg(port.errorString());
    if (!port.setDataBits(QSerialPort::DataBits(line.dataBits)))
        return QStringLiteral("Datenbits nicht einstellbar (%1)").arg(port.errorString());
    if (!port.setParity(ToQt(line.parity)))
        return QStringLiteral("Parität nicht einstellbar (%1)").arg(port.errorString());
    if (!port.setStopBits(ToQt(line.stopBits)))
        return QStringLiteral("Stopbits nicht einstellbar (%1)").arg(port.errorString());
    if (!port.setFlowControl(QSerialPort::NoFlowControl))
        return QStringLiteral("Flusskontrolle nicht abschaltbar (%1)").arg(port.errorString());
    return {};
}

} // namespace

TComProt::TComProt(TDriverConfig config)
    : m_config(std::move(config)), m_lastClassementActivity(TDeviceClock::now().time_since_epoch().count())
{
    // Gives the driver a queue of its own when the config brings none, so the Post methods need no
    // null check.
    if (!m_config.timeQueue)
        m_config.timeQueue = std::make_shared<TTimeQueue>();
    std::lock_guard guard(LiveLock);
    Live().push_back(this);
}

// Deletes at once when the thread ends within Stop's default limit; otherwise the object must stay
// until its thread has ended, as destroying a running QThread aborts the program.
void TComProtDeleter::operator()(TComProt *driver) const
{
    if (!driver)
        return;
    if (driver->Stop()) {
        delete driver;
        return;
    }
    // A thread held up in a device handler must not hold up its window: it goes once it ends.
    LogLine(QStringLiteral("Timing device on %s: the driver thread did not end in time; it is freed once it ends"),
            {driver->Config().line.port});
    QObject::connect(driver, &QThread::finished, driver, &QObject::deleteLater);
    // The thread may have ended before the connection was made, and the signal would then be
    // missed. A second deleteLater does no harm.
    if (driver->isFinished())
        driver->deleteLater();
}

// Waits without limit if need be: on return the thread has ended.
void TComProt::Halt()
{
    if (!Stop()) {
        LogLine(QStringLiteral("Timing device on %s: the driver thread did not end in time; waiting for it"),
                {m_config.line.port});
        wait();
    }
}

// The thread uses the members, so it must end before they go. LiveLock is taken only after that,
// so a slow thread does not block the list, and the entry is gone before the memory is.
TComProt::~TComProt()
{
    Halt();
    std::lock_guard guard(LiveLock);
    std::erase(Live(), this);
}

// Parity and flow control of the config are overridden for every device; with timeGaz the speed
// and format are too. A config of 9600 baud with timeGaz thus opens at 2400 baud, 8 data bits, one
// stop bit.
TSerialPortSettings TComProt::EffectiveLine(const TDriverConfig &config)
{
    TSerialPortSettings line = config.line;
    line.parity = TSerialPortSettings::Parity::None;
    line.hardwareFlowControl = false;
    line.softwareFlowControl = false;
    line.dtr = true;
    line.rts = true;
    if (config.timeGaz) {
        line.baudRate = 2400;
        line.dataBits = 8;
        line.stopBits = TSerialPortSettings::StopBits::One;
    }
    return line;
}

// Returns once the port is open and throws EPortOpenError if it is not; does nothing while the
// thread runs.
void TComProt::Start()
{
    if (isRunning())
        return;
    {
        // Cleared before the thread starts; otherwise the report of an earlier start would end the
        // wait below at once.
        std::lock_guard guard(m_openLock);
        m_openReported = false;
    }
    start(QThread::TimeCriticalPriority);
    std::unique_lock guard(m_openLock);
    // Opening a port takes milliseconds; a thread that never answers is treated as a failed open.
    if (!m_openDone.wait_for(guard, std::chrono::seconds(10), [this] { return m_openReported; })) {
        // ReportOpen needs this lock, so keeping it while Stop waits would hold up the very thread
        // that is to end.
        guard.unlock();
        Stop();
        throw EPortOpenError(m_config.line.port, QStringLiteral("keine Antwort beim Öffnen"));
    }
    if (!m_openOk) {
        // Copied while the lock is held. The thread returns right after its report, so the wait is
        // short, and a later Start does not find it still running.
        const QString reason = m_openError;
        guard.unlock();
        wait();
        throw EPortOpenError(m_config.line.port, reason);
    }
}

// Asks all drivers first so that they wind down side by side, then waits for each. The limit
// counts per driver: three stuck ones at 2 s can take 6 s. Holding LiveLock keeps a driver from
// being destroyed meanwhile, and the result is the number still running.
int StopAllDrivers(std::chrono::milliseconds limit)
{
    std::lock_guard guard(LiveLock);
    for (TComProt *d : Live())
        d->requestInterruption();
    int late = 0;
    for (TComProt *d : Live())
        if (!d->Stop(limit))
            ++late;
    return late;
}

// False means the thread is still running and the driver must not be deleted yet; the request to
// stop stays in force.
bool TComProt::Stop(std::chrono::milliseconds limit)
{
    if (!isRunning())
        return true;
    requestInterruption();
    return wait(QDeadlineTimer(limit));
}

// Only queues the text, since the port belongs to the driver thread. What is sent while the link
// is down waits here and goes out after the port is open again.
void TComProt::Send(const QByteArray &text)
{
    QMutexLocker guard(&m_outputLock);
    m_pendingOutput += text;
}

void TComProt::StartClassement() { MarkClassementActivity(); }

// Silence marks the end: with a receiveTimeout of 3 s and the last activity at 10 s, it is false
// at 13 s and true after that. StartClassement sets the mark, so a device that sends nothing
// counts as complete too.
bool TComProt::ClassementComplete() const
{
    const TDeviceClock::time_point last{TDeviceClock::duration(m_lastClassementActivity.load())};
    return TDeviceClock::now() - last > m_config.receiveTimeout;
}

void TComProt::MarkClassementActivity()
{
    m_lastClassementActivity.store(TDeviceClock::now().time_since_epoch().count());
}

QString TComProt::LinkError() const
{
    QMutexLocker guard(&m_stateLock);
    return m_linkError;
}

// An Empfangen of 0 means not set; a report that brings its own value keeps it. m_lineReceived
// belongs to the line being handled, so this fits only calls made while a line is parsed.
TZeitmeldung TComProt::Stamped(TZeitmeldung report) const
{
    if (report.Empfangen == 0)
        report.Empfangen = m_lineReceived;
    return report;
}

void TComProt::Stamp(std::vector<TTimeQueueItem> &items) const
{
    for (TTimeQueueItem &item : items)
        if (auto *m = std::get_if<TZeitmeldung>(&item))
            *m = Stamped(*m);
}

void TComProt::Post(const TZeitmeldung &report) { m_config.timeQueue->Append(TTimeQueueItem(Stamped(report))); }

void TComProt::Post(const TClassementSatz &record) { m_config.timeQueue->Append(TTimeQueueItem(record)); }

// Both go in by one Append, so a reader cannot take the first without the second.
void TComProt::PostPair(const TZeitmeldung &first, const TZeitmeldung &second)
{
    m_config.timeQueue->Append(std::vector<TTimeQueueItem>{Stamped(first), Stamped(second)});
}

// An empty list wakes no reader.
void TComProt::PostAll(std::vector<TTimeQueueItem> items)
{
    Stamp(items);
    if (!items.empty())
        m_config.timeQueue->Append(std::move(items));
}

// The run decides the kind of item: run 0 gives a live report with a start or finish channel, any
// other run a classement record. Start number 12, run 2, finish gives a record with FinishFlag 1.
TTimeQueueItem PostTimeItem(int startNr, int run, double time, bool isStart)
{
    if (run != 0) {
        TClassementSatz r;
        r.StartNr = startNr;
        r.Run = run;
        r.Time = time;
        r.FinishFlag = isStart ? 0 : 1;
        return r;
    }
    TZeitmeldung m;
    m.StartNr = startNr;
    m.Time = time;
    m.Kind = TZeitmeldung::Zeit;
    m.Channel = isStart ? TZeitmeldung::Start : TZeitmeldung::Ziel;
    return m;
}

void TComProt::PostTime(int startNr, int run, double time, bool isStart)
{
    std::vector<TTimeQueueItem> items{PostTimeItem(startNr, run, time, isStart)};
    Stamp(items);
    m_config.timeQueue->Append(std::move(items));
}

void TComProt::LogBadLine(const QByteArray &line, const QString &reason) const
{
    LogLine(QStringLiteral("Timing device on %s: line \"%s\" not read: %s"),
            {m_config.line.port, PrintableLine(line), reason});
}

// An exception that left the thread's run() would end the program, so a line that cannot be parsed
// costs only itself: it is counted and logged, and reading goes on.
void TComProt::HandleLine(QByteArray &line)
{
    try {
        if (m_config.classementMode)
            ParseClassementLine(line);
        else
            ParseOnlineLine(line);
    } catch (const std::exception &e) {
        ++m_handlerErrors;
        LogBadLine(line, MessageOf(e));
    } catch (...) {
        ++m_handlerErrors;
        LogBadLine(line, QStringLiteral("unknown error"));
    }
}

// Flag, result and reason change under one lock, so that Start reads them as one answer.
void TComProt::ReportOpen(bool ok, const QString &reason)
{
    {
        std::lock_guard guard(m_openLock);
        m_openReported = true;
        m_openOk = ok;
        m_openError = reason;
    }
    m_openDone.notify_all();
}

void TComProt::LoseLink(const QString &reason, const QString &detail)
{
    {
        QMutexLocker guard(&m_stateLock);
        m_linkError = reason;
    }
    // This is how run() learns of a write failure, as FlushSend returns nothing: it tests the flag
    // right after and drops the port.
    m_receiving = false;
    // The interval is rounded up to whole seconds: 1500 ms is logged as 2, 1000 ms as 1.
    LogLine(QStringLiteral("Timing device on %s: link lost (%s: %s); the port is opened again every %d s"),
            {m_config.line.port, reason, detail, int((m_config.reconnectInterval.count() + 999) / 1000)});
    Q_EMIT linkLost(m_config.line.port, reason);
}

void TComProt::FlushSend(QSerialPort &port)
{
    QByteArray out;
    {
        // The text is swapped out under the lock and written without it, so Send does not wait for
        // the port.
        QMutexLocker guard(&m_outputLock);
        out.swap(m_pendingOutput);
    }
    if (!out.isEmpty() && port.write(out) != out.size()) {
        LoseLink(PortErrorText(QSerialPort::WriteError), port.errorString());
        return;
    }
    // Waiting for input writes nothing while bytes keep arriving; a device that talks without
    // pause would starve the board's output otherwise.
    if (port.bytesToWrite() > 0)
        port.waitForBytesWritten(0);
}

// Null with the reason in `failed` when the port does not open or refuses a setting; refused modem
// lines are only logged.
std::unique_ptr<QSerialPort> TComProt::OpenPort(const TSerialPortSettings &line, QString &failed) const
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(line.port);
    if (!port->open(QIODevice::ReadWrite)) {
        failed = QStringLiteral("%1 (%2)").arg(PortErrorText(port->error()), port->errorString());
        return nullptr;
    }
    if (failed = Prepare(*port, line); !failed.isEmpty()) {
        port->close();
        return nullptr;
    }
    // Adapters and pseudo-terminals without modem lines refuse these; the data still flows.
    if (!port->setDataTerminalReady(line.dtr))
        LogLine(QStringLiteral("Timing device on %s: DTR not set: %s"), {line.port, port->errorString()});
    if (!port->setRequestToSend(line.rts))
        LogLine(QStringLiteral("Timing device on %s: RTS not set: %s"), {line.port, port->errorString()});
    // A refused DTR or RTS leaves its error in the port, and run() would take it for a lost link
    // on its first pass.
    port->clearError();
    return port;
}

// Sleeps in steps of at most 20 ms so that a stop is noticed soon: 50 ms are slept as about 20, 20
// and 10. False means it was interrupted.
bool TComProt::PauseUnlessStopped(std::chrono::milliseconds pause) const
{
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!isInterruptionRequested()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        QThread::msleep(ulong(std::min<qint64>(left.count(), 20)));
    }
    return false;
}

void TComProt::RestoreLink()
{
    {
        QMutexLocker guard(&m_stateLock);
        m_linkError.clear();
    }
    // Without this, the next pass of run() would drop the new port again.
    m_receiving = true;
    LogLine(QStringLiteral("Timing device on %s: link restored"), {m_config.line.port});
    Q_EMIT linkRestored(m_config.line.port);
}

// Bytes that arrived before the link broke are still assembled, so the lines they complete are not
// lost. Unsent output is discarded before the close.
void ReleaseFailedPort(QSerialPort &port, TLineAssembler &assembler, const TLineAssembler::Handler &handler)
{
    if (port.isOpen()) {
        if (port.bytesAvailable() > 0)
            assembler.Feed(port.readAll(), TDeviceClock::now(), handler);
        port.clear(QSerialPort::Output);
    }
    port.close();
}

// The port is created, used and destroyed in this thread alone; other threads reach it only
// through the output buffer, the flags and the request to stop.
void TComProt::run()
{
    const TSerialPortSettings line = EffectiveLine(m_config);
    QString failed;
    std::unique_ptr<QSerialPort> port = OpenPort(line, failed);
    if (!port) {
        ReportOpen(false, failed);
        return;
    }
    // Set before the report, so that the driver already counts as receiving when Start returns.
    m_receiving = true;
    ReportOpen(true, {});

    // One assembler serves all ports opened in this run, so its state and its count of over-long
    // lines carry over a reconnect.
    TLineAssembler assembler([this](uchar b, const QByteArray &current) { return ClassifyByte(b, current); },
                             m_config.receiveTimeout, TDeviceClock::now());
    // Runs in this thread for each finished line. The receive time is a fraction of a day: noon,
    // 43200000 ms, gives 0.5.
    const auto handler = [this, &assembler](QByteArray &l) {
        // Read now, however late the window gets to it: what the clock is compared with.
        m_lineReceived =
            m_config.timeOfDay ? m_config.timeOfDay() : QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
        m_lastLine = assembler.LastLine();
        ++m_lines;
        HandleLine(l);
    };
    const int pauseMs = int(m_config.idlePause.count());
    // Read in pieces, so that a device that floods the line cannot hold off a stop.
    constexpr qint64 ChunkSize = 4096;
    int overlong = 0;
    const auto dropPort = [&] {
        ReleaseFailedPort(*port, assembler, handler);
        port.reset();
    };

    while (!isInterruptionRequested()) {
        if (!port) {
            // The device is unplugged or switched off: it may come back under the same name.
            if (!PauseUnlessStopped(m_config.reconnectInterval))
                break;
            // If it fails again, the next pass pauses and tries once more; in either case the stop
            // request is checked first.
            port = OpenPort(line, failed);
            if (port)
                RestoreLink();
            continue;
        }
        FlushSend(*port);
        if (!m_receiving) {
            dropPort();
            continue;
        }
        // Bytes left over from the last piece are tested first, because waitForReadyRead waits for
        // new ones. A burst of 10000 bytes is read as 4096, 4096 and 1808 without a pause between.
        const bool ready = port->bytesAvailable() > 0 || port->waitForReadyRead(pauseMs);
        const QSerialPort::SerialPortError error = port->error();
        // A timeout is the normal end of a wait on a quiet line; other errors mean the link is
        // gone.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
            LoseLink(PortErrorText(error), port->errorString());
            dropPort();
            continue;
        }
        port->clearError();
        if (ready) {
            assembler.Feed(port->read(ChunkSize), TDeviceClock::now(), handler);
            // The assembler only counts, so a rise since the last look gives one log entry, even
            // if one piece held several such lines.
            if (assembler.OverlongLines() != overlong) {
                overlong = assembler.OverlongLines();
                LogLine(QStringLiteral("Timing device on %s: over-long line dropped"), {line.port});
            }
        } else {
            assembler.Idle(TDeviceClock::now());
        }
    }
    // Asked to stop: what the device sent up to now is still read and queued.
    if (port && m_receiving && (port->bytesAvailable() > 0 || port->waitForReadyRead(0)))
        assembler.Feed(port->read(64 * ChunkSize), TDeviceClock::now(), handler);
    m_receiving = false;
    // There is no port when the stop came during a reconnect pause.
    if (port) {
        // Output still queued for a board at 2400 baud would hold the close for seconds.
        if (port->isOpen())
            port->clear(QSerialPort::Output);
        port->close();
    }
}
