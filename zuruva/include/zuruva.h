// What applications use of zuruva: opening the skin, starting and stopping
// the framework, language texts and text formatting, and the public faces
// of the controls. Windows join this header as they are built.
#pragma once

#include "zuruva/core/dpi.h"
#include "zuruva/core/framework.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/text_utils.h"
#include "zuruva_controls.h"
