/*
 * Lets the user choose how a report is put out and turns the answers into output options. The
 * window has two uses: before a fresh run it asks for the destination, from the preview it asks
 * for the page range; printer, copies and duplex belong to both. The form's fields are gathered as
 * raw text into a choice, the free functions check that choice, and the caller's options change
 * when it passes. Format numbers are positions in one list shared by the combo box, the file name
 * rules and the options.
 */
#include "results/output/PrintSetup.h"

#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Rpt;

// The position in this list is the format number: the combo box is filled in this order and its
// index goes into the choice. The internal format is 0, the printer file 1, and the renderers
// follow from 2 in the order the report system gives them.
QVector<TOutputFormat> OutputFormats()
{
    QVector<TOutputFormat> f;
    f.append({LoadStr(Msg::FormatIntern), QStringLiteral("*.ndr"), QStringLiteral(".ndr"), FileFormat::Native});
    f.append({LoadStr(Msg::FormatDrucker), QStringLiteral("*.prn"), QStringLiteral(".prn"), FileFormat::Printer});
    for (const RendererInfo &r : ReportSystem::renderers())
        f.append({r.name, r.filter, r.extension, r.format});
    return f;
}

QString OutputFormatFilter()
{
    QStringList parts;
    // Qt separates the patterns of one filter entry by spaces and the entries by ";;", so the
    // semicolons within a filter become spaces. The replacement works on a copy, because replace()
    // changes the string it is called on.
    for (const TOutputFormat &f : OutputFormats())
        parts << QStringLiteral("%1 (%2)").arg(f.name, QString(f.filter).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return parts.join(QStringLiteral(";;"));
}

// Finds the first format whose name contains the text, case-sensitively. Without a match the
// result is 0, the internal format, so a caller cannot tell a miss from a hit there.
int OutputFormatIndex(const QString &text)
{
    const QVector<TOutputFormat> f = OutputFormats();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].name.contains(text))
            return i;
    return 0;
}

// Completes a typed name for the two formats that are not renderers. With format 0 "Liste" becomes
// "Liste.ndr", while "Liste.alt" stays as typed because it already has a dot. An empty name, a
// format number out of range or a renderer's format gives back the trimmed name alone.
QString OutputFileName(const QString &typed, int format)
{
    const QString name = typed.trimmed();
    const QVector<TOutputFormat> f = OutputFormats();
    if (name.isEmpty() || format < 0 || format >= f.size()
        || (f[format].format != FileFormat::Native && f[format].format != FileFormat::Printer))
        return name;
    // Only the file's own name counts: a dot in a folder name is no extension.
    if (QFileInfo(name).fileName().contains(QLatin1Char('.')))
        return name;
    return name + f[format].extension;
}

QVector<TSetupPrinter> MachinePrinters()
{
    QVector<TSetupPrinter> list;
    // The default printer goes to the front of the list, since UpdatePrinter falls back on the
    // first entry when the wanted name is not found.
    const QString standard = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        TSetupPrinter p;
        p.name = info.printerName();
        const QString where = info.location();
        // The label prefers name and location together, then the description, and last the bare
        // name, so it is empty only if the name is.
        p.label = !where.isEmpty()         ? LoadStrFmt(Msg::DruckerAuf, {info.printerName(), where})
            : info.description().isEmpty() ? info.printerName()
                                           : info.description();
        // One-sided printing counts as a mode of its own, so duplex needs more than one entry in
        // the list.
        p.duplex = info.supportedDuplexModes().size() > 1;
        if (p.name == standard)
            list.prepend(p);
        else
            list.append(p);
    }
    return list;
}

