// The process-wide table of cancel flags of running cabinet unpacks. An
// unpack takes an id when it starts and gives it back when it ends; anyone
// holding the id can find its flag and set it, and the unpack sees the flag
// at its next file or write.
//
// Any thread: the table is guarded by one mutex; a flag is shared, so it
// stays valid for whoever holds it even after its id was released.
#pragma once

#include <atomic>
#include <memory>

using UnpackCancelFlag = std::shared_ptr<std::atomic<bool>>;

// A new id (0, 1, 2, ... per process) with a cleared flag.
int NewCancelId();
// The id's flag; null when the id is not taken.
UnpackCancelFlag FindCancelFlag(int id);
// True when the id has a flag and it is set.
bool IsUnpackCancelled(int id);
void ReleaseCancelId(int id);
// Sets the id's flag; false when the id is not taken.
bool CancelUnpack(int id);
