// What applications use of zuruva: opening the skin, starting and stopping
// the framework, language texts and text formatting, windows made from
// layouts with their event sink (tinywin) and messages, the event codes
// and the public faces of the controls.
#pragma once

#include "zuruva/core/dpi.h"
#include "zuruva/core/events.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/text_utils.h"
#include "zuruva/core/tinywin.h"
#include "zuruva/core/window.h"
#include "zuruva/core/window_messages.h"
#include "zuruva_controls.h"
