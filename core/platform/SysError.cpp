/*
 * Turns an error into text for the user: TooLarge with nLimit 4096 reads "larger than 4096 bytes",
 * and no error gives an empty string.
 */
#include "core/platform/SysError.h"

#include <cstring>

std::string SSysError::Cause() const
{
    switch (kind) {
    case ESysError::None:
        return {};
    case ESysError::System:
        return std::strerror(nError);
    case ESysError::NotRegular:
        return "not a regular file";
    case ESysError::TooLarge:
        return "larger than " + std::to_string(nLimit) + " bytes";
    }
    return {};
}
