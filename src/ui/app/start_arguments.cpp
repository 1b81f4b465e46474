#include "ui/app/start_arguments.h"

namespace vexilo {

StartArguments parseStartArguments(int argc, const char* const* argv)
{
    StartArguments parsed;
    bool optionsEnded = false;
    bool pathSeen = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--peek") {
            parsed.peek = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            parsed.help = true;
        } else if (!optionsEnded && argument.startsWith('-') && argument.size() > 1) {
            parsed.error = QStringLiteral("未知的选项：%1").arg(QString::fromLocal8Bit(argument));
        } else if (argument.isEmpty()) {
            // It names no file; taken for none, it would start in the working
            // folder, and a peek at nothing, without a word.
            parsed.error = QStringLiteral("文件或文件夹的名字是空的");
        } else if (pathSeen) {
            parsed.error = QStringLiteral("只能给出一个文件或文件夹");
        } else {
            parsed.path = argument;
            pathSeen = true;
        }
    }
    if (parsed.peek && !pathSeen && parsed.error.isEmpty())
        parsed.error = QStringLiteral("--peek 需要一个文件");
    return parsed;
}

QString startUsage()
{
    return QStringLiteral("用法：vexilo [--peek] [--] [文件或文件夹]\n"
                          "  文件夹         从该文件夹开始\n"
                          "  文件           在其文件夹中开始，并预览该文件\n"
                          "  --peek 文件    同上，并查看隐藏的图片（不改动文件）\n");
}

} // namespace vexilo
