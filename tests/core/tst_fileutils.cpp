#include "core/FileUtils.h"

#include "FullDisk.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Restores the proxy variables a test changes.
class ProxyEnvironment {
public:
    ProxyEnvironment()
    {
        for (const char *n : names)
            saved.append(qgetenv(n));
        for (const char *n : names)
            qunsetenv(n);
    }
    ~ProxyEnvironment()
    {
        for (int i = 0; i < 4; ++i)
            saved.at(i).isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved.at(i));
    }

private:
    static constexpr const char *names[4] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    QList<QByteArray> saved;
};

// Device and inode: the file itself, whatever the path it is reached by.
using FileId = QPair<quint64, quint64>;

FileId fileId(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

class TestFileUtils : public QObject {
    Q_OBJECT
private slots:
    void extractDir_data();
    void extractDir();

    void copyReplacesTarget();
    void accessDatabaseHeader_data();
    void accessDatabaseHeader();
    void copyToTheSameFileKeepsIt_data();
    void copyToTheSameFileKeepsIt();
    void namesInOtherCaseAreTwoFiles();
    void failedCopyKeepsTargetAndSource_data();
    void failedCopyKeepsTargetAndSource();
    void copyOntoFullDiskSaysSoInGerman_data();
    void copyOntoFullDiskSaysSoInGerman();

    void fileSizeOf();
    void readAndDeleteTextFile_data();
    void readAndDeleteTextFile();
    void readAndDeleteMissingFileThrows();

    void safeFileName_data();
    void safeFileName();
    void plainFileName_data();
    void plainFileName();

    void indexOfPrefix_data();
    void indexOfPrefix();
    void endsWith_data();
    void endsWith();
    void nthField_data();
    void nthField();
    void fixedBuffers();

    void comboItemName_data();
    void comboItemName();
    void comboIndexOfName();
    void gridScrollToSelection();
    void nodeChecked();

    void parseProxyServer_data();
    void parseProxyServer();
    void proxyFromEnvironment();
};

void TestFileUtils::extractDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::newRow("program in a folder") << "/opt/rennen/Torvana"
                                         << "/opt/rennen";
    QTest::newRow("program at the root") << "/Torvana"
                                         << "/";
    QTest::newRow("no folder") << "Torvana"
                               << "";
    QTest::newRow("doubled separator") << "/opt//Torvana"
                                       << "/opt";
    QTest::newRow("trailing separator") << "rennen/"
                                        << "rennen";
    QTest::newRow("windows folder") << "C:\\Rennen\\prog.exe"
                                    << "C:\\Rennen";
    QTest::newRow("windows drive root") << "C:\\prog.exe"
                                        << "C:";
    QTest::newRow("windows file name only") << "prog.exe"
                                            << "";
}

void TestFileUtils::extractDir()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QCOMPARE(ExtractDir(path), dir);
}

void TestFileUtils::copyReplacesTarget()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("Rennen.db"), dst = dir.filePath("Kopie.db");
    writeFile(src, "neuer Inhalt");
    CopyFileTo(src, dst);
    QCOMPARE(readFile(dst), QByteArray("neuer Inhalt"));

    writeFile(dst, "alter, längerer Inhalt der Kopie");
    CopyFileTo(src, dst);
    QCOMPARE(readFile(dst), QByteArray("neuer Inhalt"));
    QCOMPARE(readFile(src), QByteArray("neuer Inhalt"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestFileUtils::copyToTheSameFileKeepsIt_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("same path") << "same";
    QTest::newRow("dot in the path") << "dot";
    QTest::newRow("up and down again") << "updown";
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("hard link") << "hardlink";
}

void TestFileUtils::copyToTheSameFileKeepsIt()
{
    QFETCH(QString, spelling);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("FIS");
    const QString src = dir.filePath("FIS/Rennen.db");
    writeFile(src, "Bewerbsdaten");
    QString target;
    if (spelling == "same")
        target = src;
    else if (spelling == "dot")
        target = dir.filePath("FIS/./Rennen.db");
    else if (spelling == "updown")
        target = dir.filePath("FIS/../FIS/Rennen.db");
    else if (spelling == "symlink") {
        target = dir.filePath("link.db");
        QVERIFY(QFile::link(src, target));
    } else {
        target = dir.filePath("hard.db");
        QCOMPARE(::link(QFile::encodeName(src).constData(), QFile::encodeName(target).constData()), 0);
    }
    // An open connection keeps the file it opened: a copy renamed over it would take the
    // connection's later writes away from the path, and split a hard link in two.
    QFile open(src);
    QVERIFY(open.open(QIODevice::ReadWrite | QIODevice::Append));
    const FileId before = fileId(src);
    CopyFileTo(src, target);
    QCOMPARE(fileId(src), before);
    QCOMPARE(fileId(target), before);
    QVERIFY(open.write(" und mehr") > 0);
    open.close();
    QCOMPARE(readFile(src), QByteArray("Bewerbsdaten und mehr"));
    QCOMPARE(readFile(target), QByteArray("Bewerbsdaten und mehr"));
}

void TestFileUtils::namesInOtherCaseAreTwoFiles()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("Rennen.db"), dst = dir.filePath("rennen.db");
    writeFile(src, "Quelle");
    if (QFile::exists(dst))
        QSKIP("the temporary folder ignores letter case");
    writeFile(dst, "anderer Bewerb");
    CopyFileTo(src, dst);
    QCOMPARE(readFile(dst), QByteArray("Quelle"));
    QCOMPARE(readFile(src), QByteArray("Quelle"));
}

