// The other PC of the master-data tests: a program of its own on the same competition file that
// saves one change through the dialogs' own models, as the other PC's dialog would, and ends.
// Arguments: the file, then one of
//   klasse-umbenennen ALT NEU | klasse-anlegen NAME | klasse-loeschen NAME |
//   mannschaft-anlegen NAME | kategorie-umbenennen CODE NAME
// Prints "ok" when saved; every box it met goes to stderr.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "registration/GruppenBaum.h"
#include "registration/Kategorien.h"

#include "TestSupport.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace {

TGKElement *Named(TGruppenBaum &baum, const QString &name)
{
    for (const auto &e : baum.FElements)
        if (e->name == name)
            return e.get();
    return nullptr;
}

bool Run(const QSqlDatabase &db, const QStringList &a)
{
    const TBewerb bewerb(false, 8);
    const QString befehl = a.value(0);
    if (befehl.startsWith(QLatin1String("kategorie-"))) {
        TKategorienListe l;
        l.Load(db);
        for (const auto &k : l.FCategories)
            if (k->kat == a.value(1))
                k->name = a.value(2);
        return l.Save(db);
    }
    TGruppenBaum baum(befehl.startsWith(QLatin1String("mannschaft-")) ? TGKArt::Mannschaften : TGKArt::Klassen);
    baum.Load(db);
    if (befehl.endsWith(QLatin1String("-anlegen"))) {
        baum.NewElement(nullptr)->name = a.value(1);
    } else if (TGKElement *e = Named(baum, a.value(1))) {
        if (befehl == QLatin1String("klasse-umbenennen"))
            e->name = a.value(2);
        else if (!baum.Delete(db, e).isEmpty())
            return false;
    } else {
        return false;
    }
    return baum.Save(db, bewerb, false);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return 2;
    ScriptedAnswerer answers; // no box may wait for a click
    bool ok = false;
    try {
        const QSqlDatabase db = OpenDatabaseFile(args[0], QStringLiteral("anderer_rechner"));
        ok = Run(db, args.mid(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    for (const QString &t : answers.texts())
        std::fprintf(stderr, "%s\n", qPrintable(t));
    if (ok)
        std::printf("ok\n");
    return ok ? 0 : 1;
}
