/*
 * Decodes a JPEG held in memory into a 32-bit QImage, row by row through libjpeg. libjpeg reports
 * a fatal error through a callback that must not return, so onError leaves by longjmp and lands in
 * DecodeJpeg's cleanup branch with the message kept in ErrorManager. LoadJpeg only fetches the
 * bytes and hands them on.
 */
#include "platform/Jpeg.h"

#include "platform/IoErrorText.h"

#include <QFile>

#include <csetjmp>
#include <cerrno>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace {

// pub must stay the first member: libjpeg knows only its address, and onError casts that back to
// the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default ends the process; jump back into DecodeJpeg instead.
void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) { } // warnings of damaged but readable data stay quiet

} // namespace

QImage DecodeJpeg(const QByteArray &data, QString *error)
{
    if (error)
        error->clear();
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("no data");
        return QImage();
    }

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    err.message[0] = '\0';
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;

    // Everything that must survive a longjmp lives outside the jump's scope.
    QImage *volatile image = new QImage;
    // Gives 0 on the first pass and 1 when onError jumps back. No object with a destructor may be
    // created below and still live during a libjpeg call, as longjmp would skip it.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete image;
        if (error)
            *error = QString::fromLocal8Bit(err.message);
        return QImage();
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Must stand after the header, which sets the default, and before the start. libjpeg cannot
    // convert CMYK to RGB, so such a picture ends in onError.
    cinfo.out_color_space = JCS_RGB; // greyscale and YCbCr alike
    jpeg_start_decompress(&cinfo);

    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    *image = QImage(width, height, QImage::Format_RGB32);
    if (image->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        delete image;
        if (error)
            *error = QStringLiteral("picture too large");
        return QImage();
    }
    // The row buffer belongs to libjpeg's pool, so a jump out of the loop frees it too.
    JSAMPARRAY rows =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(width * 3), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the call, since jpeg_read_scanlines moves output_scanline on.
        const int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, rows, 1);
        auto *out = reinterpret_cast<QRgb *>(image->scanLine(y));
        const unsigned char *in = rows[0];
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    // Shares the pixels, so they outlive the delete.
    QImage result = *image;
    delete image;
    return result;
}

QImage LoadJpeg(const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = IoErrorText::File(f.error(), errno, f.errorString());
        return QImage();
    }
    return DecodeJpeg(f.readAll(), error);
}
