/*
 * Forwards a command, its 512-byte bound widening implicitly to the slot's 1024.
 */
#include "core/protocol/CommandSender.h"

void MostComman::Send(IByteWriter& writer, CCommandBytes command)
{
    writer.RequestWrite(command);
}
