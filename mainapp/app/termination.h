// The system's requests to end (log-out, Ctrl+C, a closed terminal) turned
// into a close of the main window, so the program ends through its ordinary
// shutdown. The watcher thread calls RequestTermination; a request that
// comes before the main window exists is kept and honoured once it does.
#pragma once

// Any thread: posts WM_CLOSE (kCloseRequestedBySystem) to the main window
// (when there is one) and remembers the request.
void RequestTermination(int signal);
// UI thread, once the main window exists: closes it when a request came
// before it.
void HonourEarlyTermination();
