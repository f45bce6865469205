// vq_uidriver's script: zuruva_demo's steps (tools/zuruva_demo/demo_script.h:
// click, doubleclick, middleclick, wheel, drag, key, type, wait, shot, hover, menu, endmenu) and the
// main program's own:
//
//   notify NAME CODE WPARAM   raise event CODE with WPARAM from the named
//                             control (a view's notification to the main
//                             window)
//   post MSG WPARAM LPARAM    post a message to the main window (numbers in
//                             decimal or 0x hexadecimal)
//   answer ok|cancel|close    press that button of the message box on top
//   wait-state STATE          wait until STATE holds (30 s at most while
//                             the engine reports nothing): loaded
//                             (the disk list is in), box, no-box, toast,
//                             no-toast, menu, no-menu, home, scan, picker,
//                             no-picker (the recovery destination picker),
//                             recovery, no-recovery (the progress window),
//                             recovered (a run begun since the last such
//                             wait is over: its window came and went),
//                             unlock, no-unlock (the BitLocker password box),
//                             deep-page (the Deep Scan page is chosen),
//                             searched (the search view shows its answer),
//                             scan-held, or a scan state's name
//                             ("ScanState_Finish")
//   expect-text NAME TEXT     the named control shows exactly TEXT (the
//                             rest of the line; "\n" stands for a line feed)
//   expect-focus NAME         the window with the keyboard focus gives it
//                             to the control named NAME
//   tab-to NAME [TEXT]        press Tab (64 times at most) until the focus
//                             is on a control named NAME that shows TEXT
//                             (the rest of the line) in one of its labels,
//                             as a user looking for a tile would
//   box plain|rich|loading    show a message box of that layout with sample
//                             texts, to look at it
//   toast success|failed|warning
//                             show a toast of that kind over the main window
//   disks hold [MS]|release   keep the disk model's thread busy (MS
//                             milliseconds, 30 s at most) until released,
//                             so a disk-list reload stays under way
//                             meanwhile
//   recovery hold|release     the same for the recovery queue: a run's
//                             progress window stays at its first file
//   show NAME                 make a hidden control of the main window
//                             visible (the top bar's filter button, which
//                             the product keeps hidden)
//   scan hold EVENT [PERCENT] stop the engine's scan thread (30 s at most)
//                             before it reports EVENT (2 the quick pass's
//                             end, 4 deep-scan progress at PERCENT or
//                             beyond, 6 the deep scan's end); "wait-state
//                             scan-held" waits until it stops there
//   scan release              let it go on
//   size WIDTH HEIGHT         resize the main window, keeping its top-left
//                             corner (as dragging its corner would)
//   recv-place NAME=PATH      the recovery destination picker lists the
//                             home folder and, after it, PATH as the place
//                             NAME (the rest of the line; once per place)
//
// NAME is a control of the main window, an open menu, the message box on top,
// the BitLocker password box, a toast, a recovery window (the picker, the progress window) or an open
// filter pop-up; "NAME#N"
// is the N-th visible control of that name. Blank lines and lines starting
// with # are skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "demo_script.h"

namespace vq::uidriver {

struct Step {
  enum class Kind {
    demo,
    notify,
    post,
    answer,
    wait_state,
    expect_text,
    expect_focus,
    tab_to,
    box,
    toast,
    disks,
    recovery,
    show,
    scan,
    recv_place,
    size
  } kind = Kind::demo;
  zuruva::demo::Step demo;  // kind demo
  std::string name;         // control, answer, state, box layout, toast kind, hold or release, place
  std::string text;         // expect-text, the place's path
  uint32_t code = 0;        // notify code, posted message, held scan event, disk hold's ms
  uint64_t wparam = 0;      // notify, post; the held scan percent; the width
  int64_t lparam = 0;       // post; the height
};

// Null with the number of the first line it cannot read.
std::optional<std::vector<Step>> ParseScript(const std::string& script, int* bad_line);

}  // namespace vq::uidriver
