#pragma once

// The update page's way of showing the transfer's events: the status texts
// in the interface language, and the bar and the percentage that follow the
// full blocks. The window's page and the command line tool's board both show
// them so.

#include "firmware/protocol/TransferEvent.h"
#include "firmware/protocol/UpdateView.h"

void ShowTransferEvent(IUpdateView& view, const STransferEvent& event, int nLanguage);
