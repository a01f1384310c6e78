// A second program on a file, for the tests of the presence note: holds the note beside the file
// given as its argument, with the minute's refresh, until it is killed or its input closes.
// Prints "ready" once the note is written.
#include "platform/PresenceNote.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TPresenceNote note(QString::fromLocal8Bit(argv[1]));
    if (!note.Write())
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    // The end of its input ends it the ordinary way, its note removed.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}
