// Build tool: writes the competition templates, and a master database when there is none, into
// the program directory of the build output. Both come from the program's own schema code.
//
//   torvana_mktemplates --templates <dir>   (re)writes TFISGEN.db, TRKBGEN.db, TELSGEN.db
//   torvana_mktemplates --master <dir>      writes STAMMDAT.db unless it exists
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// No screen in a build: every message goes to stderr.
class StderrAnswerer : public UserDialogs::Answerer {
public:
    int message(const UserDialogs::MessageRequest &req) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(req.caption), qPrintable(req.text));
        return UserDialogs::Ok;
    }
    QString file(const UserDialogs::FileRequest &) override { return QString(); }
    bool input(const UserDialogs::InputRequest &, QString &) override { return false; }
};

int Usage()
{
    std::fprintf(stderr, "usage: torvana_mktemplates --templates|--master <dir>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StderrAnswerer answerer;
    UserDialogs::setAnswerer(&answerer);

    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Usage();
    const QString mode = args.at(1);
    const QDir dir(args.at(2));
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.absolutePath()));
        return 1;
    }
    try {
        if (mode == QLatin1String("--templates")) {
            for (const QString &name : TemplateFileNames())
                CreateBwbTemplate(dir.filePath(name), TemplateTyp(name));
        } else if (mode == QLatin1String("--master")) {
            const QString path = dir.filePath(LoadStr(Msg::DateiStammdaten));
            if (CreateStammdatIfMissing(path))
                std::printf("created %s\n", qPrintable(QDir::toNativeSeparators(path)));
        } else {
            return Usage();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "torvana_mktemplates: %s\n", e.what());
        return 1;
    }
    return 0;
}
