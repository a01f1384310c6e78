#pragma once
// A disk whose syncs are slow, as a USB stick's are: while it lives, SQLite's default VFS is a shim
// over the machine's that passes everything through and makes each xSync wait a fixed time
// first. It also counts the syncs of main database files: with the rollback journal one each per
// commit that wrote something. A test may hold the syncs until it releases them, or have them
// fail, to see what goes on while a commit is on its way. And a stick that is pulled: from pull()
// on every file open on it fails its reads, writes and locks with an I/O error, as a handle on a
// vanished device does, also after plugBack(); files opened after that work. Only connections
// opened while it lives use it; they must be closed before it goes. Header only.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

class TSlowSyncVfs {
public:
    explicit TSlowSyncVfs(std::chrono::microseconds delay = {}) : m_delay(delay.count())
    {
        m_real = sqlite3_vfs_find(nullptr);
        if (!m_real)
            return;
        m_vfs.iVersion = 2;
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.mxPathname = m_real->mxPathname;
        m_vfs.zName = "torvana-slow-sync";
        m_vfs.pAppData = this;
        m_vfs.xOpen = &Open;
        m_vfs.xDelete = [](sqlite3_vfs *v, const char *n, int d) { return Real(v)->xDelete(Real(v), n, d); };
        m_vfs.xAccess = [](sqlite3_vfs *v, const char *n, int f, int *o) { return Real(v)->xAccess(Real(v), n, f, o); };
        m_vfs.xFullPathname = [](sqlite3_vfs *v, const char *n, int size, char *o) {
            return Real(v)->xFullPathname(Real(v), n, size, o);
        };
        m_vfs.xDlOpen = [](sqlite3_vfs *v, const char *n) { return Real(v)->xDlOpen(Real(v), n); };
        m_vfs.xDlError = [](sqlite3_vfs *v, int n, char *o) { Real(v)->xDlError(Real(v), n, o); };
        m_vfs.xDlSym = [](sqlite3_vfs *v, void *h, const char *n) { return Real(v)->xDlSym(Real(v), h, n); };
        m_vfs.xDlClose = [](sqlite3_vfs *v, void *h) { Real(v)->xDlClose(Real(v), h); };
        m_vfs.xRandomness = [](sqlite3_vfs *v, int n, char *o) { return Real(v)->xRandomness(Real(v), n, o); };
        m_vfs.xSleep = [](sqlite3_vfs *v, int us) { return Real(v)->xSleep(Real(v), us); };
        m_vfs.xCurrentTime = [](sqlite3_vfs *v, double *o) { return Real(v)->xCurrentTime(Real(v), o); };
        m_vfs.xGetLastError = [](sqlite3_vfs *v, int n, char *o) { return Real(v)->xGetLastError(Real(v), n, o); };
        m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs *v, sqlite3_int64 *o) {
            return Real(v)->xCurrentTimeInt64(Real(v), o);
        };
        m_registered = sqlite3_vfs_register(&m_vfs, 1) == SQLITE_OK;
    }
    ~TSlowSyncVfs()
    {
        if (m_registered) {
            sqlite3_vfs_unregister(&m_vfs);
            sqlite3_vfs_register(m_real, 1);
        }
    }
    TSlowSyncVfs(const TSlowSyncVfs &) = delete;
    TSlowSyncVfs &operator=(const TSlowSyncVfs &) = delete;

    bool isValid() const { return m_registered; }
    void setDelay(std::chrono::microseconds delay) { m_delay = delay.count(); }
    // Syncs of main database files since the shim came, or since the last reset.
    int mainSyncs() const { return m_mainSyncs; }
    void resetCount() { m_mainSyncs = 0; }
    // Syncs wait from now until release(), at most `limit` each, so that a test whose commit
    // would wait on its own thread fails instead of hanging; syncsWaiting() tells how many do.
    void hold(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
        m_holdLimit = limit;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    int syncsWaiting() const { return m_waiting; }
    // Every sync fails as a pulled medium's does, until set back.
    void setFailing(bool failing) { m_failing = failing; }
    void pull() { m_pulledBefore = ++m_generation; }
    void plugBack() { ++m_generation; }

private:
    // The shim's part of an open file; the real VFS's file follows it in the same block.
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
        TSlowSyncVfs *owner;
        bool mainDb;
        int generation; // of the stick when opened
    };
    // A handle of the stick as it was before the last pull.
    static bool Dead(sqlite3_file *f)
    {
        auto *file = reinterpret_cast<File *>(f);
        return file->generation < file->owner->m_pulledBefore;
    }

    static sqlite3_vfs *Real(sqlite3_vfs *v) { return static_cast<TSlowSyncVfs *>(v->pAppData)->m_real; }
    static sqlite3_file *R(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int Open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *self = static_cast<TSlowSyncVfs *>(v->pAppData);
        auto *file = reinterpret_cast<File *>(f);
        std::memset(file, 0, sizeof(File));
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        file->owner = self;
        file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->generation = self->m_generation;
        const int rc = self->m_real->xOpen(self->m_real, name, file->real, flags, outFlags);
        // Without methods of its own the real file needs no close; neither then does the shim's.
        file->base.pMethods = file->real->pMethods ? &Methods() : nullptr;
        return rc;
    }

    static int Sync(sqlite3_file *f, int flags)
    {
        if (Dead(f))
            return SQLITE_IOERR_FSYNC;
        auto *file = reinterpret_cast<File *>(f);
        TSlowSyncVfs *owner = file->owner;
        {
            std::unique_lock lock(owner->m_mutex);
            ++owner->m_waiting;
            owner->m_released.wait_for(lock, owner->m_holdLimit, [owner] { return !owner->m_held; });
            --owner->m_waiting;
        }
        if (owner->m_failing)
            return SQLITE_IOERR_FSYNC;
        if (const long long us = file->owner->m_delay; us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(us));
        if (file->mainDb)
            ++file->owner->m_mainSyncs;
        return file->real->pMethods->xSync(file->real, flags);
    }

    static const sqlite3_io_methods &Methods()
    {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods io{};
            io.iVersion = 3;
            io.xClose = [](sqlite3_file *f) { return R(f)->pMethods->xClose(R(f)); };
            io.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
                return Dead(f) ? SQLITE_IOERR_READ : R(f)->pMethods->xRead(R(f), b, n, o);
            };
            io.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
                return Dead(f) ? SQLITE_IOERR_WRITE : R(f)->pMethods->xWrite(R(f), b, n, o);
            };
            io.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) {
                return Dead(f) ? SQLITE_IOERR_TRUNCATE : R(f)->pMethods->xTruncate(R(f), n);
            };
            io.xSync = &Sync;
            io.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) {
                return Dead(f) ? SQLITE_IOERR_FSTAT : R(f)->pMethods->xFileSize(R(f), n);
            };
            io.xLock = [](sqlite3_file *f, int l) {
                return Dead(f) ? SQLITE_IOERR_LOCK : R(f)->pMethods->xLock(R(f), l);
            };
            io.xUnlock = [](sqlite3_file *f, int l) { return R(f)->pMethods->xUnlock(R(f), l); };
            io.xCheckReservedLock = [](sqlite3_file *f, int *o) {
                return Dead(f) ? SQLITE_IOERR_CHECKRESERVEDLOCK : R(f)->pMethods->xCheckReservedLock(R(f), o);
            };
            io.xFileControl = [](sqlite3_file *f, int op, void *a) {
                return R(f)->pMethods->xFileControl(R(f), op, a);
            };
            io.xSectorSize = [](sqlite3_file *f) { return R(f)->pMethods->xSectorSize(R(f)); };
            io.xDeviceCharacteristics = [](sqlite3_file *f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); };
            io.xShmMap = [](sqlite3_file *f, int i, int size, int e, void volatile **p) {
                return R(f)->pMethods->xShmMap(R(f), i, size, e, p);
            };
            io.xShmLock = [](sqlite3_file *f, int o, int n, int fl) {
                return R(f)->pMethods->xShmLock(R(f), o, n, fl);
            };
            io.xShmBarrier = [](sqlite3_file *f) { R(f)->pMethods->xShmBarrier(R(f)); };
            io.xShmUnmap = [](sqlite3_file *f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); };
            // A real file without memory mapping maps nothing.
            io.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
                if (R(f)->pMethods->iVersion < 3) {
                    *p = nullptr;
                    return SQLITE_OK;
                }
                return R(f)->pMethods->xFetch(R(f), o, n, p);
            };
            io.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
                return R(f)->pMethods->iVersion < 3 ? SQLITE_OK : R(f)->pMethods->xUnfetch(R(f), o, p);
            };
            return io;
        }();
        return m;
    }

    sqlite3_vfs *m_real = nullptr;
    sqlite3_vfs m_vfs{};
    bool m_registered = false;
    std::atomic<long long> m_delay;
    std::atomic<int> m_mainSyncs{0};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    std::chrono::milliseconds m_holdLimit{0};
    std::atomic<int> m_waiting{0};
    std::atomic<bool> m_failing{false};
    std::atomic<int> m_generation{0};
    std::atomic<int> m_pulledBefore{0};
};
