// The anchor of the rows that measure our master against a slave: libmodbus's blocking master
// reading the same registers from the same kind of slave, measured in the same run.
#pragma once

#include "bench_peers.h"
#include "bench_rate.h"

namespace vx::bench {

// libmodbus's master on this thread, reading `registers` holding registers from address 0 back to
// back: RTU on the peer's pty, Modbus TCP, or RTU framing on a TCP socket for RTU over TCP.
Rate MeasureLibmodbus(Peer& peer, int registers, double window_s);

// The same on a slave of its own of that kind, measured once per kind and size in a run and kept:
// every row against that kind of slave is set beside the same figure.
const Rate& LibmodbusAnchor(PeerKind kind, int registers);

}  // namespace vx::bench
