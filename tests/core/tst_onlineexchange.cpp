/*
 * Checks the exchange of entry lists with the online service by running the real request code
 * against a local fake server. Most tests build an address with ServiceUrl, pass it with a
 * THttpClient to FetchNennliste or SendNennliste, and compare both what the server received and
 * what the caller got back. Failures such as timeouts, refused connections, oversized replies and
 * cancelling are expected as a message text beginning with "ERROR: ". Later tests go through the
 * menu commands with scripted dialogs and a temporary program folder, and cover the support zip
 * and the manual lookup.
 */
#include "core/ui/OnlineExchange.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "platform/HttpClient.h"
#include "platform/ZipArchive.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace OnlineExchange;

namespace {

// Drops ServiceUrl's result and passes no error string, so it suits only a base address that
// ServiceUrl accepts. Refused addresses are checked in serviceAddress, which calls ServiceUrl
// directly.
QUrl Url(const FakeServer &server, const QString &script, const QString &nummer)
{
    QUrl url;
    ServiceUrl(server.base(), script, nummer, url, nullptr);
    return url;
}

} // namespace

// QtTest calls each private slot as a test. A slot with a partner ending in _data runs once per
// row of that table and reads the row with QFETCH, so column names and types must agree in both.
// Servers, clients and options are locals of each test; only commands() changes program-wide
// variables directly.
class TestOnlineExchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty url column means that ServiceUrl must refuse the base address; any other value is
    // the exact encoded address expected.
    void serviceAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("nummer");
        QTest::addColumn<QString>("url");
        QTest::newRow("https with path") << "https://meldung.example/v1/"
                                         << "AT1234"
                                         << "https://meldung.example/v1/ski-online/formular/torvana_meldeliste.php"
                                            "?code=AT1234";
        QTest::newRow("leading blanks travel encoded") << "https://meldung.example"
                                                       << "  12"
                                                       << "https://meldung.example/ski-online/formular/"
                                                          "torvana_meldeliste.php?code=%20%2012";
        // Unencoded, the & would start a second parameter and the # would cut off the rest as a
        // fragment. Encoded as %26, %3D, %23 and %2F, the whole text stays the value of code; the
        // dots need no encoding.
        QTest::newRow("hostile number stays one value")
            << "http://meldung.example:8080"
            << "12&x=1#/../a"
            << "http://meldung.example:8080/ski-online/formular/torvana_meldeliste.php?code=12%26x%3D1%23%2F..%2Fa";
        QTest::newRow("no address") << ""
                                    << "1"
                                    << "";
        QTest::newRow("not http") << "ftp://meldung.example"
                                  << "1"
                                  << "";
    }
    void serviceAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, nummer);
        QFETCH(QString, url);
        QUrl made;
        QString error;
        const bool ok = ServiceUrl(base, FetchScript, nummer, made, &error);
        // Success and refusal are both decided by the url column. A refusal must also name the
        // settings file, so that the user learns where the address is set.
        QCOMPARE(ok, !url.isEmpty());
        if (ok)
            QCOMPARE(QString::fromLatin1(made.toEncoded()), url);
        else
            QVERIFY(error.contains(QStringLiteral("Torvana.ini")));
    }

    void fisNumberCutToSeven()
    {
        // The two competitions differ only in the second constructor argument. The same nine
        // digits come back as 1234567 for 0 and uncut for 2.
        TBewerb fis(true, 0), rkb(true, 2);
        fis.disziplin[2].bewerbsnummer = rkb.disziplin[2].bewerbsnummer = QStringLiteral("123456789");
        QCOMPARE(Nennlistennummer(fis, 2), QStringLiteral("1234567"));
        QCOMPARE(Nennlistennummer(rkb, 2), QStringLiteral("123456789"));
    }

    void sendPostsTheZip()
    {
        FakeServer server;
        server.reply = "3 Teilnehmer übernommen.";
        static const char raw[] = "PK\3\4 zip bytes \0\1\2";
        // The data holds a zero byte, so the length is given explicitly; built from the pointer
        // alone, the array would end there. The -1 leaves out the terminator that the compiler
        // adds to the literal.
        const QByteArray zip(raw, sizeof raw - 1);
        THttpClient client;
        const QString text = SendNennliste(Url(server, SendScript, QStringLiteral("A B")), zip, &client);
        QCOMPARE(text, QStringLiteral("3 Teilnehmer übernommen."));
        QCOMPARE(server.requestLine,
                 QByteArray("POST /ski-online/formular/torvana_teilnehmer.php?code=A%20B HTTP/1.1"));
        QCOMPARE(server.contentType, QByteArray("application/octet-stream"));
        QCOMPARE(server.body, zip);
    }

    void fetchReplies_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("import");
        // For a row that is not imported this is only the beginning of the expected message, so
        // details after it may vary. Rows with import true don't use it.
        QTest::addColumn<QString>("message");
        QTest::newRow("entry list") << int(FakeServer::Answer) << 200 << QByteArray("[OK] 2 Nennungen\r\nPK\3\4data")
                                    << true << "";
        QTest::newRow("service refuses") << int(FakeServer::Answer) << 200
                                         << QByteArray("FEHLER: unbekannter Code\r\nmehr") << false
                                         << "FEHLER: unbekannter Code";
        // The [OK] line alone is not enough for an import: with no data behind it, the reply is
        // treated as a message.
        QTest::newRow("[OK] and nothing else")
            << int(FakeServer::Answer) << 200 << QByteArray("[OK]\r\n") << false << "[OK]";
        QTest::newRow("empty reply") << int(FakeServer::Answer) << 200 << QByteArray() << false
                                     << "ERROR: Leere Antwort";
        // The body starts with [OK] on purpose: the HTTP status must win over the text, or an
        // error page would be imported as an entry list.
        QTest::newRow("error page") << int(FakeServer::Answer) << 500
                                    << QByteArray("[OK]\r\n<html>Internal Server Error</html>") << false
                                    << "ERROR: HTTP 500";
        QTest::newRow("never answers") << int(FakeServer::Stall) << 200 << QByteArray() << false
                                       << "ERROR: Zeitüberschreitung";
        // The longer text ties this row to the limit on the whole transfer; the shorter one in the
        // row above would match both timeout messages.
        QTest::newRow("reply that never ends") << int(FakeServer::Drip) << 200 << QByteArray() << false
                                               << "ERROR: Zeitüberschreitung: die Übertragung dauert";
        QTest::newRow("huge reply") << int(FakeServer::Huge) << 200 << QByteArray() << false
                                    << "ERROR: Die Antwort ist länger als";
        // The 24 is the length of this reply: 16 characters of status text, 2 for the line end and
        // 6 bytes of data. Changing the reply means changing the number too; the 1024 comes from
        // the fake server.
        QTest::newRow("reply cut off") << int(FakeServer::Cut) << 200 << QByteArray("[OK] 2 Nennungen\r\nPK\3\4da")
                                       << false << "ERROR: Die Übertragung wurde unterbrochen, 24 von 1024 Bytes";
        QTest::newRow("closed without a reply") << int(FakeServer::Close) << 200 << QByteArray() << false
                                                << "ERROR: Der Server hat die Verbindung vorzeitig geschlossen (";
    }
    void fetchReplies()
    {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, import);
        QFETCH(QString, message);
        FakeServer server;
        server.mode = FakeServer::Mode(mode);
        server.status = status;
        server.reply = reply;
        THttpOptions options;
        // Small limits keep the failing rows quick. The total limit is longer than the single
        // timeout, so the two can be told apart.
        options.timeoutMs = 300;
        options.totalTimeoutMs = 1000;
        options.maxReply = 100000;
        THttpClient client(options);
        const TFetchReply r = FetchNennliste(Url(server, FetchScript, QStringLiteral("RKB-7")), &client);
        // 51 characters reach just into "?cod", so method and path are compared without the
        // number. The check holds for the failing rows too: the request must have reached the
        // server before the reply went wrong.
        QCOMPARE(server.requestLine.left(51), QByteArray("GET /ski-online/formular/torvana_meldeliste.php?cod"));
        QCOMPARE(server.contentType, QByteArray("application/octet-stream"));
        QCOMPARE(r.import, import);
        if (import)
            QCOMPARE(r.data, reply); // the status line stays in front of the zip
        else
            QVERIFY2(r.message.startsWith(message), qPrintable(r.message));
    }

    void cancelEndsTheRequest()
    {
        FakeServer server;
        server.mode = FakeServer::Stall;
        THttpClient client;
        // The timer can fire only while events are processed, so this also shows that
        // FetchNennliste keeps the event loop running while it waits. With client as context, the
        // timer lapses if the client is gone.
        QTimer::singleShot(100, &client, &THttpClient::Cancel);
        const TFetchReply r = FetchNennliste(Url(server, FetchScript, QStringLiteral("1")), &client);
        QVERIFY(!r.import);
        QCOMPARE(r.message, QStringLiteral("ERROR: Übertragung abgebrochen"));
    }

    void noServer()
    {
        // Listening without a port number lets the system choose a free one. After close() nothing
        // listens there, so the connection is refused at once instead of timing out.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        QUrl url;
        QVERIFY(ServiceUrl(QStringLiteral("http://127.0.0.1:%1").arg(port), FetchScript, QStringLiteral("1"), url,
                           nullptr));
        THttpClient client;
        const TFetchReply r = FetchNennliste(url, &client);
        QVERIFY(!r.import);
        QVERIFY2(r.message.startsWith(QStringLiteral("ERROR: Der Server nimmt keine Verbindung an (")),
                 qPrintable(r.message));
    }

    // The transfer window and its cancel button are there at once, not after Qt's 4 s.
    void transferWindowShowsAtOnce()
    {
        QWidget main;
        main.resize(400, 300);
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        FakeServer server;
        server.mode = FakeServer::Stall;
        THttpClient client;
        bool shown = false;
        // Runs from inside the waiting FetchNennliste call below, which is why the window can be
        // looked for while the request is open.
        QTimer::singleShot(300, &client, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<QProgressDialog *>(w);
                if (!window || !window->isVisible())
                    continue;
                const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
                shown = !buttons.isEmpty() && buttons.first()->isVisible();
                if (shown)
                    QTest::mouseClick(buttons.first(), Qt::LeftButton);
            }
            client.Cancel(); // ends the request however the check went
        });
        const TFetchReply r = FetchNennliste(Url(server, FetchScript, QStringLiteral("1")), &client);
        QVERIFY(shown);
        // The text is the same whether the click or client.Cancel() ended the request; the window
        // itself is proved by shown.
        QCOMPARE(r.message, QStringLiteral("ERROR: Übertragung abgebrochen"));
    }

    // With host and port the request goes through the proxy (which sees the absolute address);
    // with port 0 it goes directly.
    void proxyFromSettings()
    {
        FakeServer proxy;
        proxy.reply = "[OK]\r\nPK";
        TSettings s;
        s.HttpProxy = QStringLiteral("127.0.0.1");
        s.HttpPort = QUrl(proxy.base()).port();
        THttpClient viaProxy(Options(s));
        // The name ending in .invalid is reserved and never resolves, so a reply can only have
        // come through the proxy.
        const TFetchReply r = FetchNennliste(QUrl(QStringLiteral("http://meldung.invalid/ski-online/formular/"
                                                                 "torvana_meldeliste.php?code=1")),
                                             &viaProxy);
        QVERIFY(r.import);
        QVERIFY2(proxy.requestLine.startsWith("GET http://meldung.invalid/ski-online/"), proxy.requestLine.constData());

        FakeServer direct;
        direct.reply = "direkt";
        // The host stays set and only the port changes, so port 0 alone must turn the proxy off.
        s.HttpPort = 0;
        THttpClient noProxy(Options(s));
        QCOMPARE(SendNennliste(Url(direct, SendScript, QStringLiteral("1")), "zip", &noProxy),
                 QStringLiteral("direkt"));
        // The proxy still holds the request line of the first transfer; a POST sent through it
        // would have replaced that line.
        QVERIFY(proxy.requestLine.startsWith("GET http://meldung.invalid/"));
    }

    // The two menu commands on the open entry list: the address from the settings file, the
    // notice before fetching, the reply shown or handed to the import, nothing sent without a zip.
    void commands()
    {
        TempProgramDir dir;
        ScriptedAnswerer answers;
        FakeServer server;
        // The address ends in a slash here, yet the request line expected below has a single one
        // before ski-online, so joining must not double it.
        WriteFile(IniFileName, "[HTTP]\r\nURL=" + server.base().toUtf8() + "/\r\n");
        TBewerb bewerb(true, 2);
        bewerb.datei = dir.file(QStringLiteral("nennliste.db"));
        bewerb.disziplin[1].bewerbsnummer = QStringLiteral("RKB 12");
        const TPointTo open(Bewerb, &bewerb);
        // Selects disziplin[1], whose number "RKB 12" must then appear in the request as
        // code=RKB%2012.
        CurrentDiscipline = 1;
        TMainForm form;
        const TPointTo window(MainForm, &form);

        server.reply = "[OK]\r\nPK\3\4";
        QByteArray imported;
        FetchNennlisteCommand(form, [&](const QByteArray &reply) { imported = reply; });
        QCOMPARE(imported, server.reply);
        QVERIFY(answers.texts().value(0).startsWith(QStringLiteral("Achtung: Das Importieren der Nennliste")));
        QCOMPARE(server.requestLine,
                 QByteArray("GET /ski-online/formular/torvana_meldeliste.php?code=RKB%2012 HTTP/1.1"));

        server.reply = "Nennliste gespeichert";
        SendNennlisteCommand(
            form, [] { return true; }, [] { return QByteArray("zip"); });
        QCOMPARE(server.body, QByteArray("zip"));
        QCOMPARE(answers.texts().last(), QStringLiteral("Ergebnismeldung:\r\nNennliste gespeichert"));

        // Cleared so that any new request would show. Neither an empty zip nor a first callback
        // returning false may reach the server or add a message.
        server.requestLine.clear();
        const qsizetype shown = answers.texts().size();
        SendNennlisteCommand(
            form, [] { return true; }, [] { return QByteArray(); });
        SendNennlisteCommand(
            form, [] { return false; }, [] { return QByteArray("zip"); });
        QVERIFY(server.requestLine.isEmpty());
        QCOMPARE(answers.texts().size(), shown);

        // A plain global with no guard object, unlike Bewerb and MainForm above, so it is set back
        // by hand for the tests that follow.
        CurrentDiscipline = 0;
    }

    // The support zip holds the competition copy and the settings file, nothing else is left.
    void supportFile()
    {
        TempProgramDir dir;
        const QString competition = dir.file(QStringLiteral("Vereinsmeisterschaft 2026.db"));
        CreateBwbBaseFile(competition, 8);
        WriteFile(IniFileName, "[DATA]\r\nDATADIR=/daten\r\n");
        const QString zipFile = dir.file(QStringLiteral("support.zip"));
        // A file of that name already exists, so writing the support zip must replace its content
        // rather than fail or append.
        WriteFile(zipFile, "alt");
        WriteSupportFile(zipFile, competition, IniFileName, dir.file(QStringLiteral("TEMP")));
        Zip::TZipReader zip;
        QVERIFY(zip.Open(zipFile));
        QStringList names;
        for (const Zip::TZipEntry &e : zip.Entries())
            names << e.name;
        // The order matters as well as the names: the reads below take entry 0 as the competition
        // and entry 1 as the settings. Names are stored without their folder.
        QCOMPARE(names, (QStringList{"Vereinsmeisterschaft 2026.db", "Torvana.ini"}));
        QByteArray db;
        QVERIFY(zip.Read(0, db));
        QCOMPARE(db, ReadFile(competition));
        QByteArray ini;
        QVERIFY(zip.Read(1, ini));
        QCOMPARE(ini, QByteArray("[DATA]\r\nDATADIR=/daten\r\n"));
        // The working folder must hold no files afterwards; a folder that doesn't exist passes
        // too.
        QCOMPARE(QDir(dir.file(QStringLiteral("TEMP"))).entryList(QDir::Files), QStringList());
    }

    void manualMissing()
    {
        TempProgramDir dir;
        ScriptedAnswerer answers;
        // Without the file the path is empty and the command answers with a message. The lookup at
        // the end finds the new file, so the earlier miss must not be remembered.
        QCOMPARE(ManualFile(), QString());
        HandbuchLesenCommand();
        QVERIFY(answers.texts().value(0).startsWith(QStringLiteral("Das Handbuch")));
        WriteFile(dir.file(QStringLiteral("Torvana.pdf")), "%PDF-1.4");
        QCOMPARE(ManualFile(), dir.file(QStringLiteral("Torvana.pdf")));
    }
};

// The tests create widgets, which need a QApplication; QTEST_MAIN provides it, while
// QTEST_GUILESS_MAIN would not. The moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestOnlineExchange)
#include "tst_onlineexchange.moc"
