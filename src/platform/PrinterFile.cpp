#include "platform/PrinterFile.h"

#include "platform/IoErrorText.h"
#include "platform/SafeFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace PrinterFile {

namespace {

// A long raster job on a slow machine still ends well within this.
constexpr int FilterTimeoutMs = 10 * 60 * 1000;

QString FindCupsfilter(const TCupsPlaces &places)
{
    if (!places.cupsfilter.isEmpty())
        return QFileInfo(places.cupsfilter).isExecutable() ? places.cupsfilter : QString();
    QString program = QStandardPaths::findExecutable(QStringLiteral("cupsfilter"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(
            QStringLiteral("cupsfilter"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")});
    return program;
}

QString PpdDir(const TCupsPlaces &places)
{
    if (!places.ppdDir.isEmpty())
        return places.ppdDir;
    const QString root = qEnvironmentVariable("CUPS_SERVERROOT");
    return (root.isEmpty() ? QStringLiteral("/etc/cups") : root) + QStringLiteral("/ppd");
}

// The scheduler's copy of the queue's PPD, through libcups where the machine has it (no build
// dependency); a temporary file the caller removes, empty when there is none.
QString SchedulerPpd(const QString &printer)
{
    QLibrary cups(QStringLiteral("cups"), 2);
    using GetPpd = const char *(*)(const char *);
    const auto get = reinterpret_cast<GetPpd>(cups.resolve("cupsGetPPD"));
    if (!get)
        return QString();
    const char *file = get(printer.toUtf8().constData());
    return file ? QString::fromLocal8Bit(file) : QString();
}

class TTempFile {
public:
    explicit TTempFile(QString path) : m_path(std::move(path)) { }
    ~TTempFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;

private:
    QString m_path;
};

// What cupsfilter and the filters said went wrong, without their debugging chatter.
QStringList Complaints(const QByteArray &stderrBytes)
{
    QStringList out;
    for (const QString &line : QString::fromLocal8Bit(stderrBytes).split(u'\n')) {
        const QString l = line.trimmed();
        if (l.startsWith(QLatin1String("cupsfilter:")))
            out << l.mid(11).trimmed();
        else if (l.startsWith(QLatin1String("ERROR:")))
            out << l.mid(6).trimmed();
    }
    return out;
}

// The list's paper as the filters' "media" option, upright in whole points ("595x842pt" for A4
// either way round): CUPS finds the PPD's paper of these dimensions whatever the PPD calls it.
QString MediaOption(const QSizeF &pageInches)
{
    if (!(pageInches.width() > 0) || !(pageInches.height() > 0))
        return QString();
    return QStringLiteral("%1x%2pt")
        .arg(qRound(std::min(pageInches.width(), pageInches.height()) * 72))
        .arg(qRound(std::max(pageInches.width(), pageInches.height()) * 72));
}

} // namespace

QString WriteFromPdf(const QString &pdfFile, const QString &printer, const QString &target, const TCupsPlaces &places,
                     const TJob &job)
{
    const QString program = FindCupsfilter(places);
    if (program.isEmpty())
        return QStringLiteral("Für eine Datei in der Sprache des Druckers fehlt das Programm cupsfilter (Paket "
                              "\"cups\"); die Datei wurde nicht geschrieben.");

    // A queue's name is a file name in the PPD folder, never a path.
    QString ppd;
    QString schedulerCopy;
    if (!printer.isEmpty() && !printer.contains(u'/') && !printer.startsWith(u'.')) {
        const QFileInfo own(QDir(PpdDir(places)).filePath(printer + QStringLiteral(".ppd")));
        if (own.isFile() && own.isReadable())
            ppd = own.filePath();
        else if (places.askScheduler)
            ppd = schedulerCopy = SchedulerPpd(printer);
    }
    const TTempFile removeCopy(schedulerCopy);
    if (ppd.isEmpty())
        return QStringLiteral("Der Drucker \"%1\" hat keine PPD-Datei (Druckerbeschreibung); eine Datei in seiner "
                              "Sprache kann nur für einen Drucker mit PPD-Datei geschrieben werden.")
            .arg(printer);
    {
        // cupsfilter crashes on a file that is no PPD, so the shape is checked first.
        QFile f(ppd);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("Die PPD-Datei \"%1\" des Druckers \"%2\" kann nicht gelesen werden: %3")
                .arg(QDir::toNativeSeparators(ppd), printer, IoErrorText::File(f.error(), errno, f.errorString()));
        if (!f.readLine(256).startsWith("*PPD-Adobe:"))
            return QStringLiteral("Die Datei \"%1\" des Druckers \"%2\" ist keine PPD-Datei.")
                .arg(QDir::toNativeSeparators(ppd), printer);
    }

    // "printer/foo" asks for the printer's own format; -e takes every filter the PPD names.
    QStringList args{QStringLiteral("-e"), QStringLiteral("-p"), ppd, QStringLiteral("-m"),
                     QStringLiteral("printer/foo")};
    if (job.copies > 1)
        args << QStringLiteral("-o") << QStringLiteral("copies=%1").arg(job.copies);
    if (job.duplex)
        args << QStringLiteral("-o") << QStringLiteral("sides=two-sided-long-edge");
    const QString media = MediaOption(job.pageInches);
    if (!media.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("media=%1").arg(media);
    args << pdfFile;

    TSafeFile out(target);
    if (!out.Open())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.ErrorString());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // its messages are read below
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return QStringLiteral("Das Programm \"%1\" kann nicht gestartet werden: %2").arg(program, p.errorString());
    // A raster job of many pages is far larger than memory should hold: each piece goes on to
    // the file as it comes. A file that cannot take it stops the filters.
    const QDeadlineTimer deadline(FilterTimeoutMs);
    qint64 written = 0;
    bool writeFailed = false;
    const auto pass = [&] {
        const QByteArray piece = p.readAllStandardOutput();
        if (piece.isEmpty() || writeFailed)
            return;
        written += piece.size();
        writeFailed = !out.Write(piece);
    };
    while (p.state() != QProcess::NotRunning && !writeFailed && !deadline.hasExpired()) {
        const int slice = int(std::min<qint64>(deadline.remainingTime(), 1000));
        // Without more output (the filters may have closed it) the wait is for their end.
        if (!p.waitForReadyRead(slice) && p.state() != QProcess::NotRunning)
            p.waitForFinished(slice);
        pass();
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        if (writeFailed)
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.ErrorString());
        return QStringLiteral("cupsfilter hat die Datei für den Drucker \"%1\" nicht in %2 Minuten erzeugt.")
            .arg(printer)
            .arg(FilterTimeoutMs / 60000);
    }
    pass();
    if (writeFailed)
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.ErrorString());
    const QStringList complaints = Complaints(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || written == 0) {
        static const QRegularExpression missing(QStringLiteral("File \"([^\"]+)\" not available"));
        for (const QString &c : complaints) {
            const QRegularExpressionMatch m = missing.match(c);
            if (m.hasMatch())
                return QStringLiteral("Der Filter \"%1\", den die PPD-Datei des Druckers \"%2\" verlangt, ist nicht "
                                      "installiert; die Datei wurde nicht geschrieben.")
                    .arg(QFileInfo(m.captured(1)).fileName(), printer);
        }
        return QStringLiteral("cupsfilter hat keine Datei für den Drucker \"%1\" erzeugt.").arg(printer)
            + (complaints.isEmpty() ? QString() : QStringLiteral("\r\n") + complaints.join(QStringLiteral("\r\n")));
    }
    if (!out.Commit())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.ErrorString());
    return QString();
}

} // namespace PrinterFile
