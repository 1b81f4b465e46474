#pragma once

#include <QByteArray>
#include <QString>

namespace vexilo {

// What `vexilo [--peek] [--] [PATH]` asks for. The path is taken as the bytes
// the system passed, never decoded: file names need not be UTF-8.
struct StartArguments {
    QByteArray path;   // empty: start in the working folder
    bool peek = false; // show the file's hidden picture with the peek
    bool help = false;
    QString error;     // a command line that cannot be followed, in Chinese
};

// Reads the arguments after the program's name that Qt left in argv.
StartArguments parseStartArguments(int argc, const char* const* argv);

// The usage text for --help and for a wrong command line.
QString startUsage();

} // namespace vexilo