namespace {

// Accepts surrounding blanks, but an empty text, other characters or a number too large for int
// return false. The value is then 0, so callers must look at the result first.
bool WholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Returns the existing file that this choice would replace, or an empty string when there is
// nothing to ask. Printing from the preview and destinations other than a file are never asked
// about.
QString ReplacedFileToAsk(const TPrintSetupChoice &c)
{
    if (c.fromPreview || c.ziel != TPrintSetupChoice::Datei || c.dateiName.trimmed().isEmpty())
        return QString();
    const QString file = OutputFileName(c.dateiName, c.format);
    const QFileInfo fi(file);
    if (!fi.exists())
        return QString();
    // A name picked in the browse dialog is not asked about again. The completed name is compared:
    // if "Liste" was picked and the internal format makes it "Liste.ndr", the paths differ and an
    // existing "Liste.ndr" is still asked about.
    if (!c.gewaehlt.isEmpty() && QFileInfo(c.gewaehlt).absoluteFilePath() == fi.absoluteFilePath())
        return QString();
    return file;
}

QString ReplaceQuestion(const QString &file)
{
    return LoadStrFmt(Msg::AusgabedateiErsetzen, {QDir::toNativeSeparators(file)});
}

// Checks the choice and carries it over into the options. The result is an error text for the
// user, or an empty string on success. The page count matters only when printing from the preview.
QString ApplyPrintSetup(const TPrintSetupChoice &c, int pageCount, OutputOptions &out)
{
    // All changes go to a copy that is assigned at the very end, so an early return with an error
    // leaves the caller's options as they were.
    OutputOptions o = out;
    if (c.fromPreview) {
        // The whole report is the starting point, which is why the choice "all pages" needs no
        // branch of its own. Clearing the selection also removes one left over from an earlier
        // print.
        o.print.fromPage = 1;
        o.print.toPage = 9999;
        o.print.selection.clear();
        if (c.bereich == TPrintSetupChoice::Auswahl) {
            if (ParsePageSelection(c.auswahl, pageCount).isEmpty())
                return LoadStrFmt(Msg::AuswahlOhneSeite, {c.auswahl.trimmed(), pageCount});
            o.print.selection = c.auswahl.trimmed();
        } else if (c.bereich == TPrintSetupChoice::Seiten) {
            int von = 0, bis = 0;
            // The range must begin inside the report but may end beyond it. With 5 pages, 3 to 9
            // is accepted and stored unchanged, while 6 to 9, 4 to 2 and an empty field are
            // refused.
            if (!WholeNumber(c.von, von) || !WholeNumber(c.bis, bis) || von < 1 || bis < von || von > pageCount)
                return LoadStrFmt(Msg::SeitenbereichUngueltig, {c.von.trimmed(), c.bis.trimmed(), pageCount});
            o.print.fromPage = von;
            o.print.toPage = bis;
        }
    } else {
        switch (c.ziel) {
        case TPrintSetupChoice::Drucker:
            o.destination = Destination::Printer;
            o.fileName.clear();
            break;
        case TPrintSetupChoice::Voransicht:
            o.destination = Destination::Preview;
            o.fileName.clear();
            break;
        case TPrintSetupChoice::Datei: {
            const QVector<TOutputFormat> f = OutputFormats();
            if (c.dateiName.trimmed().isEmpty())
                return LoadStr(Msg::DateinameFehlt);
            // A combo box without a current entry reports -1, which becomes 0 here so that the
            // list access stays in range.
            const int format = std::clamp(c.format, 0, int(f.size()) - 1);
            o.destination = Destination::File;
            o.format = f[format].format;
            o.fileName = OutputFileName(c.dateiName, format);
            break;
        }
        }
        // A fresh run prints the whole report.
        o.print.fromPage = 1;
        o.print.toPage = 9999;
        o.print.selection.clear();
    }
    o.printerName = c.printerName;
    // An empty field or a 0 is no error: the number of copies already in the options is kept.
    int copies = 0;
    if (WholeNumber(c.kopien, copies) && copies >= 1)
        o.print.copies = copies;
    o.print.collate = c.sortieren;
    // A tick in a disabled box still exists, so it counts only together with the permission that
    // Choice() works out.
    o.print.duplex = c.duplexErlaubt && c.duplex;
    out = o;
    return QString();
}

// --- the window -------------------------------------------------------------------------------

TPrintSetupForm::TPrintSetupForm(OutputOptions &out, bool fromPreview, int pageCount, const QString &currentPage,
                                 QWidget *parent, TSetupPrinters printers)
    : QDialog(parent), m_out(out), m_printers(printers ? std::move(printers) : TSetupPrinters(MachinePrinters)),
      m_fromPreview(fromPreview), m_pageCount(pageCount), m_currentPage(currentPage.trimmed()),
      m_printerName(out.printerName)
{
    // The order below matters: widgets first, then their values, then the signals, and last the
    // two update methods. Both sheets are built in either use, so Choice() can read every field
    // without asking which sheet is shown.
    setWindowTitle(LoadStr(Msg::DlgAusgabeoptionen));
    QFont f(QStringLiteral("Arial"), 8);
    setFont(f);
    auto *top = new QVBoxLayout(this);

    auto *printerBox = new QGroupBox(tr("Ausgewählter Drucker"), this);
    auto *pl = new QHBoxLayout(printerBox);
    PrinterLabel = new QLabel(tr("(keiner)"), printerBox);
    pl->addWidget(PrinterLabel, 1);
    SetupBB = new QPushButton(tr("&Setup"), printerBox);
    pl->addWidget(SetupBB);
    top->addWidget(printerBox);

    PageControl1 = new QStackedWidget(this);
    // Sheet 1: destination.
    auto *dest = new QGroupBox(tr("Ausgabeziel"));
    auto *dl = new QGridLayout(dest);
    PrinterRB = new QRadioButton(tr("&Drucker"), dest);
    PreviewRB = new QRadioButton(tr("&Voransicht"), dest);
    FileRB = new QRadioButton(tr("Da&tei"), dest);
    editFileName = new QLineEdit(dest);
    FileNameSB = new QToolButton(dest);
    FileNameSB->setText(QStringLiteral("..."));
    cboxFormat = new QComboBox(dest);
    dl->addWidget(PrinterRB, 0, 0);
    dl->addWidget(PreviewRB, 1, 0);
    dl->addWidget(FileRB, 2, 0);
    dl->addWidget(editFileName, 2, 1);
    dl->addWidget(FileNameSB, 2, 2);
    dl->addWidget(new QLabel(tr("Format:"), dest), 3, 0);
    dl->addWidget(cboxFormat, 3, 1, 1, 2);
    PageControl1->addWidget(dest);
    // Sheet 2: page range.
    auto *range = new QGroupBox(tr("Seitenbereich"));
    auto *rl = new QGridLayout(range);
    AllRB = new QRadioButton(tr("&Alle"), range);
    SelectionRB = new QRadioButton(tr("A&ktuelle Seite"), range);
    PagesRB = new QRadioButton(tr("S&eiten"), range);
    SelectionLabel = new QLabel(tr("Auswahl:"), range);
    SelectionED = new QLineEdit(range);
    // The validators restrict the characters only. Something like "3-" or an empty field can still
    // be entered, so ApplyPrintSetup has to check the meaning.
    SelectionED->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), this));
    FromLabel = new QLabel(tr("von"), range);
    ToLabel = new QLabel(tr("bis"), range);
    FromED = new QLineEdit(range);
    ToED = new QLineEdit(range);
    for (QLineEdit *e : {FromED, ToED})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    rl->addWidget(AllRB, 0, 0);
    rl->addWidget(SelectionRB, 1, 0);
    rl->addWidget(PagesRB, 2, 0);
    rl->addWidget(SelectionLabel, 1, 1);
    rl->addWidget(SelectionED, 1, 2, 1, 3);
    rl->addWidget(FromLabel, 2, 1);
    rl->addWidget(FromED, 2, 2);
    rl->addWidget(ToLabel, 2, 3);
    rl->addWidget(ToED, 2, 4);
    PageControl1->addWidget(range);
    top->addWidget(PageControl1);

    auto *opt = new QGroupBox(tr("Optionen"), this);
    auto *ol = new QHBoxLayout(opt);
    CopiesLabel = new QLabel(tr("Ko&pien:"), opt);
    CopiesED = new QLineEdit(opt);
    CopiesED->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    CopiesLabel->setBuddy(CopiesED);
    CollateCK = new QCheckBox(tr("S&ortieren"), opt);
    DuplexCK = new QCheckBox(tr("Duple&x"), opt);
    ol->addWidget(CopiesLabel);
    ol->addWidget(CopiesED);
    ol->addWidget(CollateCK);
    ol->addWidget(DuplexCK);
    top->addWidget(opt);

    auto *buttons = new QHBoxLayout;
    bbtnOK = new QPushButton(tr("Weiter (F2)"), this);
    QFont bold = bbtnOK->font();
    bold.setBold(true);
    bbtnOK->setFont(bold);
    bbtnOK->setDefault(true);
    CancelBB = new QPushButton(tr("A&bbrechen"), this);
    buttons->addStretch();
    buttons->addWidget(bbtnOK);
    buttons->addWidget(CancelBB);
    top->addLayout(buttons);

    // Showing: formats, printer, the sheet of this form.
    for (const TOutputFormat &fmt : OutputFormats())
        cboxFormat->addItem(fmt.name);
    // PDF is the suggestion for a first file. If the options already point to a file, the loop
    // below replaces it with the format used there.
    cboxFormat->setCurrentIndex(OutputFormatIndex(QStringLiteral("PDF")));
    for (int i = 0; i < cboxFormat->count(); ++i)
        if (OutputFormats()[i].format == out.format && out.destination == Destination::File)
            cboxFormat->setCurrentIndex(i);
    // Must come before the destination is chosen below, because it sets m_hasPrinter. It also
    // replaces a stored printer name that is not in the list.
    UpdatePrinter();
    // Shows at least one copy, even if the options hold 0 or less.
    CopiesED->setText(QString::number(std::max(1, out.print.copies)));
    CollateCK->setChecked(out.print.collate);
    DuplexCK->setChecked(out.print.duplex);

    if (m_fromPreview) {
        PageControl1->setCurrentIndex(1);
        AllRB->setChecked(true);
        FromED->setText(QStringLiteral("1"));
        ToED->setText(QString::number(pageCount));
        SelectionED->setText(QStringLiteral("1-") + QString::number(pageCount));
    } else {
        PageControl1->setCurrentIndex(0);
        editFileName->setText(out.fileName);
        // Without a printer a stored printer destination falls back to the preview, while a stored
        // file destination stays.
        if (!m_hasPrinter) {
            PrinterRB->setEnabled(false);
            FileRB->setEnabled(true); // a file needs no printer here: PDF and HTML are ours
            (out.destination == Destination::File ? FileRB : PreviewRB)->setChecked(true);
        } else {
            switch (out.destination) {
            case Destination::Printer: PrinterRB->setChecked(true); break;
            case Destination::Preview: PreviewRB->setChecked(true); break;
            case Destination::File: FileRB->setChecked(true); break;
            }
        }
    }
    // Connected only now, so the initial values above do not trigger the update methods; these are
    // called once by hand at the end. Later a change of radio button runs them twice, for the
    // button going off and the one going on, which is harmless as they work from the current
    // state.
    for (QRadioButton *rb : {PrinterRB, PreviewRB, FileRB})
        connect(rb, &QRadioButton::toggled, this, &TPrintSetupForm::UpdateDestination);
    for (QRadioButton *rb : {AllRB, SelectionRB, PagesRB})
        connect(rb, &QRadioButton::toggled, this, &TPrintSetupForm::UpdateRange);
    connect(editFileName, &QLineEdit::textChanged, this, &TPrintSetupForm::UpdateDestination);
    connect(FileNameSB, &QToolButton::clicked, this, &TPrintSetupForm::BrowseFile);
    connect(SetupBB, &QPushButton::clicked, this, &TPrintSetupForm::SetupPrinter);
    connect(bbtnOK, &QPushButton::clicked, this, &TPrintSetupForm::bbtnOKClick);
    connect(CancelBB, &QPushButton::clicked, this, &QDialog::reject);
    UpdateDestination();
    UpdateRange();
}

