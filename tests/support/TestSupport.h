#pragma once
// Shared test helpers: a scripted answerer for every dialog, a throw-away program directory and
// one for competition files, whole-file reading and writing, table dumps and a dBase file writer.
#include "platform/UserDialogs.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <tuple>

class QAbstractItemModel;
class TDM1;
class TLogFile;

// Points a program-wide pointer at a test's object for one scope and puts back what it held,
// also when a failed check leaves the test early. Declare it after the object it points at.
template<typename T>
class TPointTo {
public:
    template<typename V>
    TPointTo(T *&global, V *value) : m_global(global), m_before(global)
    {
        global = value;
    }
    ~TPointTo() { m_global = m_before; }
    TPointTo(const TPointTo &) = delete;
    TPointTo &operator=(const TPointTo &) = delete;

private:
    T *&m_global;
    T *m_before;
};

// Records every request and answers from queues; an empty queue answers with `defaultAnswer`
// (messages), an empty name (files) or cancel (input).
class ScriptedAnswerer : public UserDialogs::Answerer {
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer() override;

    int message(const UserDialogs::MessageRequest &req) override;
    QString file(const UserDialogs::FileRequest &req) override;
    bool input(const UserDialogs::InputRequest &req, QString &value) override;
    void status(const QString &text) override { statusTexts << text; }
    void beep() override { ++beeps; }
    void closeNotice(const QString &key) override { openNotices.remove(key); }
    void notice(const QString &key, const UserDialogs::MessageRequest &req, UserDialogs::NoticeUpdate update) override;

    QList<UserDialogs::MessageRequest> messages;
    QList<UserDialogs::FileRequest> fileRequests;
    QList<UserDialogs::InputRequest> inputRequests;
    QStringList statusTexts;
    // Every notice shown or replaced, in order, as given, and the text each key's open notice
    // shows now (an added text joined to the open one's).
    QList<std::pair<QString, UserDialogs::MessageRequest>> notices;
    QMap<QString, QString> openNotices;
    // Runs while a message box is open, before it is answered: a box the user leaves standing
    // runs its own event loop (QTest::qWait) meanwhile.
    std::function<void(const UserDialogs::MessageRequest &)> whileOpen;
    // Typed while the next box stands, too soon for it: each key goes to the request's
    // keyNotTaken, "\r" as Enter.
    QString keysWhileOpen;
    int beeps = 0;

    QList<int> messageAnswers; // UserDialogs::Button values, taken front first
    QStringList fileAnswers;
    QStringList inputAnswers; // a null QString in the queue means cancel
    int defaultAnswer = UserDialogs::Ok;

    QStringList texts() const;       // the texts of all messages so far
    QStringList noticeTexts() const; // the texts of all notices so far, replacements included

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

// The competition templates of some types, made once for a test case by the program's own code.
class CompetitionTemplates {
public:
    explicit CompetitionTemplates(const QList<int> &types);
    bool isValid() const { return m_dir.isValid(); }
    QList<int> types() const { return m_types; }
    QString file(int typ) const;

private:
    QTemporaryDir m_dir;
    QList<int> m_types;
};

// A program directory for competition files: the templates copied in, the data folder of each
// type, LOGS/LOG01.txt as AppLog, a data module as DM1 and a scripted answerer. Clears AppLog and
// DM1 again when it goes.
class TempCompetitionEnv {
public:
    explicit TempCompetitionEnv(const CompetitionTemplates &templates);
    ~TempCompetitionEnv();
    // Every template copied and every folder made.
    bool isValid() const { return m_valid; }

    TempProgramDir &dir() { return *m_dir; }
    TLogFile &log() { return *m_log; }
    TDM1 &dm() { return *m_dm; }
    ScriptedAnswerer &answers() { return *m_answers; }

private:
    bool m_valid = true;
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// A Qt translation file (.qm) written by hand, since the build machine has no lrelease.
// messages: context, source text, translation.
QByteArray QmFileBytes(const QList<std::tuple<QByteArray, QByteArray, QString>> &messages);

// The whole file; empty when it cannot be opened.
QByteArray ReadFile(const QString &path);
// The file replaced by `data`; false unless every byte was written.
bool WriteFile(const QString &path, const QByteArray &data);

// The rows of a query in its order, each as its cells joined by "|", a null cell as "NULL".
QStringList DumpRows(const QSqlDatabase &db, const QString &sql);
// Every row of a table, sorted: for comparing a table before and after.
QStringList DumpTable(const QSqlDatabase &db, const QString &table);

// Checks the model as its views rely on it, at every change from now on (QAbstractItemModelTester);
// a broken promise fails the running test. The check lives as long as the model.
void CheckModel(QAbstractItemModel *model);

struct DbfField {
    QByteArray name;
    char type;
    int width;
    int decimals;
};

// A dBase III/IV file with the given language byte; values are the field bytes (padded here),
// a record starting with "*" is marked deleted.
QByteArray MakeDbf(const QList<DbfField> &fields, const QList<QList<QByteArray>> &records, uchar language);
