#pragma once

// The notes a recording writes beside the bytes ("open DEV 115200 8N1",
// "purge in=N out=M", "state RX_...", "timeout WHAT", "outcome TEXT",
// "masked N bytes FIELD", "secrets recorded", "trace full", "end", ...),
// explained: the event's kind, name and text, and a purge's counts. A note
// this reader does not know is shown as it stands.

#include "trace/protocol/ExplainedEvent.h"

#include <string>

void ExplainTraceNote(const std::string& note, SExplainedEvent& event);
