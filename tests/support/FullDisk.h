#pragma once
// Writes that fail the way a full disk makes them fail, without touching the machine: a limit on
// the file size of this process, or a 1 MB tmpfs mounted in a private mount namespace of a child
// process (root, or an unprivileged user namespace), filled to the last byte. Header only.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// While it lives, this process cannot make any file longer than `bytes`: the write that would
// cross the limit fails (EFBIG) as on a full disk. Check nothing while it lives: a test log that
// goes to a file would be cut as well.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_LINUX
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (m_set) {
            rlimit limit = m_old;
            limit.rlim_cur = rlim_t(bytes);
            m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
#else
        Q_UNUSED(bytes);
#endif
    }
    ~TFileSizeLimit()
    {
#ifdef Q_OS_LINUX
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
#endif
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
    bool active() const { return m_set; }

private:
#ifdef Q_OS_LINUX
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
#endif
    bool m_set = false;
};

struct TFullDiskRun {
    bool ran = false; // false: no tmpfs could be mounted here (skipReason says why)
    QString skipReason;
    QStringList lines; // what work returned
};

// What becomes of the tmpfs between prepare and work.
enum class TMediumState { Full, WriteProtected };

// In a child process: a 1 MB tmpfs at a fresh folder, prepare(folder), the disk filled up (or
// mounted again write-protected, as a stick with its switch set), then work(folder). The mount
// vanishes with the child; nothing of it reaches the machine.
inline TFullDiskRun RunOnMedium(TMediumState state, const std::function<void(const QString &)> &prepare,
                                const std::function<QStringList(const QString &)> &work)
{
    TFullDiskRun run;
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    int pipeFds[2];
    if (!dir.isValid() || ::pipe(pipeFds) != 0) {
        run.skipReason = QStringLiteral("no folder or pipe");
        return run;
    }
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        auto answer = [&](char status, const QByteArray &text) {
            const QByteArray out = status + text;
            qsizetype done = 0;
            while (done < out.size()) {
                const ssize_t n = ::write(pipeFds[1], out.constData() + done, size_t(out.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::_exit(0);
        };
        if (::unshare(CLONE_NEWNS) != 0) {
            // Not root: a user namespace of its own may still mount a tmpfs.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                answer('S', "cannot unshare the mount namespace");
            auto put = [](const char *file, const QByteArray &text) {
                QFile f(QString::fromLatin1(file));
                return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
            };
            put("/proc/self/setgroups", "deny");
            if (!put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
                || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                answer('S', "cannot map the user namespace");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
            answer('S', "cannot mount a tmpfs");
        const QString folder = QFile::decodeName(mountPoint);
        prepare(folder);
        if (state == TMediumState::WriteProtected) {
            if (::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                answer('S', "cannot mount the tmpfs write-protected");
        } else {
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                answer('S', "cannot fill the tmpfs");
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) { }
            while (filler.write("f", 1) == 1) { }
        }
        answer('R', work(folder).join(QLatin1Char('\n')).toUtf8());
    }
    ::close(pipeFds[1]);
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (child < 0 || got.isEmpty()) {
        run.skipReason = QStringLiteral("the child process gave no answer");
        return run;
    }
    if (got.at(0) == 'S') {
        run.skipReason = QString::fromUtf8(got.mid(1));
        return run;
    }
    run.ran = true;
    const QString text = QString::fromUtf8(got.mid(1));
    run.lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
#else
    Q_UNUSED(prepare);
    Q_UNUSED(work);
    run.skipReason = QStringLiteral("tmpfs only on Linux");
#endif
    return run;
}

inline TFullDiskRun RunOnFullDisk(const std::function<void(const QString &)> &prepare,
                                  const std::function<QStringList(const QString &)> &work)
{
    return RunOnMedium(TMediumState::Full, prepare, work);
}
