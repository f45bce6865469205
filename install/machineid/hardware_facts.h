// The hardware facts the machine identifiers are made of come from
// platform/machine; the identifiers' rules name them without the namespace.
#pragma once

#include "platform/machine/hardware_facts.h"

using vq::platform::AdapterFacts;
using vq::platform::CpuIdentity;
using vq::platform::DiskBus;
using vq::platform::DiskFacts;
using vq::platform::FormatMac;
using vq::platform::HardwareSource;
using vq::platform::MacAddress;
