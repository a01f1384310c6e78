#pragma once
// Shared test helpers: a scripted answerer for every dialog, and a throw-away program directory.
#include "platform/UserDialogs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <tuple>

// Records every request and answers from queues; an empty queue answers with `defaultAnswer`
// (messages), an empty name (files) or cancel (input).
class ScriptedAnswerer : public UserDialogs::Answerer {
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer() override;

    int message(const UserDialogs::MessageRequest &req) override;
    QString file(const UserDialogs::FileRequest &req) override;
    bool input(const UserDialogs::InputRequest &req, QString &value) override;

    QList<UserDialogs::MessageRequest> messages;
    QList<UserDialogs::FileRequest> fileRequests;
    QList<UserDialogs::InputRequest> inputRequests;

    QList<int> messageAnswers;      // UserDialogs::Button values, taken front first
    QStringList fileAnswers;
    QStringList inputAnswers;       // a null QString in the queue means cancel
    int defaultAnswer = UserDialogs::Ok;

    QStringList texts() const;      // the texts of all messages so far

private:
    UserDialogs::Answerer *m_previous;
};

// A program directory of its own for one test: sets ProgramDir, IniFileName and DataDir and
// creates LOGS and TEMP. Restores the previous values when it goes.
class TempProgramDir {
public:
    TempProgramDir();
    ~TempProgramDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QString m_oldProgramDir, m_oldIniFileName, m_oldDataDir;
};

// A Qt translation file (.qm) written by hand, since the build machine has no lrelease.
// messages: context, source text, translation.
QByteArray QmFileBytes(const QList<std::tuple<QByteArray, QByteArray, QString>> &messages);
