#include "core/ErrorText.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/FileUtils.h"

QString MessageOf(const std::exception &e)
{
    // The QString they were raised with; what() went through a std::string on the way.
    if (const auto *db = dynamic_cast<const EDatabaseError *>(&e))
        return db->message();
    if (const auto *file = dynamic_cast<const EFileError *>(&e))
        return file->message();
    if (const auto *conv = dynamic_cast<const EConvertError *>(&e))
        return conv->message();
    return QString::fromUtf8(e.what());
}