void TestFileUtils::failedCopyKeepsTargetAndSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("targetInMissingFolder");
    QTest::newRow("missing source") << "missing.db" << false;
    QTest::newRow("source unreadable while copying") << "/proc/self/mem" << false;
    QTest::newRow("source is a folder") << "." << false;
    QTest::newRow("target folder missing") << "Rennen.db" << true;
}

void TestFileUtils::failedCopyKeepsTargetAndSource()
{
    QFETCH(QString, source);
    QFETCH(bool, targetInMissingFolder);
    QTemporaryDir dir;
    writeFile(dir.filePath("Rennen.db"), "Quelle");
    const QString src = source.startsWith('/') ? source : dir.filePath(source);
    if (source.startsWith("/proc") && !QFile(src).open(QIODevice::ReadOnly))
        QSKIP("/proc/self/mem cannot be opened here");
    const QString dst = targetInMissingFolder ? dir.filePath("gibtsnicht/Ziel.db") : dir.filePath("Ziel.db");
    if (!targetInMissingFolder)
        writeFile(dst, "bisheriges Ziel");

    QVERIFY_THROWS_EXCEPTION(EFileError, CopyFileTo(src, dst));

    QCOMPARE(readFile(dir.filePath("Rennen.db")), QByteArray("Quelle"));
    if (!targetInMissingFolder)
        QCOMPARE(readFile(dst), QByteArray("bisheriges Ziel"));
    // No temporary file is left behind.
    QStringList expected{"Rennen.db"};
    if (!targetInMissingFolder)
        expected << "Ziel.db";
    QStringList present = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    present.sort();
    expected.sort();
    QCOMPARE(present, expected);
}

// A template copied onto a full disk: the reason in German alone, with no "Unknown error" of a
// system number that was lost on the way.
void TestFileUtils::copyOntoFullDiskSaysSoInGerman_data()
{
    QTest::addColumn<int>("size");
    // Under the write buffer the failure comes with the last flush, where the system's number
    // is lost; above it with a write of its own.
    QTest::newRow("small file") << 8 * 1024;
    QTest::newRow("large file") << 256 * 1024;
}
void TestFileUtils::copyOntoFullDiskSaysSoInGerman()
{
    QFETCH(int, size);
    QTemporaryDir src;
    const QString source = src.filePath(QStringLiteral("Vorlage.db"));
    writeFile(source, QByteArray(size, 'v'));
    const TFullDiskRun run = RunOnFullDisk([](const QString &) {},
                                           [&](const QString &dir) {
                                               try {
                                                   CopyFileTo(source, QDir(dir).filePath(QStringLiteral("Neu.db")));
                                                   return QStringList{QStringLiteral("copied")};
                                               } catch (const EFileError &e) {
                                                   return QStringList{e.message()};
                                               }
                                           });
    if (!run.ran)
        QSKIP(qPrintable(QStringLiteral("no full disk here: ") + run.skipReason));
    QCOMPARE(run.lines.size(), 1);
    QVERIFY2(run.lines[0].contains(QStringLiteral("Neu.db: Der Datenträger ist voll")), qPrintable(run.lines[0]));
    QVERIFY2(!run.lines[0].contains(QStringLiteral("Unknown error")), qPrintable(run.lines[0]));
}

