// The open and save dialogs as the user drives them: typed folder and file names, and the
// columns of the detail view.
#include "platform/UserDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using UserDialogs::FileRequest;

// addColumn() and QFETCH carry the kind through a meta type; the macro specialises a Qt template
// and so must stand outside every namespace.
Q_DECLARE_METATYPE(FileRequest::Kind)

namespace {

// A competition folder with the subfolder "FIS" and the file "Lauf.db" of 1,536 bytes, dated
// 16.12.2026 14:05.
struct Folder {
    // Deletes the folder when a Folder goes out of scope. The tests declare it before the dialog,
    // so the dialog is destroyed first and never shows a folder that is gone.
    QTemporaryDir dir;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    Folder()
    {
        QDir(dir.path()).mkdir(QStringLiteral("FIS"));
        QFile f(path(QStringLiteral("Lauf.db")));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QByteArray(1536, 'x'));
            // The bytes must be on disk before the date is set: a buffered write that came out
            // only at closing would move the modification time to now. The file is still open
            // because setFileTime() needs it so.
            f.flush();
            f.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(14, 5)), QFileDevice::FileModificationTime);
        }
    }
};

// Closes every message box that a dialog opens on top, and remembers its text.
class MessageCatcher : public QObject {
public:
    // A message box run by the dialog has its own event loop, so the test stays inside
    // TypeAndEnter() until the box closes. The timer still fires in that nested loop, which is why
    // a catcher must exist before the keys are sent.
    MessageCatcher()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->reject();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

FileRequest Request(FileRequest::Kind kind, const QString &directory)
{
    FileRequest r;
    r.kind = kind;
    r.caption = QStringLiteral("Bewerb öffnen");
    r.directory = directory;
    r.filter = QStringLiteral("Bewerbsdateien (*.db);;Alle Dateien (*.*)");
    r.defaultSuffix = QStringLiteral("db");
    return r;
}

void TypeAndEnter(QFileDialog &dlg, const QString &text)
{
    // The object name belongs to a widget of Qt's own file dialog; a native dialog of the platform
    // has no such child, and the check below would fail.
    auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text); // as typed: the completer follows
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestFileDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row, not just once per test function, and cleanup() runs after it, so
    // the old folder is back before m_cwd is deleted.
    void init()
    {
        // Qt's slip looked the folder up in the working directory; keep that one empty.
        QVERIFY(m_cwd.isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_cwd.path());
    }
    void cleanup() { QDir::setCurrent(m_oldCwd); }

