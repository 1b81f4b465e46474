/*
 * Turns pairs of reason and path into one message, listing the first 20 but counting them all.
 */
#include "ui/app/swap_failures.h"

#include "core/fs/file_error.h"
#include "core/text/message_text.h"
#include "core/text/path_text.h"

#include <QByteArray>
#include <QStringList>

namespace vexilo {

namespace {

std::error_code reasonFrom(const QByteArray& text)
{
    // The letter is cut off before the number is read: "R2" gives 2 in the refusal category, "E13"
    // gives 13 in the generic one.
    bool number = false;
    const int value = text.mid(1).toInt(&number);
    if (!number)
        return std::make_error_code(std::errc::invalid_argument);
    if (text.startsWith('R'))
        return {value, fileRefusalCategory()};
    return {value, std::generic_category()};
}

} // namespace

QString swapFailuresText(int argc, const char* const* argv)
{
    constexpr int kShown = 20;
    QStringList lines;
    int files = 0;
    // A last reason without its path is ignored.
    for (int i = 0; i + 1 < argc; i += 2, ++files) {
        if (files < kShown)
            lines << QStringLiteral("%1：%2").arg(displayText(QByteArray(argv[i + 1])),
                                                reasonText(reasonFrom(QByteArray(argv[i]))));
    }
    // At 23 pairs, 20 are listed and this line says 3.
    if (files > kShown)
        lines << QStringLiteral("……另有 %1 项").arg(files - kShown);
    return QStringLiteral("以下文件未能处理：\n") + lines.join(u'\n');
}

} // namespace vexilo
