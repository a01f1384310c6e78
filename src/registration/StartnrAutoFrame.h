#pragma once
// The work frame of the automatic draw: the grouping, draw count, hand draw, first number and
// reversed points are chosen, then every F2 numbers the next group. The numbering itself is
// StartnrAuto.h; each group is written in one transaction, and the frame moves on to the next
// group (cursor, next number, generator) only after that commit.
#include "core/RandomUnit.h"
#include "core/ui/KeyTargetUnit.h"
#include "registration/StartnrAuto.h"

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TMainForm;
class TStartplatzModel;

// What the frame offers when it opens: the competition type, the Austrian variant, points
// evaluation, and whether classes, groups (of classes) and teams exist.
struct TAutoLage {
    int typ = 0;
    bool austrian = false;
    bool punkte = false;
    bool klassen = false;
    bool gruppen = false;
    bool teams = false;
};
struct TAutoSteuerung {
    bool kategorie = false, startgruppen = false, klassen = false, mannschaftsgruppen = false,
         ohneUnterteilung = false;               // the groupings that can be chosen
    bool punkteUmkehren = false;                 // chkPunkteUmkehren enabled
    bool verlosung = false;                      // draw count and hand draw enabled
    bool handverlosung = false;                  // hand draw checked
    TGruppierung gewaehlt = TGruppierung::Keine; // checked, even when disabled
};
TAutoSteuerung AutoSteuerung(const TAutoLage &lage);

class TFrameStartnrAuto : public TKeyTarget {
    Q_OBJECT
public:
    // `rng`: the program's generator (not owned); null: one of the frame's own, seeded by the clock.
    TFrameStartnrAuto(const TFrameContext &context, TRandomGenerator *rng = nullptr);
    ~TFrameStartnrAuto() override;

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override;

    void rbVergabeClick();
    void chkPunkteUmkehrenClick();
    void BuildCandidateQuery();
    void LoadStartlist();
    // One draw (F2): numbers the group shown in edtNaechsteGruppierung.
    void btnVergabeClick();
    void btnCancelClick();
    // The exit checks of the number fields; false when a field refused its text (it keeps the focus).
    bool edtVerlosungsanzahlExit();
    bool edtAbStartnummerExit();

    TGruppierung Gruppierung() const;
    QRadioButton *RadioButton(TGruppierung g) const;
    const std::vector<TStartnrKandidat> &Kandidaten() const { return FKandidaten; }
    size_t Cursor() const { return FCursor; }
    TStartplatzModel *Liste() const { return FListe; }

    QTableView *lvStart = nullptr;
    QRadioButton *rbGeschlecht = nullptr;
    QRadioButton *rbStartgruppen = nullptr;
    QRadioButton *rbKlassen = nullptr;
    QRadioButton *rbMannschaftsgruppen = nullptr;
    QRadioButton *rbOhneUnterteilung = nullptr;
    QLineEdit *edtNaechsteGruppierung = nullptr;
    QLineEdit *edtVerlosungsanzahl = nullptr;
    QCheckBox *chkHandverlosung = nullptr;
    QLineEdit *edtAbStartnummer = nullptr;
    QCheckBox *chkPunkteUmkehren = nullptr;
    QPushButton *btnVergabe = nullptr;
    QPushButton *btnCancel = nullptr;
    // Set when the frame asked to be closed (there is no host in tests).
    bool FCloseRequested = false;

signals:
    // Every candidate has a number: after the close the manual numbers may follow.
    void AllNumbered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void LayoutColumns();
    void Setup();
    void RequestClose();
    // Another PC changed the file: the list shows what it holds, the selected place kept; before
    // the first draw the candidates are read anew too, after it the draw goes on with its own.
    void FolgeFremdAenderung();

    TBewerb *FBewerb = nullptr;
    int FDisziplin = 0;
    std::vector<TStartnrKandidat> FKandidaten;
    size_t FCursor = 0;
    TRandomGenerator FOwnRandom;
    TRandomGenerator *FRandom = nullptr;
    TStartplatzModel *FListe = nullptr;
    bool FOpening = false;
};

// "&Automatisch ...": the draw frame hosted by the main window; after the last group the window
// opens the manual numbers when the frame closes (FIS competitions).
void HostStartnrAutoFrame(TMainForm &form);
// The program's generator, seeded once from the clock (UTC milliseconds since midnight).
TRandomGenerator &ProgramRandom(TMainForm &form);
