// Fills an HTTP table (zel_net.h) with libcurl's easy interface and the
// library's own handle defaults. libZelNetBase's InitLibs is this; a program
// that must work without libZelNetBase beside it (the installer) links it and
// fills a table of its own. Any thread; the table must hold kZelExportSlots
// slots.
#pragma once

void fill_zel_net_table(void** table);
