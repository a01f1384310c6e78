#pragma once
// The HTTP proxy the machine is set to use: the proxy environment variables first (http_proxy,
// HTTP_PROXY, all_proxy, ALL_PROXY), then Qt's view of the system configuration.
#include <QString>

// "host:port", "host" when no port is known, empty when the system names no HTTP proxy.
// User names and passwords in the variables are dropped.
QString SystemHttpProxyServer();
