/*
 * Connects menu commands with the functions that work on competition files. A command asks for a
 * path or a confirmation where it needs one, calls the plain function and then brings the window's
 * mode and caption into line with the result. A cancelled file dialog gives an empty path and ends
 * the command with nothing changed.
 */
#include "core/ui/BewerbFileMenu.h"

#include "core/BewerbFileCommands.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/BefehlsKontext.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/BewerbFrame.h"
#include "core/ui/DisziplinNamen.h"
#include "core/ui/Main.h"
#include "platform/UserDialogs.h"

namespace BewerbFileCommands {

// The new competition is handed over as a unique_ptr, so its ownership goes to HostFrame together
// with the recipe for building the frame.
void NeuBewerb(TMainForm &f, bool nennliste, int typ)
{
    f.HostFrame([](const TFrameContext &context) { return new TFrameBewerb(context); },
                std::make_unique<TBewerb>(nennliste, quint8(typ)));
}

void Oeffnen(TMainForm &f)
{
    const QString path = UserDialogs::getOpenFileName(OpenRequest());
    if (path.isEmpty())
        return;
    // The mode changes only when the file was opened; the caption is set in both cases from
    // whatever Bewerb then is.
    if (OpenFile(path))
        f.FMode = ModeBewerb;
    f.ShowTitle(Bewerb);
}

void KopierenNach(TMainForm &f)
{
    if (!Bewerb)
        return;
    const QString path = UserDialogs::getSaveFileName(CopyRequest(ProposedFileName(*Bewerb)));
    if (path.isEmpty())
        return;
    CopyTo(path);
    f.ShowTitle(Bewerb);
}

void SpeichernUnter(TMainForm &f)
{
    if (!Bewerb)
        return;
    const QString path = UserDialogs::getSaveFileName(SaveRequest(ProposedFileName(*Bewerb)));
    if (path.isEmpty())
        return;
    SaveAs(path);
    f.ShowTitle(Bewerb);
}

void Loeschen(TMainForm &)
{
    const QString path = UserDialogs::getOpenFileName(DeleteRequest());
    if (!path.isEmpty())
        DeleteCompetitionFile(path);
}

void Schliessen(TMainForm &f)
{
    if (f.FMode != ModeBewerb)
        return;
    if (!UserDialogs::askYesNo(LoadStr(Msg::BewerbWirklichSchliessen)))
        return;
    // Runs before the mode and the caption change, so an exception from it leaves both as they
    // were.
    CloseCompetition();
    f.FMode = ModeKeinBewerb;
    f.ShowTitle(nullptr);
}

void BewerbBearbeiten(TMainForm &f)
{
    if (!Bewerb)
        return;
    // The old frame goes before the record is read again, and a new one is built only after the
    // read has succeeded.
    f.FreeFrame();
    try {
        Bewerb->RefreshData(CurrentBefehlsKontext());
    } catch (const std::exception &) {
        // shown by the record; a half-read record is not edited
        f.FMode = ModeBewerb;
        f.ShowTitle(Bewerb);
        return;
    }
    f.HostFrame([](const TFrameContext &context) { return new TFrameBewerb(context); });
    f.ShowTitle(Bewerb);
}

void Disziplinbenennungen(TMainForm &f)
{
    {
        // The inner block destroys the dialog before the caption is built.
        TDisziplinNamen dialog(&f);
        dialog.exec();
    }
    try {
        // While parameters are edited, the caption names the competition in the frame, which need
        // not be the open one.
        const TBewerb *edited = CurrentFrame ? CurrentFrame->EditedCompetition() : nullptr;
        f.ShowTitle(f.FMode == ModeBewerbsparameter && edited ? edited : Bewerb);
    } catch (...) {
        // the caption stays as it was
    }
}

void KomprimierenStammdaten(TMainForm &)
{
    const QString path =
        DM1 && !DM1->StammdatFile().isEmpty() ? DM1->StammdatFile() : ProgramFile(LoadStr(Msg::DateiStammdaten));
    CompactDatabase(path);
}

void KomprimierenAndere(TMainForm &)
{
    const QString path = UserDialogs::getOpenFileName(CompactRequest());
    if (!path.isEmpty())
        CompactDatabase(path);
}

} // namespace BewerbFileCommands
