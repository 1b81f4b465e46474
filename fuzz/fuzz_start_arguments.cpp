// The command line `vexilo` starts with, the arguments split at each zero
// byte. The path is one of the arguments, byte for byte, never decoded; a
// peek always has a file or a reason it cannot be followed; a reason is
// given in Chinese.

#include "fuzz_check.h"

#include "ui/app/start_arguments.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool saysWhyInChinese(const QString& error)
{
    return std::any_of(error.begin(), error.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments{"vexilo"};
    std::string next;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(std::move(next));
            next.clear();
        } else {
            next += static_cast<char>(data[i]);
        }
    }
    if (size > 0)
        arguments.push_back(std::move(next));
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    const vexilo::StartArguments parsed = vexilo::parseStartArguments(static_cast<int>(arguments.size()), argv.data());
    const std::string path = parsed.path.toStdString();
    if (!path.empty())
        VEXILO_FUZZ_CHECK(std::find(arguments.begin() + 1, arguments.end(), path) != arguments.end());
    if (parsed.peek)
        VEXILO_FUZZ_CHECK(!parsed.path.isEmpty() || !parsed.error.isEmpty());
    if (!parsed.error.isEmpty())
        VEXILO_FUZZ_CHECK(saysWhyInChinese(parsed.error));
    return 0;
}
