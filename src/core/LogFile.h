#pragma once
// The daily log: one file per day of the month below LOGS, each line appended and the file
// closed again at once, so that a crash loses nothing and any thread may write.
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QVariantList>

class TLogFile {
public:
    // Replaces a file of that name last changed on an earlier day than `today`.
    explicit TLogFile(const QString &fileName, const QDate &today = QDate::currentDate());
    ~TLogFile() = default;

    // lastIndex < 0: fmt is written unchanged. Otherwise args[0..lastIndex] are formatted into it;
    // when they do not fit, fmt is written unformatted. Never throws.
    void Log(const QString &fmt, const QVariantList &args, int lastIndex) noexcept;
    void Log(const QString &text) noexcept { Log(text, {}, -1); }
    void Log(const QString &fmt, const QVariantList &args) noexcept { Log(fmt, args, int(args.size()) - 1); }

    QString fileName() const { return m_fileName; }

    // The file of a day: <programDir>/LOGS/LOGdd.txt.
    static QString FileNameFor(const QString &programDir, const QDate &day);

private:
    bool WriteLine(const QString &text) noexcept;

    QString m_fileName;
    QMutex m_lock;
};

// The program's log; created first at start-up and freed last. Null before start-up.
extern TLogFile *AppLog;

// Writes through AppLog when there is one.
void LogLine(const QString &fmt, const QVariantList &args = {});
