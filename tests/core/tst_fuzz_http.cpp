// Damaged replies of the online entry service: status line, headers, chunks and body of a valid
// reply changed, cut and repeated by a server on 127.0.0.1. Every request must end, and what the
// exchange makes of the result must follow from what arrived.
#include "core/ui/OnlineExchange.h"

#include "FuzzSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Fuzz;

namespace {

// ChunkedReply splits this body after its first line and writes that chunk's size as a literal 6,
// so the marker line has to stay six bytes long.
const QByteArray kBody = "[OK]\r\nPK\x03\x04 entry list bytes \x00\xFF\r\n";

QByteArray PlainReply()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + QByteArray::number(kBody.size()) + "\r\nConnection: close\r\n\r\n" + kBody;
}

QByteArray ChunkedReply()
{
    // The first chunk ends exactly after the marker line, so a reader has to join two chunks
    // before it sees marker and payload together. Chunk sizes are hexadecimal, hence base 16 for
    // the second one.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
           "Connection: close\r\n\r\n6\r\n"
        + kBody.left(6) + "\r\n" + QByteArray::number(kBody.size() - 6, 16) + "\r\n" + kBody.mid(6) + "\r\n0\r\n\r\n";
}

// Answers every request with the bytes it is given, then closes the connection.
class TRawServer : public QObject {
public:
    TRawServer()
    {
        // Without a port argument the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The request head may arrive in several pieces, so they are collected until
                    // the blank line. The buffer is shared by all connections and emptied before
                    // the answer, ready for the next request.
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    s->write(reply);
                    // Closes only after the pending bytes are written, so the client gets the
                    // whole reply first.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.serverPort())); }

    QByteArray reply;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

} // namespace

class TestFuzzHttp : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(plainReply)
    TORVANA_FUZZ_KINDS(chunkedReply)

private:
    void plainReply(int kind) { damagedReply(false, kind); }
    void chunkedReply(int kind) { damagedReply(true, kind); }

    void damagedReply(bool chunked, int kind)
    {
        TRawServer server;
        const QByteArray valid = chunked ? ChunkedReply() : PlainReply();
        THttpOptions options;
        options.timeoutMs = 500; // a reply that announces more than it sends ends at the close
        options.totalTimeoutMs = 3000;
        options.maxReply = 4096;
        THttpClient client(options);
        const quint32 reader = chunked ? 81 : 80;
        // The added 1 keeps at least one input per kind: with KindInputs() of 1, 1 / 2 + 1 is
        // still 1.
        for (int i = 0; i < KindInputs() / 2 + 1; ++i) {
            const QByteArray recipe = Recipe(reader, kind, i);
            // Each round damages the valid reply afresh, so damage does not add up. Seed and
            // Recipe take the same three numbers, which ties a failure message to its input.
            server.reply = TMutator(Seed(reader, kind, i), {}, true).Mutate(valid, TMutation(kind));
            // The server lives in this thread and answers only while Get lets events run.
            const THttpResult r = client.Get(server.url(), OnlineExchange::ContentType);
            QVERIFY2(!client.IsRunning(), recipe.constData());
            if (r.ok) {
                QVERIFY2(r.status >= 200 && r.status < 400,
                         (recipe + " ok with " + QByteArray::number(r.status)).constData());
                QVERIFY2(r.error.isEmpty(), recipe.constData());
                QVERIFY2(r.body.size() <= options.maxReply, recipe.constData());
            } else {
                QVERIFY2(!r.error.isEmpty(), (recipe + " failed without a reason").constData());
            }
            const QString shown = OnlineExchange::SendReplyText(r);
            QVERIFY2(r.ok || shown.endsWith(r.error), (recipe + " " + shown.toUtf8()).constData());
            const OnlineExchange::TFetchReply fetched = OnlineExchange::ParseFetchReply(r);
            if (fetched.import) {
                QVERIFY2(r.ok, (recipe + " imports a failed transfer").constData());
                QVERIFY2(fetched.data == r.body, recipe.constData());
                const qsizetype eol = r.body.indexOf("\r\n");
                // An import needs the marker in the first line and at least one byte after it. For
                // "[OK]\r\n" alone, eol is 4 and the size 6, which is not above 6, so importing it
                // would fail here.
                QVERIFY2(eol >= 0 && r.body.left(eol).contains("[OK]") && r.body.size() > eol + 2, recipe.constData());
            }
        }
    }
};

QTEST_MAIN(TestFuzzHttp)
#include "tst_fuzz_http.moc"
