#pragma once
// The report project as the program uses it: open a fresh copy of the project file, set named
// parameters, find and change named components, answer data connections, run a report by name
// and close again. The report system decides where a run's pages go.
#include "platform/report/PageStream.h"
#include "platform/report/ReportConnection.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportRender.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace Rpt {

enum class Destination { Printer, Preview, File };
enum class FileFormat { Native, Printer, Pdf, Html }; // Printer: the chosen printer's own language

struct OutputOptions {
    Destination destination = Destination::File;
    QString fileName;
    FileFormat format = FileFormat::Pdf;
    QString printerName; // empty: the system's default printer
    PrintOptions print;
};

struct RendererInfo {
    QString name;      // "Adobe Acrobat (PDF)"
    QString filter;    // "*.pdf"
    QString extension; // ".pdf"
    FileFormat format;
};

class ReportSystem {
public:
    QString setupTitle = QStringLiteral("Ausgabeoptionen");
    QString statusTitle = QStringLiteral("Druckstatus");
    QString previewTitle = QStringLiteral("Druckvoransicht");
    QString statusFileText = QStringLiteral("Erzeuge Seite %p");
    QString statusPrintText = QStringLiteral("Drucke Seite %p");
    QString jobTitle = QStringLiteral("ReportPrinter Report");

    OutputOptions output;
    // Where the printer-language file finds the printer's PPD and CUPS's filter program.
    PrinterFile::TCupsPlaces cups;

    // Asked before every run; false aborts the run (nothing is produced).
    std::function<bool(ReportSystem &)> OverrideSetup;
    // Shows the pages when the destination is the preview.
    std::function<void(ReportSystem &, const PageStream &)> OverridePreview;
    // Status line while pages are made ("Erzeuge Seite 3").
    std::function<void(const QString &)> OnStatus;

    static QVector<RendererInfo> renderers();

    // Sends finished pages to the chosen destination; throws EReportError.
    void deliver(const PageStream &pages);
};

class ReportProject {
public:
    explicit ReportProject(ReportSystem *system = nullptr);
    ~ReportProject();

    void setProjectFile(const QString &fileName) { m_fileName = fileName; }
    QString projectFile() const { return m_fileName; }

    // Reads the project file anew; earlier changes are gone. Throws EReportError.
    void open();
    // Drops the copy and every parameter.
    void close();
    bool isOpen() const { return bool(m_model); }

    // Parameters may be set before or after open; names are case-insensitive.
    void setParam(const QString &name, const QString &value);
    QString getParam(const QString &name) const;
    const QHash<QString, QString> &params() const { return m_params; }

    ProjectModel *model() const { return m_model.get(); }
    // "rptTeilnehmer.Page1", "rptTeilnehmer.Page1.Bitmap1", a report's name; nullptr if missing.
    Component *findComponent(const QString &name) const;
    Component *findComponent(Component *parent, const QString &name) const;
    Component *findPage(const QString &fullName) const;
    Component *findReport(const QString &name) const;

    // Makes a project-level page follow a report's pages for this run.
    bool attachPage(const QString &reportName, const QString &pageName);
    // New component below a parent (band, section, page); nullptr when the name is taken on the
    // page or a run is going on.
    Component *createComponent(Kind kind, Component *parent, const QString &name);
    bool removeComponent(Component *component);

    // Connections are looked up by name when a run opens its data views; not owned.
    void addConnection(ReportConnection *connection);
    void removeConnection(ReportConnection *connection);
    ReportConnection *connection(const QString &name) const;

    // Lays the report out into pages without sending them anywhere.
    PageStream execute(const QString &reportName);
    // Runs the report by name through the report system: set-up, layout, output. false when
    // the set-up was cancelled.
    bool run(const QString &reportName);

    // True the first time a key is given after open(): a helper that changes a page keeps its
    // changes from adding up when it is called twice for the same copy.
    bool markOnce(const QString &key);

    bool isRunning() const { return m_running; }
    ReportSystem *system() const { return m_system; }

private:
    ReportSystem *m_system;
    std::unique_ptr<ReportSystem> m_ownSystem;
    QString m_fileName;
    std::unique_ptr<ProjectModel> m_model;
    QHash<QString, QString> m_params;
    QHash<QString, ReportConnection *> m_connections;
    bool m_running = false;
    QSet<QString> m_marks;
};

} // namespace Rpt
