#pragma once

// SIGINT and SIGTERM end a running command at its next wait instead of
// killing the process, so ports are released and capture logs closed.

void InstallStopSignals();
bool StopRequested();