void TestFileUtils::fileSizeOf()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Torvana.pdf"), "%PDF-");
    writeFile(dir.filePath("leer.pdf"), "");
    QCOMPARE(FileSizeOf(dir.filePath("Torvana.pdf")), qint64(5));
    QCOMPARE(FileSizeOf(dir.filePath("leer.pdf")), qint64(0));
    QCOMPARE(FileSizeOf(dir.filePath("fehlt.pdf")), qint64(0));
    QCOMPARE(FileSizeOf(dir.path()), qint64(0));
}

void TestFileUtils::readAndDeleteTextFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF, no end") << QByteArray("a\r\nb") << "a\r\nb\r\n";
    QTest::newRow("LF with end") << QByteArray("a\nb\n") << "a\r\nb\r\n";
    QTest::newRow("CR alone") << QByteArray("Zeile\r") << "Zeile\r\n";
    QTest::newRow("empty line kept") << QByteArray("a\n\nb") << "a\r\n\r\nb\r\n";
    QTest::newRow("umlauts") << QByteArray("Größe Übung") << "Größe Übung\r\n";
    QTest::newRow("empty file") << QByteArray() << "";
}

void TestFileUtils::readAndDeleteTextFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString file = dir.filePath("LK.rtf");
    writeFile(file, content);
    QCOMPARE(ReadAndDeleteTextFile(file), text);
    QVERIFY(!QFile::exists(file));
}

void TestFileUtils::readAndDeleteMissingFileThrows()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(EFileError, ReadAndDeleteTextFile(dir.filePath("fehlt.txt")));
}

void TestFileUtils::safeFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("quotes, slash, colon, question mark") << "a \"/\" b:c?d"
                                                         << "a  bcd";
    QTest::newRow("the other refused signs") << "x<y>z|w*v\\u"
                                             << "xyzwvu";
    QTest::newRow("control characters") << QString("a\tb\nc") + QChar(0x01) + QChar(0x7F) << "abc";
    QTest::newRow("refused 1252 signs") << QString::fromUtf8("€‚„…†‡ˆ‰Š‹ŒŽ‘’“”•–—š›œÿ!") << "!";
    QTest::newRow("kept 1252 signs") << QString::fromUtf8("ƒ˜™žŸ") << QString::fromUtf8("ƒ˜™žŸ");
    QTest::newRow("umlauts and blanks") << QString::fromUtf8("Müller Schüler-Cup 2025")
                                        << QString::fromUtf8("Müller Schüler-Cup 2025");
    QTest::newRow("outside 1252 kept") << QString::fromUtf8("Łódź Puchar") << QString::fromUtf8("Łódź Puchar");
    QTest::newRow("path climbing") << "../../etc/passwd"
                                   << "....etcpasswd";
    QTest::newRow("parent folder alone") << ".."
                                         << "";
    QTest::newRow("dot alone") << "."
                               << "";
    QTest::newRow("dots around a separator") << "./."
                                             << "";
    QTest::newRow("dots inside a name") << "GER0012.005"
                                        << "GER0012.005";
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xD800) + "b"
                                    << "ab";
}

void TestFileUtils::safeFileName()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(SafeFileName(text), safe);
}

void TestFileUtils::plainFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("competition name") << "Vereinsmeisterschaft 2025" << true;
    QTest::newRow("with extension") << "Rennen.db" << true;
    QTest::newRow("sub folder") << "FIS/Rennen" << false;
    QTest::newRow("windows path") << "C:\\Rennen" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("empty") << "" << false;
}

void TestFileUtils::plainFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainFileName(name), plain);
}

void TestFileUtils::indexOfPrefix_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("word followed by blank") << QStringList{"GER Deutschland", "GERMANY"} << "ger" << 0;
    QTest::newRow("longer word does not count") << QStringList{"GERMANY", "GER Deutschland"} << "ger" << 1;
    QTest::newRow("whole item") << QStringList{"AUT Österreich", "GER"} << "GER" << 1;
    QTest::newRow("umlaut ignoring case") << QStringList{"ÖSV Wien"} << QString::fromUtf8("ösv") << 0;
    QTest::newRow("none") << QStringList{"GERMANY", "SUI Schweiz"} << "GER" << -1;
    QTest::newRow("text longer than items") << QStringList{"GE"} << "GER" << -1;
}

void TestFileUtils::indexOfPrefix()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(IndexOfPrefix(items, text), index);
}

