#pragma once

// The parameter requests on the fake page, wired as the window and the
// command line tool wire them: the port open, the receive state at
// monitoring, every ranged box valid and every other box empty.

#include "FakeParamPage.h"
#include "core/protocol/RxState.h"
#include "terminal/protocol/ParamRequests.h"

struct SParamRequestsRig {
    SParamRequestsRig()
    {
        page.boxes.m_strRPM = "3000";
        page.boxes.m_strTemperature = "90";
        page.boxes.m_strInterval = "30";
        page.boxes.m_strTurnAngle = "30";
    }

    int nLanguage = 1;
    CFakeParamPage page{nLanguage};
    CRecordingWriter writer;
    bool bPortOpen = true;
    CReceiveState nRxState;
    CParamRequests requests{page, writer, bPortOpen, nRxState, nLanguage};
};
