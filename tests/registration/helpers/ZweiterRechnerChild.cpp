// The second PC of the two-PC tests: a program of its own on the competition file, storing as the
// entry frame and the list-header dialog store. Arguments: the competition file, then commands:
//   klasse <id> <class name>     the participant's class
//   klassen <von> <bis> <class>  the class of every participant from id von to bis, one save each
//   verein <id> <club>           the participant's club
//   listenkopf <d> <item> <text> a list-header item of discipline d
//   ort <text>                   the competition's place
// Prints "ok" when every command was stored; a question is answered "Nein".
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "registration/TeilnehmerDaten.h"

#include "TestSupport.h"

#include <QApplication>

#include <cstdio>

namespace {

bool StoreParticipant(const QSqlDatabase &db, int id, const std::function<void(TTeilnehmerDaten &)> &change)
{
    TTeilnehmerStand loaded;
    if (!LadeTeilnehmer(db, id, 0, loaded.daten, &loaded.zugewiesen))
        return false;
    TTeilnehmerStand edited = loaded;
    change(edited.daten);
    TTeilnehmerStand stored;
    return SpeichereGeaendertenTeilnehmer(db, loaded, edited, true, 0, stored);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ScriptedAnswerer answers;
    const QString datei = QString::fromLocal8Bit(argv[1]);
    TLogFile log(datei + QStringLiteral(".zweiter.log"));
    AppLog = &log;
    TDM1 dm;
    DM1 = &dm;
    dm.OpenBewerb(datei);
    const QSqlDatabase db = dm.cxnBewerb();
    TBefehlsKontext c;
    c.dm = &dm;
    const QStringList args = QCoreApplication::arguments().mid(2);
    try {
        const std::unique_ptr<TBewerb> bewerb = TBewerb::CreateFromFile(datei, c);
        c.bewerb = bewerb.get();
        for (qsizetype i = 0; i < args.size();) {
            const QString &cmd = args.at(i);
            if (cmd == QLatin1String("klasse") && i + 2 < args.size()) {
                const int klasse = VarToIntNull(
                    DbScalar(db, QStringLiteral("SELECT id FROM tblKlasse WHERE klname=?"), {args.at(i + 2)}));
                if (!StoreParticipant(db, args.at(i + 1).toInt(), [klasse](TTeilnehmerDaten &r) { r.klasse = klasse; }))
                    return 1;
                i += 3;
            } else if (cmd == QLatin1String("klassen") && i + 3 < args.size()) {
                const int klasse = VarToIntNull(
                    DbScalar(db, QStringLiteral("SELECT id FROM tblKlasse WHERE klname=?"), {args.at(i + 3)}));
                std::printf("started\n");
                std::fflush(stdout);
                for (int id = args.at(i + 1).toInt(); id <= args.at(i + 2).toInt(); ++id)
                    if (!StoreParticipant(db, id, [klasse](TTeilnehmerDaten &r) { r.klasse = klasse; }))
                        return 1;
                i += 4;
            } else if (cmd == QLatin1String("verein") && i + 2 < args.size()) {
                const QString verein = args.at(i + 2);
                if (!StoreParticipant(db, args.at(i + 1).toInt(),
                                      [&verein](TTeilnehmerDaten &r) { r.verein = verein; }))
                    return 1;
                i += 3;
            } else if (cmd == QLatin1String("listenkopf") && i + 3 < args.size()) {
                bewerb->disziplin[size_t(args.at(i + 1).toInt())].SetListenkopfItem(args.at(i + 2).toInt(),
                                                                                    args.at(i + 3));
                bewerb->WriteData(c);
                i += 4;
            } else if (cmd == QLatin1String("ort") && i + 1 < args.size()) {
                bewerb->ort = args.at(i + 1);
                bewerb->WriteData(c);
                i += 2;
            } else {
                return 2;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!answers.messages.isEmpty())
        return 3; // nothing here may need a box
    std::printf("ok\n");
    std::fflush(stdout);
    return 0;
}
