/*
 * Finds a request's row by its timer; ParamRequestOf dereferences the result, so its timer needs a
 * row.
 */
#include "terminal/protocol/ParamRequestTable.h"

const SParamRequest* FindParamRequest(int timerId)
{
    for (const SParamRequest& request : PARAM_REQUESTS)
        if (request.timer == timerId)
            return &request;
    return nullptr;
}

const SParamRequest& ParamRequestOf(ParamTimer request)
{
    return *FindParamRequest(request);
}