void TestFileUtils::endsWith_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("result");
    QTest::newRow("ignore case") << "abc.ZIP"
                                 << ".zip" << true << true;
    QTest::newRow("exact") << "abc.ZIP"
                           << ".zip" << false << false;
    QTest::newRow("exact match") << "abc.zip"
                                 << ".zip" << false << true;
    QTest::newRow("text shorter") << "ip"
                                  << ".zip" << true << false;
    QTest::newRow("empty ending") << "abc"
                                  << "" << false << true;
    QTest::newRow("umlaut ignoring case") << QString::fromUtf8("Größe") << QString::fromUtf8("ÖßE") << true << true;
}

void TestFileUtils::endsWith()
{
    QFETCH(QString, text);
    QFETCH(QString, ending);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, result);
    QCOMPARE(EndsWith(text, ending, ignoreCase), result);
}

void TestFileUtils::nthField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("field");
    QTest::newRow("field 0") << "a;b;c"
                             << ";" << 0 << "a";
    QTest::newRow("field 1") << "a;b;c"
                             << ";" << 1 << "b";
    QTest::newRow("field 2, the rest") << "a;b;c"
                                       << ";" << 2 << "c";
    QTest::newRow("beyond the fields") << "a;b;c"
                                       << ";" << 3 << "";
    QTest::newRow("empty field") << "a;;c"
                                 << ";" << 1 << "";
    QTest::newRow("no separator, field 0") << "abc"
                                           << ";" << 0 << "abc";
    QTest::newRow("no separator, field 1") << "abc"
                                           << ";" << 1 << "";
    QTest::newRow("CR LF separator") << "Zeile 1\r\nZeile 2"
                                     << "\r\n"
                                     << 1 << "Zeile 2";
}

void TestFileUtils::nthField()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(int, n);
    QFETCH(QString, field);
    QCOMPARE(NthField(text, separator, n), field);
}

void TestFileUtils::fixedBuffers()
{
    QByteArray buf(10, 'x');
    QCOMPARE(FillChars(buf, 0, '\0', 10), qsizetype(10));
    QCOMPARE(buf, QByteArray(10, '\0'));
    QCOMPARE(MoveChars(buf, 0, "MEIER", 3), qsizetype(3));
    QCOMPARE(buf.left(4), QByteArray("MEI\0", 4));
    // Never past the end of the buffer, never beyond the source.
    QCOMPARE(MoveChars(buf, 8, "ABCDE", 5), qsizetype(10));
    QCOMPARE(buf.size(), 10);
    QCOMPARE(buf.right(2), QByteArray("AB"));
    QCOMPARE(MoveChars(buf, 4, "XY", 5), qsizetype(6));
    QCOMPARE(FillChars(buf, 3, '#', 0), qsizetype(3));
    QCOMPARE(FillChars(buf, 3, '#', -2), qsizetype(3));
    QCOMPARE(FillChars(buf, 12, '#', 2), qsizetype(12));
    QCOMPARE(buf, QByteArray("MEI\0XY\0\0AB", 10));

    QString text(249, QChar(0));
    const QString longValue(300, QLatin1Char('z'));
    QCOMPARE(MoveChars(text, 0, longValue, longValue.size()), qsizetype(249));
    QCOMPARE(text, QString(249, QLatin1Char('z')));
}

void TestFileUtils::comboItemName_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("name");
    QTest::newRow("number and name") << QString::fromUtf8("12 - Schüler") << QString::fromUtf8("Schüler");
    QTest::newRow("not a number") << "A1 - X"
                                  << "A1 - X";
    QTest::newRow("no number at all") << " - X"
                                      << "X";
    QTest::newRow("name with a dash") << "3 - Damen - AK"
                                      << "Damen - AK";
    QTest::newRow("plain name") << "Damen"
                                << "Damen";
}

void TestFileUtils::comboItemName()
{
    QFETCH(QString, shown);
    QFETCH(QString, name);
    QCOMPARE(ComboItemNameOf(shown), name);
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(shown);
    QCOMPARE(ComboItemName(&combo), name);
}

void TestFileUtils::comboIndexOfName()
{
    QComboBox combo;
    combo.addItems({QString::fromUtf8("12 - Schüler"), "Damen", "A1 - X"});
    QCOMPARE(ComboIndexOfName(&combo, "Damen"), 1);
    QCOMPARE(ComboIndexOfName(&combo, QString::fromUtf8("Schüler")), 0);
    QCOMPARE(ComboIndexOfName(&combo, "X"), 2); // the part behind " - ", whatever stands before
    QCOMPARE(ComboIndexOfName(&combo, "damen"), -1);
    QCOMPARE(ComboIndexOfName(nullptr, "Damen"), -1);
}

