/*
 * Listens on a free loopback port, gathers each connection's bytes until one whole request is
 * there, stores its parts in public fields and then replies as the mode says. A test sets mode,
 * status and reply before the client sends, points the client at base(), and reads the recorded
 * fields afterwards. Everything runs through signals, so the event loop of the server's thread
 * must turn for a request to be taken.
 */
#pragma once
// An HTTP server on 127.0.0.1 for the tests of the online exchange; header-only, no moc.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// An HTTP server on 127.0.0.1 that records the one request it gets and answers as told.
class FakeServer : public QObject {
public:
    // Cut: the reply announces more bytes than it sends, then the connection closes;
    // Close: the connection closes without a reply.
    enum Mode { Answer, Stall, Huge, Drip, Cut, Close };
    // No port is given, so the system picks a free one, which base() reads back. The inner loop
    // takes every waiting connection, since one signal may stand for several.
    FakeServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    // Read when the request is complete, not when the client connects.
    Mode mode = Answer;
    int status = 200;
    QByteArray reply;

    // Overwritten by each complete request.
    QByteArray requestLine, contentType, body;

private:
    // Runs again for each piece that arrives; a request split over several packets returns early
    // until its head and body are whole.
    void read(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buf.left(end).split('\n');
        qsizetype length = 0;
        for (const QByteArray &l : lines) {
            const QByteArray t = l.trimmed();
            if (t.toLower().startsWith("content-length:"))
                length = t.mid(15).trimmed().toLongLong();
            if (t.toLower().startsWith("content-type:"))
                contentType = t.mid(13).trimmed();
        }
        // The 4 is the blank line's CR LF CR LF: with the head ending at 100 and a length of 20,
        // 124 bytes must be there.
        if (buf.size() < end + 4 + length)
            return;
        // Recorded before the mode is looked at, so a test can check what was sent even where no
        // answer follows.
        requestLine = lines.value(0).trimmed();
        body = buf.mid(end + 4, length);
        if (mode == Stall)
            return;
        if (mode == Drip) {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            // Child of the socket, so the dripping ends with it. At one byte per 20 ms the
            // announced million would take over five hours.
            auto *drip = new QTimer(s);
            connect(drip, &QTimer::timeout, s, [s] { s->write("x"); });
            drip->start(20);
            return;
        }
        if (mode == Close) {
            s->disconnectFromHost();
            return;
        }
        if (mode == Cut) {
            // A reply of 50 bytes is announced as 1050.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(reply.size() + 1000) + "\r\n\r\n"
                     + reply);
            // Closes after the pending bytes are written, so the client does get the short reply.
            s->disconnectFromHost();
            return;
        }
        if (mode == Huge) {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n");
            // Sends a fifth of what was announced and leaves the connection open.
            s->write(QByteArray(2000000, 'x'));
            return;
        }
        s->write("HTTP/1.1 " + QByteArray::number(status)
                 + " Status\r\nContent-Type: application/octet-stream\r\n"
                   "Content-Length: "
                 + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
        s->disconnectFromHost();
    }
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
