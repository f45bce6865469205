// Tests only: PageHost64 with one switch more, "fault_for_testing", which
// makes it fault right before it chooses its mode, for the crash-report
// tests. The program the product ships has no such switch.
#include "pagehost/host_entry.h"
#include "pagehost/host_switches.h"

namespace {

[[gnu::noinline]] void FaultOnItsSwitch(const HostSwitches& switches) {
  if (!switches.Has(u"fault_for_testing"))
    return;
  // Not null, so the sanitizers let the store through to the fault itself.
  *reinterpret_cast<volatile int*>(16) = 1;
}

}  // namespace

int main(int argc, char** argv) { return HostMain(argc, argv, &FaultOnItsSwitch); }
