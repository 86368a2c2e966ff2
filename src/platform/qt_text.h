// Text from the core (UTF-8 in std::string) for Qt's widgets.
#pragma once

#include <QString>
#include <string_view>

namespace trackwise {

inline QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace trackwise
