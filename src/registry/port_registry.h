// The program's port list: every engine, found by its device name. Register definitions, dialogs
// and configuration files refer to a port only by that name.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/line_sink.h"
#include "engine/mbm.h"

namespace vx {

// Lookups count ports with an 8-bit counter; the registry serves at most this many ports.
constexpr int kMaxPorts = 255;

// The engines in the order they were added; a port's index is its position in the dialogs' lists.
// An engine destroyed by its owner leaves the list by itself.
std::vector<TMBm*>& Ports();

// Index of the port whose SerialPort equals the name byte for byte, or -1.
int32_t FindPort(const QString& SerialPort);

// HistoryRecSize of the named port, or -1.
int32_t GetPortHistorySize(const QString& SerialPort);

// Creates and configures an engine (closed, not polling) and returns its index. A name already
// registered returns the existing port unchanged. Returns -1 only when kMaxPorts ports exist.
// ProtocolClass is accepted and not used.
int32_t AddPort(const QString& SerialPort, uint32_t SerialSpeed, uint8_t SerialBits,
                uint8_t SerialParity, uint8_t SerialStops, const QString& NickName,
                TMbType ProtocolType, uint8_t ProtocolClass, uint16_t RxTimeOut,
                uint16_t ScanDelay, uint16_t HistoryRecSize);

// Stops polling, destroys the engine and closes the gap. Out-of-range indices are ignored.
void RemovePort(int32_t Index);

// Destroys every port (program end, tests).
void ClearPorts();

// The QObject that owns engines created from now on (the hidden control form); null means the
// registry owns them until RemovePort or ClearPorts.
void SetPortOwner(QObject* owner);

// The one traffic log every engine writes into; the log window shows it.
LineList& ProgramLog();

// Sets PortName to NewName in every register definition of every open window that names OldName.
void RenamePortInViews(const QString& OldName, const QString& NewName);

}  // namespace vx