// Reads the printer list afresh and settles which printer is used. The current name is kept if it
// is still in the list; otherwise the first entry takes its place. With printers A and B, the name
// "B" stays "B", but an unknown "X" becomes "A".
void TPrintSetupForm::UpdatePrinter()
{
    const QVector<TSetupPrinter> printers = m_printers();
    m_hasPrinter = !printers.isEmpty();
    TSetupPrinter chosen;
    if (m_hasPrinter) {
        chosen = printers.first();
        for (const TSetupPrinter &p : printers)
            if (p.name == m_printerName)
                chosen = p;
        m_printerName = chosen.name;
        PrinterLabel->setText(chosen.label.isEmpty() ? chosen.name : chosen.label);
    } else {
        m_printerName.clear();
        PrinterLabel->setText(tr("Kein Drucker installiert"));
    }
    // A printer without duplex also loses the tick, so that a setting made for another printer is
    // not carried along.
    const bool duplex = m_hasPrinter && chosen.duplex;
    DuplexCK->setEnabled(duplex);
    if (!duplex)
        DuplexCK->setChecked(false);
    for (QWidget *w : std::initializer_list<QWidget *>{CopiesED, CopiesLabel, CollateCK, SetupBB})
        w->setEnabled(m_hasPrinter);
    // Printing needs a printer; a file or the preview does not.
    if (m_fromPreview)
        bbtnOK->setEnabled(!m_printerName.isEmpty());
}

