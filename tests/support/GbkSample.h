#pragma once

#include <string>

// "中国" as the terminal holds it (GBK) and as it is typed and printed (UTF-8).
inline const std::string GBK_CHINA = "\xD6\xD0\xB9\xFA";
inline const std::string UTF8_CHINA = "中国";
