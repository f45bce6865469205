// The deep scan of a volume, run by the scanners after the host agreed to it:
// carves files of known kinds from the sectors the quick scan did not account
// for. Returns false when the scan could not be started (host_error 3 and
// deep_scan_abort raised). Runs on the scanning thread.
#pragma once

namespace kr {

class recover_impl;

bool run_deep_scan(recover_impl& volume);

}  // namespace kr
