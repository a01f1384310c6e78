// The other PC of the two-PC print test: prints the start list and the result list with race
// points of the competition file, round after round with a pause between, while this test's own
// process times. Arguments: the competition file, the log file, the rounds, the PDF folder.
// Prints "gedruckt <n>" per round, "box: <text>" for every box or error, "fertig" at the end.
#include "ZweiRechnerDruck.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/LogFile.h"

#include "TestSupport.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    ScriptedAnswerer answers; // no box may wait for a click
    TLogFile log(QString::fromLocal8Bit(argv[2]));
    AppLog = &log;
    TDM1 dm;
    DM1 = &dm;
    const QString datei = QString::fromLocal8Bit(argv[1]);
    dm.OpenBewerb(datei);
    DruckVorbereiten();
    std::unique_ptr<TBewerb> bewerb = TBewerb::CreateFromFile(datei, CurrentBefehlsKontext());
    Bewerb = bewerb.get();
    CurrentDiscipline = 0;
    const int runden = QByteArray(argv[3]).toInt();
    for (int i = 1; i <= runden; ++i) {
        QThread::msleep(300);
        const QString fehler =
            DruckeListen(CurrentBefehlsKontext(), QDir(QString::fromLocal8Bit(argv[4])).filePath(QString::number(i)));
        Say(fehler.isEmpty() ? QStringLiteral("gedruckt %1").arg(i) : QStringLiteral("box: ") + fehler);
    }
    for (const QString &t : answers.texts() + answers.noticeTexts())
        Say(QStringLiteral("box: ") + QString(t).replace(u'\n', u' '));
    Say(QStringLiteral("fertig"));
    Bewerb = nullptr;
    return 0;
}
