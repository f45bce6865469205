// What the scan page's parts share: loading a part's layout into its box,
// the go-home check of late answers, the usage events and the main window
// of the moment. UI thread only.
#pragma once

#include <string>

#include "zuruva.h"

class MainWnd;
struct ScanPage;

// The layout's root added to `container`; null (and nothing added) when
// either is missing or the layout does not load.
zuruva::IBox* LoadPartLayout(zuruva::IBox* container, const char16_t* layout);

// True, with the trace line "give up data because of go home click" under
// `where`, when the user went home since the question was asked.
bool DroppedAfterGoingHome(const char16_t* where);

// The usage event "<prefix>_<element>_<action>" with `detail`.
void SendUsageEvent(const char16_t* element, const char16_t* action, const std::u16string& detail);

// The main window of this thread, null when there is none; and its scan
// page, null before its first scan start. Late answers of the queues go to
// these, never to a part captured earlier.
MainWnd* CurrentMainWnd();
ScanPage* CurrentScanPage();
