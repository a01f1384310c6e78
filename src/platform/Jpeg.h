#pragma once
// JPEG decoding through libjpeg's standard decompression calls, for pictures the program carries
// in its resources (the association logo of report pages).
#include <QByteArray>
#include <QImage>
#include <QString>

// The picture in `data`, or a null image with the reason in `error` when the data is no JPEG the
// library can read. Greyscale and colour pictures give 32-bit RGB images. Never throws.
QImage DecodeJpeg(const QByteArray &data, QString *error = nullptr);

// Reads a file or a Qt resource (":/RKB_JPG") and decodes it.
QImage LoadJpeg(const QString &fileName, QString *error = nullptr);
