#pragma once
// One HTTP request at a time, waited for with the event loop running: redirects are followed
// (never from https to http), a proxy is used when host and port are given, and every request
// ends — by its reply, its time-outs (no byte for a while, or too long in all), a reply grown
// beyond the limit, or Cancel. Transfer errors and HTTP error statuses are results, never exceptions.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>

struct THttpOptions {
    QString proxyHost; // with proxyPort > 0: through this HTTP proxy, else directly
    int proxyPort = 0;
    int timeoutMs = 60000;       // without a byte for this long the request ends
    int totalTimeoutMs = 600000; // and in any case after this long, however the bytes trickle in
    qint64 maxReply = 64 << 20;  // bytes; a longer reply ends the request
};

struct THttpResult {
    bool ok = false; // a reply with a status below 400 arrived whole
    int status = 0;  // HTTP status, 0 when none arrived
    QByteArray body; // the reply body (also of an error status)
    QString error;   // why it failed, for "ERROR: " + error
};

class THttpClient : public QObject {
    Q_OBJECT
public:
    explicit THttpClient(const THttpOptions &options = {}, QObject *parent = nullptr);
    ~THttpClient() override;

    THttpResult Get(const QUrl &url, const QString &contentType);
    THttpResult Post(const QUrl &url, const QByteArray &body, const QString &contentType);

    // Ends the running request (from a cancel button or a timer); it returns "abgebrochen".
    void Cancel();
    bool IsRunning() const { return m_reply != nullptr; }

Q_SIGNALS:
    // Bytes of the reply so far and its announced size (-1 when unknown), for a progress bar.
    void progress(qint64 received, qint64 total);

private:
    THttpResult Run(QNetworkReply *reply);

    THttpOptions m_options;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_abortReason;
};