// Enables the fields that fit the chosen destination. From the preview the destination sheet is
// not shown and the OK button depends on the printer alone, so there is nothing to do.
void TPrintSetupForm::UpdateDestination()
{
    if (m_fromPreview)
        return;
    const bool file = FileRB->isChecked();
    editFileName->setEnabled(file);
    FileNameSB->setEnabled(file);
    cboxFormat->setEnabled(file);
    SetupBB->setEnabled(!file && m_hasPrinter);
    const bool printer = PrinterRB->isChecked() && m_hasPrinter;
    CopiesED->setEnabled(printer);
    CopiesLabel->setEnabled(printer);
    CollateCK->setEnabled(printer);
    // For the preview or a file the duplex box is only disabled and keeps its tick. For the
    // printer, UpdatePrinter decides again by what that printer can do.
    if (!printer)
        DuplexCK->setEnabled(false);
    else
        UpdatePrinter();
    // A file needs a name that is not blank, the printer needs a printer name, and the preview
    // needs neither. The name field's textChanged signal leads here, so the button follows the
    // typing.
    bbtnOK->setEnabled(file ? !editFileName->text().trimmed().isEmpty()
                            : !PrinterRB->isChecked() || !m_printerName.isEmpty());
}

// Both kinds of range share one row of the sheet's logic: the selection field is visible for all
// pages and for the current page, and the from and to fields take over for a page range.
void TPrintSetupForm::UpdateRange()
{
    if (!m_fromPreview)
        return;
    const bool sel = SelectionRB->isChecked(), pages = PagesRB->isChecked();
    SelectionLabel->setVisible(!pages);
    SelectionED->setVisible(!pages);
    SelectionLabel->setEnabled(sel);
    SelectionED->setEnabled(sel);
    FromLabel->setVisible(pages);
    ToLabel->setVisible(pages);
    FromED->setVisible(pages);
    ToED->setVisible(pages);
    // Switching refills the field and drops what was typed there. For all pages the text, such as
    // "1-12" for 12 pages, is only shown; the current page is a suggestion that can be edited into
    // something like "2,4-6".
    if (AllRB->isChecked())
        SelectionED->setText(QStringLiteral("1-") + QString::number(m_pageCount));
    else if (sel)
        SelectionED->setText(m_currentPage);
}

