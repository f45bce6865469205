// The host's side of the engine's callback table. They run on the thread
// that called into the engine (SCAN for scans, RECV for recoveries) and do
// no work there beyond logging, one throttled message and posting:
//
//   notify             -> KrLogicManager::ScanProgressChanged (the relay)
//   data               -> a DATA-queue task handing the record to the sink;
//                         before it, at most once per 1000 ms (first call
//                         always), WM_SCAN_DATA_ARRIVED is sent to the main
//                         window and waited for. Always answers 1. A record
//                         of an operation the host does not know is freed.
//   alloc, free        -> the general heap (host_record.h)
//   log                -> ignored: the engine's lines are not kept
//   host_error         -> one trace line "%d" under "host_error"; the code is
//                         kept for the calling thread (TakeLastHostError)
//   waitfor_deep_scan  -> KrLogicManager::WaitForDeepScan (blocks SCAN)
#pragma once

#include "engine/kr_api.h"

// Fills the seven callbacks; the size word is left as it is.
void FillHostCallbacks(HostCallbacks* callbacks);

int host_data(int operation, int status, void* record);
void host_notify(int event, float value);
void host_error(int code);
int waitfor_deep_scan();

// The last host_error code the engine raised on the calling thread since the
// last take (0 for none); the scan drivers read it around start_scan.
int TakeLastHostError();

// The data-arrival clock back to "nothing sent yet" (tests).
void ResetDataArrivalForTesting();

// WM_SCAN_DATA_ARRIVED goes out when more than this has passed since the last.
inline constexpr uint64_t kDataArrivalIntervalMs = 1000;
