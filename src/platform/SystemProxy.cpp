/*
 * Looks for an HTTP proxy in two places and returns the first usable one as text; the system's
 * settings are asked only when the environment variables give nothing.
 */
#include "platform/SystemProxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

namespace {

QString hostPort(const QString &host, int port)
{
    if (host.isEmpty())
        return QString();
    return port > 0 ? host + QLatin1Char(':') + QString::number(port) : host;
}

QString fromEnvironment()
{
    static const char *const names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char *name : names) {
        QString value = qEnvironmentVariable(name).trimmed();
        if (value.isEmpty())
            continue;
        // Without a scheme QUrl would not read "proxy:3128" as host and port.
        if (!value.contains(QLatin1String("://")))
            value.prepend(QLatin1String("http://"));
        const QUrl url(value);
        // A value without a host is passed over and the next variable tried; -1 stands for no port
        // given, and hostPort then returns the host alone.
        if (url.isValid() && !url.host().isEmpty())
            return hostPort(url.host(), url.port(-1));
    }
    return QString();
}

} // namespace

QString SystemHttpProxyServer()
{
    const QString env = fromEnvironment();
    if (!env.isEmpty())
        return env;
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("http://www.example.com/"))));
    for (const QNetworkProxy &p : proxies)
        if (p.type() == QNetworkProxy::HttpProxy && !p.hostName().isEmpty())
            return hostPort(p.hostName(), p.port());
    return QString();
}