    // A row gives what is typed and one of two outcomes. With `chosen` empty the dialog must stay
    // open and show `folder`, where an empty `folder` is the competition folder itself; otherwise
    // the dialog must close with that file, and `folder` is not looked at.
    void typedNames_data()
    {
        QTest::addColumn<FileRequest::Kind>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // empty: the dialog stays open in `folder`
        QTest::addColumn<QString>("folder");
        QTest::newRow("open: folder name") << FileRequest::Open << "FIS"
                                           << ""
                                           << "FIS";
        QTest::newRow("save: folder name") << FileRequest::Save << "FIS"
                                           << ""
                                           << "FIS";
        QTest::newRow("open: folder name with slash") << FileRequest::Open << "FIS/"
                                                      << ""
                                                      << "FIS";
        QTest::newRow("open: back up from the folder") << FileRequest::Open << "FIS/.."
                                                       << ""
                                                       << "";
        // Nothing named "Lauf" exists in the folder; the answer has to come from the default
        // suffix, "Lauf" and ".db".
        QTest::newRow("open: file without suffix") << FileRequest::Open << "Lauf"
                                                   << "Lauf.db"
                                                   << "";
        QTest::newRow("open: file with suffix") << FileRequest::Open << "Lauf.db"
                                                << "Lauf.db"
                                                << "";
        QTest::newRow("save: new file without suffix") << FileRequest::Save << "Neu"
                                                       << "Neu.db"
                                                       << "";
    }
    void typedNames()
    {
        QFETCH(FileRequest::Kind, kind);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        Folder f;
        const std::unique_ptr<QFileDialog> dlg = UserDialogs::makeFileDialog(Request(kind, f.dir.path()));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        MessageCatcher messages;
        TypeAndEnter(*dlg, typed);
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts, QStringList());
        if (chosen.isEmpty()) {
            // 0 is also the result of a dialog that was cancelled, so only isVisible() in the next
            // line tells that it stayed open.
            QCOMPARE(dlg->result(), 0);
            QVERIFY(dlg->isVisible());
            // cleanPath() takes out a trailing slash and "..", so for "FIS/.." both sides come
            // down to the competition folder.
            QCOMPARE(QDir::cleanPath(dlg->directory().absolutePath()), QDir::cleanPath(f.path(folder)));
            // The file types stay offered in the folder entered.
            auto *types = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QCOMPARE(types->currentText(), QStringLiteral("Bewerbsdateien (*.db)"));
            QCOMPARE(dlg->selectedNameFilter(), QStringLiteral("Bewerbsdateien (*.db)"));
        } else {
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            QCOMPARE(dlg->selectedFiles(), QStringList{f.path(chosen)});
        }
    }

    // A folder chooser takes a typed folder name as its answer.
    void folderChooserTakesTypedFolder()
    {
        Folder f;
        const std::unique_ptr<QFileDialog> dlg =
            UserDialogs::makeFileDialog(Request(FileRequest::Directory, f.dir.path()));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        MessageCatcher messages;
        // The request still carries the file filter and the suffix "db"; the answer has to be FIS
        // all the same, not FIS.db. The same name typed in typedNames() enters the folder and
        // leaves the dialog open.
        TypeAndEnter(*dlg, QStringLiteral("FIS"));
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(dlg->selectedFiles(), QStringList{f.path(QStringLiteral("FIS"))});
    }

    // Dates, sizes and file types in German whatever the machine's locale, in columns wide enough.
    void detailColumns()
    {
        Folder f;
        const std::unique_ptr<QFileDialog> dlg = UserDialogs::makeFileDialog(Request(FileRequest::Open, f.dir.path()));
        dlg->setViewMode(QFileDialog::Detail);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        auto *view = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        QModelIndex file;
        // The file system model reads the folder in the background, so the row may appear late;
        // QTRY_VERIFY repeats the search until it does or time runs out. match() starts at the
        // first row below the view's root and stops at the first exact hit; value(0) gives an
        // invalid index when there is none.
        QTRY_VERIFY((file = model
                                ->match(view->rootIndex().isValid() ? model->index(0, 0, view->rootIndex())
                                                                    : model->index(0, 0),
                                        Qt::DisplayRole, QStringLiteral("Lauf.db"), 1, Qt::MatchExactly)
                                .value(0))
                        .isValid());
        QCOMPARE(file.siblingAtColumn(3).data().toString(), QStringLiteral("16.12.2026 14:05"));
        QCOMPARE(file.siblingAtColumn(1).data().toString(), QLocale(QLocale::German).formattedDataSize(1536));
        QVERIFY(file.siblingAtColumn(1).data().toString().contains(u','));
        QCOMPARE(file.siblingAtColumn(2).data().toString(), QStringLiteral("DB-Datei"));
        // At the dialog's own size every detail column shows whole, a size of hundreds of KiB too.
        QFile big(f.path(QStringLiteral("Gross.db")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 789 * 1024 + 700 = 808,636 bytes, about 789.7 KiB: three digits before the comma make a
        // wide size column.
        big.write(QByteArray(789 * 1024 + 700, 'x'));
        big.close();
        QModelIndex large;
        QTRY_VERIFY((large = model
                                 ->match(view->rootIndex().isValid() ? model->index(0, 0, view->rootIndex())
                                                                     : model->index(0, 0),
                                         Qt::DisplayRole, QStringLiteral("Gross.db"), 1, Qt::MatchExactly)
                                 .value(0))
                        .isValid());
        QCoreApplication::processEvents();
        for (int column : {1, 2, 3}) {
            // QTreeView narrows sizeHintForColumn() to protected; through the base class it can be
            // called.
            const int needed = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column);
            const int right = view->header()->sectionViewportPosition(column) + view->header()->sectionSize(column);
            // Each column must be as wide as its widest content and end inside the viewport, so
            // that none needs scrolling sideways.
            QVERIFY2(view->header()->sectionSize(column) >= needed && right <= view->viewport()->width(),
                     qPrintable(QStringLiteral("column %1: %2 < %3 or ends at %4 of %5")
                                    .arg(column)
                                    .arg(view->header()->sectionSize(column))
                                    .arg(needed)
                                    .arg(right)
                                    .arg(view->viewport()->width())));
        }
    }

private:
    QTemporaryDir m_cwd;
    QString m_oldCwd;
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