void TPrintSetupForm::BrowseFile()
{
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Save;
    req.caption = LoadStr(Msg::DlgAusgabedatei);
    req.directory = Folder;
    req.fileName = editFileName->text().trimmed();
    const QVector<TOutputFormat> formats = OutputFormats();
    // The chosen format's entry first, so that it is preselected.
    const int current = std::max(0, cboxFormat->currentIndex());
    QStringList filters;
    filters << QStringLiteral("%1 (%2)").arg(
        formats[current].name, QString(formats[current].filter).replace(QLatin1Char(';'), QLatin1Char(' ')));
    // The suffixes run parallel to the filters and go without their dot, so ".ndr" is added as
    // "ndr". Both lists must be extended together.
    req.filterSuffixes << formats[current].extension.mid(1);
    for (int i = 0; i < formats.size(); ++i)
        if (i != current) {
            filters << QStringLiteral("%1 (%2)").arg(
                formats[i].name, QString(formats[i].filter).replace(QLatin1Char(';'), QLatin1Char(' ')));
            req.filterSuffixes << formats[i].extension.mid(1);
        }
    req.filter = filters.join(QStringLiteral(";;"));
    req.defaultSuffix = req.filterSuffixes.first();
    const QString chosen = UserDialogs::getSaveFileName(req);
    if (chosen.isEmpty())
        return;
    // The picked name is remembered beside the field. Once the field is edited, the two differ and
    // the replacement question applies again.
    editFileName->setText(chosen);
    m_gewaehlt = chosen;
    // The format follows the ending of the picked name: "Liste.PDF" gives ".pdf" and selects the
    // format with that extension. An unknown or absent ending leaves the combo box as it is.
    const QString suffix = QLatin1Char('.') + QFileInfo(chosen).suffix().toLower();
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].extension == suffix
            || (suffix == QLatin1String(".htm") && formats[i].format == FileFormat::Html))
            cboxFormat->setCurrentIndex(i);
}

