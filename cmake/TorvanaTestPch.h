// Precompiled once for all test programs and benchmarks.
#include "TorvanaPch.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
