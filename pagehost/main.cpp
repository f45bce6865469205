// PageHost64: the browser host (host_entry.h).
#include "pagehost/host_entry.h"

int main(int argc, char** argv) { return HostMain(argc, argv); }
