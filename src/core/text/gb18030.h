#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vexilo {

// The bytes read as GB18030, or none when they are not valid GB18030 (an
// unfinished character at the end is invalid). Through Qt's decoder (ICU) on
// Linux; through Windows' own code page 54936 there, as Qt for Windows has
// no ICU. Where Windows lacks 54936 (Wine 8 does), through GBK's 936: its
// two-byte characters alone, the four-byte ones are invalid there.
std::optional<QString> decodeGb18030(QByteArrayView bytes);

} // namespace vexilo
