// Another PC on the competition file: a process of its own that commits one change and ends.
// Arguments: the file, the way it writes, the SQL (statements apart by ";;"), the bound values of
// each statement in order. Ways: "warten" waits for a held file as the program does; "sofort"
// waits not at all, so it fails while the test's process keeps the file locked; "halten" takes
// the file exclusively, prints "gesperrt", and commits only when a line arrives on its input.
// Exit code 0 when committed; the error on stderr otherwise.
#include "core/DM1Unit.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString art = args.at(2);
    try {
        QSqlDatabase db = OpenDatabaseFile(args.at(1), QStringLiteral("fremd"));
        if (art == QLatin1String("sofort"))
            DbExec(db, QStringLiteral("PRAGMA busy_timeout = 0"));
        if (art == QLatin1String("halten"))
            DbExec(db, QStringLiteral("BEGIN EXCLUSIVE"));
        else
            DbExec(db, QStringLiteral("BEGIN IMMEDIATE"));
        int next = 4;
        for (const QString &sql : args.at(3).split(QStringLiteral(";;"))) {
            QSqlQuery q(db);
            if (!q.prepare(sql))
                throw EDatabaseError(sql);
            for (int i = 0; i < sql.count(QLatin1Char('?')); ++i)
                q.addBindValue(next < args.size() ? QVariant(args.at(next++)) : QVariant());
            DbExec(q);
        }
        if (art == QLatin1String("halten")) {
            std::printf("gesperrt\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        DbExec(db, QStringLiteral("COMMIT"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
