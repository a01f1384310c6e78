#pragma once
// What the printed-list tests share: a competition file of their own with Bewerb and DM1 set to
// it (association type, giant slalom), the program's report project, a run captured as pages or
// written to PDF, and the texts read back.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/TimeUtils.h"
#include "platform/report/ReportEngine.h"

#include "TestPaths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <memory>

class ListenFixture {
public:
    ListenFixture()
    {
        VersionInfo.ProductName = QStringLiteral("Torvana");
        VersionInfo.Major = 1;
        VersionInfo.Minor = 2;
        VersionInfo.Release = 3;
        prog = std::make_unique<TempProgramDir>();
        QDir().mkpath(prog->file(QStringLiteral("DATA/RKB")));
        file = prog->file(QStringLiteral("DATA/RKB/Bezirkscup.db"));
        CreateBwbTemplate(file, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.bname = QStringLiteral("Bezirkscup");
        b.ort = QStringLiteral("Musterdorf");
        b.nation = QStringLiteral("GER");
        b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.code_aktiv = true;
        b.klassenwertung = b.punktewertung = true;
        TDisziplin &d = b.disziplin[2];
        d.aktiv = true;
        d.durchgaenge = 2;
        d.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf\r\nKinder und Schüler");
        d.bewerbsnummer = QStringLiteral("4711");
        d.datum_startliste = DateToDateTime(QDate(2026, 12, 14));
        d.datum_rangliste = DateToDateTime(QDate(2026, 12, 15));
        d.SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
        d.SetListenkopfItem(1, QStringLiteral("Zeitmessung Muster"));
        d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;
    }
    ~ListenFixture()
    {
        Bewerb = nullptr;
        bewerb.reset();
        DM1 = nullptr;
        dm.reset();
        prog.reset();
    }

    QSqlDatabase db() const { return DM1->cxnBewerb(); }
    void exec(const QString &sql, const QVariantList &binds = {}) const { DbExec(db(), sql, binds); }

    static QString SourceProject()
    {
        return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav"));
    }

    // The pages of one run of `print` on the program's report project; `ok` what it returned.
    Rpt::PageStream pages(const std::function<bool(Rpt::ReportProject &)> &print, bool *ok = nullptr) const
    {
        Rpt::ReportProject project;
        project.setProjectFile(SourceProject());
        Rpt::PageStream out;
        project.system()->OverridePreview = [&](Rpt::ReportSystem &, const Rpt::PageStream &s) { out = s; };
        project.system()->output.destination = Rpt::Destination::Preview;
        const bool r = print(project);
        if (ok)
            *ok = r;
        return out;
    }

    // The same run to a PDF file, read back by pdftotext; empty when that is not installed.
    QString pdfText(const std::function<bool(Rpt::ReportProject &)> &print, const QString &name) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return QString();
        Rpt::ReportProject project;
        project.setProjectFile(SourceProject());
        const QString pdf = prog->file(QStringLiteral("TEMP/") + name + QStringLiteral(".pdf"));
        project.system()->output.destination = Rpt::Destination::File;
        project.system()->output.format = Rpt::FileFormat::Pdf;
        project.system()->output.fileName = pdf;
        if (!print(project))
            return QString();
        if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
            QFile::copy(pdf,
                        qEnvironmentVariable("TORVANA_KEEP_PDF") + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Every text of one component over all pages, in order.
    static QStringList textsOf(const Rpt::PageStream &s, const QString &component)
    {
        QStringList out;
        for (const Rpt::Page &p : s.pages)
            out += p.textsOf(component);
        return out;
    }

    std::unique_ptr<TempProgramDir> prog;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    QString file;
};

#include <QApplication>
#include <QTimer>

// Runs `act` on the next modal window of type T once it is up (a modal exec() blocks the test).
template<typename T>
void WhenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}