void TPrintSetupForm::SetupPrinter()
{
    // A temporary printer that only serves the system dialog. Its name is all that is taken over;
    // copies, page range or duplex set in that dialog are dropped with it.
    QPrinter printer;
    if (!m_printerName.isEmpty())
        printer.setPrinterName(m_printerName);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        m_printerName = printer.printerName();
    // Runs after a cancel too, so the label and the duplex box reflect the printers present now. A
    // name that is not in the list is replaced by the first entry.
    UpdatePrinter();
}

// Takes a snapshot of the fields without checking them; texts stay as typed for ApplyPrintSetup to
// judge.
TPrintSetupChoice TPrintSetupForm::Choice() const
{
    TPrintSetupChoice c;
    c.fromPreview = m_fromPreview;
    // From the preview no destination button is checked, which gives Voransicht here;
    // ApplyPrintSetup does not look at the destination in that case.
    c.ziel = PrinterRB->isChecked() ? TPrintSetupChoice::Drucker
        : FileRB->isChecked()       ? TPrintSetupChoice::Datei
                                    : TPrintSetupChoice::Voransicht;
    c.dateiName = editFileName->text();
    c.format = cboxFormat->currentIndex();
    c.printerName = m_printerName;
    c.kopien = CopiesED->text();
    c.sortieren = CollateCK->isChecked();
    c.duplex = DuplexCK->isChecked();
    c.duplexErlaubt = DuplexCK->isEnabled() || m_fromPreview;
    c.bereich = SelectionRB->isChecked() ? TPrintSetupChoice::Auswahl
        : PagesRB->isChecked()           ? TPrintSetupChoice::Seiten
                                         : TPrintSetupChoice::Alle;
    c.auswahl = SelectionED->text();
    c.von = FromED->text();
    c.bis = ToED->text();
    // Only while the field still holds what the browse dialog chose.
    if (editFileName->text() == m_gewaehlt)
        c.gewaehlt = m_gewaehlt;
    return c;
}

void TPrintSetupForm::bbtnOKClick()
{
    // F2 calls this method directly and so bypasses the disabled button, hence the check.
    if (!bbtnOK->isEnabled())
        return;
    const TPrintSetupChoice choice = Choice();
    // A name kept from an earlier list must not overwrite that list's file without a word.
    const QString ersetzt = ReplacedFileToAsk(choice);
    if (!ersetzt.isEmpty() && !UserDialogs::askYesNo(ReplaceQuestion(ersetzt), true)) {
        editFileName->setFocus();
        editFileName->selectAll();
        return;
    }
    // An error leaves the window open for correction. The options are written here, before
    // accept(), so closing with cancel never changes them.
    const QString error = ApplyPrintSetup(choice, m_pageCount, m_out);
    if (!error.isEmpty()) {
        UserDialogs::showWarning(error);
        return;
    }
    accept();
}

void TPrintSetupForm::keyPressEvent(QKeyEvent *event)
{
    // Only F2 without modifiers acts as the OK button; other keys keep the dialog's usual
    // behaviour, such as Escape to cancel.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        bbtnOK->setFocus();
        bbtnOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ReportSystemSetup(ReportSystem &system, const QString &folder, QWidget *parent)
{
    // The form works on the system's own output options by reference, so they are already updated
    // when this returns true. Page count and current page stay empty because a fresh run does not
    // use them.
    TPrintSetupForm form(system.output, false, 0, QString(), parent);
    form.Folder = folder;
    return form.exec() == QDialog::Accepted;
}
