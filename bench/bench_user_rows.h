// Our master measured as a user runs it: a port made by AddPort with the program-wide fast end of
// frame on and ScanDelay 0, polled through the registry's register access as a window reads its
// rows; or veltrapax-cli polling a saved .qcf file with --fast --scan-delay 0. The rows that set
// these beside a libmodbus master on the same kind of slave live here, shared by the pty and TCP
// benchmark programs.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_peers.h"
#include "bench_rate.h"

namespace vx::bench {

// Polls `registers` holding registers (one request) of slave 1 on the peer through the registry.
// speed: the port's line speed (the engine's frame silence follows it).
Rate MeasureRegistry(const Peer& peer, int registers, uint32_t speed, double window_s);

// Runs veltrapax-cli poll on a .qcf file naming the peer (a libmodbus slave, which counts the
// transactions for us) and measures the tool's process.
Rate MeasureCli(Peer& peer, int registers, double window_s);

// Rows: against a fresh peer of `kind`, our master (through the registry, or the command-line tool)
// beside libmodbus's master on the same kind of slave. Goals: at least 80 % of its transactions a
// second, and with cpu_goal no more than three times its CPU time per transaction.
void RegistryRow(benchmark::State& state, PeerKind kind, int registers, bool cpu_goal);
void CliRow(benchmark::State& state, PeerKind kind, int registers, bool cpu_goal);

}  // namespace vx::bench
