/*
 * Makes asynchronous Qt network requests look synchronous. Get and Post start a reply and hand it
 * to Run, which spins a local event loop until the reply finishes, then sorts the outcome into a
 * THttpResult. Time-outs, the size limit and Cancel all end a request the same way: they store a
 * text in m_abortReason and abort the reply, which makes the loop quit. Since m_reply and
 * m_abortReason belong to the one running request, a slot called while the loop runs must not
 * start another on the same object.
 */
#include "platform/HttpClient.h"

#include "platform/IoErrorText.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

THttpClient::THttpClient(const THttpOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_manager(new QNetworkAccessManager(this))
{
    // The upper bound keeps the cast to quint16 from wrapping a port such as 65537 to 1. Unusable
    // settings mean a direct connection, and NoProxy is set explicitly so that no application-wide
    // proxy applies.
    if (!options.proxyHost.trimmed().isEmpty() && options.proxyPort > 0 && options.proxyPort <= 65535)
        m_manager->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, options.proxyHost.trimmed(), quint16(options.proxyPort)));
    else
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

THttpClient::~THttpClient() { Cancel(); }

namespace {

QNetworkRequest Request(const QUrl &url, const QString &contentType)
{
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(10);
    return r;
}

} // namespace

THttpResult THttpClient::Get(const QUrl &url, const QString &contentType)
{
    return Run(m_manager->get(Request(url, contentType)));
}

THttpResult THttpClient::Post(const QUrl &url, const QByteArray &body, const QString &contentType)
{
    return Run(m_manager->post(Request(url, contentType), body));
}

void THttpClient::Cancel()
{
    // The first reason wins: a request already being aborted keeps its text. The reason is set
    // before abort(), because abort() can emit finished at once.
    if (m_reply && m_abortReason.isEmpty()) {
        m_abortReason = tr("Übertragung abgebrochen");
        m_reply->abort();
    }
}

THttpResult THttpClient::Run(QNetworkReply *reply)
{
    THttpResult result;
    m_reply = reply;
    // A reason left by an earlier request would make this one count as aborted.
    m_abortReason.clear();
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(m_options.timeoutMs);
    connect(&idle, &QTimer::timeout, this, [this] {
        if (m_reply && m_abortReason.isEmpty()) {
            m_abortReason = tr("Zeitüberschreitung: keine Antwort nach %1 Sekunden").arg(m_options.timeoutMs / 1000.0);
            m_reply->abort();
        }
    });
    QTimer total;
    total.setSingleShot(true);
    total.setInterval(m_options.totalTimeoutMs);
    connect(&total, &QTimer::timeout, this, [this] {
        if (m_reply && m_abortReason.isEmpty()) {
            m_abortReason = tr("Zeitüberschreitung: die Übertragung dauert länger als %1 Sekunden")
                                .arg(m_options.totalTimeoutMs / 1000.0);
            m_reply->abort();
        }
    });
    QByteArray body;
    // The limit is checked after appending, so a body of exactly maxReply bytes passes and one
    // byte more aborts.
    auto take = [&] {
        body += reply->readAll();
        if (body.size() > m_options.maxReply && m_abortReason.isEmpty()) {
            m_abortReason = tr("Die Antwort ist länger als %1 Bytes").arg(m_options.maxReply);
            reply->abort();
        }
    };
    // Restarting the idle timer on each arrival makes it measure the gap between bytes, while
    // `total` is never restarted. With `loop` as context, the connections end before the locals
    // they refer to are gone.
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        take();
        Q_EMIT progress(body.size(), reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // Upload progress counts as activity too, so a long upload is not taken for a silent server.
    connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64, qint64) { idle.start(); });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    total.start();
    // If the reply has already finished, its signal will not come again and the loop would wait
    // for nothing.
    if (!reply->isFinished())
        loop.exec();
    idle.stop();
    total.stop();
    // Collects bytes that came without a further readyRead. This can still exceed the limit and
    // set m_abortReason, so the reason is evaluated only below.
    if (m_abortReason.isEmpty())
        take();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = body;
    bool lengthKnown = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
    // A decompressed body has its own length; only a plain one can be held against the header.
    const bool cut = lengthKnown && reply->rawHeader("Content-Encoding").isEmpty() && body.size() < announced;
    // Tested first because an aborted reply also carries a network error, which would hide the
    // real reason. The partial body is dropped.
    if (!m_abortReason.isEmpty()) {
        result.error = m_abortReason;
        result.body.clear();
    } else if (result.status > 0 && result.status < 400 && (cut || reply->error() != QNetworkReply::NoError)) {
        // The status line said yes, the body did not arrive whole.
        const QString got = lengthKnown ? tr("%1 von %2 Bytes empfangen").arg(body.size()).arg(announced)
                                        : tr("%1 Bytes empfangen").arg(body.size());
        result.error = reply->error() != QNetworkReply::NoError
            ? tr("Die Übertragung wurde unterbrochen, %1 (%2)").arg(got, reply->errorString().trimmed())
            : tr("Die Übertragung wurde unterbrochen, %1").arg(got);
        result.body.clear();
    } else if (reply->error() != QNetworkReply::NoError) {
        // An error status keeps its body, which may explain the failure. The text reads like "HTTP
        // 404 Not Found"; without a reason phrase the trailing blank is trimmed below.
        result.error = result.status > 0
            ? QStringLiteral("HTTP %1 %2")
                  .arg(result.status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            : IoErrorText::Network(reply->error(), reply->errorString());
        result.error = result.error.trimmed();
    } else if (result.status >= 400) {
        result.error = QStringLiteral("HTTP %1").arg(result.status);
    } else if (result.status < 200) {
        // A garbled status line is no reply to act on.
        result.error = QStringLiteral("HTTP %1: keine gültige Antwort des Servers").arg(result.status);
    } else {
        result.ok = true;
    }
    // From here on IsRunning() is false and a late Cancel does nothing.
    m_reply = nullptr;
    reply->deleteLater();
    return result;
}
