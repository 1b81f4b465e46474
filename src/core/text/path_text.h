#pragma once

#include <QByteArrayView>
#include <QString>

namespace vexilo {

// File names and paths are kept as native bytes (core/listing/native_path.h);
// text is for showing them only.

// The text to show for native bytes: UTF-8, with every invalid byte shown as
// U+FFFD. Two different names may therefore look alike.
QString displayText(QByteArrayView native);

} // namespace vexilo
