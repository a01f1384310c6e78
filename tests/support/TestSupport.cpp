#include "TestSupport.h"

#include "core/GlobalVars.h"

#include <QDir>

ScriptedAnswerer::ScriptedAnswerer()
    : m_previous(UserDialogs::setAnswerer(this))
{
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    UserDialogs::setAnswerer(m_previous);
}

int ScriptedAnswerer::message(const UserDialogs::MessageRequest &req)
{
    messages.append(req);
    return messageAnswers.isEmpty() ? defaultAnswer : messageAnswers.takeFirst();
}

QString ScriptedAnswerer::file(const UserDialogs::FileRequest &req)
{
    fileRequests.append(req);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

bool ScriptedAnswerer::input(const UserDialogs::InputRequest &req, QString &value)
{
    inputRequests.append(req);
    if (inputAnswers.isEmpty())
        return false;
    const QString a = inputAnswers.takeFirst();
    if (a.isNull())
        return false;
    value = a;
    return true;
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

TempProgramDir::TempProgramDir()
    : m_oldProgramDir(ProgramDir), m_oldIniFileName(IniFileName), m_oldDataDir(DataDir)
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("LOGS"));
    d.mkpath(QStringLiteral("TEMP"));
    ProgramDir = m_dir.path();
    IniFileName = d.filePath(QStringLiteral("Torvana.ini"));
    DataDir = d.filePath(QStringLiteral("DATA"));
}

TempProgramDir::~TempProgramDir()
{
    ProgramDir = m_oldProgramDir;
    IniFileName = m_oldIniFileName;
    DataDir = m_oldDataDir;
}

QString TempProgramDir::file(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}
