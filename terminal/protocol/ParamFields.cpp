/*
 * Searches the parameter table, then the Wi-Fi table, for a member's row; the pointer returned
 * stays valid because both tables are static.
 */
#include "terminal/protocol/ParamFields.h"

const SParamField* FindParamField(ParamField member)
{
    for (std::span<const SParamField> table : {std::span<const SParamField>(PARAM_FIELD_TABLE),
                                               std::span<const SParamField>(WIFI_FIELD_TABLE)})
        for (const SParamField& field : table)
            if (field.member == member)
                return &field;
    return nullptr;
}