void TestFileUtils::gridScrollToSelection()
{
    QTableWidget grid(200, 30);
    grid.setAutoScroll(false); // only the helper scrolls
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int visibleRows = grid.rowAt(grid.viewport()->height() - 1) - grid.rowAt(0);
    QVERIFY(visibleRows > 2);

    grid.horizontalScrollBar()->setValue(5);
    grid.setCurrentCell(150, 0);
    GridScrollToSelection(&grid);
    // below: it becomes the last fully visible row
    const int bottom = grid.viewport()->height();
    QVERIFY(grid.visualRect(grid.model()->index(150, 0)).bottom() < bottom);
    QVERIFY(grid.visualRect(grid.model()->index(151, 0)).bottom() >= bottom);
    QCOMPARE(grid.horizontalScrollBar()->value(), 5);

    grid.setCurrentCell(10, 0);
    GridScrollToSelection(&grid);
    QCOMPARE(grid.rowAt(0), 10); // above: it becomes the top row

    grid.clearSelection();
    grid.setCurrentIndex(QModelIndex());
    grid.verticalScrollBar()->setValue(40);
    const int top = grid.rowAt(0);
    GridScrollToSelection(&grid);
    QCOMPARE(grid.rowAt(0), top);
}

void TestFileUtils::nodeChecked()
{
    QTreeWidgetItem node;
    QVERIFY(!IsNodeChecked(&node));
    SetNodeChecked(&node, true);
    QVERIFY(IsNodeChecked(&node));
    QCOMPARE(node.checkState(0), Qt::Checked);
    SetNodeChecked(&node, false);
    QVERIFY(!IsNodeChecked(&node));
    QCOMPARE(node.checkState(0), Qt::Unchecked); // the box stays, empty
}

void TestFileUtils::parseProxyServer_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << true << "proxy.example:8080"
                                   << "proxy.example" << 8080;
    QTest::newRow("http entry first in a list") << true << "http=p.example:3128;https=q.example:1"
                                                << "p.example" << 3128;
    QTest::newRow("http entry later in a list") << true << "ftp=f:21;http=p.example:3128;https=q:1"
                                                << "p.example" << 3128;
    QTest::newRow("disabled") << false << "proxy.example:8080"
                              << "" << 0;
    QTest::newRow("no port") << true << "proxy.example"
                             << "" << 0;
    QTest::newRow("port not a number") << true << "proxy.example:abc"
                                       << "" << 0;
    QTest::newRow("colon too early") << true << "p:8080"
                                     << "" << 0;
    QTest::newRow("nothing") << true << ""
                             << "" << 0;
}

void TestFileUtils::parseProxyServer()
{
    QFETCH(bool, enabled);
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(int, port);
    const ProxySetting p = ParseProxyServer(enabled, server);
    QCOMPARE(p.host, host);
    QCOMPARE(int(p.port), port);
}

void TestFileUtils::proxyFromEnvironment()
{
    ProxyEnvironment env;
    QLineEdit host, port;
    qputenv("http_proxy", "http://benutzer:geheim@proxy.example:3128/");
    ProxyFromSystem(&host, &port);
    QCOMPARE(host.text(), QStringLiteral("proxy.example"));
    QCOMPARE(port.text(), QStringLiteral("3128"));

    qputenv("http_proxy", "proxy.example");
    ProxyFromSystem(&host, &port);
    QCOMPARE(host.text(), QString());
    QCOMPARE(port.text(), QStringLiteral("0"));
}

QTEST_MAIN(TestFileUtils)
// The earlier versions' files by the first bytes alone; anything else, a cut header too, is none.
void TestFileUtils::accessDatabaseHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("format");
    const QByteArray magic = QByteArray::fromRawData("\0\1\0\0", 4);
    QTest::newRow("Jet") << magic + QByteArray("Standard Jet DB\0", 16) + QByteArray(200, 'x') << "Jet";
    QTest::newRow("ACE") << magic + QByteArray("Standard ACE DB\0", 16) + QByteArray(200, 'x') << "ACE";
    QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'x') << "";
    QTest::newRow("cut") << magic + QByteArray("Standard Jet D") << "";
    QTest::newRow("the name without the magic") << QByteArray("xxxxStandard Jet DB\0", 20) + QByteArray(200, 'x') << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestFileUtils::accessDatabaseHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, format);
    QCOMPARE(AccessDatabaseFormat(QByteArrayView(header)), format);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.mdb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(header);
    f.close();
    QCOMPARE(AccessDatabaseFormat(file), format);
}

#include "tst_fileutils.moc"
